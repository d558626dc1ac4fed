#include "features/purchases/purchase_rows.h"

#include "lib/money_format.h"

namespace tdx {

namespace {

bool isPaid(const Purchase &p) { return p.payment_status && *p.payment_status == QLatin1String("paid"); }

Chip paymentChip(const Purchase &p)
{
    return isPaid(p) ? Chip{QStringLiteral("Pagada"), theme::Tone::Success} : Chip{QStringLiteral("Por pagar"), theme::Tone::Warning};
}

std::vector<Chip> chipsOf(const Purchase &p)
{
    std::vector<Chip> chips;
    if (p.status)
        if (const std::optional<QString> label = purchaseStatusLabel(*p.status)) chips.push_back({*label, theme::Tone::Muted});
    chips.push_back(paymentChip(p));
    return chips;
}

QString subtitleOf(const Purchase &p)
{
    return supplierName(p.contact ? &*p.contact : nullptr) + QStringLiteral(" · ") + p.transaction_date.left(10);
}

} // namespace

QString supplierName(const Contact *supplier)
{
    if (supplier && supplier->supplier_business_name && !supplier->supplier_business_name->isEmpty())
        return *supplier->supplier_business_name;
    if (supplier && !supplier->name.isEmpty()) return supplier->name;
    return QStringLiteral("Proveedor");
}

QString purchaseTitle(const Purchase &purchase)
{
    if (purchase.ref_no && !purchase.ref_no->isEmpty()) return *purchase.ref_no;
    return QStringLiteral("Compra #") + QString::number(purchase.id);
}

TransactionRow purchaseRow(const Purchase &purchase, const QString &currency)
{
    TransactionRow row;
    row.id = purchase.id;
    row.title = purchaseTitle(purchase);
    row.subtitle = subtitleOf(purchase);
    row.chips = chipsOf(purchase);
    row.total = fmtMoney(purchase.final_total, currency);
    row.payable = !isPaid(purchase);
    return row;
}

TransactionDetail purchaseDetail(const Purchase &purchase, const QString &currency)
{
    TransactionDetail d;
    d.title = purchaseTitle(purchase);
    d.subtitle = subtitleOf(purchase);
    d.badges = chipsOf(purchase);
    if (purchase.purchase_lines) {
        for (const PurchaseLine &line : *purchase.purchase_lines) {
            DetailLine l;
            if (line.product_id > 0) l.product_id = line.product_id;
            if (line.variation_id > 0) l.variation_id = line.variation_id;
            l.quantity = line.quantity;
            l.purchase_price = line.purchase_price;
            d.lines.push_back(l);
        }
    }
    d.summary.push_back({QStringLiteral("Total"), fmtMoney(purchase.final_total, currency), true});
    return d;
}

} // namespace tdx
