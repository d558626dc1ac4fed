// Faults the fuzz targets (fuzz/) found, each kept as a plain regression test with the input
// that showed it.
#include "lib/clock.h"
#include "lib/interface_storage.h"
#include "lib/query_client.h"
#include "lib/query_persist.h"
#include "lib/schemas.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace tdx;

namespace {

// A persisted `at` that no 64-bit time can hold, or that is further in the past than any
// subtraction can reach, used to overflow the age check (undefined behaviour; in practice the
// entry was restored as fresh).
TEST(FuzzFindings, QueryCacheRestoreSkipsTimesOutsideTheRange)
{
    test::TempDir dir;
    InterfaceStorage storage(dir.path());
    const ManualClock clock(QDateTime::fromMSecsSinceEpoch(1'797'336'000'000, Qt::UTC));
    for (const char *at : {"1e300", "-1e300", "-9223372036854775808", "18446744073709551615", "9223372036854775808.0",
                           "-9.3e18"}) {
        SCOPED_TRACE(at);
        const QString text = QStringLiteral(R"([{"key":["bad"],"data":1,"at":%1},{"key":["good"],"data":2,"at":%2}])")
                                 .arg(QLatin1String(at))
                                 .arg(clock.nowMs() - 1000);
        storage.setItem(QUERY_CACHE_STORAGE_KEY, text);
        QueryClient client(&clock);
        EXPECT_EQ(hydrateQueryCache(client, storage, clock), 1);
        EXPECT_EQ(client.find(Json::array({"bad"})), nullptr);
        ASSERT_NE(client.find(Json::array({"good"})), nullptr);
    }
}

// A payment summary whose id is no whole 64-bit number was accepted, and reading 1e300 into the
// id was undefined behaviour (57.5 silently became transaction 57). Money text with more digits
// than a double holds passed as "numeric text" and read as 0.
TEST(FuzzFindings, PaymentInfoSchemaRefusesIdsAndAmountsItCannotRead)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const Json good = {{"id", 57}, {"final_total", "150.00"}, {"total_paid", 0}};
    const std::string longDigits = "1" + std::string(400, '0');
    struct Case {
        const char *label;
        const char *member;
        Json value;
        QString expected;
    };
    const Case cases[] = {
        {"id 1e300", "id", 1e300, QStringLiteral("número entero")},
        {"id 57.5", "id", 57.5, QStringLiteral("número entero")},
        {"id 2^64 - 1", "id", std::uint64_t(18446744073709551615ULL), QStringLiteral("número entero")},
        {"total of 401 digits", "final_total", longDigits, QStringLiteral("importe: número o texto numérico")},
        {"paid of 401 digits", "total_paid", "-" + longDigits + ".5", QStringLiteral("importe: número o texto numérico")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Json value = good;
        value[c.member] = c.value;
        SchemaIssues issues;
        EXPECT_FALSE(paymentInfoSchema(value, issues));
        ASSERT_EQ(issues.size(), 1u);
        EXPECT_EQ(issues[0].path, QString::fromLatin1(c.member));
        EXPECT_EQ(issues[0].expected, c.expected);
    }
    // Still accepted: whole ids written as floats, and long but representable amounts.
    for (const Json &id : {Json(57.0), Json(-1), Json(9007199254740993LL)}) {
        Json value = good;
        value["id"] = id;
        value["total_paid"] = "000000000000000000000000000000000012.50";
        SchemaIssues issues;
        const auto info = paymentInfoSchema(value, issues);
        ASSERT_TRUE(info) << id.dump();
        EXPECT_EQ(info->id, id.get<std::int64_t>());
        EXPECT_EQ(info->total_paid, 12.5);
    }
    // The lenient reader never converts an id it cannot hold.
    EXPECT_EQ(Json({{"id", 1e300}}).get<PaymentInfo>().id, 0);
    EXPECT_EQ(Json({{"id", -1e300}}).get<PaymentInfo>().id, 0);
}

} // namespace
