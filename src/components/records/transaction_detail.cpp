/*
 * Works out the prices, totals and labels of a transaction's lines without touching widgets; the
 * grand total adds line totals that are already in cents.
 */
#include "components/records/transaction_detail.h"

#include "lib/erp/commerce_records.h"
#include "lib/money.h"

namespace tdx {

double detailLinePrice(const DetailLine &line)
{
    // Presence decides, not value: a stored price of 0 is used and stops the fallback.
    if (line.unit_price_inc_tax) return *line.unit_price_inc_tax;
    if (line.unit_price) return *line.unit_price;
    return line.purchase_price.value_or(0);
}

double detailLineTotal(const DetailLine &line)
{
    // A purchase line's cost keeps its four decimals; only the line's total is in cents.
    if (!line.unit_price_inc_tax && !line.unit_price) return mulCost(line.purchase_price.value_or(0), line.quantity.value_or(0));
    return mulMoney(detailLinePrice(line), line.quantity.value_or(0));
}

double detailGrandTotal(const std::vector<DetailLine> &lines)
{
    std::vector<double> totals;
    totals.reserve(lines.size());
    for (const DetailLine &line : lines) totals.push_back(detailLineTotal(line));
    return sumMoney(totals);
}

QString detailLineName(const DetailLine &line, const Product *product)
{
    if (product && !product->name.isEmpty()) return product->name;
    return QStringLiteral("Producto #") + (line.product_id ? QString::number(*line.product_id) : QStringLiteral("—"));
}

QString detailReference(const QString &title)
{
    QString digits;
    // Digits from the whole title run together: "FAC-2024-0012" gives "#20240012".
    for (const QChar c : title)
        if (c.isDigit()) digits += c;
    return digits.isEmpty() ? QStringLiteral("—") : QStringLiteral("#") + digits;
}

QString shortDateTime(const QString &transactionDate)
{
    QString out = transactionDate.left(16);
    out.replace(QLatin1Char('T'), QLatin1Char(' '));
    return out;
}

} // namespace tdx
