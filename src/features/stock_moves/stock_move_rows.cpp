/*
 * Turns adjustments and transfers from the ERP into the texts shown for them: a row for the list
 * and a detail for the dialog. The functions keep no state and work from their arguments alone.
 * Row and detail take their title from the same function, so a record carries the same name in
 * both places.
 */
#include "features/stock_moves/stock_move_rows.h"

#include "lib/money_format.h"

namespace tdx {

namespace {

// The reference is trimmed for the test but returned as it came. A missing or blank one falls back
// to the word and the id: "Ajuste" with 42 gives "Ajuste #42".
QString titleOf(const std::optional<QString> &ref, const char *word, std::int64_t id)
{
    if (ref && !ref->trimmed().isEmpty()) return *ref;
    return QString::fromUtf8(word) + QStringLiteral(" #") + QString::number(id);
}

// The first ten characters of a "yyyy-MM-dd HH:mm:ss" text are its day, so the time is dropped.
QString adjustmentSubtitle(const StockAdjustment &a)
{
    return adjustmentTypeLabel(a.adjustment_type) + QStringLiteral(" · ") + a.transaction_date.left(10);
}

// A record without a line list and one with an empty list both give an empty result.
std::vector<DetailLine> detailLines(const std::optional<std::vector<StockMoveLine>> &lines)
{
    std::vector<DetailLine> out;
    if (!lines) return out;
    for (const StockMoveLine &line : *lines) {
        DetailLine l;
        // Ids of zero or less are not copied, so the detail line keeps its default for them.
        if (line.product_id > 0) l.product_id = line.product_id;
        if (line.variation_id > 0) l.variation_id = line.variation_id;
        l.quantity = line.quantity;
        l.unit_price = line.unit_price;
        out.push_back(l);
    }
    return out;
}

} // namespace

QString adjustmentTypeLabel(const std::optional<QString> &type)
{
    const QString t = type ? type->trimmed() : QString();
    if (t.isEmpty() || t == QLatin1String("normal")) return QStringLiteral("Normal");
    if (t == QLatin1String("abnormal")) return QStringLiteral("Anormal");
    // Raises the first letter alone: "damage" becomes "Damage", and the remaining letters keep
    // their case.
    return t.left(1).toUpper() + t.mid(1);
}

QString adjustmentTitle(const StockAdjustment &adjustment) { return titleOf(adjustment.ref_no, "Ajuste", adjustment.id); }

TransactionRow adjustmentRow(const StockAdjustment &adjustment, const QString &currency)
{
    TransactionRow row;
    row.id = adjustment.id;
    row.title = adjustmentTitle(adjustment);
    row.subtitle = adjustmentSubtitle(adjustment);
    row.total = fmtMoney(adjustment.final_total, currency);
    return row;
}

TransactionDetail adjustmentDetail(const StockAdjustment &adjustment, const QString &currency)
{
    TransactionDetail d;
    d.title = adjustmentTitle(adjustment);
    d.subtitle = adjustmentSubtitle(adjustment);
    d.lines = detailLines(adjustment.stock_adjustment_lines);
    d.summary.push_back({QStringLiteral("Valor ajustado"), fmtMoney(adjustment.final_total, currency), true});
    return d;
}

QString transferTitle(const StockTransfer &transfer) { return titleOf(transfer.ref_no, "Transferencia", transfer.id); }

// The match is exact, so a status in other capitals falls through to the last line and is shown
// unchanged.
QString transferStatusLabel(const QString &status)
{
    if (status == QLatin1String("completed") || status == QLatin1String("final")) return QStringLiteral("Completada");
    if (status == QLatin1String("pending")) return QStringLiteral("Pendiente");
    if (status == QLatin1String("in_transit")) return QStringLiteral("En tránsito");
    return status;
}

TransactionRow transferRow(const StockTransfer &transfer, const QString &currency,
                           const std::function<QString(std::int64_t)> &branchName)
{
    // A missing id gives a dash; an id without a known name gives "Sucursal #7". The callback is
    // tested first because its default is an empty std::function, and calling one throws.
    const auto branch = [&branchName](const std::optional<std::int64_t> &id) {
        if (!id) return QStringLiteral("—");
        const QString name = branchName ? branchName(*id) : QString();
        return name.isEmpty() ? QStringLiteral("Sucursal #%1").arg(*id) : name;
    };
    TransactionRow row;
    row.id = transfer.id;
    row.title = transferTitle(transfer);
    row.subtitle = transfer.transaction_date.left(10);
    // One known branch is enough for the route, with a dash standing for the other. With neither,
    // the subtitle is the date alone.
    if (transfer.location_id || transfer.transfer_location_id)
        row.subtitle = branch(transfer.location_id) + QStringLiteral(" → ") + branch(transfer.transfer_location_id) +
                       QStringLiteral(" · ") + row.subtitle;
    if (transfer.status && !transfer.status->trimmed().isEmpty()) {
        // These are the two statuses transferStatusLabel() reads as "Completada"; keep both places
        // in step, or a finished transfer gets the warning colour.
        const bool done = *transfer.status == QLatin1String("completed") || *transfer.status == QLatin1String("final");
        row.chips.push_back({transferStatusLabel(*transfer.status), done ? theme::Tone::Success : theme::Tone::Warning});
    }
    row.total = fmtMoney(transfer.final_total, currency);
    return row;
}

// Lines come from sell_lines. Unlike the row, the detail names neither the branches nor the
// status.
TransactionDetail transferDetail(const StockTransfer &transfer, const QString &currency)
{
    TransactionDetail d;
    d.title = transferTitle(transfer);
    d.subtitle = transfer.transaction_date.left(10);
    d.lines = detailLines(transfer.sell_lines);
    d.summary.push_back({QStringLiteral("Total"), fmtMoney(transfer.final_total, currency), true});
    return d;
}

} // namespace tdx
