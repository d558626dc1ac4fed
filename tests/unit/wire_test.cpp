// The one reader of ERP answers: ids, single records and the refusals sent with HTTP 200.
#include "lib/api.h"
#include "lib/clock.h"
#include "lib/logger.h"
#include "lib/schemas.h"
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
// The gate of every read: the expected shape passes, a refusal sent with 200 is an ApiError, any
// other shape a ValidationError, never an empty list or zero figures.
TEST(Wire, ReadsPassTheGateOnlyWithTheirShape)
{
    enum Outcome { Passes, Refused, WrongShape };
    struct Case {
        const char *answer;
        Outcome list, object;
    };
    const Case cases[] = {
        {R"({"data":[],"meta":{}})", Passes, WrongShape},
        {R"({"data":[{"id":1}]})", Passes, Passes},
        {R"({"data":{"total_sell":"5"}})", WrongShape, Passes},
        {R"({"data":[{"a":1},{"b":2}]})", Passes, WrongShape},
        {R"({"success":false,"msg":"Sin acceso"})", Refused, Refused},
        {R"([{"error":{"message":"Sin acceso"}}])", Refused, Refused},
        {R"({"ok":0})", Refused, Refused},
        {"{}", WrongShape, WrongShape},
        {R"({"data":null})", WrongShape, WrongShape},
        {R"({"data":"mantenimiento"})", WrongShape, WrongShape},
        {R"({"message":"ok"})", WrongShape, WrongShape},
        {"[]", WrongShape, WrongShape},
        {"null", WrongShape, WrongShape},
        {R"("<html>portal</html>")", WrongShape, WrongShape},
    };
    const auto outcome = [](auto read) {
        try {
            read();
            return Passes;
        } catch (const ApiError &e) {
            EXPECT_EQ(e.status, 400);
            return Refused;
        } catch (const ValidationError &e) {
            EXPECT_EQ(e.scope(), QStringLiteral("prueba"));
            return WrongShape;
        }
    };
    for (const Case &c : cases) {
        const Json answer = Json::parse(c.answer);
        EXPECT_EQ(outcome([&] { wire::readDataList(answer, "prueba"); }), c.list) << c.answer;
        EXPECT_EQ(outcome([&] { wire::readDataObject(answer, "prueba"); }), c.object) << c.answer;
    }
    EXPECT_EQ(wire::readDataObject(Json::parse(R"({"data":[{"id":7}]})"), "prueba"), Json::parse(R"({"id":7})"));
}

// Queued writes: only an answer that names the stored record settles one.
TEST(Wire, AStoredRecordIsNamedByAPositiveId)
{
    for (const char *settles : {R"({"data":{"id":7}})", R"([{"id":"7"}])", R"({"id":7,"msg":"ok"})"})
        EXPECT_EQ(wire::positiveId(storedRecord(Json::parse(settles), "a la prueba").at("id")).value_or(0), 7) << settles;
    for (const char *doubt : {"{}", R"({"message":"Guardado"})", R"({"status":"error"})", R"({"data":null})", "null", "[]",
                              R"({"data":{"id":0}})", R"({"data":{"id":"FAC-7"}})", R"({"success":true})"})
        EXPECT_THROW(storedRecord(Json::parse(doubt), "a la prueba"), WriteInDoubt) << doubt;
    EXPECT_THROW(storedRecord(Json::parse(R"({"id":7,"success":false,"msg":"No"})"), "a la prueba"), ApiError);
    EXPECT_TRUE(wire::accepted(Json::parse(R"({"success":true,"msg":"Caja cerrada."})")));
    EXPECT_TRUE(wire::accepted(Json::parse(R"([{"ok":1}])")));
    for (const char *no : {"{}", R"({"message":"ok"})", R"({"success":false})", R"({"success":"maybe"})", "null"})
        EXPECT_FALSE(wire::accepted(Json::parse(no))) << no;
}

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
