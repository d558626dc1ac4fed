// The top bar's connection and queue state against erp-sim: one word for the connection,
// whatever the operating system says about its routes, and no stale count of a queue that
// cannot be read.
#include "components/shell/app_shell.h"
#include "components/shell/sync_badge.h"
#include "core/app_context.h"
#include "host/async.h"
#include "host/sql_service.h"
#include "lib/auth.h"
#include "lib/outbox.h"
#include "lib/sync.h"
#include "sim/fault.h"
#include "sim/seed.h"
#include "ui/sim_context.h"
#include "ui/themed.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace tdx;

namespace {

struct ShellStatusTest : test::SimAppTest {
    ThemedApp theme;

    void SetUp() override
    {
        SimAppTest::SetUp();
        blockOn(ctx->auth->login(QString::fromLatin1(sim::demo::kAdminUser), QString::fromLatin1(sim::demo::kPassword)));
    }

    QWidget *offlinePill(const AppShell &shell) const { return shell.findChild<QWidget *>(QStringLiteral("OfflinePill")); }
};

} // namespace

// No default route, but the ERP answers: online, said once; the pill shows only while the ERP
// does not answer either.
TEST_F(ShellStatusTest, WhileTheErpAnswersTheProgramIsOnlineWhateverTheRoutesSay)
{
    AppShell shell(*ctx);
    shell.resize(1280, 832);
    shell.show();
    ctx->device->setOnline(false);
    ASSERT_TRUE(blockOn(ctx->connectivity->check()));
    EXPECT_EQ(shell.syncBadge()->text(), QStringLiteral("En línea"));
    EXPECT_FALSE(offlinePill(shell)->isVisible()) << "not \"Sin conexión\" beside \"En línea\"";

    sim.addFault(sim::Fault::drop("/api/health"));
    ASSERT_FALSE(blockOn(ctx->connectivity->check()));
    EXPECT_NE(shell.syncBadge()->text(), QStringLiteral("En línea"));
    EXPECT_TRUE(offlinePill(shell)->isVisible());

    // The route comes back while the ERP still does not answer: the badge says so alone.
    ctx->device->setOnline(true);
    EXPECT_FALSE(offlinePill(shell)->isVisible());
    sim.clearFaults();
    ctx->device->setOnline(false);
    ASSERT_TRUE(blockOn(ctx->connectivity->check()));
    EXPECT_FALSE(offlinePill(shell)->isVisible());
}

// A count of the queue that fails leaves the last one in the engine: the badge says the queue
// cannot be read instead of showing that count, and shows counts again once it can.
TEST_F(ShellStatusTest, TheBadgeSaysWhenTheQueueCannotBeRead)
{
    AppShell shell(*ctx);
    shell.resize(1280, 832);
    shell.show();
    ASSERT_TRUE(blockOn(ctx->connectivity->check()));
    blockOn(ctx->outbox->enqueue(kOutboxSell, Json{{"sells", Json::array()}}, Json::object()));
    blockOn(ctx->sync->refreshCount());
    ASSERT_EQ(ctx->sync->pending(), 1);
    EXPECT_EQ(shell.syncBadge()->text(), QStringLiteral("1 por sincronizar"));

    ctx->sql->execute(Outbox::kAddress, QStringLiteral("ALTER TABLE outbox RENAME TO outbox_aside"));
    blockOn(ctx->sync->refreshCount());
    EXPECT_EQ(ctx->sync->pending(), 1) << "the engine keeps the last count it read";
    EXPECT_EQ(shell.syncBadge()->text(), QStringLiteral("No se puede leer la cola"));
    EXPECT_FALSE(shell.syncBadge()->refusedShown());
    EXPECT_TRUE(shell.syncBadge()->isPressable());

    ctx->sql->execute(Outbox::kAddress, QStringLiteral("ALTER TABLE outbox_aside RENAME TO outbox"));
    blockOn(ctx->sync->refreshCount());
    EXPECT_EQ(shell.syncBadge()->text(), QStringLiteral("1 por sincronizar"));
}
