// The sale ticket on its own, without any window, against erp-sim: the stock guard, totals under
// a price group, a sale held and resumed by another ticket, charges that fail or succeed, and
// closing the register.
#include "features/pos/sale_ticket.h"
#include "lib/erp/catalog.h"
#include "lib/erp/contacts.h"
#include "lib/erp/sales.h"
#include "lib/money.h"
#include "lib/pos/pos_store.h"
#include "sim/erp_sim.h"
#include "sim/seed.h"
#include "sim/seed_catalog.h"
#include "sim/state.h"
#include "support/qt_print.h"
#include "support/wait.h"
#include "ui/sim_context.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tdx;

namespace {

struct SaleTicketTest : test::SimAppTest {
    // Our own products at the central branch, with known prices: coffee has a Mayoreo price.
    Product coffee, sugar;
    // Opened on the server once, as the register gate does.
    OpenRegister reg;
    std::unique_ptr<SaleTicket> ticket;

    void SetUp() override
    {
        SimAppTest::SetUp();
        blockOn(ctx->auth->login(QString::fromLatin1(sim::demo::kAdminUser), QString::fromLatin1(sim::demo::kPassword)));
        coffee = product("Café molido 454 g", "TEST-CAFE", 44.80, 39.90);
        sugar = product("Azúcar 1 kg", "TEST-AZUCAR", 12.35, std::nullopt);
        reg.id = openedRegisterId(blockOn(openCashRegister(*ctx->api, {sim::demo::kCentralLocationId, 0})));
        reg.locationId = sim::demo::kCentralLocationId;
        reg.locationName = QStringLiteral("Sucursal Central");
        ticket = newTicket();
    }

    Product product(const char *name, const char *sku, double price, std::optional<double> mayoreo)
    {
        const int id = sim.withState([&](sim::State &s) {
            sim::SimProduct p;
            p.name = name;
            p.sku = sku;
            sim::SimVariation v;
            v.sellPrice = price;
            v.sellPriceIncTax = price;
            if (mayoreo) v.groupPrices[sim::demo::kMayoreoGroupId] = *mayoreo;
            p.variations = {v};
            const sim::SimProduct &stored = s.addProduct(p);
            s.stock[{stored.variations[0].id, sim::demo::kCentralLocationId}] = 10;
            return stored.id;
        });
        return blockOn(getProductById(*ctx->api, id));
    }
    static long long variationOf(const Product &p) { return firstVariation(p)->id; }
    void setStock(const Product &p, double qty)
    {
        sim.withState([&](sim::State &s) { s.stock[{int(variationOf(p)), sim::demo::kCentralLocationId}] = qty; });
    }

    // A ticket of a register at the central branch, in strict mode (the business does not allow
    // overselling), with the default customer.
    std::unique_ptr<SaleTicket> newTicket()
    {
        auto t = std::make_unique<SaleTicket>(*ctx, reg);
        t->setStrictMode(true);
        t->setDefaultCustomer(customer("Consumidor Final"));
        return t;
    }
    Contact customer(const char *name)
    {
        const auto found = blockOn(searchContacts(*ctx->api, QStringLiteral("customer"), QString::fromUtf8(name)));
        EXPECT_FALSE(found.empty()) << name;
        return found.empty() ? Contact{} : found.front();
    }
    double qtyOf(const Product &p) const { return ticket->cart().qtyOf(variationOf(p)); }
    std::vector<sim::SimSale> serverSales()
    {
        return sim.withState([](sim::State &s) { return s.sales; });
    }
    std::vector<SellPaymentLine> cash() const { return {{ticket->total(), QStringLiteral("cash"), std::nullopt}}; }
};

} // namespace

// The guard counts what the branch has, minus what sales queued offline take, against the whole
// line; in counter mode nothing waits and nothing is refused.
TEST_F(SaleTicketTest, TheStockGuardRefusesWhatTheBranchDoesNotHave)
{
    struct Case {
        const char *name;
        bool strict;
        double stock, reserved;
        double expectQty;
        QString error;
    };
    const QString two = QStringLiteral("Sin stock suficiente de \"Café molido 454 g\": 2 disponible(s).");
    const QString one = QStringLiteral("Sin stock suficiente de \"Café molido 454 g\": 1 disponible(s).");
    const Case cases[] = {
        {"strict, 2 on hand", true, 2, 0, 2, two},
        {"strict, 3 on hand, 2 queued offline", true, 3, 2, 1, one},
        {"strict, a fraction left counts as none", true, 0.5, 0, 0, QStringLiteral("Sin stock suficiente de \"Café molido 454 g\": 0 disponible(s).")},
        {"counter mode, none on hand", false, 0, 0, 3, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setStock(coffee, c.stock);
        ticket = newTicket();
        ticket->setStrictMode(c.strict);
        ticket->setReserved(Json{{std::to_string(variationOf(coffee)), c.reserved}});
        for (int i = 0; i < 3; ++i) blockOn(ticket->addProduct(coffee));
        EXPECT_EQ(qtyOf(coffee), c.expectQty);
        EXPECT_EQ(ticket->errorText(), c.error);
        // In counter mode the server's figure is read in the background, for the badges.
        if (!c.strict) WAIT_TRUE(ticket->liveStock()->reading(variationOf(coffee)).has_value());
    }

    // A raise by the quantity buttons goes through the same guard; lowering never does.
    setStock(coffee, 2);
    ticket = newTicket();
    blockOn(ticket->addProduct(coffee));
    blockOn(ticket->changeQty(variationOf(coffee), 3));
    EXPECT_EQ(qtyOf(coffee), 1);
    EXPECT_EQ(ticket->errorText(), two);
    blockOn(ticket->changeQty(variationOf(coffee), 0));
    EXPECT_TRUE(ticket->cart().empty());
    EXPECT_TRUE(ticket->errorText().isEmpty());
}

TEST_F(SaleTicketTest, TotalsInCentsFollowThePriceGroup)
{
    blockOn(ticket->addProduct(coffee));
    blockOn(ticket->addProduct(coffee));
    blockOn(ticket->addProduct(sugar));
    EXPECT_DOUBLE_EQ(ticket->total(), 101.95);

    // Without price groups in the business, a customer's group does not apply.
    const Contact quetzal = customer("Quetzal");
    ASSERT_EQ(quetzal.selling_price_group_id, std::optional<std::int64_t>(sim::demo::kMayoreoGroupId));
    ticket->chooseCustomer(quetzal);
    EXPECT_EQ(ticket->priceGroupId(), std::nullopt);
    EXPECT_DOUBLE_EQ(ticket->total(), 101.95);

    // With them, every line is priced again: coffee at its group price, sugar (none) as before.
    QSignalSpy figures(ticket.get(), &SaleTicket::figuresChanged);
    ticket->setPriceGroupsOffered(true);
    ticket->chooseCustomer(quetzal);
    EXPECT_EQ(ticket->priceGroupId(), std::optional<long long>(sim::demo::kMayoreoGroupId));
    EXPECT_DOUBLE_EQ(ticket->total(), 92.15);
    EXPECT_EQ(figures.count(), 1) << "the badges show group prices too";
    EXPECT_DOUBLE_EQ(ticket->productLines()[0].unit_price, 39.90);

    // Group 0 is the default prices.
    ticket->setPriceGroup(0);
    EXPECT_EQ(ticket->priceGroupId(), std::nullopt);
    EXPECT_DOUBLE_EQ(ticket->total(), 101.95);
}

// A sale held by one ticket and resumed by another keeps its lines, prices and customer; charging
// it makes that same sale final on the server.
TEST_F(SaleTicketTest, AHeldSaleComesBackWholeAndIsChargedOnce)
{
    const Contact quetzal = customer("Quetzal");
    ticket->chooseCustomer(quetzal);
    ticket->setCommissionAgent(1);
    blockOn(ticket->addProduct(coffee));
    blockOn(ticket->addProduct(coffee));
    blockOn(ticket->addProduct(sugar));
    const auto lines = ticket->productLines();
    const double total = ticket->total();

    QSignalSpy suspended(ticket.get(), &SaleTicket::suspended);
    blockOn(ticket->suspend());
    EXPECT_EQ(suspended.count(), 1);
    EXPECT_TRUE(ticket->cart().empty());
    EXPECT_EQ(ticket->successText(), "Venta suspendida. Otro cajero puede cobrarla.");
    EXPECT_FALSE(ticket->successPrintable());
    EXPECT_EQ(ticket->customer()->name, "Consumidor Final") << "the next ticket starts for the final consumer";
    EXPECT_EQ(ticket->report().held, 1);
    auto sales = serverSales();
    ASSERT_EQ(sales.size(), 1u);
    EXPECT_EQ(sales[0].status, "draft");
    EXPECT_EQ(sales[0].commissionAgent, std::optional<int>(1));

    // Another cashier's ticket takes it up.
    const auto held = blockOn(listHeldSales(*ctx->api, sim::demo::kCentralLocationId));
    ASSERT_EQ(held.size(), 1u);
    ticket = newTicket();
    ticket->resume(held[0], CatalogIndex(Json::array({Json(coffee), Json(sugar)})));
    EXPECT_EQ(ticket->heldSaleId(), std::optional<std::int64_t>(sales[0].id));
    EXPECT_EQ(ticket->customer()->id, quetzal.id);
    EXPECT_TRUE(ticket->customerChosen());
    ASSERT_EQ(ticket->productLines().size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(ticket->productLines()[i].variation_id, lines[i].variation_id);
        EXPECT_EQ(ticket->productLines()[i].quantity, lines[i].quantity);
        EXPECT_DOUBLE_EQ(ticket->productLines()[i].unit_price, lines[i].unit_price);
    }
    EXPECT_DOUBLE_EQ(ticket->total(), total);
    EXPECT_FALSE(ticket->canSuspend()) << "a held sale is not held again";

    QSignalSpy charged(ticket.get(), &SaleTicket::charged);
    blockOn(ticket->charge(cash(), 0));
    ASSERT_EQ(charged.count(), 1) << ticket->errorText().toStdString();
    EXPECT_EQ(charged[0][0].value<std::optional<std::int64_t>>(), std::optional<std::int64_t>(sales[0].id));
    EXPECT_FALSE(ticket->heldSaleId());
    sales = serverSales();
    ASSERT_EQ(sales.size(), 1u) << "the held sale became final, no second sale";
    EXPECT_EQ(sales[0].status, "final");
    EXPECT_NEAR(sales[0].finalTotal(), total, 0.001);
    EXPECT_EQ(ticket->report().held, 0) << "a held sale charged is no longer waiting";
    EXPECT_EQ(ticket->report().sales, 1);
}

// However a ticket ends, the next one is for the final consumer at the default prices, with no
// commission agent: nothing of the last customer's sale is billed to the next one.
TEST_F(SaleTicketTest, EveryNewTicketStartsForTheFinalConsumer)
{
    enum class End { Charge, Credit, Suspend, Cancel };
    const struct {
        const char *label;
        End end;
    } cases[] = {{"charged", End::Charge}, {"left pending", End::Credit}, {"held", End::Suspend}, {"cancelled", End::Cancel}};
    const Contact quetzal = customer("Quetzal");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ticket = newTicket();
        ticket->setPriceGroupsOffered(true);
        ticket->chooseCustomer(quetzal);
        ticket->setCommissionAgent(sim::demo::kCashierId);
        blockOn(ticket->addProduct(coffee));
        ASSERT_DOUBLE_EQ(ticket->total(), 39.90);
        switch (c.end) {
        case End::Charge: blockOn(ticket->charge(cash(), 0)); break;
        case End::Credit: blockOn(ticket->charge({}, 0)); break;
        case End::Suspend: blockOn(ticket->suspend()); break;
        case End::Cancel: ticket->voidTicket(); break;
        }
        ASSERT_TRUE(ticket->cart().empty()) << ticket->errorText().toStdString();
        ASSERT_TRUE(ticket->customer());
        EXPECT_EQ(ticket->customer()->name, "Consumidor Final");
        EXPECT_FALSE(ticket->customerChosen());
        EXPECT_EQ(ticket->priceGroupId(), std::nullopt);
        EXPECT_EQ(ticket->commissionAgent(), std::nullopt);
        blockOn(ticket->addProduct(coffee));
        EXPECT_DOUBLE_EQ(ticket->total(), 44.80) << "priced at the default prices";
    }
}

// A sale left unpaid is owed by someone: the final consumer cannot owe it, and the screen says
// the sale was left pending, not that it was charged.
TEST_F(SaleTicketTest, ASaleLeftPendingNeedsANamedCustomer)
{
    blockOn(ticket->addProduct(coffee));
    blockOn(ticket->charge({}, 0));
    EXPECT_EQ(ticket->errorText(),
              "Para dejar una venta pendiente elige al cliente que la pagará; «Consumidor Final» no puede quedar debiendo.");
    EXPECT_TRUE(serverSales().empty());
    EXPECT_EQ(ticket->cart().lines().size(), 1u);

    ticket->chooseCustomer(customer("Quetzal"));
    blockOn(ticket->charge({}, 0));
    EXPECT_EQ(ticket->successText(), "Venta registrada como pendiente de pago.");
    const auto sales = serverSales();
    ASSERT_EQ(sales.size(), 1u);
    EXPECT_EQ(sales[0].status, "final");
    EXPECT_TRUE(sales[0].payments.empty());
}

// The choices of a held sale come back with it on another ticket: its commission agent, and its
// price group even where the customer's own group would say otherwise.
TEST_F(SaleTicketTest, AHeldSaleKeepsItsCommissionAgentAndPriceGroup)
{
    struct Case {
        const char *label;
        const char *customerName;
        std::optional<long long> chosenGroup;  // picked by the cashier after the customer
    };
    const Case cases[] = {
        {"a group chosen for a customer without one", "Consumidor Final", sim::demo::kMayoreoGroupId},
        {"default prices chosen for a customer of a group", "Quetzal", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        sim.withState([](sim::State &s) { s.sales.clear(); });
        ticket = newTicket();
        ticket->setPriceGroupsOffered(true);
        ticket->chooseCustomer(customer(c.customerName));
        ticket->setPriceGroup(c.chosenGroup);
        ticket->setCommissionAgent(sim::demo::kCashierId);
        blockOn(ticket->addProduct(coffee));
        const std::optional<long long> group = ticket->priceGroupId();
        const double total = ticket->total();
        blockOn(ticket->suspend());
        ASSERT_EQ(serverSales().size(), 1u);

        const auto held = blockOn(listHeldSales(*ctx->api, sim::demo::kCentralLocationId));
        ASSERT_EQ(held.size(), 1u);
        ticket = newTicket();
        ticket->setPriceGroupsOffered(true);
        ticket->resume(held[0], CatalogIndex(Json::array({Json(coffee), Json(sugar)})));
        EXPECT_EQ(ticket->commissionAgent(), std::optional<long long>(sim::demo::kCashierId));
        EXPECT_EQ(ticket->priceGroupId(), group);
        EXPECT_DOUBLE_EQ(ticket->total(), total) << "the lines keep the prices they were held with";

        blockOn(ticket->charge(cash(), 0));
        const auto sales = serverSales();
        ASSERT_EQ(sales.size(), 1u) << ticket->errorText().toStdString();
        EXPECT_EQ(sales[0].commissionAgent, std::optional<int>(sim::demo::kCashierId));
        EXPECT_EQ(sales[0].sellingPriceGroupId, group ? std::optional<int>(int(*group)) : std::nullopt);
    }
}

// A charge the server refuses keeps every line, says why and leaves no receipt; the same ticket
// is charged once the cause is gone. Nothing is sent without a customer.
TEST_F(SaleTicketTest, AFailedChargeKeepsTheTicket)
{
    blockOn(ticket->addProduct(coffee));
    blockOn(ticket->addProduct(sugar));
    ticket->setCustomer(std::nullopt);
    blockOn(ticket->charge(cash(), 0));
    EXPECT_TRUE(serverSales().empty());
    ticket->setCustomer(customer("Consumidor Final"));

    sim.withState([&](sim::State &s) { s.refusedProducts[int(coffee.id)] = "Stock insuficiente en la sucursal."; });
    QSignalSpy charged(ticket.get(), &SaleTicket::charged);
    blockOn(ticket->charge(cash(), 0));
    EXPECT_EQ(ticket->errorText(), "Stock insuficiente en la sucursal.");
    EXPECT_EQ(ticket->cart().lines().size(), 2u);
    EXPECT_FALSE(ticket->lastReceipt());
    EXPECT_FALSE(ticket->isPaying());
    EXPECT_EQ(charged.count(), 0);
    EXPECT_TRUE(serverSales().empty());

    sim.withState([&](sim::State &s) { s.refusedProducts.clear(); });
    const double total = ticket->total();
    blockOn(ticket->charge({{roundMoney(total + 3), QStringLiteral("cash"), std::nullopt}}, 3));
    EXPECT_EQ(charged.count(), 1);
    EXPECT_TRUE(ticket->errorText().isEmpty());
    EXPECT_EQ(ticket->successText(), "Venta cobrada con éxito.");
    EXPECT_TRUE(ticket->successPrintable());
    EXPECT_TRUE(ticket->cart().empty());
    ASSERT_TRUE(ticket->lastReceipt());
    EXPECT_EQ(ticket->lastReceipt()->customerName, "Consumidor Final");
    const auto sales = serverSales();
    ASSERT_EQ(sales.size(), 1u);
    EXPECT_NEAR(sales[0].finalTotal(), total, 0.001);
    EXPECT_EQ(sales[0].changeReturn, 3);
    EXPECT_TRUE(sales[0].registerId.has_value()) << "linked to the open register";
}

TEST_F(SaleTicketTest, TheRegisterClosesOnlyWithAnEmptyTicket)
{
    blockOn(ctx->pos->open(ticket->openRegister()));
    blockOn(ticket->addProduct(sugar));
    blockOn(ticket->closeRegister());
    EXPECT_TRUE(ctx->pos->openRegister().has_value());
    EXPECT_FALSE(ticket->isClosing());

    ticket->reset();
    blockOn(ticket->closeRegister());
    EXPECT_FALSE(ctx->pos->openRegister().has_value());
}
