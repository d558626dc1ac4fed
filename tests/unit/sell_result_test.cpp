// Reading the ERP's 2xx answers to a sale: refusals hidden in a 200, and the id shapes.
#include "lib/api.h"
#include "lib/logger.h"
#include "lib/sell_result.h"
#include "lib/write_operation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tdx {
namespace {

// Feeds answer bodies to parseSellResult and checks which of three outcomes follows: a record with
// a numeric id, an ApiError with status 400 for a refusal, or WriteInDoubt when neither can be
// read. Each row carries a body and its expected outcome, and one parameterized test branches on
// refusal first, then doubt, then success. Where no refusal is expected, findSellId is checked on
// the same parsed body. Log entries are part of the expectation, because a record that names no id
// must leave exactly one warning.
struct Case {
    const char *name;
    const char *answer;                 // JSON text; "" = empty body
    std::optional<std::int64_t> id;     // expected transaction id
    const char *refusal = nullptr;      // expected refusal message
    // Rows set this or namesNothing, not both: each expects WriteInDoubt, but only namesNothing
    // expects the warning.
    bool inDoubt = false;               // neither settled nor refused: stays queued with its key
    bool namesNothing = false;          // in doubt, and logged: a JSON record without any id member
};

// GoogleTest builds a new fixture for each row, so the logger starts without entries from other
// rows and warnings() can be compared with exact counts.
class SellResultTest : public ::testing::TestWithParam<Case> {
protected:
    // Declared before logger because members are initialized in declaration order and logger is
    // constructed from it.
    ManualClock clock;
    Logger logger{clock};

    // Empty text is not valid JSON and would make Json::parse throw, so an empty body is
    // represented by a null value.
    static Json parse(const char *text) { return *text ? Json::parse(text) : Json(nullptr); }
    // Counts by level, scope and exact message. If the logged wording changes, this text must
    // change with it; otherwise the rows expecting 0 would go on passing without checking
    // anything.
    int warnings() const
    {
        int n = 0;
        for (const LogEntry &e : logger.entries())
            if (e.level == LogLevel::Warn && e.scope == QLatin1String("sell.parse") &&
                e.message == QStringLiteral("Venta 2xx sin id reconocible en la respuesta"))
                ++n;
        return n;
    }
};

TEST_P(SellResultTest, ReadsTheAnswer)
{
    const Case &c = GetParam();
    const Json answer = parse(c.answer);
    // Refusals are settled before any id is looked at: ErrorWinsOverId carries id 57 in its body,
    // yet must still end as an ApiError.
    if (c.refusal) {
        try {
            parseSellResult(answer, logger);
            FAIL() << "a refusal must fail";
        } catch (const ApiError &e) {
            EXPECT_EQ(e.status, 400);
            EXPECT_EQ(e.message, QString::fromUtf8(c.refusal));
            EXPECT_TRUE(e.body.is_object());
            // For DataWithError the outer object holds only "data", so this passes only if the
            // exception carries the inner record that has the "error" member.
            EXPECT_TRUE(e.body.contains("error") || e.body.contains("success")) << "the refused record is the body";
        }
        EXPECT_EQ(warnings(), 0);
        return;
    }
    // Covers the doubtful rows too, where the result must be empty. In NullMembersAreNoId the only
    // number sits under "x", which shows that ids nested in unrelated members are not picked up.
    EXPECT_EQ(findSellId(answer), c.id);
    if (c.inDoubt || c.namesNothing) {
        EXPECT_THROW(parseSellResult(answer, logger), WriteInDoubt) << "never taken for a recorded sale";
        EXPECT_EQ(warnings(), c.namesNothing ? 1 : 0) << "one warning for a record without an id";
        return;
    }
    // A row with no refusal and no doubt flag must state an id; the assertion stops the test
    // before the dereference below.
    ASSERT_TRUE(c.id);
    const Json sell = parseSellResult(answer, logger);
    // Compares with a JSON number, so the "57" given as text in NumericText must come out
    // converted. A missing id would read as null and fail.
    EXPECT_EQ(sell.value("id", Json()), Json(*c.id));
    EXPECT_EQ(warnings(), 0);
}

// The closing lambda makes each row's name part of the test name, so names must be unique and free
// of spaces or punctuation. Trailing members left out of a row keep their defaults: no refusal,
// not in doubt, no warning.
INSTANTIATE_TEST_SUITE_P(
    Answers, SellResultTest,
    ::testing::Values(
        // Refusals answered with HTTP 200.
        Case{"ListWithError", R"([{"error":{"message":"Stock insuficiente para Arroz 1 lb"}}])", std::nullopt,
             "Stock insuficiente para Arroz 1 lb"},
        Case{"ObjectWithError", R"({"error":{"message":"Caja cerrada"}})", std::nullopt, "Caja cerrada"},
        Case{"DataWithError", R"({"data":{"error":{"message":"Sin permiso"}}})", std::nullopt, "Sin permiso"},
        Case{"ErrorWinsOverId", R"([{"id":57,"error":{"message":"Revertida"}}])", std::nullopt, "Revertida"},
        // Id shapes.
        Case{"ListWithId", R"([{"id":57,"invoice_no":"FAC-00057"}])", 57},
        Case{"DataObject", R"({"data":{"id":57}})", 57},
        Case{"TransactionMember", R"({"transaction":{"id":57}})", 57},
        Case{"NullMembersAreNoId", R"({"ok":true,"data":null,"transaction":null,"id":null,"x":{"id":1}})", std::nullopt,
             nullptr, false, true},
        Case{"NumericText", R"({"id":"57"})", 57},
        Case{"DataList", R"({"data":[{"id":"57"}]})", 57},
        Case{"NullDataMeansTheAnswer", R"({"data":null,"id":57})", 57},
        // The other refusal shapes of the ERP.
        Case{"SuccessFalse", R"({"success":false,"msg":"Caja cerrada"})", std::nullopt, "Caja cerrada"},
        Case{"SuccessZero", R"({"success":0})", std::nullopt, "El servidor rechazó la operación."},
        Case{"ErrorText", R"({"error":"Token de tienda inválido"})", std::nullopt, "Token de tienda inválido"},
        Case{"ErrorInsideDataList", R"({"data":[{"error":{"message":"Stock insuficiente"}}]})", std::nullopt,
             "Stock insuficiente"},
        // An id member that names no transaction: the server may have stored the sale.
        Case{"ZeroId", R"({"id":0})", std::nullopt, nullptr, true},
        Case{"NegativeId", R"([{"id":-4}])", std::nullopt, nullptr, true},
        Case{"NonNumericText", R"({"id":"FAC-57"})", std::nullopt, nullptr, true},
        Case{"FractionalId", R"({"id":57.5})", std::nullopt, nullptr, true},
        Case{"HugeId", R"({"id":1e300})", std::nullopt, nullptr, true},
        Case{"HugeIntegerId", R"({"id":18446744073709551615})", std::nullopt, nullptr, true},
        // Not the ERP's JSON record at all.
        Case{"EmptyBody", "", std::nullopt, nullptr, true},
        Case{"EmptyList", "[]", std::nullopt, nullptr, true},
        Case{"PlainText", R"("<html><body>Inicie sesión en la red</body></html>")", std::nullopt, nullptr, true},
        Case{"Number", "57", std::nullopt, nullptr, true},
        // Not refusals.
        Case{"EmptyErrorMessageWithId", R"({"error":{"message":""},"id":57})", 57},
        Case{"EmptyErrorMessage", R"({"error":{"message":""}})", std::nullopt, nullptr, false, true},
        // A 2xx that names no stored sale.
        Case{"SuccessTrueWithoutId", R"({"success":true})", std::nullopt, nullptr, false, true},
        Case{"EmptyObject", "{}", std::nullopt, nullptr, false, true},
        Case{"BareMessage", R"({"message":"Venta registrada"})", std::nullopt, nullptr, false, true},
        Case{"StatusError", R"({"status":"error","message":"Fallo interno"})", std::nullopt, nullptr, false, true},
        Case{"NullData", R"({"data":null})", std::nullopt, nullptr, false, true}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST(SellResult, ConfirmedRecordKeepsTheServersFields)
{
    ManualClock clock;
    Logger logger(clock);
    // The record arrives inside a list, while the checks below read members directly, so
    // parseSellResult must return the element itself.
    const Json sell = parseSellResult(Json::parse(R"([{"id":"57","invoice_no":"FAC-00057","final_total":"12.50"}])"), logger);
    EXPECT_EQ(sell.value("id", Json()), Json(57)) << "the id becomes a number";
    EXPECT_EQ(sell.value("invoice_no", Json()), Json("FAC-00057"));
    // Only the id is converted; an amount sent as text stays text, with its trailing zero.
    EXPECT_EQ(sell.value("final_total", Json()), Json("12.50"));
}

} // namespace
} // namespace tdx
