// The whole catalog of a branch, read page by page from erp-sim over real HTTP, merged, kept in
// its snapshot and found by SKU.
#include "lib/erp/catalog.h"
#include "lib/pos/branch_catalog.h"
#include "sim/fault.h"
#include "support/sim_env.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace tdx {
namespace {

struct BranchCatalogTest : ::testing::Test {
    test::SimEnv env;
    const std::optional<QString> tenant = QString::fromLatin1(sim::demo::kTenant);
    // Two pages, one of them short: each product costs time in a test build.
    int productCount = 1500;

    void SetUp() override { grow(1500); }
    void grow(int products)
    {
        productCount = products;
        env.sim.withState([&](sim::State &s) { s = sim::buildSeed("demo:" + std::to_string(products)); });
        env.login();
    }
    CatalogDeps deps() const { return {env.api.get(), env.logger.get(), &env.clock, env.paths.dataDir}; }
    std::unique_ptr<BranchCatalog> catalog() const
    {
        return std::make_unique<BranchCatalog>(deps(), sim::demo::kCentralLocationId, tenant);
    }
    // The server's n-th product (from 1), as {id, SKU}.
    std::pair<long long, QString> nth(std::size_t n)
    {
        return env.sim.withState([&](sim::State &s) {
            return std::make_pair((long long)s.products.at(n - 1).id, QString::fromStdString(s.products.at(n - 1).sku));
        });
    }
    std::vector<long long> snapshotIds()
    {
        std::vector<long long> ids;
        for (const auto &p : readCatalogSnapshot(env.paths.dataDir, sim::demo::kCentralLocationId, tenant)) ids.push_back(p->id);
        return ids;
    }
    bool logged(const QString &message)
    {
        for (const LogEntry &e : env.logger->entries())
            if (e.message == message) return true;
        return false;
    }
    // The real answer for one page of the branch's product list.
    Json page(int n)
    {
        return blockOn(env.api->get(QStringLiteral("connector/api/product?location_id=%1&per_page=1000&page=%2")
                                        .arg(sim::demo::kCentralLocationId)
                                        .arg(n)));
    }
};

TEST_F(BranchCatalogTest, EveryPageIsReadKeptAndFoundBySkuOnlineAndOffline)
{
    grow(3500);
    auto online = catalog();
    QSignalSpy progress(online.get(), &BranchCatalog::progressChanged);
    blockOn(online->refresh());
    EXPECT_EQ(online->index()->size(), std::size_t(productCount));
    EXPECT_EQ(online->total(), productCount);
    EXPECT_EQ(online->received(), productCount);
    EXPECT_GE(progress.count(), 4) << "one step per page";
    const auto [id3400, sku] = nth(3400);
    auto found = online->index()->findBySku(sku.toLower());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(online->index()->at(std::size_t(*found)).id, id3400);
    EXPECT_EQ(snapshotIds().size(), std::size_t(productCount));

    // A cold start with the server gone: the snapshot has every product.
    env.sim.addFault(sim::Fault::drop("/connector/api/product"));
    auto offline = catalog();
    offline->ensureFresh();
    blockOn(offline->settled());
    EXPECT_EQ(offline->index()->size(), std::size_t(productCount));
    ASSERT_TRUE(offline->index()->findBySku(sku).has_value());
    EXPECT_EQ(offline->index()->at(std::size_t(*offline->index()->findBySku(sku))).id, id3400);
}

// A refresh that fails part-way keeps what the counter had plus the pages that came, leaves the
// snapshot as it was, says so in the log, and the next refresh completes.
TEST_F(BranchCatalogTest, ABrokenPageNeverCostsTheCounterItsCatalog)
{
    const long long first = nth(1).first, second = nth(2).first;
    auto c = catalog();
    blockOn(c->refresh());
    const std::vector<long long> before = snapshotIds();
    ASSERT_EQ(before.size(), std::size_t(productCount));

    struct Case {
        const char *name;
        sim::Fault fault;
    };
    const std::string path = "/connector/api/product";
    const Case cases[] = {
        {"page 2 fails", sim::Fault::reply(path, 500, R"({"message":"Error interno"})").onlyWith("page", "2")},
        {"page 2 never answers", sim::Fault::drop(path).onlyWith("page", "2")},
        {"page 2 is not a list", sim::Fault::reply(path, 200, R"({"data":"mantenimiento"})").onlyWith("page", "2")},
        {"page 2 is not JSON", sim::Fault::reply(path, 200, "<html>portal</html>", "text/html").onlyWith("page", "2")},
        {"page 2 nests too deep", sim::Fault::reply(path, 200, std::string(5000, '[') + std::string(5000, ']')).onlyWith("page", "2")},
    };
    for (const Case &c2 : cases) {
        SCOPED_TRACE(c2.name);
        env.logger->clear();
        env.sim.addFault(c2.fault);
        // A product renamed on the server shows up if its page arrived before the failure.
        env.sim.withState([&](sim::State &s) { s.productById(int(first))->name = "Arroz renombrado"; });
        blockOn(c->refresh());
        env.sim.clearFaults();
        EXPECT_EQ(c->index()->size(), std::size_t(productCount)) << "nothing lost";
        EXPECT_EQ(c->index()->byId(first)->name, "Arroz renombrado") << "page 1 merged in";
        EXPECT_EQ(snapshotIds(), before) << "the last good snapshot stays";
        EXPECT_TRUE(logged("La carga del catálogo se interrumpió; se reintenta en la próxima actualización"));
        EXPECT_FALSE(c->refreshing());
    }

    // The server drops a product: only a complete refresh lets it go, and the snapshot follows.
    env.sim.withState([&](sim::State &s) {
        std::erase_if(s.products, [&](const sim::SimProduct &p) { return p.id == second; });
    });
    blockOn(c->refresh());
    EXPECT_EQ(c->index()->size(), std::size_t(productCount - 1));
    EXPECT_EQ(c->index()->byId(second), nullptr);
    EXPECT_EQ(snapshotIds().size(), std::size_t(productCount - 1));
}

// The same id on two pages keeps the later record, in the place of the first; a record that is
// not a product is left out and logged; neither stops the load.
TEST_F(BranchCatalogTest, RepeatedIdsKeepTheLaterRecordAndOddRecordsAreSkipped)
{
    Json second = page(2);
    ASSERT_TRUE(second["data"].is_array());
    Json repeated = page(1)["data"][0];
    const long long id = repeated["id"];
    repeated["name"] = "Versión de la página 2";
    second["data"][0] = repeated;
    second["data"][1] = "no es un producto";
    env.sim.addFault(sim::Fault::reply("/connector/api/product", 200, second.dump()).onlyWith("page", "2"));

    auto c = catalog();
    blockOn(c->refresh());
    EXPECT_EQ(c->index()->byId(id)->name, "Versión de la página 2");
    EXPECT_EQ(c->index()->at(0).id, id) << "kept in the place of the first";
    EXPECT_EQ(c->index()->size(), std::size_t(productCount - 2)) << "one replaced, one unreadable";
    EXPECT_TRUE(logged("Productos del catálogo que no se pudieron leer"));
    EXPECT_TRUE(logged("Catálogo cargado"));
}

// A server that ignores `page` and sends the first page again and again: the load stops instead
// of asking for ever.
TEST_F(BranchCatalogTest, AServerThatRepeatsTheFirstPageDoesNotLoopForEver)
{
    Json endless = {{"data", Json::array()}, {"meta", Json::object()}};  // no last page to stop at
    for (int i = 1; i <= BranchCatalog::kPageSize; ++i)
        endless["data"].push_back({{"id", i}, {"name", "Producto " + std::to_string(i)}, {"type", "single"}});
    env.sim.addFault(sim::Fault::reply("/connector/api/product", 200, endless.dump()));
    auto c = catalog();
    blockOn(c->refresh());
    EXPECT_EQ(c->index()->size(), 1000u);
    EXPECT_TRUE(logged("La carga del catálogo se interrumpió; se reintenta en la próxima actualización"));
}

} // namespace
} // namespace tdx
