// Sales and their payments: POST connector/api/sell (idempotent by key, refusals as HTTP 200
// with an error body, like the ERP, also for stock when the business does not allow
// overselling), the sale list with the CRM's quotations and proformas mixed in, one sale, its
// update, the payments of a transaction, cash registers and the card terminals.
#include "sim/route_helpers.h"
#include "sim/routes.h"
#include "sim/transaction_wire.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>

namespace tdx::sim {
namespace {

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
            // Flags go out in both of the ERP's forms: numbers, and text for the rows that are set.
            {"is_suspend", sale.isSuspend ? Json("1") : Json(0)},
            {"is_quotation", sale.isQuotation ? Json("1") : Json(0)},
            {"sub_status", sale.subStatus.empty() ? Json(nullptr) : Json(sale.subStatus)},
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
            {"contact", contactJson(state, sale.contactId)},
            {"sell_lines", lines},
            {"payment_lines", payments}};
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
        // Read only from an object, without a conditional expression: g++ 12 at -O2 takes an
        // optional built by `cond ? read : std::nullopt` for maybe-uninitialized.
        std::optional<int> product, variation;
        std::optional<double> quantity, price;
        if (p.is_object()) {
            product = intOf(p.value("product_id", Json()));
            variation = intOf(p.value("variation_id", Json()));
            quantity = numberOf(p.value("quantity", Json()));
            price = numberOf(p.value("unit_price", Json()));
        }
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
        std::optional<double> amount;
        if (p.is_object()) amount = numberOf(p.value("amount", Json()));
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

// Quantity of each variation in a sale (a variation may appear on several lines).
std::map<int, double> quantities(const SimSale &sale)
{
    std::map<int, double> q;
    for (const auto &l : sale.lines) q[l.variationId] += l.quantity;
    return q;
}

// The ERP's refusal for a final sale that would take a tracked product below zero at the branch
// while overselling is off; empty when the sale can go through. Drafts take no stock.
std::string stockRefusal(const State &state, const SimSale &sale)
{
    if (sale.status != "final") return {};
    for (const auto &[variation, qty] : quantities(sale)) {
        if (!state.lacksStock(variation, sale.locationId, qty)) continue;
        const SimProduct *product = state.productOfVariation(variation);
        const SimLocation *location = state.locationById(sale.locationId);
        char onHand[32];
        std::snprintf(onHand, sizeof onHand, "%g", state.stockOf(variation, sale.locationId).value_or(0));
        return "Stock insuficiente para " + (product ? product->name : std::string("el producto")) + " en " +
               (location ? location->name : std::string("la sucursal")) + " (disponible: " + onHand + ")";
    }
    return {};
}

// Takes the sale's quantities off the branch's stock (direction 1) or puts them back (-1).
void moveStock(State &state, const SimSale &sale, int direction)
{
    for (const auto &[variation, qty] : quantities(sale)) state.takeStock(variation, sale.locationId, direction * qty);
}

std::optional<std::string> textQuery(const Call &call, const char *name)
{
    auto v = call.query(name);
    if (!v || v->empty()) return std::nullopt;
    return v;
}

SimCashRegister *openRegisterOf(State &state, int userId)
{
    for (auto &r : state.registers)
        if (r.userId == userId && r.status == "open") return &r;
    return nullptr;
}

Json registerJson(const State &state, const SimCashRegister &r)
{
    return {{"id", r.id},
            {"business_id", state.business.id},
            {"location_id", r.locationId},
            {"user_id", r.userId},
            {"status", r.status},
            {"initial_amount", money(r.initialAmount)},
            {"closing_amount", money(r.closingAmount)},
            {"created_at", r.openedAt},
            {"closed_at", r.closedAt.empty() ? Json(nullptr) : Json(r.closedAt)}};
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
            if (refusal.empty()) refusal = stockRefusal(call.state, sale);
            if (!refusal.empty()) {
                out.push_back({{"error", {{"message", refusal}}}});
                continue;
            }
            if (sale.status == "final") moveStock(call.state, sale, 1);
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

    // A sale's or a purchase's payments: transaction ids name one or the other.
    router.get("/connector/api/transaction/(\\d+)/payment", Access::Session, [](Call &call) {
        const int id = call.intParam(1);
        if (const SimSale *sale = call.state.saleById(id)) return call.ok({{"data", paymentInfoJson(*sale)}});
        if (const SimPurchase *purchase = call.state.purchaseById(id))
            return call.ok({{"data", paymentInfoJson(*purchase)}});
        throw HttpError(404, "Transacción no encontrada.");
    });

    // Body {"amount", "method", "account_id", "idempotency_key"}; answer {"data": PaymentInfo}
    // after the payment. A key seen before on this transaction answers without a second
    // payment; a request without a key adds one every time.
    router.post("/connector/api/transaction/(\\d+)/payment", Access::Session, [](Call &call) {
        const int id = call.intParam(1);
        SimSale *sale = call.state.saleById(id);
        SimPurchase *purchase = sale ? nullptr : call.state.purchaseById(id);
        // Paying a supplier takes the purchase permission; anything else the sale one, as before.
        requirePermission(call, purchase ? "purchase.payments" : "sell.payments");
        if (!sale && !purchase) throw HttpError(404, "Transacción no encontrada.");
        std::vector<SimPayment> &recorded = sale ? sale->payments : purchase->payments;
        const auto info = [&] { return sale ? paymentInfoJson(*sale) : paymentInfoJson(*purchase); };
        const Json body = call.body();
        const auto amount = body.is_object() ? numberOf(body.value("amount", Json())) : std::nullopt;
        if (!amount || *amount <= 0) invalid("amount", "El monto debe ser mayor que cero.");
        const Json method = body.value("method", Json());
        if (!method.is_string() || method.get_ref<const std::string &>().empty())
            invalid("method", "El método de pago es obligatorio.");
        const Json key = body.value("idempotency_key", Json());
        SimPayment pay;
        if (key.is_string() && !key.get_ref<const std::string &>().empty()) {
            pay.idempotencyKey = key.get<std::string>();
            for (const SimPayment &seen : recorded)
                if (seen.idempotencyKey == pay.idempotencyKey) {
                    call.ok({{"data", info()}});
                    return;
                }
        }
        pay.id = call.state.nextPaymentId++;
        pay.amount = std::round(*amount * 100.0) / 100.0;
        pay.method = method.get<std::string>();
        pay.accountId = intOf(body.value("account_id", Json()));
        pay.paidOn = nowText();
        recorded.push_back(pay);
        call.ok({{"data", info()}});
    });

    // Filters: location_id, contact_id, payment_status, status, start_date and end_date
    // (inclusive, on the date part), order_by_date (asc|desc, default desc), per_page (default
    // 25, -1 all), page. Quotations and proformas stay in the list, as in the ERP.
    router.get("/connector/api/sell", Access::Session, [](Call &call) {
        requirePermission(call, "sell.view");
        const auto location = textQuery(call, "location_id");
        const auto contact = textQuery(call, "contact_id");
        const auto paymentStatus = textQuery(call, "payment_status");
        const auto status = textQuery(call, "status");
        const auto start = textQuery(call, "start_date");
        const auto end = textQuery(call, "end_date");
        std::vector<const SimSale *> rows;
        for (const auto &sale : call.state.sales) {
            if (location && std::to_string(sale.locationId) != *location) continue;
            if (contact && std::to_string(sale.contactId) != *contact) continue;
            if (paymentStatus && sale.paymentStatus() != *paymentStatus) continue;
            if (status && sale.status != *status) continue;
            const std::string day = sale.transactionDate.substr(0, 10);
            if (start && day < *start) continue;
            if (end && day > *end) continue;
            rows.push_back(&sale);
        }
        const bool ascending = call.query("order_by_date").value_or("desc") == "asc";
        std::stable_sort(rows.begin(), rows.end(), [ascending](const SimSale *a, const SimSale *b) {
            if (a->transactionDate != b->transactionDate)
                return ascending ? a->transactionDate < b->transactionDate : a->transactionDate > b->transactionDate;
            return ascending ? a->id < b->id : a->id > b->id;
        });
        int perPage = 25;
        if (auto p = call.query("per_page")) perPage = std::atoi(p->c_str());
        if (perPage == 0) perPage = 25;
        if (perPage < 0) perPage = std::max<int>(1, int(rows.size()));
        const int total = int(rows.size());
        const int lastPage = std::max(1, (total + perPage - 1) / perPage);
        const int page = std::max(1, std::atoi(call.query("page").value_or("1").c_str()));
        Json data = Json::array();
        for (int i = (page - 1) * perPage; i < std::min(total, page * perPage); ++i)
            data.push_back(saleJson(call.state, *rows[std::size_t(i)]));
        const int from = data.empty() ? 0 : (page - 1) * perPage + 1;
        call.ok({{"data", data},
                 {"links", {{"first", nullptr}, {"last", nullptr}, {"prev", nullptr}, {"next", nullptr}}},
                 {"meta", {{"current_page", page}, {"from", from ? Json(from) : Json(nullptr)}, {"last_page", lastPage},
                           {"per_page", perPage}, {"to", from ? Json(from + int(data.size()) - 1) : Json(nullptr)},
                           {"total", total}}}});
    });

    router.get("/connector/api/sell/(\\d+)", Access::Session, [](Call &call) {
        requirePermission(call, "sell.view");
        const SimSale *sale = call.state.saleById(call.intParam(1));
        if (!sale) throw HttpError(404, "Venta no encontrada.");
        call.ok({{"data", saleJson(call.state, *sale)}});
    });

    // Body: the sale itself, not wrapped; the sale keeps its location, number and key. Payments
    // given replace the earlier ones. Answer: the sale, or {"error": {"message"}} with HTTP 200
    // for a refusal (stock), the sale left as it was.
    router.put("/connector/api/sell/(\\d+)", Access::Session, [](Call &call) {
        requirePermission(call, "sell.create");
        SimSale *stored = call.state.saleById(call.intParam(1));
        if (!stored) throw HttpError(404, "Venta no encontrada.");
        Json in = call.body();
        if (!in.is_object()) invalid("sell", "La venta debe ser un objeto.");
        in["location_id"] = stored->locationId;
        const bool hasPayments = in.contains("payments");
        if (!in.contains("contact_id")) in["contact_id"] = stored->contactId;
        SimSale updated = readSale(call.state, in, stored->createdBy);
        updated.id = stored->id;
        updated.invoiceNo = stored->invoiceNo;
        updated.idempotencyKey = stored->idempotencyKey;
        updated.isQuotation = stored->isQuotation;
        updated.subStatus = stored->subStatus;
        updated.registerId = stored->registerId;
        if (hasPayments) {
            for (auto &p : updated.payments) p.id = call.state.nextPaymentId++;
        } else {
            updated.payments = stored->payments;
        }

        // The stock of the old version goes back before the new one is checked.
        if (stored->status == "final") moveStock(call.state, *stored, -1);
        std::string refusal;
        for (const auto &line : updated.lines)
            if (auto it = call.state.refusedProducts.find(line.productId); it != call.state.refusedProducts.end()) {
                refusal = it->second;
                break;
            }
        if (refusal.empty()) refusal = stockRefusal(call.state, updated);
        if (!refusal.empty()) {
            if (stored->status == "final") moveStock(call.state, *stored, 1);
            call.ok({{"error", {{"message", refusal}}}});
            return;
        }
        if (updated.status == "final") moveStock(call.state, updated, 1);
        *stored = std::move(updated);
        call.ok(saleJson(call.state, *stored));
    });

    // Counts the sale in the cashier's open register; refused in the body when there is none.
    router.post("/api/pos/sell/(\\d+)/attach-register", Access::Session, [](Call &call) {
        SimSale *sale = call.state.saleById(call.intParam(1));
        if (!sale) throw HttpError(404, "Venta no encontrada.");
        SimCashRegister *reg = openRegisterOf(call.state, call.user().id);
        if (!reg) {
            call.ok({{"success", false}, {"msg", "No tienes una caja abierta."}});
            return;
        }
        sale->registerId = reg->id;
        call.ok({{"success", true}, {"msg", "Venta vinculada a la caja."}, {"register_id", reg->id}});
    });

    // Body {"status": "open", "location_id", "initial_amount"}. A cashier has one open register:
    // opening again at the same branch answers that one; at another branch the old one closes.
    router.post("/connector/api/cash-register", Access::Session, [](Call &call) {
        const Json body = call.body();
        if (!body.is_object()) invalid("location_id", "La sucursal seleccionada no es válida.");
        const auto location = intOf(body.value("location_id", Json()));
        if (!location || !call.state.locationById(*location)) invalid("location_id", "La sucursal seleccionada no es válida.");
        const auto amount = numberOf(body.value("initial_amount", Json(0)));
        if (!amount || *amount < 0) invalid("initial_amount", "El fondo inicial no es válido.");
        if (SimCashRegister *open = openRegisterOf(call.state, call.user().id)) {
            if (open->locationId == *location) {
                call.ok({{"data", registerJson(call.state, *open)}});
                return;
            }
            open->status = "close";
            open->closedAt = nowText();
        }
        SimCashRegister reg;
        reg.id = call.state.nextRegisterId++;
        reg.userId = call.user().id;
        reg.locationId = *location;
        reg.status = "open";
        reg.initialAmount = std::round(*amount * 100.0) / 100.0;
        reg.openedAt = nowText();
        call.state.registers.push_back(reg);
        call.ok({{"data", registerJson(call.state, call.state.registers.back())}});
    });

    router.post("/api/pos/cash-register/(\\d+)/close", Access::Session, [](Call &call) {
        auto &regs = call.state.registers;
        const int id = call.intParam(1);
        auto it = std::find_if(regs.begin(), regs.end(), [id](const SimCashRegister &r) { return r.id == id; });
        if (it == regs.end()) throw HttpError(404, "Caja no encontrada.");
        const Json body = call.body();
        const auto closing = body.is_object() ? numberOf(body.value("closing_amount", Json(0))) : std::optional<double>(0);
        if (!closing || *closing < 0) invalid("closing_amount", "El monto de cierre no es válido.");
        if (it->status == "open") {
            it->status = "close";
            it->closingAmount = std::round(*closing * 100.0) / 100.0;
            if (const Json note = body.is_object() ? body.value("closing_note", Json()) : Json(); note.is_string())
                it->closingNote = note.get<std::string>();
            it->closedAt = nowText();
        }
        call.ok({{"success", true}, {"msg", "Caja cerrada."}});
    });

    router.get("/api/pos/recurrente/terminals", Access::Session, [](Call &call) {
        Json list = Json::array();
        if (call.state.recurrenteEnabled)
            for (const auto &t : call.state.terminals)
                list.push_back({{"id", t.id}, {"terminal_id", t.terminalId}, {"name", t.name}, {"location", t.location}});
        call.ok({{"enabled", call.state.recurrenteEnabled}, {"terminals", list}});
    });

    // Body {"terminal_db_id", "amount", "currency"?, "transaction_id"?}. A decline is HTTP 200
    // with success false: an amount whose cents are 13 declines, and every charge declines while
    // the state says so.
    router.post("/api/pos/recurrente/charge", Access::Session, [](Call &call) {
        const Json body = call.body();
        if (!body.is_object()) invalid("terminal_db_id", "La terminal no es válida.");
        const auto terminal = intOf(body.value("terminal_db_id", Json()));
        const auto found = std::find_if(call.state.terminals.begin(), call.state.terminals.end(),
                                        [&terminal](const SimTerminal &t) { return terminal && t.id == *terminal; });
        if (!call.state.recurrenteEnabled || found == call.state.terminals.end())
            throw HttpError(422, Json{{"success", false}, {"message", "La terminal no es válida."}});
        const auto amount = numberOf(body.value("amount", Json()));
        if (!amount || *amount <= 0) throw HttpError(422, Json{{"success", false}, {"message", "El monto debe ser mayor que cero."}});

        SimTerminalCharge charge;
        charge.terminalId = found->id;
        charge.amount = std::round(*amount * 100.0) / 100.0;
        charge.currency = body.value("currency", Json("GTQ")).is_string() ? body.value("currency", std::string("GTQ")) : "GTQ";
        charge.transactionId = intOf(body.value("transaction_id", Json()));
        const long cents = std::lround(charge.amount * 100.0);
        charge.approved = !call.state.declineAllCharges && cents % 100 != 13;
        if (charge.approved) charge.chargeId = "ch_" + randomToken().substr(0, 16);
        call.state.charges.push_back(charge);
        if (!charge.approved) {
            call.ok({{"success", false}, {"message", "Tarjeta rechazada por el emisor."}});
            return;
        }
        call.ok({{"success", true}, {"message", "Cobro aprobado."}, {"id", charge.chargeId}});
    });
}

}  // namespace tdx::sim
