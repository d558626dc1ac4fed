#pragma once
// A point-of-sale screen in a window, on a fresh data directory, against erp-sim.
#include "lib/pos/pos_store.h"
#include "ui/sim_context.h"
#include "components/ui/button.h"
#include "components/ui/input.h"
#include "components/ui/select.h"
#include "core/app_context.h"
#include "features/pos/cash_register_gate.h"
#include "features/pos/pos_sale.h"
#include "features/pos/pos_screen.h"
#include "features/pos/product_grid_model.h"
#include "lib/config.h"
#include "lib/erp/catalog.h"
#include "sim/erp_sim.h"
#include "sim/fault.h"
#include "sim/seed.h"
#include "sim/state.h"
#include "support/temp_dir.h"

#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

#include "support/wait.h"

namespace tdx::test {

struct PosFixture : test::SimAppTest {
    std::unique_ptr<QWidget> window;
    PosScreen *screen = nullptr;

    void SetUp() override
    {
        SimAppTest::SetUp();
        login();
    }
    void TearDown() override
    {
        window.reset();
        // Print jobs (a ticket, the drawer's pulse) and reads retried against a dropping server
        // hold the context's services: let them finish before it goes.
        sim.clearFaults();
        if (ctx) waitForPendingWork(*ctx);
        ctx.reset();
    }
    void fault(sim::Fault f) { sim.addFault(std::move(f)); }

    std::unique_ptr<AppContext> makeContext()
    {
        auto c = test::simContext(dir.path(), sim);
        return c;
    }
    void login(const char *user = sim::demo::kAdminUser)
    {
        blockOn(ctx->auth->login(QString::fromLatin1(user), QString::fromLatin1(sim::demo::kPassword)));
    }

    void show()
    {
        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        auto *lay = new QVBoxLayout(window.get());
        lay->setContentsMargins(0, 0, 0, 0);
        screen = new PosScreen(*ctx, window.get());
        lay->addWidget(screen);
        window->show();
        WAIT_TRUE(ctx->pos->hydrated());
    }

    // Opens a register at the branch through the gate and waits for the catalog.
    PosSale *openRegister(long long locationId = 1)
    {
        if (!screen) show();
        CashRegisterGate *gate = screen->gate();
        [&] { WAIT_TRUE(gate->isVisible()); }();
        gate->locationSelect()->setValue(QVariant(locationId));
        QTest::mouseClick(gate->openButton(), Qt::LeftButton);
        [&] { WAIT_TRUE(screen->sale() != nullptr); }();
        PosSale *sale = screen->sale();
        [&] { WAIT_TRUE(sale && !sale->catalog()->empty()); }();
        // Every page in (several for a large catalog, slow in a test build).
        [&] { ASSERT_TRUE(QTest::qWaitFor([&] { return sale->catalogSettled(); }, 60000)) << "the catalog never settled"; }();
        return sale;
    }

    // A demo product matching `pred`, with its first variation.
    std::pair<int, int> demoProduct(const std::function<bool(const sim::SimProduct &)> &pred, int skip = 0)
    {
        return sim.withState([&](sim::State &s) {
            for (const auto &p : s.products)
                if (pred(p) && skip-- == 0) return std::pair<int, int>(p.id, p.variations.front().id);
            return std::pair<int, int>(0, 0);
        });
    }
    void setStock(int variationId, int locationId, double qty)
    {
        sim.withState([&](sim::State &s) { s.stock[{variationId, locationId}] = qty; });
    }
    // Stock readings the server was asked for since the request log was last cleared.
    int stockReads() const
    {
        int n = 0;
        for (const auto &r : sim.requests())
            if (r.path.find("product-stock-report") != std::string::npos) ++n;
        return n;
    }
    void setOverselling(bool allowed)
    {
        sim.withState([&](sim::State &s) { s.business.allowOverselling = allowed; });
    }

    static Product productOf(PosSale &sale, int id)
    {
        const Product *p = sale.catalog()->byId(id);
        EXPECT_NE(p, nullptr) << "product " << id << " in the branch catalog";
        return p ? *p : Product{};
    }
    static QString badgeOf(PosSale &sale, const Product &p)
    {
        sale.searchInput()->setText(*p.sku);
        ProductGridModel &m = *sale.gridModel();
        for (int r = 0; r < m.rowCount(); ++r)
            if (m.productAt(r)->id == p.id) return m.index(r).data(ProductGridModel::BadgeTextRole).toString();
        return QStringLiteral("<not in the grid>");
    }
    static double qtyOf(PosSale &sale, const Product &p) { return sale.ticket()->cart().qtyOf(firstVariation(p)->id); }
};

} // namespace tdx::test
