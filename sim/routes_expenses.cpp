// Expenses: what the business pays out, each with its category, the staff member it was for and
// its payments. POST connector/api/expense refuses like the ERP, with HTTP 200 and a list; the
// list is newest first. The staff member is listed as the ERP has it: a user, null, or (records
// from before the field existed) no member at all.
#include "sim/routes.h"
#include "sim/write_refusal.h"

#include <cmath>
#include <cstdio>

namespace tdx::sim {
namespace {

Json expenseForJson(const State &state, const SimExpense &e)
{
    const SimUser *user = e.expenseFor ? state.userById(*e.expenseFor) : nullptr;
    if (!user) return nullptr;
    // The user record as the ERP nests it: no composed name, the last name as `surname`.
    return {{"id", user->id},
            {"username", user->username},
            {"first_name", user->firstName.empty() ? Json(nullptr) : Json(user->firstName)},
            {"surname", user->lastName.empty() ? Json(nullptr) : Json(user->lastName)},
            {"email", user->email.empty() ? Json(nullptr) : Json(user->email)}};
}

Json expenseJson(const State &state, const SimExpense &e)
{
    Json category = nullptr;
    // The category object stays null when no category matches, while expense_category_id still
    // shows the stored id.
    for (const auto &c : state.expenseCategories)
        if (e.categoryId && c.id == *e.categoryId) category = {{"id", c.id}, {"name", c.name}};
    Json payments = Json::array();
    for (const auto &pay : e.payments) payments.push_back(paymentLineJson(pay));
    Json out = {{"id", e.id},
                {"business_id", state.business.id},
                {"location_id", e.locationId},
                {"type", "expense"},
                {"status", "final"},
                {"payment_status", e.paymentStatus()},
                {"ref_no", e.refNo.empty() ? Json(nullptr) : Json(e.refNo)},
                {"transaction_date", e.transactionDate},
                {"final_total", money(e.finalTotal)},
                {"expense_category_id", e.categoryId ? Json(*e.categoryId) : Json(nullptr)},
                {"expense_category", category},
                {"additional_notes", e.additionalNotes.empty() ? Json(nullptr) : Json(e.additionalNotes)},
                {"created_by", e.createdBy},
                {"payment_lines", payments}};
    // Absent omits the member altogether, Null sends an explicit null, and otherwise the user is
    // looked up, which can also end in null.
    if (e.expenseForShape != SimExpenseFor::Absent)
        out["expense_for"] = e.expenseForShape == SimExpenseFor::Null ? Json(nullptr) : expenseForJson(state, e);
    return out;
}

// Takes the state as const: it only validates and builds, leaving the expense and payment ids for
// the route to assign.
SimExpense readExpense(const State &state, const Json &in, int userId)
{
    if (!in.is_object()) refuseWrite("El gasto debe ser un objeto.");
    SimExpense e;
    const auto location = intOf(in.value("location_id", Json()));
    if (!location || !state.locationById(*location)) refuseWrite("La sucursal seleccionada no es válida.");
    e.locationId = *location;
    const auto total = numberOf(in.value("final_total", Json()));
    // Zero is accepted; infinities and NaN are turned away before the rounding to cents, where
    // 12.346 becomes 1234.6, then 1235, then 12.35.
    if (!total || !std::isfinite(*total) || *total < 0) refuseWrite("El monto del gasto no es válido.");
    e.finalTotal = std::round(*total * 100.0) / 100.0;
    e.transactionDate = bodyText(in, "transaction_date");
    if (e.transactionDate.empty()) e.transactionDate = nowText();
    if (const Json c = in.value("expense_category_id", Json()); !c.is_null()) {
        const auto id = intOf(c);
        bool known = false;
        // An unreadable id can never set known, so the dereference after the refusal always has a
        // value.
        for (const auto &cat : state.expenseCategories) known = known || (id && cat.id == *id);
        if (!known) refuseWrite("La categoría de gasto seleccionada no existe.");
        e.categoryId = *id;
    }
    if (const Json f = in.value("expense_for", Json()); !f.is_null()) {
        const auto id = intOf(f);
        if (!id || !state.userById(*id)) refuseWrite("El usuario seleccionado no existe.");
        e.expenseFor = *id;
    }
    e.expenseForShape = SimExpenseFor::Record;  // null when there is no user
    e.refNo = bodyText(in, "ref_no");
    e.additionalNotes = bodyText(in, "additional_notes");
    e.createdBy = userId;
    // A missing or null payment member means an expense without payments.
    if (const Json payments = in.value("payment", Json()); !payments.is_null()) {
        if (!payments.is_array()) refuseWrite("Los pagos deben ser una lista.");
        for (const Json &p : payments) {
            // The is_object test guards value(), which throws on anything but an object; such an
            // item ends up as a missing amount and is refused.
            const auto amount = p.is_object() ? numberOf(p.value("amount", Json())) : std::nullopt;
            if (!amount || *amount < 0) refuseWrite("El monto del pago no es válido.");
            SimPayment pay;
            pay.amount = std::round(*amount * 100.0) / 100.0;
            pay.method = bodyText(p, "method");
            if (pay.method.empty()) refuseWrite("El método de pago es obligatorio.");
            pay.accountId = intOf(p.value("account_id", Json()));
            // Payments take the expense's date, which is settled by now: either the one sent or
            // the current time.
            pay.paidOn = e.transactionDate;
            e.payments.push_back(pay);
        }
    }
    e.received = in;
    return e;
}

}  // namespace

void registerExpenseRoutes(Router &router)
{
    router.get("/connector/api/expense-categories", Access::Session, [](Call &call) {
        requirePermissionOf(call, "expense.access");
        Json data = Json::array();
        for (const auto &c : call.state.expenseCategories) data.push_back({{"id", c.id}, {"name", c.name}, {"business_id", call.state.business.id}});
        call.ok({{"data", data}});
    });

    // Filters: location_id; per_page (default 25, -1 all), page. Newest first.
    router.get("/connector/api/expense", Access::Session, [](Call &call) {
        requirePermissionOf(call, "expense.access");
        const auto location = call.query("location_id");
        std::vector<const SimExpense *> rows;
        // The location is compared as text, so "3" matches location 3 but "03" matches nothing; an
        // empty filter lists all.
        for (const auto &e : call.state.expenses)
            if (!location || location->empty() || std::to_string(e.locationId) == *location) rows.push_back(&e);
        const State &state = call.state;
        call.ok(newestFirstPage(call, std::move(rows), [&state](const SimExpense &e) { return expenseJson(state, e); }));
    });

    // Body: NewExpense. Answer {"data": expense}; a refusal is HTTP 200 with
    // [{"error": {"message": ...}}] and nothing stored.
    router.post("/connector/api/expense", Access::Session, [](Call &call) {
        requirePermissionOf(call, "expense.access");
        SimExpense expense;
        try {
            expense = readExpense(call.state, call.body(), call.user().id);
        } catch (const WriteRefusal &r) {
            call.ok(refusalAnswer(r));
            return;
        }
        // Expense ids come from nextSaleId, so recording one uses up a number of that sequence.
        expense.id = call.state.nextSaleId++;
        if (expense.refNo.empty()) {
            char ref[32];
            // Without a reference from the client, id 42 gives "EP-00042".
            std::snprintf(ref, sizeof ref, "EP-%05d", expense.id);
            expense.refNo = ref;
        }
        for (auto &p : expense.payments) p.id = call.state.nextPaymentId++;
        call.state.expenses.push_back(std::move(expense));
        // The local expense has been moved from, so the answer is built from the stored one.
        call.ok({{"data", expenseJson(call.state, call.state.expenses.back())}});
    });
}

}  // namespace tdx::sim
