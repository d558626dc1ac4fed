// The one reader of ERP answers: ids, single records and the refusals sent with HTTP 200.
#include "lib/api.h"
#include "lib/clock.h"
#include "lib/logger.h"
#include "lib/sell_result.h"
#include "lib/write_operation.h"
#include "lib/wire.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tdx {
namespace {

TEST(Wire, IdsAreWholeNumbersInRange)
{
    struct Case {
        const char *json;
        std::optional<long long> id;
    };
    const Case cases[] = {
        {"57", 57},           {"\"57\"", 57},       {"\" 57 \"", 57},      {"57.0", 57},
        {"-4", -4},           {"57.5", std::nullopt}, {"1e300", std::nullopt}, {"-1e300", std::nullopt},
        {"18446744073709551615", std::nullopt},       {"9007199254740993", std::nullopt},
        {"\"57 cajas\"", std::nullopt},               {"\"FAC-57\"", std::nullopt}, {"\"\"", std::nullopt},
        {"true", std::nullopt}, {"null", std::nullopt}, {"[57]", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(wire::optId(Json::parse(c.json)), c.id);
    }
    // A transaction id is above 0.
    EXPECT_EQ(wire::positiveId(Json(57)), 57);
    EXPECT_EQ(wire::positiveId(Json(0)), std::nullopt);
    EXPECT_EQ(wire::positiveId(Json(-4)), std::nullopt);
}

TEST(Wire, SingleRecordsAreObjectsOrOneElementLists)
{
    EXPECT_EQ(wire::record(Json{{"id", 1}}), (Json{{"id", 1}}));
    EXPECT_EQ(wire::record(Json::array({{{"id", 2}}})), (Json{{"id", 2}}));
    EXPECT_EQ(wire::record(Json::array()), std::nullopt);
    EXPECT_EQ(wire::record(Json::array({1})), std::nullopt);
    EXPECT_EQ(wire::record(Json()), std::nullopt);
}

TEST(Wire, RefusalsSentWithASuccessStatus)
{
    struct Case {
        const char *answer;
        std::optional<const char *> refusal;
    };
    const Case cases[] = {
        {R"([{"error":{"message":"Stock insuficiente"}}])", "Stock insuficiente"},
        {R"({"error":{"message":"Caja cerrada"}})", "Caja cerrada"},
        {R"({"error":"Token de tienda inválido"})", "Token de tienda inválido"},
        {R"({"success":false,"msg":"El pago excede el saldo."})", "El pago excede el saldo."},
        {R"({"success":false,"message":"Sin permiso"})", "Sin permiso"},
        {R"({"success":0})", "El servidor rechazó la operación."},
        {R"({"success":"false","msg":""})", "El servidor rechazó la operación."},
        {R"({"ok":false,"msg":"Cerrado por mantenimiento"})", "Cerrado por mantenimiento"},
        // Not refusals.
        {R"({"success":true,"data":{"id":1}})", std::nullopt},
        {R"({"success":1})", std::nullopt},
        {R"({"ok":true})", std::nullopt},
        {R"({"error":{"message":""}})", std::nullopt},
        {R"({"error":""})", std::nullopt},
        {R"({"error":null,"id":5})", std::nullopt},
        {R"([])", std::nullopt},
        {R"("<html>Portal</html>")", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        const Json answer = Json::parse(c.answer);
        const auto words = wire::refusal(answer);
        if (c.refusal) {
            EXPECT_EQ(words, QString::fromUtf8(*c.refusal));
            try {
                wire::throwIfRefused(answer);
                ADD_FAILURE() << "no failure";
            } catch (const ApiError &e) {
                EXPECT_EQ(e.status, 400);
                EXPECT_EQ(e.message, QString::fromUtf8(*c.refusal));
            }
        } else {
            EXPECT_EQ(words, std::nullopt);
            EXPECT_NO_THROW(wire::throwIfRefused(answer));
        }
    }
}

// A write's answer: the record it carries, or the refusal as an ApiError whose body is the whole
// answer (the list too), so the screen can show the server's words.
TEST(Wire, UnwrapWriteGivesTheRecordOrTheRefusal)
{
    struct Case {
        const char *answer;
        const char *record;  // null: refused
        const char *words = nullptr;
    };
    const Case cases[] = {
        {R"([{"error":{"message":"Proveedor inválido"}},{"data":{"id":9}}])", nullptr, "Proveedor inválido"},
        {R"({"error":{"message":"Sin existencias"},"data":{"id":9}})", nullptr, "Sin existencias"},
        {R"({"success":false,"msg":"Cerrado"})", nullptr, "Cerrado"},
        {R"({"data":{"id":"12","ref_no":"OC-1"}})", R"({"id":"12","ref_no":"OC-1"})"},
        {R"([{"data":{"id":3}},{"data":{"id":4}}])", R"({"id":3})"},
        {R"({"id":7,"status":"received"})", R"({"id":7,"status":"received"})"},
        {R"([{"id":7}])", R"({"id":7})"},
        {R"({"data":null,"id":8})", R"({"data":null,"id":8})"},
        {R"([])", R"({})"},
        {R"(null)", R"({})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        const Json answer = Json::parse(c.answer);
        if (c.record) {
            EXPECT_EQ(wire::unwrapWrite(answer), Json::parse(c.record));
            continue;
        }
        try {
            wire::unwrapWrite(answer);
            ADD_FAILURE() << "no failure";
        } catch (const ApiError &e) {
            EXPECT_EQ(e.status, 400);
            EXPECT_EQ(e.message, QString::fromUtf8(c.words));
            EXPECT_EQ(e.body, answer);
        }
    }
}

// No text can crash the program by its nesting: deeper than the limit is malformed wherever it
// is read, and a sale answered that way stays in doubt instead of taking the program down.
TEST(Wire, DeeplyNestedTextIsMalformedNotACrash)
{
    auto nested = [](int depth) { return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']'); };
    EXPECT_FALSE(parseJson(nested(kMaxJsonDepth)).is_discarded());
    EXPECT_TRUE(parseJson(nested(kMaxJsonDepth + 1)).is_discarded());
    EXPECT_TRUE(parseJson(nested(100000)).is_discarded());
    // Brackets inside strings do not count, escaped quotes do not end a string.
    EXPECT_FALSE(parseJson("{\"a\":\"[[[[\\\"[[[[\"}").is_discarded());
    EXPECT_TRUE(parseJson("{\"a\":").is_discarded());

    const std::string deepObject = [] {
        std::string t;
        for (int i = 0; i < 100000; ++i) t += "{\"data\":";
        t += "1";
        t += std::string(100000, '}');
        return t;
    }();
    const Json answer = safeJson(QByteArray::fromStdString(deepObject));
    EXPECT_TRUE(answer.is_string()) << "kept as the text it is, like any body that is not JSON";
    ManualClock clock;
    Logger logger(clock);
    EXPECT_THROW(parseSellResult(answer, logger), WriteInDoubt);
}

} // namespace
} // namespace tdx
