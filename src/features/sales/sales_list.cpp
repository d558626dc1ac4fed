/*
 * Filters sales by a search text and turns a sale into a list row, a detail or payment info,
 * without widgets or stored state. The two search functions work as a pair: wantsSaleById() tells
 * whether a number is worth looking up, and the sale found comes back to searchSales() as `byId`.
 * Row and detail take title and customer from the same helpers, so a sale is named alike in both.
 */
#include "features/sales/sales_list.h"

#include "lib/ageing.h"
#include "lib/money_format.h"
#include "lib/report_frame.h"
#include "lib/search_fold.h"

namespace tdx {

namespace {

// Only the exact status "paid" counts. A sale without a status reads as unpaid, so the list offers
// to take a payment on it.
bool isPaid(const Sell &sale) { return sale.payment_status && *sale.payment_status == QLatin1String("paid"); }

bool allDigits(const QString &text)
{
    // The loop below would let an empty text through, so it is refused here.
    if (text.isEmpty()) return false;
    // Compares with '0' to '9' because QChar::isDigit() would also accept the digits of other
    // scripts.
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

} // namespace

std::vector<Sell> searchSales(const std::vector<Sell> &listed, const QString &text, const std::optional<Sell> &byId)
{
    // The one search rule of the program: case and accents do not count ("maria" finds "María").
    const QString term = foldForSearch(text.trimmed());
    if (term.isEmpty()) return listed;
    std::vector<Sell> out;
    for (const Sell &sale : listed) {
        // The id is matched in part, like the other texts: "12" finds sales 12, 120 and 312.
        if (QString::number(sale.id).contains(term) || foldForSearch(sale.invoice_no.value_or(QString())).contains(term) ||
            (sale.contact && foldForSearch(sale.contact->name).contains(term)))
            out.push_back(sale);
    }
    // `byId` counts only when the list gives nothing: if "12" already matches the listed sale 120,
    // a looked-up sale 12 is not added.
    if (out.empty() && byId && isRealSale(*byId)) out.push_back(*byId);
    return out;
}

bool wantsSaleById(const std::vector<Sell> &listed, const QString &text)
{
    const QString term = text.trimmed();
    if (!allDigits(term)) return false;
    bool ok = false;
    // A number beyond 64 bits, such as 99999999999999999999, leaves `ok` false and asks for no
    // lookup; "0" is stopped by the range check.
    const qlonglong id = term.toLongLong(&ok);
    if (!ok || id <= 0) return false;
    // Compares whole ids, not parts as searchSales() does: with only sale 120 listed, "12" still
    // asks for a lookup.
    for (const Sell &sale : listed)
        if (sale.id == id) return false;
    return true;
}

QString saleTitle(const Sell &sale)
{
    if (sale.invoice_no && !sale.invoice_no->isEmpty()) return *sale.invoice_no;
    return QStringLiteral("Venta #") + QString::number(sale.id);
}

QString saleCustomer(const Sell &sale)
{
    if (sale.contact && !sale.contact->name.isEmpty()) return sale.contact->name;
    return QStringLiteral("Cliente");
}

TransactionRow saleRow(const Sell &sale, const QString &currency)
{
    TransactionRow row;
    row.id = sale.id;
    row.title = saleTitle(sale);
    row.subtitle = saleCustomer(sale) + QStringLiteral(" · ") + shortDateTime(sale.transaction_date);
    if (isPaid(sale)) {
        row.chips.push_back({QStringLiteral("Pagada"), theme::Tone::Success});
    } else {
        row.chips.push_back({unpaidStatusLabel(sale.payment_status.value_or(QString())), theme::Tone::Warning});
    }
    row.total = fmtMoney(sale.final_total, currency);
    row.payable = !isPaid(sale);
    return row;
}

TransactionDetail saleDetail(const Sell &sale, const QString &currency, const QString &businessName)
{
    TransactionDetail d;
    d.title = saleTitle(sale);
    d.subtitle = saleCustomer(sale) + QStringLiteral(" · ") + shortDateTime(sale.transaction_date);
    d.badges.push_back(isPaid(sale) ? Chip{QStringLiteral("Pagada"), theme::Tone::Success}
                                    : Chip{QStringLiteral("Por pagar"), theme::Tone::Warning});
    if (sale.sell_lines) {
        for (const SellLine &line : *sale.sell_lines) {
            DetailLine l;
            // An id of 0 or below is not copied, so the detail line keeps the field's default.
            if (line.product_id > 0) l.product_id = line.product_id;
            if (line.variation_id > 0) l.variation_id = line.variation_id;
            l.quantity = line.quantity;
            l.unit_price = line.unit_price;
            l.unit_price_inc_tax = line.unit_price_inc_tax;
            d.lines.push_back(l);
        }
    }
    d.summary.push_back({QStringLiteral("Total"), fmtMoney(sale.final_total, currency), true});
    ReceiptData invoice;
    invoice.businessName = businessName;
    invoice.dateStr = shortDateTime(sale.transaction_date);
    // The printed invoice has its own name for an unknown customer, not the "Cliente" of
    // saleCustomer().
    invoice.customerName = sale.contact && !sale.contact->name.isEmpty() ? sale.contact->name : QStringLiteral("Consumidor Final");
    invoice.currency = currency;
    invoice.total = sale.final_total;
    d.invoice = invoice;
    return d;
}

PaymentInfo savedPaymentInfo(const Sell &sale)
{
    const AgeingItem item = ageingItem(sale);
    PaymentInfo info;
    info.id = sale.id;
    // Total and paid amount come from the same ageing item, so they belong together; the status is
    // the sale's own, absent if it has none.
    info.final_total = item.finalTotal;
    info.total_paid = item.paid;
    info.payment_status = sale.payment_status;
    return info;
}

} // namespace tdx
