// The sim's online store: the order status machine the ERP enforces, answered with HTTP 200
// refusals, the paging of its lists and the one sale per order.
#include "sim/fault.h"
#include "sim/sim_fixture.h"

namespace tdx::sim::testing {
namespace {

const std::string kStore = "/connector/api/ecommerce";

struct EcommerceRoutesTest : SimTest {
    std::string token;
    void SetUp() override
    {
        SimTest::SetUp();
        // Takes a token directly from the sim instead of logging in over HTTP. reset() drops it,
        // so a test that resets must issue a new one.
        token = sim.issueToken(demo::kAdminUser);
    }
    // Returns the first order with that status, or 0 when there is none; callers that need one
    // should check for 0 before building a path from it.
    int orderIn(const std::string &status)
    {
        return sim.withState([&](State &s) {
            for (const auto &o : s.ecommerce.orders)
                if (o.status == status) return o.id;
            return 0;
        });
    }
    // Returns only the parsed body. A refused move also comes back as HTTP 200, so the caller has
    // to read "success" to tell the two apart.
    Json move(int id, const std::string &status)
    {
        return body(client().Post((kStore + "/orders/" + std::to_string(id) + "/status").c_str(), session(token),
                                  dumpJson(Json{{"status", status}}), "application/json"));
    }
};

TEST_F(EcommerceRoutesTest, StatusMachineAllowsOnlyItsMoves)
{
    const struct {
        const char *from, *to;
        bool allowed;
    } moves[] = {
        {"pending", "processing", true},  {"pending", "shipped", false},   {"pending", "delivered", false},
        {"paid", "shipped", true},        {"processing", "delivered", true}, {"shipped", "processing", false},
        {"delivered", "refunded", true},  {"delivered", "cancelled", false}, {"cancelled", "processing", false},
        {"refunded", "paid", false},      {"failed", "processing", false},
    };
    for (const auto &m : moves) {
        // Each case starts from the seed, since an earlier allowed move may have changed the very
        // order that orderIn would find. The reset invalidates the token too, so the next line
        // renews it.
        sim.reset();
        token = sim.issueToken(demo::kAdminUser);
        const int id = orderIn(m.from);
        ASSERT_GT(id, 0) << m.from;
        const Json answer = move(id, m.to);
        // The fallback is the opposite of what is expected, so an answer without "success" fails
        // in both directions: for an allowed move the default is false and is compared with true.
        EXPECT_EQ(answer.value("success", !m.allowed), m.allowed) << m.from << " -> " << m.to << ": " << answer.dump();
        // Reads the stored status as well, because an answer alone would not reveal a refusal that
        // changed the order anyway, or a success that stored nothing.
        const std::string now = sim.withState([&](State &s) { return s.ecommerce.orderById(id)->status; });
        EXPECT_EQ(now, m.allowed ? m.to : m.from) << m.from << " -> " << m.to;
        if (!m.allowed) {
            EXPECT_FALSE(answer.value("msg", std::string()).empty());
        }
    }
    // An unknown status is a bad field, not a move.
    auto res = client().Post((kStore + "/orders/" + std::to_string(orderIn("pending")) + "/status").c_str(), session(token),
                             R"({"status": "lost"})", "application/json");
    // Unlike a forbidden move, this one is refused by the HTTP status itself. A pending order is
    // still there because the last pass reset the state and only tried a "failed" order.
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 422);
}

TEST_F(EcommerceRoutesTest, ListsArePagedAndCounted)
{
    auto res = client().Get((kStore + "/orders?per_page=7&page=2").c_str(), session(token));
    const Json page = body(res);
    ASSERT_TRUE(page.is_object());
    // A full second page of 7 needs at least 14 orders in the seed; a smaller seed breaks this
    // line and not the paging.
    EXPECT_EQ(page["data"].size(), 7u);
    EXPECT_EQ(page["meta"]["current_page"], 2);
    const int total = sim.withState([](State &s) { return int(s.ecommerce.orders.size()); });
    EXPECT_EQ(page["meta"]["total"], total);
    // Integer division rounded up: 14 orders give 20 / 7 = 2 pages, 15 give 21 / 7 = 3.
    EXPECT_EQ(page["meta"]["last_page"], (total + 6) / 7);

    const Json products = body(client().Get((kStore + "/products?published=0").c_str(), session(token)));
    for (const Json &p : products["data"]) EXPECT_EQ(p["published"], false);
    // The loop above passes on an empty list, so this also requires the counts to leave room for
    // at least one unpublished product.
    EXPECT_LT(products["published_count"].get<int>(), products["total_count"].get<int>());
    EXPECT_EQ(client().Get((kStore + "/dashboard").c_str())->status, 401) << "a session is required";
}

TEST_F(EcommerceRoutesTest, OneSalePerOrder)
{
    const int id = orderIn("paid");
    const std::string path = kStore + "/orders/" + std::to_string(id) + "/transaction";
    const Json first = body(client().Post(path.c_str(), session(token), "", "application/json"));
    const Json second = body(client().Post(path.c_str(), session(token), "", "application/json"));
    ASSERT_EQ(first["success"], true);
    // The second POST must hand back the sale that the first one booked, so a client that repeats
    // the call after a lost answer does not bill the order twice.
    EXPECT_EQ(second["transaction_id"], first["transaction_id"]);
    EXPECT_EQ(second["invoice_no"], first["invoice_no"]);
    const int nextSale = sim.withState([](State &s) { return s.nextSaleId; });
    // The counter holds the next free id: if the first call took 57 it must now be 58, and a
    // second sale would have made it 59 even if the answers looked alike.
    EXPECT_EQ(nextSale, first["transaction_id"].get<int>() + 1) << "only one sale id was taken";
}

}  // namespace
}  // namespace tdx::sim::testing
