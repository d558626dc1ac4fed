// One rule for every queued write's 2xx answer, at the first send and at the replay: an answer
// that names the stored record settles the write, a refusal shape refuses it, and anything else
// keeps it in the outbox with its key. Each shape is served by erp-sim's fault injection.
#include "lib/erp/payment_operation.h"
#include "lib/erp/register_close_operation.h"
#include "lib/erp/sell_operation.h"
#include "support/sim_env.h"

#include <gtest/gtest.h>

namespace tdx {
namespace {

using V = WriteVerdict;

// One response body with the verdict it must give for each kind of write. The three verdict
// members share a type so that Write::expected can pick one by member pointer; a further kind of
// write needs a member here, a value in every row of kShapes and an entry in writes().
struct AnswerShape {
    const char *name;
    const char *body;
    V sale, payment, close;
};

// Both tests serve every row with HTTP 200, so the verdict can come only from the body. The
// refused rows must all carry the text "No se puede", whichever field holds it, because the tests
// compare the extracted message with that one literal.
const AnswerShape kShapes[] = {
    // Nothing names a stored record: in doubt, whatever the status line said.
    {"empty object", "{}", V::InDoubt, V::InDoubt, V::InDoubt},
    {"bare message", R"({"message":"Guardado"})", V::InDoubt, V::InDoubt, V::InDoubt},
    {"status error", R"({"status":"error","message":"Fallo interno"})", V::InDoubt, V::InDoubt, V::InDoubt},
    {"null data", R"({"data":null})", V::InDoubt, V::InDoubt, V::InDoubt},
    {"empty list", "[]", V::InDoubt, V::InDoubt, V::InDoubt},
    {"null", "null", V::InDoubt, V::InDoubt, V::InDoubt},
    {"id zero", R"({"data":{"id":0}})", V::InDoubt, V::InDoubt, V::InDoubt},
    {"fractional id", R"([{"id":57.5}])", V::InDoubt, V::InDoubt, V::InDoubt},
    // A bare yes names no sale and no payment; it is how the ERP confirms a register close.
    {"success true", R"({"success":true,"msg":"Caja cerrada."})", V::InDoubt, V::InDoubt, V::Settled},
    // The stored record.
    {"record in data", R"({"data":{"id":57}})", V::Settled, V::Settled, V::Settled},
    {"record in a list", R"([{"id":"57"}])", V::Settled, V::Settled, V::Settled},
    // The refusal shapes.
    {"success false", R"({"success":false,"msg":"No se puede"})", V::Refused, V::Refused, V::Refused},
    {"ok false", R"({"ok":false,"message":"No se puede"})", V::Refused, V::Refused, V::Refused},
    {"error record", R"([{"error":{"message":"No se puede"}}])", V::Refused, V::Refused, V::Refused},
    {"refusal beside an id", R"({"id":57,"success":false,"msg":"No se puede"})", V::Refused, V::Refused, V::Refused},
};

// Turns the verdict into a word so that EXPECT_STREQ prints "settled" against "in doubt" when a
// row fails. The switch has no default, which lets the compiler warn when an enumerator is added
// without a name.
const char *verdictName(V v)
{
    switch (v) {
    case V::Settled: return "settled";
    case V::Refused: return "refused";
    case V::InDoubt: return "in doubt";
    case V::Unauthorized: return "unauthorized";
    }
    return "?";
}

struct WriteAnswersTest : ::testing::Test {
    test::SimEnv env;
    const QString tenant = QString::fromLatin1(sim::demo::kTenant);
    SellOperation sell;
    PaymentOperation payment;
    RegisterCloseOperation close;

    // Pairs a write with the column of AnswerShape that applies to it. The operation pointer
    // refers to a member of the fixture, so a Write must not outlive the test that built it.
    struct Write {
        const WriteOperation *operation;
        std::string path;
        Json payload, meta;
        // Read as shape.*w.expected: for the "success true" row this gives InDoubt through
        // &AnswerShape::sale but Settled through &AnswerShape::close.
        V AnswerShape::*expected;
    };
    std::vector<Write> writes()
    {
        const Json sale = {{"sells", Json::array({{{"location_id", sim::demo::kCentralLocationId},
                                                   {"contact_id", 1},
                                                   {"idempotency_key", "k-sale"},
                                                   {"products", Json::array()}}})}};
        // The ids 7 and 3 stand both in the path, which the fault matches, and in the meta, which
        // goes to the operation. Change them together, or the request misses its fault and the
        // sim's own route answers.
        return {
            {&sell, "/connector/api/sell", sale, Json::object(), &AnswerShape::sale},
            {&payment, "/connector/api/transaction/7/payment",
             Json{{"amount", 5}, {"method", "cash"}, {"account_id", nullptr}, {"idempotency_key", "k-pay"}},
             PaymentOperation::meta(7), &AnswerShape::payment},
            {&close, "/api/pos/cash-register/3/close", Json{{"closing_amount", 100}, {"idempotency_key", "k-close"}},
             RegisterCloseOperation::meta(3), &AnswerShape::close},
        };
    }
    // Limited to one POST, so the fault is spent on the write under test and neither a GET nor the
    // next shape's write can pick it up.
    void answerOnce(const std::string &path, const char *body)
    {
        sim::Fault f = sim::Fault::reply(path, 200, body);
        f.method = "POST";
        f.times = 1;
        env.sim.addFault(f);
    }
    // Logging in before any fault is queued keeps the login's own traffic apart from the answers
    // under test.
    void SetUp() override { env.login(); }
};

TEST_F(WriteAnswersTest, FirstSendReadsEveryShapeByOneRule)
{
    for (const Write &w : writes()) {
        for (const AnswerShape &shape : kShapes) {
            SCOPED_TRACE(std::string(w.operation->kind().toStdString()) + ": " + shape.name);
            answerOnce(w.path, shape.body);
            // Sends straight through the API without enqueuing anything, so this test covers the
            // reading of the answer alone; the replay test below runs the same table through the
            // outbox.
            const WriteResult r = blockOn(sendWrite(*env.api, *w.operation, w.payload, w.meta, *env.logger));
            EXPECT_STREQ(verdictName(r.verdict), verdictName(shape.*w.expected));
            if (r.verdict == V::Refused) {
                EXPECT_EQ(r.message, QStringLiteral("No se puede"));
            }
        }
    }
}

TEST_F(WriteAnswersTest, ReplayKeepsWhatIsInDoubtAndDeletesOnlyWhatIsSettled)
{
    for (const Write &w : writes()) {
        for (const AnswerShape &shape : kShapes) {
            SCOPED_TRACE(std::string(w.operation->kind().toStdString()) + ": " + shape.name);
            // Refused and doubtful rows stay behind from the previous shape. Without this sweep
            // the size checks below would count them, and an old pending row could use up the
            // single fault meant for the new one.
            for (const OutboxItem &i : blockOn(env.outbox->all())) blockOn(env.outbox->remove(i));
            env.clock.advanceMs(1000);
            blockOn(env.outbox->enqueue(w.operation->kind(), w.payload, w.meta, tenant));
            answerOnce(w.path, shape.body);
            blockOn(env.sync->sync());
            const std::vector<OutboxItem> left = blockOn(env.outbox->all());
            // Unauthorized never occurs in the table, so the default branch stands for InDoubt.
            switch (shape.*w.expected) {
            case V::Settled: EXPECT_TRUE(left.empty()) << "settled rows leave the outbox"; break;
            case V::Refused:
                // ASSERT rather than EXPECT, because left[0] is read next and an empty list must
                // end the test first.
                ASSERT_EQ(left.size(), 1u);
                EXPECT_EQ(left[0].status, OutboxStatus::Failed);
                EXPECT_EQ(left[0].error, QStringLiteral("No se puede"));
                break;
            default:
                ASSERT_EQ(left.size(), 1u) << "never deleted on a guess";
                EXPECT_EQ(left[0].status, OutboxStatus::Pending);
                // The payload holds the idempotency_key, so equality also proves that a later
                // replay would go out under the same key.
                EXPECT_EQ(left[0].payload, w.payload) << "kept with its key";
                break;
            }
        }
    }
}

} // namespace
} // namespace tdx
