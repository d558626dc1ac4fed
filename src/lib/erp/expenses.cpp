/*
 * Carries expenses between the ERP's JSON and the program's structs, and turns the typed fields of
 * the new-expense form into a request body. buildNewExpense makes a NewExpense from the form,
 * createExpense serialises it through to_json and posts it, and the answer comes back as an
 * Expense through from_json. The two list calls send a GET and hand the rows of the answer to
 * recordsOf. Nothing is kept between calls.
 */
#include "lib/erp/expenses.h"

#include "lib/api.h"
#include "lib/dates.h"
#include "lib/erp/commerce_records.h"
#include "lib/money.h"
#include "lib/num.h"
#include "lib/wire.h"

#include <cmath>

namespace tdx {

namespace {

const QString kExpensePath = QStringLiteral("connector/api/expense");
const QString kCategoriesPath = QStringLiteral("connector/api/expense-categories");

using wire::member;
using wire::optId;
using wire::optText;
using wire::put;

// Blank and whitespace-only texts become none, so put leaves the key out of the body instead of
// sending an empty string. " A-17 " becomes "A-17".
std::optional<QString> trimmedText(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// The form uses 0 for "nothing chosen". Turning that into none keeps a 0 id out of the body, since
// to_json writes only ids that are set.
std::optional<std::int64_t> chosen(std::int64_t id) { return id > 0 ? std::optional<std::int64_t>(id) : std::nullopt; }

} // namespace

void to_json(Json &j, const ExpenseCategory &c) { j = Json{{"id", c.id}, {"name", toStd(c.name)}}; }

void from_json(const Json &j, ExpenseCategory &c)
{
    c = ExpenseCategory{};
    c.id = optId(j, "id").value_or(0);
    c.name = optText(j, "name").value_or(QString());
}

void to_json(Json &j, const ExpenseFor &f)
{
    j = Json{{"id", f.id}};
    put(j, "name", f.name);
    put(j, "first_name", f.first_name);
    put(j, "surname", f.surname);
}

void from_json(const Json &j, ExpenseFor &f)
{
    f = ExpenseFor{};
    f.id = optId(j, "id").value_or(0);
    f.name = optText(j, "name");
    f.first_name = optText(j, "first_name");
    f.surname = optText(j, "surname");
}

void to_json(Json &j, const Expense &e)
{
    j = Json::object();
    j["id"] = e.id;
    put(j, "ref_no", e.ref_no);
    j["transaction_date"] = toStd(e.transaction_date);
    j["final_total"] = e.final_total;
    put(j, "payment_status", e.payment_status);
    // Written as an object holding only the name, the shape from_json looks for, so a serialised
    // expense can be read back. The category's id is not part of Expense and is lost here.
    if (e.expense_category) j["expense_category"] = Json{{"name", toStd(*e.expense_category)}};
    if (e.expense_for) j["expense_for"] = *e.expense_for;
    put(j, "additional_notes", e.additional_notes);
}

void from_json(const Json &j, Expense &e)
{
    // The reset must come first: the category and the staff member are assigned only when the JSON
    // holds an object, so a reused Expense would otherwise keep those of an earlier record. It
    // also makes the early return below yield a default expense with id 0.
    e = Expense{};
    if (!j.is_object()) return;
    e.id = optId(j, "id").value_or(0);
    e.ref_no = optText(j, "ref_no");
    e.transaction_date = optText(j, "transaction_date").value_or(QString());
    e.final_total = toNum(j, "final_total");
    e.payment_status = optText(j, "payment_status");
    // Only a nested object gives a name. A category sent as a bare id or as null leaves the member
    // unset.
    if (const Json *c = member(j, "expense_category"); c && c->is_object()) e.expense_category = optText(*c, "name");
    // A list here is no single record: shown as nobody.
    if (const Json *f = member(j, "expense_for"); f && f->is_object()) e.expense_for = f->get<ExpenseFor>();
    e.additional_notes = optText(j, "additional_notes");
}

void to_json(Json &j, const NewExpense &e)
{
    j = Json::object();
    j["location_id"] = e.location_id;
    // Rounded here as well, so a NewExpense not made by buildNewExpense also sends its total in
    // cents.
    j["final_total"] = roundMoney(e.final_total);
    j["transaction_date"] = toStd(e.transaction_date);
    if (e.expense_category_id) j["expense_category_id"] = *e.expense_category_id;
    if (e.expense_for) j["expense_for"] = *e.expense_for;
    put(j, "ref_no", e.ref_no);
    put(j, "additional_notes", e.additional_notes);
    // Unset and empty differ: without a payment the key is missing, while an empty vector goes out
    // as an empty array.
    if (e.payment) {
        Json lines = Json::array();
        for (const SellPaymentLine &line : *e.payment) {
            Json one = line;
            // The ERP books a payment to no account only when told so explicitly.
            if (!line.account_id) one["account_id"] = nullptr;
            lines.push_back(std::move(one));
        }
        j["payment"] = std::move(lines);
    }
}

QString expenseForName(const ExpenseFor &person)
{
    // A usable `name` is returned as it stands, untrimmed, whereas the joined parts are trimmed.
    // With a blank name, first name " Ana " and no surname the result is "Ana", without a trailing
    // space. When all three are blank the result is an empty string.
    if (person.name && !person.name->trimmed().isEmpty()) return *person.name;
    QStringList parts;
    for (const auto &part : {person.first_name, person.surname})
        if (part && !part->trimmed().isEmpty()) parts << part->trimmed();
    return parts.join(QLatin1Char(' '));
}

NewExpense buildNewExpense(const ExpenseForm &form, std::int64_t firstLocation, const QDate &day, const QTime &now)
{
    NewExpense e;
    // `firstLocation` is used unchecked, so the caller must pass the id of a real branch.
    e.location_id = form.locationId > 0 ? form.locationId : firstLocation;
    // Commas group thousands (an ambiguous text is refused in the field, and reads as nothing
    // here); the payment and the total are the same cents.
    e.final_total = roundMoney(readTypedAmount(form.amount).value.value_or(0));
    // Date and time come from the caller, not from a clock read here, so both should be taken at
    // the same moment; around midnight they could otherwise disagree. The time is in 24-hour form:
    // seven minutes past two in the afternoon gives "14:07:00".
    e.transaction_date = iso(day) + QLatin1Char(' ') + now.toString(QStringLiteral("HH:mm:ss"));
    e.expense_category_id = chosen(form.categoryId);
    e.expense_for = chosen(form.userId);
    e.ref_no = trimmedText(form.reference);
    e.additional_notes = trimmedText(form.note);
    // Copies the total, so it has to stay after the rounding above; the payment then covers the
    // expense exactly. The unset account makes to_json send `account_id` as null.
    e.payment = std::vector<SellPaymentLine>{{.amount = e.final_total, .method = QStringLiteral("cash"), .account_id = std::nullopt}};
    return e;
}

QCoro::Task<std::vector<ExpenseCategory>> getExpenseCategories(ErpClient &api)
{
    const Json answer = co_await api.get(kCategoriesPath);
    co_return recordsOf<ExpenseCategory>(wire::list(answer, "data"));
}

QCoro::Task<std::vector<Expense>> listExpenses(ErpClient &api, ExpenseQuery query)
{
    Json q = Json::object();
    // An unset filter goes in as null, which qs leaves out of the query string.
    q["location_id"] = query.location_id ? Json(*query.location_id) : Json(nullptr);
    q["per_page"] = query.per_page ? Json(*query.per_page) : Json(nullptr);
    const Json answer = co_await api.get(kExpensePath + qs(q));
    co_return recordsOf<Expense>(wire::readDataList(answer, "expense-list"));
}

// The expense is taken by value so the coroutine owns it across its suspensions. The client is
// only referenced and must outlive the task.
QCoro::Task<Expense> createExpense(ErpClient &api, NewExpense expense)
{
    std::optional<Json> body = Json(expense);
    const Json answer = co_await api.post(kExpensePath, std::move(body));
    co_return wire::unwrapWrite(answer).get<Expense>();
}

} // namespace tdx
