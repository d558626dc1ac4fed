// Sales and their payments: POST connector/api/sell (idempotent by key, refusals as HTTP 200
// with an error body, like the ERP) and the payments of a transaction.
#include "sim/routes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace tdx::sim {
namespace {

// Numbers arrive as JSON numbers or as numeric text; anything else reads as none.
std::optional<double> numberOf(const Json &j)
{
    if (j.is_number()) return j.get<double>();
    if (j.is_string()) {
        const auto &s = j.get_ref<const std::string &>();
        char *end = nullptr;
        const double v = std::strtod(s.c_str(), &end);
        if (!s.empty() && end == s.c_str() + s.size() && std::isfinite(v)) return v;
    }
    return std::nullopt;
}

std::optional<int> intOf(const Json &j)
{
    const auto n = numberOf(j);
    if (!n || *n != std::floor(*n) || std::abs(*n) > 2e9) return std::nullopt;
    return int(*n);
}

// Money as the ERP sends it: numeric text with two decimals.
std::string money(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", std::round(v * 100.0) / 100.0);
    return buf;
}

std::string nowText()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

[[noreturn]] void invalid(const std::string &field, const std::string &message)
{
    throw HttpError(422, Json{{"message", message}, {"errors", {{field, {message}}}}});
}

Json paymentLineJson(const SimPayment &p)
{
    return {{"id", p.id},
            {"amount", money(p.amount)},
            {"method", p.method},
            {"paid_on", p.paidOn},
            {"account_id", p.accountId ? Json(*p.accountId) : Json(nullptr)},
            {"is_return", 0}};
}

Json saleJson(const State &state, const SimSale &sale)
{
    Json lines = Json::array();
    for (const auto &l : sale.lines)
        lines.push_back({{"product_id", l.productId},
                         {"variation_id", l.variationId},
                         {"quantity", l.quantity},
                         {"unit_price", money(l.unitPrice)},
                         {"unit_price_inc_tax", money(l.unitPrice)}});
    Json payments = Json::array();
    for (const auto &p : sale.payments) payments.push_back(paymentLineJson(p));
    return {{"id", sale.id},
            {"business_id", state.business.id},
            {"location_id", sale.locationId},
            {"type", "sell"},
            {"status", sale.status},
            {"is_suspend", sale.isSuspend},
            {"is_quotation", 0},
            {"sub_status", nullptr},
            {"payment_status", sale.paymentStatus()},
            {"contact_id", sale.contactId},
            {"invoice_no", sale.invoiceNo},
            {"transaction_date", sale.transactionDate},
            {"discount_type", sale.discountType.empty() ? Json(nullptr) : Json(sale.discountType)},
            {"discount_amount", money(sale.discountAmount)},
            {"final_total", money(sale.finalTotal())},
            {"change_return", money(sale.changeReturn)},
            {"selling_price_group_id", sale.sellingPriceGroupId ? Json(*sale.sellingPriceGroupId) : Json(nullptr)},
            {"commission_agent", sale.commissionAgent ? Json(*sale.commissionAgent) : Json(nullptr)},
            {"additional_notes", sale.saleNote},
            {"created_by", sale.createdBy},
            {"sell_lines", lines},
            {"payment_lines", payments}};
}

Json paymentInfoJson(const SimSale &sale)
{
    Json lines = Json::array();
    for (const auto &p : sale.payments) lines.push_back(paymentLineJson(p));
    return {{"id", sale.id},
            {"final_total", money(sale.finalTotal())},
            {"payment_status", sale.paymentStatus()},
            {"total_paid", money(sale.totalPaid())},
            {"payment_lines", lines}};
}

void requirePermission(const Call &call, const char *permission)
{
    const auto &perms = call.user().permissions;
    if (std::find(perms.begin(), perms.end(), permission) == perms.end())
        throw HttpError(403, "Unauthorized action.");
}

// Reads and checks one element of `sells`. Validation failures are 422 for the whole request,
// as the ERP's request validation does before any sale is stored.
SimSale readSale(const State &state, const Json &in, int userId)
{
    if (!in.is_object()) invalid("sells", "Cada venta debe ser un objeto.");
    SimSale sale;
    const auto location = intOf(in.value("location_id", Json()));
    if (!location || !state.locationById(*location)) invalid("location_id", "La sucursal seleccionada no es válida.");
    sale.locationId = *location;
    const auto contact = intOf(in.value("contact_id", Json()));
    if (!contact || *contact <= 0) invalid("contact_id", "El campo contact_id es obligatorio.");
    sale.contactId = *contact;
    sale.createdBy = userId;
    const Json date = in.value("transaction_date", Json());
    sale.transactionDate = date.is_string() && !date.get_ref<const std::string &>().empty() ? date.get<std::string>() : nowText();
    const Json status = in.value("status", Json());
    sale.status = status.is_string() ? status.get<std::string>() : "final";
    if (sale.status != "final" && sale.status != "draft") invalid("status", "El estado de la venta no es válido.");
    sale.isSuspend = intOf(in.value("is_suspend", Json())).value_or(0) == 1 ? 1 : 0;
    sale.sellingPriceGroupId = intOf(in.value("selling_price_group_id", Json()));
    sale.commissionAgent = intOf(in.value("commission_agent", Json()));
    sale.discountAmount = numberOf(in.value("discount_amount", Json())).value_or(0);
    if (const Json t = in.value("discount_type", Json()); t.is_string()) sale.discountType = t.get<std::string>();
    sale.changeReturn = numberOf(in.value("change_return", Json())).value_or(0);
    if (const Json n = in.value("sale_note", Json()); n.is_string()) sale.saleNote = n.get<std::string>();
    if (const Json k = in.value("idempotency_key", Json()); k.is_string()) sale.idempotencyKey = k.get<std::string>();

    const Json products = in.value("products", Json());
    if (!products.is_array() || products.empty()) invalid("products", "La venta debe tener al menos un producto.");
    for (const Json &p : products) {
        SimSellLine line;
        const auto product = p.is_object() ? intOf(p.value("product_id", Json())) : std::nullopt;
        const auto variation = p.is_object() ? intOf(p.value("variation_id", Json())) : std::nullopt;
        const auto quantity = p.is_object() ? numberOf(p.value("quantity", Json())) : std::nullopt;
        const auto price = p.is_object() ? numberOf(p.value("unit_price", Json())) : std::nullopt;
        if (!product || *product <= 0) invalid("products.product_id", "El producto no es válido.");
        if (!quantity || *quantity <= 0) invalid("products.quantity", "La cantidad debe ser mayor que cero.");
        if (!price || *price < 0) invalid("products.unit_price", "El precio no es válido.");
        line.productId = *product;
        line.variationId = variation.value_or(*product);
        line.quantity = *quantity;
        line.unitPrice = *price;
        sale.lines.push_back(line);
    }

    const Json payments = in.value("payments", Json::array());
    if (!payments.is_array()) invalid("payments", "Los pagos deben ser una lista.");
    for (const Json &p : payments) {
        SimPayment pay;
        const auto amount = p.is_object() ? numberOf(p.value("amount", Json())) : std::nullopt;
        const Json method = p.is_object() ? p.value("method", Json()) : Json();
        if (!amount || *amount < 0) invalid("payments.amount", "El monto del pago no es válido.");
        if (!method.is_string() || method.get_ref<const std::string &>().empty())
            invalid("payments.method", "El método de pago es obligatorio.");
        pay.amount = *amount;
        pay.method = method.get<std::string>();
        pay.accountId = intOf(p.value("account_id", Json()));
        pay.paidOn = sale.transactionDate;
        sale.payments.push_back(pay);
    }
    return sale;
}

}  // namespace

void registerSalesRoutes(Router &router)
{
    // Body {"sells": [SellInput, ...]}; answer: one element per sale, the stored transaction, or
    // {"error": {"message": ...}} for a sale the ERP refused (HTTP 200 all the same: the ERP
    // reverts the sale and reports in the body). A key seen before answers the sale it created.
    router.post("/connector/api/sell", Access::Session, [](Call &call) {
        requirePermission(call, "sell.create");
        const Json body = call.body();
        const Json sells = body.is_object() ? body.value("sells", Json()) : Json();
        if (!sells.is_array() || sells.empty()) invalid("sells", "El campo sells es obligatorio.");

        std::vector<SimSale> parsed;
        for (const Json &in : sells) parsed.push_back(readSale(call.state, in, call.user().id));

        Json out = Json::array();
        for (SimSale &sale : parsed) {
            if (const SimSale *seen = call.state.saleByIdempotencyKey(sale.idempotencyKey)) {
                out.push_back(saleJson(call.state, *seen));
                continue;
            }
            std::string refusal;
            for (const auto &line : sale.lines)
                if (auto it = call.state.refusedProducts.find(line.productId); it != call.state.refusedProducts.end()) {
                    refusal = it->second;
                    break;
                }
            if (!refusal.empty()) {
                out.push_back({{"error", {{"message", refusal}}}});
                continue;
            }
            sale.id = call.state.nextSaleId++;
            char invoice[32];
            std::snprintf(invoice, sizeof invoice, "FAC-%05d", sale.id);
            sale.invoiceNo = invoice;
            for (auto &p : sale.payments) p.id = call.state.nextPaymentId++;
            call.state.sales.push_back(sale);
            out.push_back(saleJson(call.state, call.state.sales.back()));
        }
        call.ok(out);
    });

    router.get("/connector/api/transaction/(\\d+)/payment", Access::Session, [](Call &call) {
        const SimSale *sale = call.state.saleById(call.intParam(1));
        if (!sale) throw HttpError(404, "Transacción no encontrada.");
        call.ok({{"data", paymentInfoJson(*sale)}});
    });

    // Body {"amount", "method", "account_id"}; answer {"data": PaymentInfo} after the payment.
    // Payments carry no idempotency key: each request adds one.
    router.post("/connector/api/transaction/(\\d+)/payment", Access::Session, [](Call &call) {
        requirePermission(call, "sell.payments");
        SimSale *sale = call.state.saleById(call.intParam(1));
        if (!sale) throw HttpError(404, "Transacción no encontrada.");
        const Json body = call.body();
        const auto amount = body.is_object() ? numberOf(body.value("amount", Json())) : std::nullopt;
        if (!amount || *amount <= 0) invalid("amount", "El monto debe ser mayor que cero.");
        const Json method = body.value("method", Json());
        if (!method.is_string() || method.get_ref<const std::string &>().empty())
            invalid("method", "El método de pago es obligatorio.");
        SimPayment pay;
        pay.id = call.state.nextPaymentId++;
        pay.amount = std::round(*amount * 100.0) / 100.0;
        pay.method = method.get<std::string>();
        pay.accountId = intOf(body.value("account_id", Json()));
        pay.paidOn = nowText();
        sale->payments.push_back(pay);
        call.ok({{"data", paymentInfoJson(*sale)}});
    });
}

}  // namespace tdx::sim
