/*
 * Passes server answers through parseOrThrow with the login and payment-info schemas, and checks
 * both the records that come out and how bad answers are refused. Accepted answers must leave the
 * log empty. Refused ones go through one shared helper, which compares the paths in the error with
 * those in the single log entry and makes sure the token was not logged. The fixture owns the
 * clock and the logger, so each test starts with an empty log.
 */
#include "lib/schemas.h"

#include <gtest/gtest.h>

#include <vector>

namespace tdx {
namespace {

class SchemasTest : public ::testing::Test {
protected:
    // The handler is global to the process, and installing one returns the handler it replaces.
    // That one is kept so that TearDown can put it back; otherwise later tests in the same program
    // would stay silent too.
    void SetUp() override { m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {}); }
    void TearDown() override { qInstallMessageHandler(m_previous); }

    // Runs parseOrThrow expecting a rejection and checks the error, the logged event and the
    // reported member paths.
    template <typename T>
    void expectRejected(Schema<T> schema, const Json &value, const QString &scope, const std::vector<QString> &paths,
                        const char *label)
    {
        SCOPED_TRACE(label);
        // Counted before the call, so that the check below sees only what this rejection adds.
        const auto before = logger.entries().size();
        try {
            parseOrThrow(schema, value, scope, logger);
            ADD_FAILURE() << "accepted";
            // There is no error or log entry to examine after an unexpected success, so the
            // remaining checks would only add noise.
            return;
        } catch (const ValidationError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Respuesta inválida del servidor (%1).").arg(scope));
            EXPECT_EQ(e.scope(), scope);
            std::vector<QString> got;
            for (const auto &issue : e.issues()) {
                got.push_back(issue.path);
                EXPECT_FALSE(issue.expected.isEmpty());
            }
            // Order counts as well as content: the paths are expected in the order in which the
            // schema reports them.
            EXPECT_EQ(got, paths);
        }
        const auto entries = logger.entries();
        // A fatal check, because the next line takes the last entry and must not do so on an empty
        // list. It also rules out a rejection that logs twice.
        ASSERT_EQ(entries.size(), before + 1);
        const LogEntry &entry = entries.back();
        EXPECT_EQ(entry.level, LogLevel::Error);
        EXPECT_EQ(entry.scope, scope);
        EXPECT_EQ(entry.message, QStringLiteral("Respuesta del servidor con forma inesperada"));
        ASSERT_TRUE(entry.data.has_value());
        ASSERT_EQ((*entry.data)["issues"].size(), paths.size());
        // Reads the first expected path, so every case must list at least one.
        EXPECT_EQ((*entry.data)["issues"][0]["path"], paths.front().toStdString());
        const Json &logged = (*entry.data)["value"];
        if (value.is_object()) {
            // The token must be missing altogether, not just masked. The other top-level members
            // have to remain, since they show what shape the server sent.
            EXPECT_FALSE(logged.contains("token"));
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (it.key() != "token") {
                    EXPECT_TRUE(logged.contains(it.key())) << it.key();
                }
            }
        } else {
            EXPECT_EQ(logged, value);
        }
    }

    // Declared before the logger, which is built from it: members are initialised in this order.
    ManualClock clock;
    Logger logger{clock};
    QtMessageHandler m_previous = nullptr;
};

TEST_F(SchemasTest, LoginResponseAcceptedWithDefaultsAndRecordsKeptWhole)
{
    // `custom` and `extra` are members the schema does not name. The user, business and location
    // records are compared whole below, so both have to survive.
    const Json full = {
        {"token", "abc"},
        {"tenant", "tienda-1"},
        {"user", {{"id", 3}, {"username", "ana"}, {"custom", true}}},
        {"business", {{"name", "Tienda"}, {"currency_symbol", "Q"}}},
        {"locations", Json::array({{{"id", 1}, {"name", "Centro"}, {"extra", "x"}}})},
        {"expires_in", 3600},
    };
    const LoginResponse r = parseOrThrow(loginSchema, full, QStringLiteral("login"), logger);
    EXPECT_EQ(r.token, QStringLiteral("abc"));
    EXPECT_EQ(r.tenant, QStringLiteral("tienda-1"));
    EXPECT_EQ(r.user, full["user"]);
    EXPECT_EQ(r.business, full["business"]);
    ASSERT_TRUE(r.locations.has_value());
    ASSERT_EQ(r.locations->size(), 1u);
    EXPECT_EQ(r.locations->front(), full["locations"][0]);

    struct Case {
        const char *label;
        Json value;
    };
    // A null tenant is treated like an absent one. That leniency is the tenant's alone: a null
    // user or null locations is refused in the next test.
    for (const Case &c : std::vector<Case>{{"tenant absent", {{"token", "abc"}}},
                                           {"tenant null", {{"token", "abc"}, {"tenant", nullptr}}}}) {
        const LoginResponse minimal = parseOrThrow(loginSchema, c.value, QStringLiteral("login"), logger);
        EXPECT_FALSE(minimal.tenant.has_value()) << c.label;
        EXPECT_FALSE(minimal.user.has_value()) << c.label;
        EXPECT_FALSE(minimal.locations.has_value()) << c.label;
    }
    EXPECT_TRUE(logger.entries().isEmpty());
}

TEST_F(SchemasTest, LoginResponseRejections)
{
    struct Case {
        const char *label;
        Json value;
        std::vector<QString> paths;
    };
    // A path names the exact element, counted from zero: in "locations[1]" the first location
    // passes with only an id and the second is the number 2. Checking goes on after the first
    // mismatch, so an answer with three faults lists all three. When the answer itself is not an
    // object, the path is "(raíz)".
    const std::vector<Case> cases = {
        {"empty token", {{"token", ""}, {"tenant", "t"}}, {QStringLiteral("token")}},
        {"missing token", {{"tenant", "t"}}, {QStringLiteral("token")}},
        {"numeric token", {{"token", 123}}, {QStringLiteral("token")}},
        {"user null", {{"token", "abc"}, {"user", nullptr}}, {QStringLiteral("user")}},
        {"business list", {{"token", "abc"}, {"business", Json::array()}}, {QStringLiteral("business")}},
        {"tenant number", {{"token", "abc"}, {"tenant", 5}}, {QStringLiteral("tenant")}},
        {"location not object",
         {{"token", "abc"}, {"locations", Json::array({{{"id", 1}}, 2})}},
         {QStringLiteral("locations[1]")}},
        {"locations null", {{"token", "abc"}, {"locations", nullptr}}, {QStringLiteral("locations")}},
        {"every mismatch reported",
         {{"token", ""}, {"user", "ana"}, {"locations", "x"}},
         {QStringLiteral("token"), QStringLiteral("user"), QStringLiteral("locations")}},
        {"not an object", Json::array({"abc"}), {QStringLiteral("(raíz)")}},
    };
    for (const auto &c : cases) expectRejected(loginSchema, c.value, QStringLiteral("login"), c.paths, c.label);
}

TEST_F(SchemasTest, PaymentInfoAcceptsNumbersAndNumericText)
{
    // Numbers and numeric text are mixed on purpose, and both must end as numbers: "50.0000"
    // becomes 50. The `note` and `contact` members are not part of the record and are dropped,
    // unlike the extra members of a login user.
    const Json value = {
        {"id", 42},
        {"final_total", "150.00"},
        {"payment_status", "partial"},
        {"total_paid", 50},
        {"payment_lines",
         Json::array({{{"amount", "50.0000"}, {"method", "cash"}, {"paid_on", "2024-03-05 10:00:00"}, {"note", "x"}},
                      {{"amount", 0}}})},
        {"contact", {{"name", "dropped"}}},
    };
    const PaymentInfo info = parseOrThrow(paymentInfoSchema, value, QStringLiteral("payment-info"), logger);
    PaymentInfo expected;
    expected.id = 42;
    expected.final_total = 150;
    expected.payment_status = QStringLiteral("partial");
    expected.total_paid = 50;
    // The second line has only an amount, so its method and date stay empty.
    expected.payment_lines = std::vector<PaymentInfoLine>{
        {50, QStringLiteral("cash"), QStringLiteral("2024-03-05 10:00:00")},
        {0, std::nullopt, std::nullopt},
    };
    EXPECT_EQ(info, expected);
    // Round trip through the wire form keeps everything the record holds.
    EXPECT_EQ(Json(info).get<PaymentInfo>(), expected);

    // The least that is accepted: an id and the two totals. Status and lines may be absent.
    const PaymentInfo bare = parseOrThrow(paymentInfoSchema, Json{{"id", 1}, {"final_total", 10.5}, {"total_paid", "0"}},
                                          QStringLiteral("payment-info"), logger);
    EXPECT_FALSE(bare.payment_status.has_value());
    EXPECT_FALSE(bare.payment_lines.has_value());
    EXPECT_DOUBLE_EQ(bare.final_total, 10.5);
    EXPECT_TRUE(logger.entries().isEmpty());
}

TEST_F(SchemasTest, PaymentInfoRejections)
{
    // An accepted answer from which each case but the last changes a single member, so the
    // reported path can only come from that change.
    const Json good = {{"id", 1}, {"final_total", "150.00"}, {"total_paid", 0}};
    // Works on a copy, so the cases cannot affect each other. The member is added when the base
    // does not have it, as with `payment_status`.
    const auto with = [&good](const char *member, Json v) {
        Json out = good;
        out[member] = std::move(v);
        return out;
    };
    const auto without = [&good](const char *member) {
        Json out = good;
        out.erase(member);
        return out;
    };
    struct Case {
        const char *label;
        Json value;
        std::vector<QString> paths;
    };
    // Optional members may be absent but not null. Amounts accept text only if all of it is a
    // number: "1,234.50" must not be read as 1, nor an empty text as 0. The id has to be a real
    // number, so "1" is refused there. `Json()` is null, which makes the root itself the mismatch.
    const std::vector<Case> cases = {
        {"status null", with("payment_status", nullptr), {QStringLiteral("payment_status")}},
        {"total missing", without("total_paid"), {QStringLiteral("total_paid")}},
        {"total null", with("final_total", nullptr), {QStringLiteral("final_total")}},
        {"total not numeric", with("final_total", "abc"), {QStringLiteral("final_total")}},
        {"total with thousands comma", with("final_total", "1,234.50"), {QStringLiteral("final_total")}},
        {"total empty text", with("total_paid", ""), {QStringLiteral("total_paid")}},
        {"id as text", with("id", "1"), {QStringLiteral("id")}},
        {"lines null", with("payment_lines", nullptr), {QStringLiteral("payment_lines")}},
        {"line without amount",
         with("payment_lines", Json::array({{{"method", "cash"}}})),
         {QStringLiteral("payment_lines[0].amount")}},
        {"line method null",
         with("payment_lines", Json::array({{{"amount", 1}}, {{"amount", 2}, {"method", nullptr}}})),
         {QStringLiteral("payment_lines[1].method")}},
        {"line not object", with("payment_lines", Json::array({5})), {QStringLiteral("payment_lines[0]")}},
        {"not an object", Json(), {QStringLiteral("(raíz)")}},
    };
    for (const auto &c : cases)
        expectRejected(paymentInfoSchema, c.value, QStringLiteral("payment-info"), c.paths, c.label);
}

} // namespace
} // namespace tdx
