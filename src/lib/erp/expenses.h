#pragma once
// Expenses of the ERP: what the business pays out (rent, services, small purchases, money given
// to staff), each paid in cash when it is registered. The records as the ERP returns them, the
// body of a new expense, the calls, and the body the new-expense form sends.
//
// An expense is never queued offline: without a server its registration fails, so whoever typed
// it knows it was not recorded.
#include "host/json.h"
#include "lib/query_keys.h"
#include "lib/erp/sales.h"

#include <QCoroTask>
#include <QDate>
#include <QString>
#include <QTime>
#include <cstdint>
#include <optional>
#include <vector>

namespace tdx {

class ErpClient;

struct ExpenseCategory {
    std::int64_t id = 0;
    QString name;
};

// The staff member an expense was for, as the ERP nests it.
struct ExpenseFor {
    std::int64_t id = 0;
    std::optional<QString> name, first_name, surname;
};

// An expense as the ERP returns it.
struct Expense {
    std::int64_t id = 0;
    std::optional<QString> ref_no;
    QString transaction_date;  // "YYYY-MM-DD HH:MM:SS", or with a "T" between date and time
    double final_total = 0;
    std::optional<QString> payment_status;  // "paid", "due" …
    std::optional<QString> expense_category;  // the category's name
    // Only when the ERP sent a single record; null and absent are both none.
    std::optional<ExpenseFor> expense_for;
    std::optional<QString> additional_notes;
};

// The body of a new expense. Optional members are left out while unset.
struct NewExpense {
    std::int64_t location_id = 0;
    double final_total = 0;
    QString transaction_date;  // local "YYYY-MM-DD HH:MM:SS"
    std::optional<std::int64_t> expense_category_id;
    std::optional<std::int64_t> expense_for;  // the user the expense is for
    std::optional<QString> ref_no;
    std::optional<QString> additional_notes;
    // A line without an account goes out with `account_id` null.
    std::optional<std::vector<SellPaymentLine>> payment;
};

struct ExpenseQuery {
    std::optional<std::int64_t> location_id;
    std::optional<int> per_page;
};

// The new-expense form's fields as typed: texts as they stand, choices as ids (0: none chosen).
struct ExpenseForm {
    QString amount;
    std::int64_t categoryId = 0;
    std::int64_t locationId = 0;
    std::int64_t userId = 0;
    QString reference;
    QString note;
};

void to_json(Json &j, const ExpenseCategory &c);
void from_json(const Json &j, ExpenseCategory &c);
void to_json(Json &j, const ExpenseFor &f);
void from_json(const Json &j, ExpenseFor &f);
void to_json(Json &j, const Expense &e);
void from_json(const Json &j, Expense &e);
void to_json(Json &j, const NewExpense &e);

// The name an expense's staff member is shown by: `name`, else first name and surname joined
// by a space.
QString expenseForName(const ExpenseFor &person);

// The body the form sends: the chosen branch, else `firstLocation`; the amount as a number (0
// when unreadable); today's date `day` with the local time `now`; category, user, reference and
// note only when given (texts trimmed); and always one cash payment of the whole amount, so the
// ERP records the expense as paid.
NewExpense buildNewExpense(const ExpenseForm &form, std::int64_t firstLocation, const QDate &day, const QTime &now);

// GET connector/api/expense-categories: the `data` list.
QCoro::Task<std::vector<ExpenseCategory>> getExpenseCategories(ErpClient &api);
// GET connector/api/expense with the query's set members: the `data` list in the server's order.
QCoro::Task<std::vector<Expense>> listExpenses(ErpClient &api, ExpenseQuery query = {});
// POST connector/api/expense: the stored expense, read by wire::unwrapWrite (a refusal sent with
// HTTP 200 throws ApiError with the server's words). Sent once, never retried nor queued.
QCoro::Task<Expense> createExpense(ErpClient &api, NewExpense expense);

} // namespace tdx

namespace tdx::keys {
namespace name {
inline constexpr std::string_view expenses = "expenses";
inline constexpr std::string_view expenseCategories = "expense-cats";
} // namespace name
// The recent expenses, and the expense categories the new-expense dialog offers.
inline Json expenses() { return Json::array({detail::word(name::expenses)}); }
inline Json expenseCategories() { return Json::array({detail::word(name::expenseCategories)}); }
} // namespace tdx::keys
