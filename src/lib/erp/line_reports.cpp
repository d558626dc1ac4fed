/*
 * Fetches the ERP's paged line and payment reports, reads their rows, and formats quantities for
 * display. Each report call adds the query string to its own path and goes through pagedAnswer,
 * which checks the answer and returns it whole. The rows are decoded later, when the caller reads
 * the page into one of the row types through the from_json functions here.
 */
#include "lib/erp/line_reports.h"

#include "lib/api.h"
#include "lib/wire.h"

#include <cmath>

namespace tdx {

namespace {

// A text member that is present but blank says as little as an absent one.
std::optional<QString> shownText(const Json &j, const char *name)
{
    std::optional<QString> t = wire::optText(j, name);
    if (t && t->trimmed().isEmpty()) return std::nullopt;
    return t;
}

QCoro::Task<Json> pagedAnswer(ErpClient &api, QString path)
{
    const Json answer = co_await api.get(path);
    // The list it returns is dropped on purpose. The call is there because it throws on a refusal
    // sent with HTTP 200; without it such an answer would read as an empty page. The whole answer
    // is returned because the caller also needs `meta`.
    wire::readDataList(answer, "line-report");
    co_return answer;
}

} // namespace

void from_json(const Json &j, ProductPurchaseRow &r)
{
    r = ProductPurchaseRow{};
    r.product_name = wire::text(j, "product_name");
    // The optional texts go through shownText, so code that shows a row only has to test whether
    // they are set and never meets a blank one.
    r.sub_sku = shownText(j, "sub_sku");
    r.supplier = shownText(j, "supplier");
    r.ref_no = shownText(j, "ref_no");
    r.unit = shownText(j, "unit");
    r.transaction_date = wire::text(j, "transaction_date");
    r.unit_purchase_price = wire::num(j, "unit_purchase_price");
    r.purchase_qty = wire::num(j, "purchase_qty");
    r.subtotal = wire::num(j, "subtotal");
}

void from_json(const Json &j, ProductSellRow &r)
{
    r = ProductSellRow{};
    r.product_name = wire::text(j, "product_name");
    r.sub_sku = shownText(j, "sub_sku");
    r.customer = shownText(j, "customer");
    r.invoice_no = shownText(j, "invoice_no");
    r.unit = shownText(j, "unit");
    r.transaction_date = wire::text(j, "transaction_date");
    r.unit_sale_price = wire::num(j, "unit_sale_price");
    r.sell_qty = wire::num(j, "sell_qty");
    r.subtotal = wire::num(j, "subtotal");
}

void from_json(const Json &j, PurchasePaymentRow &r)
{
    r = PurchasePaymentRow{};
    r.supplier = shownText(j, "supplier");
    r.ref_no = shownText(j, "ref_no");
    r.method = shownText(j, "method");
    r.payment_ref_no = shownText(j, "payment_ref_no");
    r.paid_on = wire::text(j, "paid_on");
    r.amount = wire::num(j, "amount");
}

void from_json(const Json &j, SellPaymentRow &r)
{
    r = SellPaymentRow{};
    r.customer = shownText(j, "customer");
    r.invoice_no = shownText(j, "invoice_no");
    r.method = shownText(j, "method");
    r.payment_ref_no = shownText(j, "payment_ref_no");
    r.customer_group = shownText(j, "customer_group");
    r.paid_on = wire::text(j, "paid_on");
    // A row without the flag counts as an ordinary payment, not as a return.
    r.is_return = wire::optFlag(j, "is_return").value_or(0);
    r.amount = wire::num(j, "amount");
}

QCoro::Task<Json> getProductPurchaseReport(ErpClient &api, ReportQuery query)
{
    QString path = QStringLiteral("connector/api/product-purchase-report") + reportQs(query);
    co_return co_await pagedAnswer(api, std::move(path));
}

QCoro::Task<Json> getProductSellReport(ErpClient &api, ReportQuery query)
{
    QString path = QStringLiteral("connector/api/product-sell-report") + reportQs(query);
    co_return co_await pagedAnswer(api, std::move(path));
}

QCoro::Task<Json> getPurchasePaymentReport(ErpClient &api, ReportQuery query)
{
    QString path = QStringLiteral("connector/api/purchase-payment-report") + reportQs(query);
    co_return co_await pagedAnswer(api, std::move(path));
}

QCoro::Task<Json> getSellPaymentReport(ErpClient &api, ReportQuery query)
{
    QString path = QStringLiteral("connector/api/sell-payment-report") + reportQs(query);
    co_return co_await pagedAnswer(api, std::move(path));
}

// Works on the absolute value and puts the sign back last. For -1250.5 the digits are "1250.500",
// then "1250.5"; grouping gives "1,250.5" and the sign makes it "-1,250.5".
QString quantityText(double quantity, const std::optional<QString> &unit)
{
    QString out;
    // NaN and the infinities have no digits to group, so a dash stands in for the number. The unit
    // is still added after it.
    if (!std::isfinite(quantity)) {
        out = QStringLiteral("—");
    } else {
        // Three decimals at most, rounded half away from zero, then the zeros at the end dropped.
        const double rounded = std::round(std::abs(quantity) * 1000.0) / 1000.0;
        // The fixed three decimals guarantee a point in the text, and that is what stops the
        // trimming below from eating zeros of the whole part: 100 goes from "100.000" to "100."
        // and then to "100".
        QString digits = QString::number(rounded, 'f', 3);
        while (digits.endsWith(QLatin1Char('0'))) digits.chop(1);
        if (digits.endsWith(QLatin1Char('.'))) digits.chop(1);
        const qsizetype point = digits.indexOf(QLatin1Char('.'));
        const QString whole = point < 0 ? digits : digits.left(point);
        for (qsizetype i = 0; i < whole.size(); ++i) {
            // A comma goes before a digit when the digits left, itself included, are a multiple of
            // three. In "1234567" that happens at positions 1 and 4, giving "1,234,567"; the test
            // on i keeps "123" from starting with a comma.
            if (i > 0 && (whole.size() - i) % 3 == 0) out += QLatin1Char(',');
            out += whole[i];
        }
        if (point >= 0) out += digits.mid(point);
        // The test on the rounded value avoids a negative zero: -0.0004 rounds to 0 and shows as
        // "0".
        if (quantity < 0 && rounded != 0) out.prepend(QLatin1Char('-'));
    }
    if (unit && !unit->trimmed().isEmpty()) out += QLatin1Char(' ') + unit->trimmed();
    return out;
}

} // namespace tdx
