// Any JSON through both response schemas: a value is either accepted as a record whose numbers
// are the ones sent, or rejected with at least one mismatch, logged without secrets.
#include "fuzz_support.h"
#include "lib/num.h"
#include "lib/schemas.h"

#include <cfloat>
#include <cmath>

using tdx::Json;

namespace {

const tdx::ManualClock &fixedClock()
{
    static const tdx::ManualClock clock(tdx::fuzz::fixedNow());
    return clock;
}

// Member names the log must never hold (the logger's own rule, checked from outside).
bool secretName(const std::string &name)
{
    QString n = QString::fromStdString(name).toLower();
    n.remove(QLatin1Char('_')).remove(QLatin1Char('-'));
    return n.contains(QLatin1String("password")) || n.contains(QLatin1String("secret")) || n.endsWith(QLatin1String("token"))
        || n.endsWith(QLatin1String("apikey")) || n == QLatin1String("authorization");
}

void checkNoSecrets(const Json &v)
{
    if (v.is_object()) {
        for (const auto &[key, member] : v.items()) {
            FUZZ_CHECK(!secretName(key));
            checkNoSecrets(member);
        }
    } else if (v.is_array()) {
        for (const Json &e : v) checkNoSecrets(e);
    }
}

// An accepted money value reads as the number it holds: text the schema lets through must not
// silently become another amount.
void checkMoney(const Json &sent, double read)
{
    FUZZ_CHECK(std::isfinite(read));
    if (sent.is_string()) {
        bool ok = false;
        const double expected = QString::fromStdString(sent.get<std::string>()).trimmed().toDouble(&ok);
        FUZZ_CHECK(std::isfinite(expected));
        // Amounts too small for a normal double are nothing, however they are rounded.
        if (std::fabs(expected) < DBL_MIN) FUZZ_CHECK(read == 0 || read == expected);
        else FUZZ_CHECK(ok && read == expected);
    } else if (sent.is_number()) {
        FUZZ_CHECK(read == sent.get<double>());
    }
}

template <typename T>
std::optional<T> run(tdx::Schema<T> schema, const Json &value, const QString &scope, tdx::Logger &logger)
{
    try {
        return tdx::parseOrThrow(schema, value, scope, logger);
    } catch (const tdx::ValidationError &e) {
        FUZZ_CHECK(e.scope() == scope);
        FUZZ_CHECK(!e.issues().empty());
        const QList<tdx::LogEntry> entries = logger.entries();
        FUZZ_CHECK(!entries.isEmpty() && entries.last().data);
        checkNoSecrets(*entries.last().data);
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool init = (tdx::fuzz::quietQt(), true);
    (void)init;
    static tdx::Logger logger(fixedClock());

    // As the program reads every answer: malformed or too deeply nested text is discarded.
    const Json value = tdx::parseJson(std::string_view(reinterpret_cast<const char *>(data), size));
    if (value.is_discarded()) return 0;

    if (const auto login = run<tdx::LoginResponse>(tdx::loginSchema, value, QStringLiteral("login"), logger)) {
        FUZZ_CHECK(!login->token.isEmpty());
        FUZZ_CHECK(login->token == QString::fromStdString(value["token"].get<std::string>()));
        if (login->locations) FUZZ_CHECK(login->locations->size() == value["locations"].size());
    }

    if (const auto info = run<tdx::PaymentInfo>(tdx::paymentInfoSchema, value, QStringLiteral("payment-info"), logger)) {
        checkMoney(value["final_total"], info->final_total);
        checkMoney(value["total_paid"], info->total_paid);
        if (info->payment_lines) {
            FUZZ_CHECK(info->payment_lines->size() == value["payment_lines"].size());
            for (std::size_t i = 0; i < info->payment_lines->size(); ++i)
                checkMoney(value["payment_lines"][i]["amount"], (*info->payment_lines)[i].amount);
        }
        // What the client stores reads back as the same record.
        const Json stored = *info;
        tdx::SchemaIssues issues;
        const auto again = tdx::paymentInfoSchema(stored, issues);
        FUZZ_CHECK(again && issues.empty());
        FUZZ_CHECK(*again == *info);
    }
    return 0;
}
