// The one reader of ERP answers: ids, single records and the refusals sent with HTTP 200.
#include "lib/api.h"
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

} // namespace
} // namespace tdx
