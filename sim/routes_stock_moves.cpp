// Stock adjustments (units taken out of a branch: shrinkage, damage, a count correction) and
// stock transfers (units moved from one branch to another). Both refuse like the ERP, with HTTP
// 200 and a list, and change the stock the product list and the stock report read as soon as
// they are stored: an adjustment lowers the branch's stock, a completed transfer lowers the
// origin's and raises the destination's (a pending or in-transit one only takes the goods out).
#include "sim/routes.h"
#include "sim/write_refusal.h"

#include <cmath>
#include <cstdio>

namespace tdx::sim {
namespace {

// Shared by the adjustment and the transfer answers, which differ only in the key they put the
// lines under. Starting from Json::array() makes a move without lines go out as [] rather than
// null.
Json linesJson(const SimStockMove &m)
{
    Json lines = Json::array();
    for (const auto &l : m.lines)
        lines.push_back({{"product_id", l.productId},
                         {"variation_id", l.variationId},
                         {"quantity", money(l.quantity)},
                         {"unit_price", money(l.unitPrice)}});
    return lines;
}

// Used for list rows and for the answer to a create, so both have the same shape. An empty ref_no
// or adjustment_type goes out as null, and final_total is worked out from the move on every call.
Json adjustmentJson(const State &state, const SimStockMove &m)
{
    return {{"id", m.id},
            {"business_id", state.business.id},
            {"location_id", m.locationId},
            {"type", "stock_adjustment"},
            {"ref_no", m.refNo.empty() ? Json(nullptr) : Json(m.refNo)},
            {"transaction_date", m.transactionDate},
            {"adjustment_type", m.adjustmentType.empty() ? Json(nullptr) : Json(m.adjustmentType)},
            {"final_total", money(m.finalTotal())},
            {"total_amount_recovered", money(m.totalAmountRecovered)},
            {"created_by", m.createdBy},
            {"stock_adjustment_lines", linesJson(m)}};
}

// location_id is the origin and transfer_location_id the destination.
Json transferJson(const State &state, const SimStockMove &m)
{
    return {{"id", m.id},
            {"business_id", state.business.id},
            {"location_id", m.locationId},
            {"transfer_location_id", m.transferLocationId},
            {"type", "sell_transfer"},
            {"status", m.status},
            {"ref_no", m.refNo.empty() ? Json(nullptr) : Json(m.refNo)},
            {"transaction_date", m.transactionDate},
            {"final_total", money(m.finalTotal())},
            {"created_by", m.createdBy},
            {"sell_lines", linesJson(m)}};
}

// The products of an adjustment or a transfer, each taken out of `from`.
std::vector<SimStockLine> readLines(const State &state, const Json &products, int from, const char *noProducts)
{
    // The callers pass null when the body has no "products" key, so a missing list, a non-list and
    // an empty list all end in the caller's own message.
    if (!products.is_array() || products.empty()) refuseWrite(noProducts);
    std::vector<SimStockLine> lines;
    for (const Json &p : products) {
        if (!p.is_object()) refuseWrite("Cada producto debe ser un objeto.");
        const auto product = intOf(p.value("product_id", Json()));
        const auto variation = intOf(p.value("variation_id", Json()));
        // A missing or unreadable id gives a null pointer just as an unknown one does. The code
        // below dereferences `known`, so it relies on refuseWrite leaving by exception.
        const SimProduct *known = product ? state.productById(*product) : nullptr;
        if (!known) refuseWrite("Producto desconocido.");
        // Compares addresses, not ids: both lookups must point at the same product object inside
        // `state`.
        if (!variation || state.productOfVariation(*variation) != known) refuseWrite("La variación no pertenece a " + known->name + ".");
        const auto quantity = numberOf(p.value("quantity", Json()));
        // The finite check is needed because NaN and infinity would both get past `<= 0`.
        if (!quantity || !std::isfinite(*quantity) || *quantity <= 0)
            refuseWrite("La cantidad de " + known->name + " debe ser mayor que cero.");
        // An absent price counts as 0, which is accepted; only a negative or non-finite one is
        // refused.
        const auto price = numberOf(p.value("unit_price", Json(0)));
        if (!price || !std::isfinite(*price) || *price < 0) refuseWrite("El precio de " + known->name + " no es válido.");
        // No stock is taken while lines are being read, so earlier lines of the same variation
        // must be added in. Two lines of 3 units are checked as 3 and then 6; checked singly, both
        // would fit a stock of 5.
        double asked = *quantity;
        for (const auto &earlier : lines)
            if (earlier.variationId == *variation) asked += earlier.quantity;
        if (state.lacksStock(*variation, from, asked)) refuseWrite("No hay stock suficiente de " + known->name + " en la sucursal.");
        lines.push_back({*product, *variation, *quantity, *price});
    }
    return lines;
}

// Refuses a missing id and an unknown one with the same message, so the id returned belongs to a
// branch in `state`.
int readLocation(const State &state, const Json &in, const char *key, const char *message)
{
    const auto location = intOf(in.value(key, Json()));
    if (!location || !state.locationById(*location)) refuseWrite(message);
    return *location;
}

// Only reads `state`: the id, a generated reference and the stock changes are left to the route,
// which makes them once the whole body has been accepted.
SimStockMove readAdjustment(const State &state, const Json &in, int userId)
{
    if (!in.is_object()) refuseWrite("El ajuste debe ser un objeto.");
    SimStockMove m;
    m.locationId = readLocation(state, in, "location_id", "La sucursal seleccionada no es válida.");
    m.adjustmentType = bodyText(in, "adjustment_type");
    if (m.adjustmentType != "normal" && m.adjustmentType != "abnormal") refuseWrite("El tipo de ajuste no es válido.");
    m.transactionDate = bodyText(in, "transaction_date");
    if (m.transactionDate.empty()) m.transactionDate = nowText();
    // Absent or null keeps the default amount of SimStockMove; 0 is a valid amount.
    if (const Json r = in.value("total_amount_recovered", Json()); !r.is_null()) {
        const auto recovered = numberOf(r);
        if (!recovered || *recovered < 0) refuseWrite("El monto recuperado no es válido.");
        m.totalAmountRecovered = *recovered;
    }
    m.refNo = bodyText(in, "ref_no");
    m.createdBy = userId;
    // Needs locationId already set, because the stock is checked at that branch.
    m.lines = readLines(state, in.value("products", Json()), m.locationId, "El ajuste debe tener al menos un producto.");
    m.received = in;
    return m;
}

SimStockMove readTransfer(const State &state, const Json &in, int userId)
{
    if (!in.is_object()) refuseWrite("La transferencia debe ser un objeto.");
    SimStockMove m;
    m.locationId = readLocation(state, in, "location_id", "La sucursal de origen no es válida.");
    m.transferLocationId = readLocation(state, in, "transfer_location_id", "La sucursal de destino no es válida.");
    if (m.locationId == m.transferLocationId) refuseWrite("Origen y destino deben ser distintos.");
    m.status = bodyText(in, "status");
    // A transfer sent without a status therefore takes the goods out of the origin and does not
    // add them to the destination.
    if (m.status.empty()) m.status = "pending";
    if (m.status != "completed" && m.status != "pending" && m.status != "in_transit")
        refuseWrite("El estado de la transferencia no es válido.");
    m.transactionDate = bodyText(in, "transaction_date");
    if (m.transactionDate.empty()) m.transactionDate = nowText();
    m.refNo = bodyText(in, "ref_no");
    m.createdBy = userId;
    // Stock is checked at the origin only, whatever the status, since every transfer takes the
    // goods out of there.
    m.lines = readLines(state, in.value("products", Json()), m.locationId, "La transferencia debe tener al menos un producto.");
    m.received = in;
    return m;
}

// Pads to five digits and lets longer ids grow: 42 with "SA" gives SA-00042, 123456 gives
// SA-123456.
std::string refOf(const char *prefix, int id)
{
    char ref[32];
    std::snprintf(ref, sizeof ref, "%s-%05d", prefix, id);
    return ref;
}

}  // namespace

void registerStockMoveRoutes(Router &router)
{
    // Filters: location_id; per_page (default 25, -1 all), page. Newest first.
    router.get("/connector/api/stock-adjustment", Access::Session, [](Call &call) {
        requirePermissionOf(call, "stock_adjustment.view");
        const auto location = call.query("location_id");
        // Pointers into the state's vector, good only while nothing is added to it; they are used
        // up within this call.
        std::vector<const SimStockMove *> rows;
        // The filter is compared as text, so "3" finds branch 3 but "03" finds nothing. An empty
        // filter lists every branch.
        for (const auto &m : call.state.stockAdjustments)
            if (!location || location->empty() || std::to_string(m.locationId) == *location) rows.push_back(&m);
        const State &state = call.state;
        call.ok(newestFirstPage(call, std::move(rows), [&state](const SimStockMove &m) { return adjustmentJson(state, m); }));
    });

    // Body: NewStockAdjustment. Answer {"data": adjustment}; a refusal is HTTP 200 with
    // [{"error": {"message": ...}}] and nothing stored.
    router.post("/connector/api/stock-adjustment", Access::Session, [](Call &call) {
        requirePermissionOf(call, "stock_adjustment.create");
        SimStockMove m;
        // Only a WriteRefusal becomes an HTTP 200 answer; other exceptions, including those of the
        // permission check above, pass through.
        try {
            m = readAdjustment(call.state, call.body(), call.user().id);
        } catch (const WriteRefusal &r) {
            call.ok(refusalAnswer(r));
            return;
        }
        // Taken after validation, so a refused body uses up no number. Transfers draw from the
        // same counter, so the two kinds never get the same id here. The reference below is built
        // from it.
        m.id = call.state.nextSaleId++;
        if (m.refNo.empty()) m.refNo = refOf("SA", m.id);
        // Must run before the move into the vector, which leaves `m` without its lines; for the
        // same reason the answer is built from the stored element.
        for (const auto &l : m.lines) call.state.takeStock(l.variationId, m.locationId, l.quantity);
        call.state.stockAdjustments.push_back(std::move(m));
        call.ok({{"data", adjustmentJson(call.state, call.state.stockAdjustments.back())}});
    });

    // per_page (default 25, -1 all), page. Newest first.
    router.get("/connector/api/stock-transfer", Access::Session, [](Call &call) {
        requirePermissionOf(call, "stock_transfer.view");
        std::vector<const SimStockMove *> rows;
        for (const auto &m : call.state.stockTransfers) rows.push_back(&m);
        const State &state = call.state;
        call.ok(newestFirstPage(call, std::move(rows), [&state](const SimStockMove &m) { return transferJson(state, m); }));
    });

    // Body: location_id, transfer_location_id, products, and optionally status, transaction_date
    // and ref_no. Answers {"data": transfer}, or the same HTTP 200 refusal as an adjustment, with
    // no stock moved.
    router.post("/connector/api/stock-transfer", Access::Session, [](Call &call) {
        requirePermissionOf(call, "stock_transfer.create");
        SimStockMove m;
        try {
            m = readTransfer(call.state, call.body(), call.user().id);
        } catch (const WriteRefusal &r) {
            call.ok(refusalAnswer(r));
            return;
        }
        m.id = call.state.nextSaleId++;
        if (m.refNo.empty()) m.refNo = refOf("ST", m.id);
        // A negative quantity puts stock in. For 4 units from branch 1 to branch 2, a completed
        // transfer takes 4 at branch 1 and -4 at branch 2; a pending or in-transit one does only
        // the first.
        for (const auto &l : m.lines) {
            call.state.takeStock(l.variationId, m.locationId, l.quantity);
            // Goods still on the road are at neither branch.
            if (m.status == "completed") call.state.takeStock(l.variationId, m.transferLocationId, -l.quantity);
        }
        call.state.stockTransfers.push_back(std::move(m));
        call.ok({{"data", transferJson(call.state, call.state.stockTransfers.back())}});
    });
}

}  // namespace tdx::sim
