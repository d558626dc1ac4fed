// The list page kit against erp-sim: a paged read moves page by page with the pager, and rows the
// reader cannot read are left out while the others show.
#include "ui/sim_context.h"
#include "ui/sim_requests.h"
#include "components/page/list_page.h"
#include "components/ui/paginator.h"
#include "core/app_context.h"
#include "lib/api.h"
#include "lib/error_text.h"
#include "lib/query_client.h"
#include "sim/seed.h"
#include "support/wait.h"
#include "ui/themed.h"

#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

using namespace tdx;

namespace {

// A record read by its id alone.
struct ListPageIdRow {
    std::int64_t id = 0;
};
// The JSON library finds this reader by the type of its second argument. at() throws when "id" is
// missing, so a broken record is refused instead of passing with id 0.
void from_json(const Json &j, ListPageIdRow &r) { r.id = j.at("id").get<std::int64_t>(); }

// A record the reader refuses when its id is even: stands for a row of an odd shape.
struct ListPageOddRow {
    std::int64_t id = 0;
};
void from_json(const Json &j, ListPageOddRow &r)
{
    r.id = j.at("id").get<std::int64_t>();
    // The exception is the whole refusal: r.id is already set when it is thrown. Ids 1, 2, 3 and 4
    // therefore leave 1 and 3 readable.
    if (r.id % 2 == 0) throw std::invalid_argument("fila ilegible");
}

// Carries the id into the row, where shownIds() collects it again. Id 7 becomes a row with id 7
// and the title "#7".
TransactionRow listPageProbeRow(std::int64_t id)
{
    TransactionRow row;
    row.id = id;
    row.title = QStringLiteral("#%1").arg(id);
    return row;
}

struct ListPageTest : test::SimAppTest {
    ThemedApp theme;
    std::unique_ptr<ListPage> page;

    void SetUp() override
    {
        SimAppTest::SetUp();
        // The base SetUp() has to run first because it provides ctx. Waiting for the login here
        // means the reads a test starts later are made by a signed-in user.
        blockOn(ctx->auth->login(QString::fromLatin1(sim::demo::kAdminUser), QString::fromLatin1(sim::demo::kPassword)));
        page = std::make_unique<ListPage>(ListPage::Texts{QStringLiteral("Ventas"), QStringLiteral("Prueba"), QStringLiteral("Nada.")}, 3,
                                          nullptr);
        page->resize(900, 600);
    }

    // A set, so pages are compared by content whatever the row order. It also hides repeated ids,
    // so a count needs a separate check.
    std::set<std::int64_t> shownIds() const
    {
        std::set<std::int64_t> ids;
        for (const TransactionRow &r : page->list()->rows()) ids.insert(r.id);
        return ids;
    }
};

} // namespace

TEST_F(ListPageTest, APagedReadMovesPageByPageWithThePager)
{
    std::vector<ListPageIdRow> customers;
    page->showRecords<ListPageIdRow>(customers, [](const ListPageIdRow &c) { return listPageProbeRow(c.id); });
    ErpClient *api = ctx->api.get();
    // The key given here is only the base: the page number is appended to it, so page 2 is held
    // under ["list-page-test", 2]. The same number arrives as n and goes into the request.
    page->observePaged(*ctx->queryClient, Json::array({"list-page-test"}), [api](std::int64_t n) -> QCoro::Task<Json> {
        const QString path = QStringLiteral("connector/api/contactapi?type=customer&per_page=2&page=%1").arg(n);
        co_return co_await api->get(path);
    });
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    // Waits for the end of loading rather than for the list, so a failed read reaches the next
    // assertion and prints its error text instead of a bare timeout.
    WAIT_TRUE(page->panel()->state() != TransactionListPanel::State::Loading);
    ASSERT_EQ(page->panel()->state(), TransactionListPanel::State::List)
        << (page->query()->isError() ? errorText(page->query()->error()).toStdString() : page->query()->data().dump());
    Paginator *pager = page->paginator();
    ASSERT_NE(pager, nullptr);
    ASSERT_TRUE(pager->meta());
    const qint64 total = pager->meta()->total;
    // With two rows per page, more than 4 customers means at least 5, so page 2 is full and its
    // range reads 3–4.
    ASSERT_GT(total, 4) << "the seed needs a third page";
    EXPECT_EQ(customers.size(), 2u);
    EXPECT_TRUE(pager->isVisible());
    EXPECT_EQ(pager->rangeText(), QStringLiteral("1–2 de %1").arg(total));
    EXPECT_FALSE(pager->previousButton()->isEnabled());
    // Taken before the click, while page 1 is showing; both the wait and the comparisons below
    // depend on it.
    const std::set<std::int64_t> first = shownIds();

    pager->nextButton()->click();
    EXPECT_EQ(page->page(), 2);
    // The state alone could still be List with the old rows, so the wait also asks for different
    // ids.
    WAIT_TRUE(page->panel()->state() == TransactionListPanel::State::List && shownIds() != first);
    EXPECT_EQ(page->query()->key(), Json::array({"list-page-test", 2}));
    EXPECT_EQ(pager->rangeText(), QStringLiteral("3–4 de %1").arg(total));
    EXPECT_TRUE(pager->previousButton()->isEnabled());
    for (std::int64_t id : shownIds()) EXPECT_FALSE(first.count(id)) << "customer " << id << " shown on both pages";
    const auto asked = test::queriesTo(sim, "/connector/api/contactapi");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().queryItemValue(QStringLiteral("page")), QStringLiteral("2"));

    // Back to the first page: the cache still holds it, so it shows at once.
    pager->previousButton()->click();
    EXPECT_EQ(page->page(), 1);
    // Checked straight after the click, without a wait: a return to Loading would fail here.
    EXPECT_EQ(page->panel()->state(), TransactionListPanel::State::List);
    EXPECT_EQ(shownIds(), first);
}

TEST_F(ListPageTest, RowsTheReaderCannotReadAreLeftOutAndTheOthersShow)
{
    std::vector<ListPageOddRow> rows;
    page->showRecords<ListPageOddRow>(rows, [](const ListPageOddRow &r) { return listPageProbeRow(r.id); });
    ErpClient *api = ctx->api.get();
    page->observe(*ctx->queryClient, Json::array({"list-page-odd-rows"}), [api]() -> QCoro::Task<Json> {
        const Json answer = co_await api->get(QStringLiteral("connector/api/product?per_page=20"));
        co_return answer.at("data");
    });
    page->show();
    WAIT_TRUE(page->panel()->state() != TransactionListPanel::State::Loading);
    std::set<std::int64_t> odd;
    int even = 0;
    // The query's data is still the raw answer, unreadable rows included, so the expected ids come
    // from it and not from what the page kept.
    for (const Json &p : page->query()->data()) {
        const std::int64_t id = p.at("id").get<std::int64_t>();
        if (id % 2 == 0) ++even;
        else odd.insert(id);
    }
    // Both kinds must be in the answer: without even ids nothing is left out, and without odd ones
    // nothing is shown.
    ASSERT_GT(even, 0);
    ASSERT_FALSE(odd.empty());
    EXPECT_EQ(page->panel()->state(), TransactionListPanel::State::List);
    EXPECT_EQ(shownIds(), odd);
    // The sets above would hide a row read twice; the vector's size does not.
    EXPECT_EQ(rows.size(), odd.size());
}
