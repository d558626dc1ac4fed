/*
 * Fetches the contact, team and activity reports and decodes their rows, as two separate steps.
 * The get functions append the query to an endpoint, await the GET and return JSON, not records;
 * the from_json overloads turn one object of that JSON into a struct when a caller asks for it.
 * Paged reports run through getPaged and pagedAnswer, while the customer group and sales
 * representative reports return just their data. The label functions and registerIsClosed then
 * interpret raw fields of the decoded rows.
 */
#include "lib/erp/contact_reports.h"

#include "lib/api.h"
#include "lib/wire.h"

namespace tdx {

namespace {

// A paged answer as the cache keeps it: its rows as sent and its meta. A refusal or another
// shape fails the read.
Json pagedAnswer(const Json &answer)
{
    Json out = Json::object();
    // Three reports share this tag, so it alone does not tell which of them was being read.
    out["data"] = wire::readDataList(answer, "contact-report");
    // A missing or non-object meta leaves the key out instead of failing, so readers must check
    // for it: {"data": [], "meta": null} becomes {"data": []}.
    if (const Json *meta = wire::member(answer, "meta"); meta && meta->is_object()) out["meta"] = *meta;
    return out;
}

// The endpoint and query are taken by value because the coroutine can be suspended after the
// caller's arguments are gone; api is only a reference and must outlive the task.
QCoro::Task<Json> getPaged(ErpClient &api, QString endpoint, ReportQuery query)
{
    const QString path = endpoint + reportQs(query);
    const Json answer = co_await api.get(path);
    co_return pagedAnswer(answer);
}

} // namespace

void from_json(const Json &j, CustomerSupplierRow &r)
{
    r.id = wire::id(j, "id");
    r.name = wire::text(j, "name");
    r.supplier_business_name = wire::optText(j, "supplier_business_name");
    r.contact_type = wire::text(j, "contact_type");
    r.total_purchase = wire::num(j, "total_purchase");
    r.total_purchase_return = wire::num(j, "total_purchase_return");
    r.total_invoice = wire::num(j, "total_invoice");
    r.total_sell_return = wire::num(j, "total_sell_return");
    r.opening_balance_due = wire::num(j, "opening_balance_due");
    r.due = wire::num(j, "due");
}

void from_json(const Json &j, CustomerGroupRow &r)
{
    r.name = wire::optText(j, "name");
    r.total_sell = wire::num(j, "total_sell");
}

void from_json(const Json &j, SalesRepTotals &t)
{
    t.total_sell_exc_tax = wire::num(j, "total_sell_exc_tax");
    t.total_sell_return_exc_tax = wire::num(j, "total_sell_return_exc_tax");
    t.total_sell = wire::num(j, "total_sell");
    t.total_expense = wire::num(j, "total_expense");
}

void from_json(const Json &j, RegisterRow &r)
{
    r.id = wire::id(j, "id");
    r.user_name = wire::text(j, "user_name");
    r.location_name = wire::optText(j, "location_name");
    r.status = wire::text(j, "status");
    r.created_at = wire::text(j, "created_at");
    // Whether the session is closed is decided from status by registerIsClosed, not from the
    // presence of this time.
    r.closed_at = wire::optText(j, "closed_at");
    r.total_cash_payment = wire::num(j, "total_cash_payment");
    r.total_card_payment = wire::num(j, "total_card_payment");
    r.total_cheque_payment = wire::num(j, "total_cheque_payment");
    r.total_bank_transfer_payment = wire::num(j, "total_bank_transfer_payment");
    r.total_other_payment = wire::num(j, "total_other_payment");
    r.total = wire::num(j, "total");
}

void from_json(const Json &j, ActivityRow &r)
{
    r.id = wire::id(j, "id");
    r.description = wire::optText(j, "description");
    r.subject_type = wire::text(j, "subject_type");
    r.log_name = wire::optText(j, "log_name");
    r.created_by = wire::text(j, "created_by");
    r.created_at = wire::text(j, "created_at");
}

QString activityEventLabel(const std::optional<QString> &description)
{
    if (!description || description->isEmpty()) return QStringLiteral("—");
    // The labels are UTF-8 bytes and need fromUtf8, or the accents would be garbled. Keys match
    // exactly, including case: "created" gives "Creó", but "Created" falls through and comes back
    // unchanged.
    static const std::pair<const char *, const char *> kLabels[] = {
        {"created", "Creó"}, {"updated", "Actualizó"}, {"deleted", "Eliminó"}, {"added", "Agregó"}};
    for (const auto &[key, label] : kLabels)
        if (*description == QLatin1String(key)) return QString::fromUtf8(label);
    return *description;
}

QString activitySubjectLabel(const QString &subjectType)
{
    const QString trimmed = subjectType.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("—");
    // For "App\Transaction" the last backslash is at 3, so the name starts at 4: "Transaction".
    // Without a backslash lastIndexOf gives -1, and adding 1 keeps the whole text.
    const QString name = trimmed.mid(trimmed.lastIndexOf(QLatin1Char('\\')) + 1);
    static const std::pair<const char *, const char *> kSubjects[] = {
        {"Sell", "Venta"},           {"Purchase", "Compra"},
        {"Expense", "Gasto"},        {"CashRegister", "Caja"},
        {"StockAdjustment", "Ajuste de stock"}, {"StockTransfer", "Transferencia"},
        {"Contact", "Contacto"},     {"Product", "Producto"},
        {"User", "Usuario"},         {"Transaction", "Transacción"},
        {"Business", "Negocio"},     {"BusinessLocation", "Sucursal"},
    };
    for (const auto &[key, label] : kSubjects)
        if (name == QLatin1String(key)) return QString::fromUtf8(label);
    // An unknown subject keeps its namespace, since the trimmed text is returned and not the
    // shortened name.
    return trimmed;
}

bool registerIsClosed(const RegisterRow &row) { return row.status == QLatin1String("close"); }

QCoro::Task<Json> getCustomerSupplierReport(ErpClient &api, ReportQuery query)
{
    // Not a coroutine itself: it moves the query into getPaged and hands back that task.
    return getPaged(api, QStringLiteral("connector/api/customer-supplier-report"), std::move(query));
}

QCoro::Task<Json> getCustomerGroupReport(ErpClient &api, ReportQuery query)
{
    const QString path = QStringLiteral("connector/api/customer-group-report") + reportQs(query);
    const Json answer = co_await api.get(path);
    co_return wire::readDataList(answer, "customer-group");
}

QCoro::Task<Json> getSalesRepresentativeReport(ErpClient &api, ReportQuery query)
{
    const QString path = QStringLiteral("connector/api/sales-representative-report") + reportQs(query);
    const Json answer = co_await api.get(path);
    co_return wire::readDataObject(answer, "sales-representative");
}

// These two reports cover every branch: the ERP takes no branch for them.
QCoro::Task<Json> getRegisterReport(ErpClient &api, ReportQuery query)
{
    // The query is this function's own copy, so the caller's branch filter stays set. The reset
    // has to come before getPaged, which builds the path from the query.
    query.location_id.reset();
    return getPaged(api, QStringLiteral("connector/api/register-report"), std::move(query));
}

QCoro::Task<Json> getActivityLog(ErpClient &api, ReportQuery query)
{
    query.location_id.reset();
    return getPaged(api, QStringLiteral("connector/api/activity-log-report"), std::move(query));
}

} // namespace tdx
