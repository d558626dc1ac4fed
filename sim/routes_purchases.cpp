// Purchases: goods bought from a supplier into a branch. POST connector/api/purchase refuses
// like the ERP does, with HTTP 200 and a list whose first element holds the error, and a
// received purchase raises the branch's stock; the list is newest first. Their payments are the
// transaction payment routes of routes_sales.
#include "sim/route_helpers.h"
#include "sim/routes.h"
#include "sim/write_refusal.h"
#include "sim/transaction_wire.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tdx::sim {
namespace {

// A refusal the client must read from a 2xx answer.
struct Refusal {
    // Spanish text for the user; the POST route copies it unchanged into error.message of its
    // answer.
    std::string message;
};

// Never returns, so the readers below can dereference an optional or pointer straight after the
// check that refuses an empty one.
[[noreturn]] void refuse(std::string message) { throw Refusal{std::move(message)}; }

// A unit cost as the ERP stores it: four decimals ("0.1250"), never rounded to cents.
std::string purchaseCostText(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}

// Reads an optional amount of the purchase header: absent and null both count as 0, while
// unreadable or negative values refuse the whole purchase. `what` is the Spanish noun put into the
// message. The value is not rounded here.
double amountOf(const Json &in, const char *key, const char *what)
{
    const Json v = in.value(key, Json());
    if (v.is_null()) return 0;
    const auto n = numberOf(v);
    if (!n || *n < 0) refuse(std::string("El monto de ") + what + " no es válido.");
    return *n;
}

bool isSupplier(const SimContact &contact)
{
    const std::string type = contact.record.value("type", std::string());
    return type == "supplier" || type == "both";
}

// Turns the request's products into purchase lines, all or nothing: the first bad product throws,
// so no partial list gets out. An absent list arrives as null and is refused like an empty one.
std::vector<SimPurchaseLine> readLines(const State &state, const Json &products)
{
    if (!products.is_array() || products.empty()) refuse("La compra debe tener al menos un producto.");
    std::vector<SimPurchaseLine> lines;
    for (const Json &p : products) {
        if (!p.is_object()) refuse("Cada producto de la compra debe ser un objeto.");
        SimPurchaseLine line;
        const auto product = intOf(p.value("product_id", Json()));
        const auto variation = intOf(p.value("variation_id", Json()));
        // A missing id and an id no product has both end as a null pointer, so the single check
        // below covers both.
        const SimProduct *known = product ? state.productById(*product) : nullptr;
        if (!known) refuse("Producto desconocido en la compra.");
        // Compares addresses, not ids: both lookups must lead to the same product record in the
        // state. A variation that exists but belongs to another product is refused here, before
        // its stock could be touched.
        if (!variation || state.productOfVariation(*variation) != known)
            refuse("La variación no pertenece a " + known->name + ".");
        const auto quantity = numberOf(p.value("quantity", Json()));
        if (!quantity || *quantity <= 0) refuse("La cantidad de " + known->name + " debe ser mayor que cero.");
        const auto price = numberOf(p.value("purchase_price", Json()));
        if (!price || *price < 0) refuse("El costo de " + known->name + " no es válido.");
        // An absent discount defaults to 0. Both ends of the range are allowed, so 100 makes a
        // free line.
        const auto discount = numberOf(p.value("discount_percent", Json(0)));
        if (!discount || *discount < 0 || *discount > 100) refuse("El descuento de " + known->name + " no es válido.");
        line.productId = *product;
        line.variationId = *variation;
        line.quantity = *quantity;
        line.purchasePrice = *price;
        line.discountPercent = *discount;
        line.lotNumber = textOf(p, "lot_number");
        line.expDate = textOf(p, "exp_date");
        lines.push_back(line);
    }
    return lines;
}

// Builds the payments sent along with the purchase; null or absent means none, which leaves it
// unpaid for now. Their ids stay unset until the POST route has accepted the whole purchase.
std::vector<SimPayment> readPayments(const Json &payments, const std::string &paidOn)
{
    if (payments.is_null()) return {};
    if (!payments.is_array()) refuse("Los pagos deben ser una lista.");
    std::vector<SimPayment> out;
    for (const Json &p : payments) {
        SimPayment pay;
        // An element that is not an object yields no amount and is refused on the next line, so
        // the code after it can rely on p being an object.
        const auto amount = p.is_object() ? numberOf(p.value("amount", Json())) : std::nullopt;
        if (!amount || *amount < 0) refuse("El monto del pago no es válido.");
        pay.method = p.is_object() ? textOf(p, "method") : std::string();
        if (pay.method.empty()) refuse("El método de pago es obligatorio.");
        // Payments are kept in whole cents, unlike unit costs: 10.126 becomes 1012.6, rounds to
        // 1013 and is stored as 10.13. An amount of 0 is accepted.
        pay.amount = std::round(*amount * 100.0) / 100.0;
        pay.accountId = intOf(p.value("account_id", Json()));
        // Each payment takes the purchase's own date; a date inside the payment element is not
        // read.
        pay.paidOn = paidOn;
        out.push_back(pay);
    }
    return out;
}

// Reads and checks a new purchase; every fault is a Refusal.
SimPurchase readPurchase(const State &state, const Json &in, int userId)
{
    if (!in.is_object()) refuse("La compra debe ser un objeto.");
    SimPurchase p;
    const auto location = intOf(in.value("location_id", Json()));
    if (!location || !state.locationById(*location)) refuse("La sucursal seleccionada no es válida.");
    p.locationId = *location;
    const auto contact = intOf(in.value("contact_id", Json()));
    const SimContact *supplier = nullptr;
    // Testing `contact` first keeps an unreadable id from being dereferenced; supplier then stays
    // null and is refused below.
    for (const auto &c : state.contacts)
        if (contact && c.id == *contact) supplier = &c;
    if (!supplier) refuse("El proveedor seleccionado no existe.");
    if (!isSupplier(*supplier)) refuse("El contacto seleccionado no es un proveedor.");
    p.contactId = *contact;
    p.createdBy = userId;
    p.transactionDate = textOf(in, "transaction_date");
    // Must be settled before the payments are read, because they copy this date.
    if (p.transactionDate.empty()) p.transactionDate = nowText();
    p.status = textOf(in, "status");
    if (p.status.empty()) p.status = "received";
    // The choice matters beyond display: only "received" makes the POST route add the goods to the
    // branch's stock.
    if (p.status != "received" && p.status != "pending" && p.status != "ordered")
        refuse("El estado de la compra no es válido.");
    // May stay empty here; the POST route then gives the purchase the next OC number.
    p.refNo = textOf(in, "ref_no");
    p.discountType = textOf(in, "discount_type");
    if (!p.discountType.empty() && p.discountType != "fixed" && p.discountType != "percentage")
        refuse("El tipo de descuento no es válido.");
    p.discountAmount = amountOf(in, "discount_amount", "descuento");
    if (const Json tax = in.value("tax_id", Json()); !tax.is_null()) {
        const auto id = intOf(tax);
        const SimTax *known = id ? state.taxById(*id) : nullptr;
        if (!known) refuse("El impuesto seleccionado no existe.");
        p.taxId = *id;
        // The rate is copied beside the id, so the purchase keeps the percentage it was booked
        // with even if the tax record changes or goes away.
        p.taxPercent = known->amount;
    }
    p.shippingCharges = amountOf(in, "shipping_charges", "envío");
    p.shippingDetails = textOf(in, "shipping_details");
    p.expenseKey1 = textOf(in, "additional_expense_key_1");
    p.expenseValue1 = amountOf(in, "additional_expense_value_1", "gasto adicional");
    p.expenseKey2 = textOf(in, "additional_expense_key_2");
    p.expenseValue2 = amountOf(in, "additional_expense_value_2", "gasto adicional");
    // Number and unit go together: without a number the unit is not even read, and with one, 0
    // included, the unit must be days or months.
    if (const Json term = in.value("pay_term_number", Json()); !term.is_null()) {
        p.payTermNumber = intOf(term);
        if (!p.payTermNumber || *p.payTermNumber < 0) refuse("El plazo de pago no es válido.");
        p.payTermType = textOf(in, "pay_term_type");
        if (p.payTermType != "days" && p.payTermType != "months") refuse("La unidad del plazo de pago no es válida.");
    }
    p.additionalNotes = textOf(in, "additional_notes");
    p.lines = readLines(state, in.value("products", Json()));
    p.payments = readPayments(in.value("payments", Json()), p.transactionDate);
    // Keeps the request body as it came, next to the parsed fields.
    p.received = in;
    return p;
}

// The wire form shared by the list and the answer to a new purchase. Totals, tax and payment
// status are worked out from the record on each call. Unit costs keep four decimals, while the
// other amounts go through money().
Json purchaseJson(const State &state, const SimPurchase &p)
{
    Json lines = Json::array();
    for (const auto &l : p.lines)
        lines.push_back({{"product_id", l.productId},
                         {"variation_id", l.variationId},
                         {"quantity", l.quantity},
                         {"purchase_price", purchaseCostText(l.purchasePrice)},
                         {"discount_percent", money(l.discountPercent)},
                         {"lot_number", l.lotNumber.empty() ? Json(nullptr) : Json(l.lotNumber)},
                         {"exp_date", l.expDate.empty() ? Json(nullptr) : Json(l.expDate)}});
    Json payments = Json::array();
    for (const auto &pay : p.payments) payments.push_back(paymentLineJson(pay));
    const auto textOrNull = [](const std::string &s) { return s.empty() ? Json(nullptr) : Json(s); };
    return {{"id", p.id},
            {"business_id", state.business.id},
            {"location_id", p.locationId},
            {"type", "purchase"},
            {"status", p.status},
            {"payment_status", p.paymentStatus()},
            {"contact_id", p.contactId},
            {"ref_no", p.refNo},
            {"transaction_date", p.transactionDate},
            {"total_before_tax", money(p.totalBeforeTax())},
            {"discount_type", textOrNull(p.discountType)},
            {"discount_amount", money(p.discountAmount)},
            {"tax_id", p.taxId ? Json(*p.taxId) : Json(nullptr)},
            {"tax_amount", money(p.taxAmount())},
            {"shipping_charges", money(p.shippingCharges)},
            {"shipping_details", textOrNull(p.shippingDetails)},
            {"additional_expense_key_1", textOrNull(p.expenseKey1)},
            {"additional_expense_value_1", money(p.expenseValue1)},
            {"additional_expense_key_2", textOrNull(p.expenseKey2)},
            {"additional_expense_value_2", money(p.expenseValue2)},
            {"final_total", money(p.finalTotal())},
            // The ERP keeps the term as text.
            {"pay_term_number", p.payTermNumber ? Json(std::to_string(*p.payTermNumber)) : Json(nullptr)},
            {"pay_term_type", textOrNull(p.payTermType)},
            {"additional_notes", textOrNull(p.additionalNotes)},
            {"created_by", p.createdBy},
            {"contact", contactJson(state, p.contactId)},
            {"purchase_lines", lines},
            {"payment_lines", payments}};
}

}  // namespace

void registerPurchaseRoutes(Router &router)
{
    // Filters: location_id, contact_id; per_page (default 25, -1 all), page. Newest first.
    router.get("/connector/api/purchase", Access::Session, [](Call &call) {
        requirePermission(call, "purchase.view");
        const auto location = call.query("location_id");
        const auto contact = call.query("contact_id");
        // Pointers into the state's own list, so filtering copies no purchase; they hold only
        // while that list is not changed, which is the case within this request.
        std::vector<const SimPurchase *> rows;
        for (const auto &p : call.state.purchases) {
            // Ids are compared as text, so "3" matches branch 3 but "03" matches nothing. An empty
            // parameter counts as no filter.
            if (location && !location->empty() && std::to_string(p.locationId) != *location) continue;
            if (contact && !contact->empty() && std::to_string(p.contactId) != *contact) continue;
            rows.push_back(&p);
        }
        call.ok(newestFirstPage(call, std::move(rows), [&call](const SimPurchase &p) { return purchaseJson(call.state, p); }));
    });

    // Body: NewPurchase. Answer {"data": purchase}; a refusal is HTTP 200 with
    // [{"error": {"message": ...}}] and nothing stored, as the ERP answers.
    router.post("/connector/api/purchase", Access::Session, [](Call &call) {
        requirePermission(call, "purchase.create");
        SimPurchase purchase;
        try {
            // All checks run before the first change to the state, so a refusal uses up no id and
            // moves no stock. Only Refusal is caught; the permission check stays outside the try.
            purchase = readPurchase(call.state, call.body(), call.user().id);
        } catch (const Refusal &r) {
            call.ok(Json::array({{{"error", {{"message", r.message}}}}}));
            return;
        }
        // Purchases draw their ids from the nextSaleId counter, not from one of their own.
        purchase.id = call.state.nextSaleId++;
        if (purchase.refNo.empty()) {
            // The next number after the highest one in use: the seeded purchases are numbered
            // from 1, apart from the ids.
            int last = 0;
            // Takes the highest number, not the count: with OC-00002 and OC-00007 in use the next
            // is OC-00008. References of another form, such as a supplier's invoice number, do not
            // match and are skipped.
            for (const SimPurchase &other : call.state.purchases) {
                int n = 0;
                if (std::sscanf(other.refNo.c_str(), "OC-%d", &n) == 1) last = std::max(last, n);
            }
            char ref[32];
            // Five digits are a minimum width: 8 gives OC-00008, and 100000 is written in full.
            std::snprintf(ref, sizeof ref, "OC-%05d", last + 1);
            purchase.refNo = ref;
        }
        for (auto &p : purchase.payments) p.id = call.state.nextPaymentId++;
        // Goods still on their way (pending, ordered) are not on the shelf yet.
        if (purchase.status == "received")
            for (const auto &l : purchase.lines) call.state.takeStock(l.variationId, purchase.locationId, -l.quantity);
        // The move empties `purchase`, so the stock step above has to come first. That step passes
        // a negative quantity to takeStock: taking -5 puts 5 on the shelf.
        call.state.purchases.push_back(std::move(purchase));
        // Answers from the stored record, since the local one has been moved from; it already
        // carries the assigned ids and reference.
        call.ok({{"data", purchaseJson(call.state, call.state.purchases.back())}});
    });
}

}  // namespace tdx::sim
