/*
 * Loads the home screen's lists from the ERP and reduces them to one DashboardData.
 * loadDashboard() starts the reads together, gathers results and failures in a DashboardInputs,
 * and hands it to buildDashboard(), which does no I/O and takes the current time as an argument.
 * The JSON functions write that result out and read it back, tolerating absent keys and dropping
 * stock rows that cannot be converted.
 */
#include "lib/dashboard.h"

#include "lib/ageing.h"
#include "lib/dates.h"
#include "lib/erp/catalog.h"
#include "lib/erp/reports.h"
#include "lib/money.h"
#include "lib/num.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tdx {

namespace {
// Used in both directions, so a name written by to_json is recognised by from_json. A new
// DashboardRead value needs a row here, or its failure disappears from the JSON without any error.
constexpr std::pair<DashboardRead, const char *> kDashboardReadNames[] = {{DashboardRead::PriorWeek, "prior_week"},
                                                                        {DashboardRead::Stock, "stock"},
                                                                        {DashboardRead::Profit, "profit"},
                                                                        {DashboardRead::DueSales, "due_sales"},
                                                                        {DashboardRead::Purchases, "purchases"}};
} // namespace

bool DashboardData::readFailed(DashboardRead read) const { return std::find(failed.begin(), failed.end(), read) != failed.end(); }

void to_json(Json &j, const DashboardData &d)
{
    Json trend = Json::array();
    for (const TrendPoint &p : d.trend) trend.push_back({{"label", p.label.toStdString()}, {"value", p.value}});
    j = Json{{"salesToday", d.salesToday},         {"salesYesterday", d.salesYesterday}, {"salesWeek", d.salesWeek},
             {"salesPriorWeek", d.salesPriorWeek}, {"ticketAvgToday", d.ticketAvgToday}, {"collectSoon", d.collectSoon},
             {"paySoon", d.paySoon},               {"trend", trend},                     {"lowStock", d.lowStock}};
    // Null keeps "no figure" distinct from a profit of 0; from_json accepts only a number here, so
    // null reads back as none.
    j["netProfitMTD"] = d.netProfitMTD ? Json(*d.netProfitMTD) : Json(nullptr);
    if (!d.failed.empty()) {
        Json failed = Json::array();
        for (DashboardRead read : d.failed)
            for (const auto &[r, name] : kDashboardReadNames)
                if (r == read) failed.push_back(name);
        j["failed"] = std::move(failed);
    }
}

void from_json(const Json &j, DashboardData &d)
{
    // Resetting first means no value from an earlier use of d survives, and input that is not an
    // object yields plain defaults.
    d = DashboardData{};
    if (!j.is_object()) return;
    const auto num = [&j](const char *key) { return toNum(j.value(key, Json())); };
    d.salesToday = num("salesToday");
    d.salesYesterday = num("salesYesterday");
    d.salesWeek = num("salesWeek");
    d.salesPriorWeek = num("salesPriorWeek");
    d.ticketAvgToday = num("ticketAvgToday");
    d.collectSoon = num("collectSoon");
    d.paySoon = num("paySoon");
    if (const Json p = j.value("netProfitMTD", Json()); p.is_number()) d.netProfitMTD = p.get<double>();
    if (const Json t = j.value("trend", Json()); t.is_array())
        for (const Json &p : t)
            if (p.is_object())
                d.trend.push_back({QString::fromStdString(p.value("label", std::string())), toNum(p.value("value", Json()))});
    // Names that match no row of the table are skipped.
    if (const Json failed = j.value("failed", Json()); failed.is_array())
        for (const Json &name : failed)
            for (const auto &[r, text] : kDashboardReadNames)
                if (name.is_string() && name.get_ref<const std::string &>() == text) d.failed.push_back(r);
    if (const Json rows = j.value("lowStock", Json()); rows.is_array())
        for (const Json &r : rows) {
            // One row that fails to convert is dropped and the rest of the list is kept.
            try {
                d.lowStock.push_back(r.get<ProductStockRow>());
            } catch (const std::exception &) {
            }
        }
}

QString shortWeekday(const QDate &date)
{
    // Starts on Sunday to suit the modulo: Sunday 7 % 7 gives 0, "dom", and Monday 1 gives "lun".
    static const char *const names[] = {"dom", "lun", "mar", "mié", "jue", "vie", "sáb"};
    return QString::fromUtf8(names[date.dayOfWeek() % 7]);  // Qt: Monday 1 … Sunday 7
}

std::vector<ProductStockRow> lowStockRows(const std::vector<ProductStockRow> &rows)
{
    std::vector<ProductStockRow> out;
    for (const ProductStockRow &r : rows) {
        // An alert of 0 counts as none set. With stock 4, an alert of 0 falls back to 5 and the
        // row qualifies, while an alert of 3 leaves it out.
        const double alert = r.alert_quantity && *r.alert_quantity != 0 ? *r.alert_quantity : kLowStockThreshold;
        if (r.stock <= alert && r.total_sold.value_or(0) > 0) out.push_back(r);
    }
    // Sorting has to come before the cut, so that the rows dropped are those with the most stock.
    std::stable_sort(out.begin(), out.end(), [](const ProductStockRow &a, const ProductStockRow &b) { return a.stock < b.stock; });
    if (out.size() > std::size_t(kLowStockRows)) out.resize(kLowStockRows);
    return out;
}

namespace {

// What is owed on one transaction and by when; none when nothing is.
double dueBefore(const AgeingItem &item, std::optional<QDate> due, const QDateTime &t0, const QDateTime &limit)
{
    if (item.settled) return 0;
    const double owed = subMoney(item.finalTotal, item.paid);
    // Absorbs floating-point residue, and also drops overpaid items, whose owed amount is
    // negative.
    if (owed <= 0.0001) return 0;
    // Without a due date the item falls due at today's midnight, which lies before the limit the
    // callers pass, so it is counted.
    QDateTime when = t0;
    if (due) {
        when = t0;
        when.setDate(*due);
    }
    // The comparison is strict. At 15:00 on 10 March the limit is 12 March 00:00: an item due on
    // the 11th counts, one due on the 12th does not, and anything overdue does.
    return when < limit ? owed : 0;
}

QDateTime midnightOf(const QDateTime &now)
{
    QDateTime t0 = now;
    t0.setTime(QTime(0, 0));
    return t0;
}

// Packs the sale's date and credit term as JSON for the dueDate() call in dueSoonTotal(). Absent
// term fields are left out rather than written as null.
Json termOf(const Sell &s)
{
    Json j = Json::object();
    j["transaction_date"] = s.transaction_date.toStdString();
    if (s.pay_term_number) j["pay_term_number"] = *s.pay_term_number;
    if (s.pay_term_type) j["pay_term_type"] = s.pay_term_type->toStdString();
    return j;
}

} // namespace

double dueSoonTotal(const std::vector<Sell> &sales, const QDateTime &now)
{
    const QDateTime t0 = midnightOf(now);
    const QDateTime limit = addDays(t0, 2);
    std::vector<double> owed;
    // Items that are not owed or not yet due add 0, so no filtering is needed before the sum.
    for (const Sell &s : sales) owed.push_back(dueBefore(ageingItem(s), dueDate(termOf(s)), t0, limit));
    return sumMoney(owed);
}

double dueSoonTotal(const std::vector<Purchase> &purchases, const QDateTime &now)
{
    const QDateTime t0 = midnightOf(now);
    const QDateTime limit = addDays(t0, 2);
    std::vector<double> owed;
    for (const Purchase &p : purchases) owed.push_back(dueBefore(ageingItem(p), dueDate(p), t0, limit));
    return sumMoney(owed);
}

DashboardData buildDashboard(const DashboardInputs &in, const QDateTime &now)
{
    const QDate today = now.date();
    DashboardData d;
    std::map<QString, double> buckets;
    // Seeding all seven days with 0 gives the trend a point for days without sales. The keys are
    // ISO dates, whose text order is date order, so walking the map yields the oldest day first.
    for (int i = 6; i >= 0; --i) buckets[iso(addDays(today, -i))] = 0;
    const QString todayKey = iso(today), yesterdayKey = iso(addDays(today, -1));
    int todayCount = 0;
    for (const Sell &s : in.week) {
        const QString day = s.transaction_date.left(10);
        const double amount = s.final_total;
        d.salesWeek = addMoney(d.salesWeek, amount);
        // A sale dated outside the seven days still counts in salesWeek but adds to no trend
        // point.
        if (auto it = buckets.find(day); it != buckets.end()) it->second = addMoney(it->second, amount);
        if (day == todayKey) {
            d.salesToday = addMoney(d.salesToday, amount);
            ++todayCount;
        }
        if (day == yesterdayKey) d.salesYesterday = addMoney(d.salesYesterday, amount);
    }
    for (const Sell &s : in.priorWeek) d.salesPriorWeek = addMoney(d.salesPriorWeek, s.final_total);
    for (const auto &[day, value] : buckets)
        d.trend.push_back({shortWeekday(QDate::fromString(day, Qt::ISODate)), std::round(value)});
    d.lowStock = lowStockRows(in.stock);
    d.collectSoon = dueSoonTotal(in.dueSales, now);
    d.paySoon = dueSoonTotal(in.purchases, now);
    // Rounded to cents, with 0 when there were no sales today: 100 over 3 sales is 33.333…, scaled
    // to 3333.3…, rounded to 3333 and returned as 33.33.
    d.ticketAvgToday = todayCount > 0 ? roundHalfUp(d.salesToday / todayCount * 100) / 100 : 0;
    d.netProfitMTD = in.netProfit;
    d.failed = in.failed;
    return d;
}

QString dashboardGreeting(int hour, const QString &displayName)
{
    // Hours 0 to 11 are morning, 12 to 18 afternoon, and 19 onwards night.
    const QString greeting = hour < 12 ? QStringLiteral("Buenos días") : hour < 19 ? QStringLiteral("Buenas tardes")
                                                                                   : QStringLiteral("Buenas noches");
    // Skipping empty sections and trimming make "  Ana María" yield "Ana"; a blank name yields
    // nothing and falls back to "bienvenido".
    const QString first = displayName.trimmed().section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    // Passing both values to one arg() call replaces them in a single pass, so a "%1" inside a
    // name is not expanded.
    return QStringLiteral("%1, %2.").arg(greeting, first.isEmpty() ? QStringLiteral("bienvenido") : first);
}

// The coroutine holds api by reference across its waits, so the client must outlive the task; now
// is taken by value and lives in the coroutine's own frame.
QCoro::Task<DashboardData> loadDashboard(ErpClient &api, bool withProfit, QDateTime now)
{
    const QDate today = now.date();
    SellQuery weekQuery;
    weekQuery.start_date = iso(addDays(today, -6));
    weekQuery.end_date = iso(today);
    weekQuery.per_page = 1000;
    weekQuery.order_by_date = QStringLiteral("asc");
    SellQuery priorQuery;
    // The two weeks touch without overlapping: on 14 March this week is the 8th to the 14th and
    // the prior one the 1st to the 7th.
    priorQuery.start_date = iso(addDays(today, -13));
    priorQuery.end_date = iso(addDays(today, -7));
    priorQuery.per_page = 1000;
    SellQuery dueQuery;
    dueQuery.payment_status = QStringLiteral("due");
    dueQuery.start_date = iso(addDays(today, -365));
    dueQuery.end_date = iso(today);
    dueQuery.per_page = 1000;
    PurchaseQuery purchaseQuery;
    purchaseQuery.per_page = 1000;
    const QString monthStart = iso(QDate(today.year(), today.month(), 1));
    const QString todayText = iso(today);

    // Started together (a task runs until its first wait when it is made); each settles on its own.
    QCoro::Task<std::vector<Sell>> week = listSells(api, weekQuery);
    QCoro::Task<std::vector<Sell>> prior = listSells(api, priorQuery);
    QCoro::Task<std::vector<ProductStockRow>> stock = getProductStock(api);
    // Optional because these tasks exist only with withProfit; an empty one is skipped below and
    // is not listed as failed.
    std::optional<QCoro::Task<Json>> profit;
    std::optional<QCoro::Task<std::vector<Sell>>> due;
    std::optional<QCoro::Task<std::vector<Purchase>>> purchases;
    if (withProfit) {
        profit.emplace(getProfitLoss(api, monthStart, todayText));
        due.emplace(listSells(api, dueQuery));
        purchases.emplace(listPurchases(api, purchaseQuery));
    }

    DashboardInputs in;
    std::exception_ptr weekFailure;
    try {
        in.week = co_await std::move(week);
    } catch (...) {
        // Held back rather than thrown here, because leaving now would destroy the other tasks
        // before they are awaited.
        weekFailure = std::current_exception();
    }
    // Every read is awaited, even after a failure: a task left unawaited would be destroyed
    // while its request is out.
    try {
        in.priorWeek = co_await std::move(prior);
    } catch (...) {
        in.failed.push_back(DashboardRead::PriorWeek);
    }
    try {
        in.stock = co_await std::move(stock);
    } catch (...) {
        in.failed.push_back(DashboardRead::Stock);
    }
    if (profit) {
        try {
            const Json figures = co_await std::move(*profit);
            // A missing or null net_profit leaves the figure as none without marking the read as
            // failed; only an exception does that.
            if (const Json net = figures.value("net_profit", Json()); !net.is_null()) in.netProfit = toNum(net);
        } catch (...) {
            in.failed.push_back(DashboardRead::Profit);
        }
    }
    if (due) {
        try {
            in.dueSales = co_await std::move(*due);
        } catch (...) {
            in.failed.push_back(DashboardRead::DueSales);
        }
    }
    if (purchases) {
        try {
            in.purchases = co_await std::move(*purchases);
        } catch (...) {
            in.failed.push_back(DashboardRead::Purchases);
        }
    }
    // By now every started task has been awaited, so the week's failure can end the load. The
    // other failures only travel in in.failed.
    if (weekFailure) std::rethrow_exception(weekFailure);
    co_return buildDashboard(in, now);
}

} // namespace tdx
