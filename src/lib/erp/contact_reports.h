#pragma once
// The ERP's contact, team and activity reports: balances per contact, sales per customer group,
// the period's sales and expense totals, the cash-register sessions and the activity log.
#include "lib/erp/reports.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace tdx {

class ErpClient;

// One contact's movements in the period. `due` above 0 is owed to the business, below 0 the
// business owes it.
struct CustomerSupplierRow {
    std::int64_t id = 0;
    QString name;
    std::optional<QString> supplier_business_name;
    QString contact_type;
    double total_purchase = 0, total_purchase_return = 0, total_invoice = 0, total_sell_return = 0;
    double opening_balance_due = 0, due = 0;
};
void from_json(const Json &j, CustomerSupplierRow &r);

struct CustomerGroupRow {
    std::optional<QString> name;  // none: sales to customers in no group
    double total_sell = 0;
};
void from_json(const Json &j, CustomerGroupRow &r);

struct SalesRepTotals {
    double total_sell_exc_tax = 0, total_sell_return_exc_tax = 0, total_sell = 0, total_expense = 0;
};
void from_json(const Json &j, SalesRepTotals &t);

// One cash-register session and what it took in, by payment method.
struct RegisterRow {
    std::int64_t id = 0;
    QString user_name;
    std::optional<QString> location_name;
    QString status;  // "close" once closed
    QString created_at;  // opened at
    std::optional<QString> closed_at;
    double total_cash_payment = 0, total_card_payment = 0, total_cheque_payment = 0, total_bank_transfer_payment = 0;
    double total_other_payment = 0, total = 0;
};
void from_json(const Json &j, RegisterRow &r);

struct ActivityRow {
    std::int64_t id = 0;
    std::optional<QString> description;  // an event key ("created" …) or free text
    QString subject_type;
    std::optional<QString> log_name;
    QString created_by;  // user name
    QString created_at;
};
void from_json(const Json &j, ActivityRow &r);

// "Creó", "Actualizó", "Eliminó", "Agregó" for the event keys; any other text unchanged; "—"
// when there is none.
QString activityEventLabel(const std::optional<QString> &description);
// What an event is about, in Spanish: the ERP's record names ("Sell", "StockTransfer", also with
// a namespace, "App\\Transaction") are worded; any other text unchanged; "—" when empty.
QString activitySubjectLabel(const QString &subjectType);
// A register whose status is "close" is closed; any other status counts as open.
bool registerIsClosed(const RegisterRow &row);

// GET connector/api/customer-supplier-report + reportQs: the paged answer {data, meta}.
QCoro::Task<Json> getCustomerSupplierReport(ErpClient &api, ReportQuery query);
// GET connector/api/customer-group-report + reportQs: the answer's `data` list.
QCoro::Task<Json> getCustomerGroupReport(ErpClient &api, ReportQuery query);
// GET connector/api/sales-representative-report + reportQs: the answer's `data` object.
QCoro::Task<Json> getSalesRepresentativeReport(ErpClient &api, ReportQuery query);
// GET connector/api/register-report + reportQs, never with a branch: the paged answer.
QCoro::Task<Json> getRegisterReport(ErpClient &api, ReportQuery query);
// GET connector/api/activity-log-report + reportQs, never with a branch: the paged answer.
QCoro::Task<Json> getActivityLog(ErpClient &api, ReportQuery query);

} // namespace tdx
