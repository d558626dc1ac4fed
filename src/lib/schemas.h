#pragma once
// Shape checks for the two answers whose silent change would corrupt a session or a balance:
// the login response and a transaction's payment summary. A mismatch is logged and becomes a
// ValidationError instead of missing or non-numeric values flowing on.
#include "host/json.h"
#include "lib/logger.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tdx {

// One mismatch: where in the value ("payment_lines[0].amount", "(raíz)") and what was expected.
struct SchemaIssue {
    QString path;
    QString expected;
    bool operator==(const SchemaIssue &) const = default;
};
using SchemaIssues = std::vector<SchemaIssue>;

// A schema checks a value, appending every mismatch to `issues`, and returns the record only
// when there was none.
template <typename T>
using Schema = std::optional<T> (*)(const Json &value, SchemaIssues &issues);

// A response of unexpected shape. Deliberately neither ApiError nor OfflineError: screens word
// it as an unexpected error.
class ValidationError : public std::runtime_error {
public:
    ValidationError(const QString &scope, SchemaIssues issues);
    QString scope() const { return m_scope; }
    // "Respuesta inválida del servidor ({scope})."
    QString message() const { return QString::fromStdString(what()); }
    const SchemaIssues &issues() const { return m_issues; }

private:
    QString m_scope;
    SchemaIssues m_issues;
};

// The login response after validation; other top-level members are dropped, while the user,
// business and location records are kept whole for the session to store.
struct LoginResponse {
    QString token;                      // never empty
    std::optional<QString> tenant;      // null or absent → none
    std::optional<Json> user;           // a JSON object
    std::optional<Json> business;       // a JSON object
    std::optional<std::vector<Json>> locations; // JSON objects
};

// One payment of a transaction's payment summary.
struct PaymentInfoLine {
    double amount = 0;
    std::optional<QString> method;
    std::optional<QString> paid_on;
    bool operator==(const PaymentInfoLine &) const = default;
};

// Payment state of a sale or purchase: the `data` object of GET connector/api/transaction/{id}/payment.
struct PaymentInfo {
    std::int64_t id = 0;
    double final_total = 0;
    std::optional<QString> payment_status;
    double total_paid = 0;
    std::optional<std::vector<PaymentInfoLine>> payment_lines;
    bool operator==(const PaymentInfo &) const = default;
};

// Lenient readers (money through toNum, null treated as absent, unknown members ignored) and
// writers. Validation is the schemas' job; these only convert.
void from_json(const Json &j, LoginResponse &out);
void from_json(const Json &j, PaymentInfoLine &out);
void to_json(Json &j, const PaymentInfoLine &line);
void from_json(const Json &j, PaymentInfo &out);
void to_json(Json &j, const PaymentInfo &info);

// token: non-empty text; tenant: text or null (absent → null); user, business: objects, optional
// (absent, not null); locations: list of objects, optional.
std::optional<LoginResponse> loginSchema(const Json &value, SchemaIssues &issues);

// id: a whole number a 64-bit id can hold; final_total, total_paid: money (a number, or text
// holding a decimal number within a double's range);
// payment_status: text, optional; payment_lines: optional list of objects with money `amount`
// and optional texts `method`, `paid_on`.
std::optional<PaymentInfo> paymentInfoSchema(const Json &value, SchemaIssues &issues);

// Logs a rejected value as an error in `scope` ("Respuesta del servidor con forma inesperada",
// with the mismatches and the value without its secrets) and throws the ValidationError.
[[noreturn]] void reportInvalidResponse(const Json &value, const QString &scope, SchemaIssues issues, Logger &logger);

// The validated record, or a logged event and a ValidationError for `scope` ("login",
// "payment-info").
template <typename T>
T parseOrThrow(Schema<T> schema, const Json &value, const QString &scope, Logger &logger)
{
    SchemaIssues issues;
    std::optional<T> record = schema(value, issues);
    if (!record || !issues.empty()) reportInvalidResponse(value, scope, std::move(issues), logger);
    return std::move(*record);
}

} // namespace tdx
