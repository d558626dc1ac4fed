/*
 * Holds one branch's products as a read-only index that is replaced whole, filled first from a
 * local SQLite snapshot and then page by page from the server. ensureFresh() drives it: it reads
 * the snapshot once, is called again when that ends, and starts a refresh if the data is old. A
 * refresh merges every page into the current index, and a complete one then rewrites the snapshot.
 * Worker lambdas get copies and never touch the catalog, while the coroutines check a QPointer
 * after a co_await before using members. settledChanged wakes whoever waits for both phases to
 * end.
 */
#include "lib/pos/branch_catalog.h"

#include "host/async.h"
#include "host/printing/blocking_task.h"
#include "host/sql_service.h"
#include "lib/api.h"
#include "lib/clock.h"
#include "lib/error_text.h"
#include "lib/logger.h"
#include "lib/wire.h"

#include <QCoroSignal>
#include <deque>
#include <malloc.h>
#include <mutex>
#include <thread>
#include <stdexcept>
#include <unordered_set>

namespace tdx {

namespace {

const QString kCatalogScope = QStringLiteral("catalog");
// After a failed refresh, opening the sale screen again does not ask the server at once.
constexpr std::int64_t kRetryGapMs = 30 * 1000;
// Pages asked for at the same time: the server prepares one while the program reads the other.
constexpr std::size_t kPagesInFlight = 2;

// No tenant becomes empty text, because the column is NOT NULL and part of the primary key. An
// absent tenant and an empty one therefore share the same rows.
std::string tenantKey(const std::optional<QString> &tenant) { return tenant ? tenant->toStdString() : std::string(); }

// Readers and writers both call this first, since each opens its own SqlService; IF NOT EXISTS
// makes repeating it harmless. One row holds one page of products as a JSON array, and the primary
// key allows a page number once per branch and tenant.
void ensureTable(SqlService &sql)
{
    sql.load(CATALOG_DB_ADDRESS);
    sql.execute(CATALOG_DB_ADDRESS, QStringLiteral("CREATE TABLE IF NOT EXISTS catalog_pages ("
                                                   " location_id INTEGER NOT NULL,"
                                                   " tenant TEXT NOT NULL,"
                                                   " page INTEGER NOT NULL,"
                                                   " data TEXT NOT NULL,"
                                                   " saved_at INTEGER NOT NULL,"
                                                   " PRIMARY KEY (location_id, tenant, page))"));
}

QString pagePath(std::int64_t locationId, int page)
{
    ProductQuery query;
    // Location 0 is the catalog of every branch: the list is asked for without a branch.
    if (locationId != kAllLocations) query.location_id = locationId;
    // Must stay the size runRefresh() compares `records` with: a page with fewer records than this
    // is taken as the last one.
    query.per_page = BranchCatalog::kPageSize;
    query.page = page;
    return QStringLiteral("connector/api/product") + qs(Json(query));
}

// Rethrows the stored exception to learn its type, so `error` must not be null.
QString failureText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("error desconocido");
    }
}

} // namespace

// ---- worker parts ------------------------------------------------------------------------

CatalogPage readCatalogPage(const QByteArray &body)
{
    const Json answer = parseJson(std::string_view(body.constData(), std::size_t(body.size())));
    if (answer.is_discarded()) throw std::runtime_error("la respuesta no es JSON");
    const Json *data = wire::member(answer, "data");
    if (!data || !data->is_array()) throw std::runtime_error("la respuesta no trae una lista de productos");
    CatalogPage page;
    // Counted before filtering, because runRefresh() recognises the last page by it. A full page
    // with three unreadable records still counts as full, and the load goes on.
    page.records = int(data->size());
    page.products.reserve(data->size());
    int left = 0;
    for (const Json &record : *data) {
        // The try is per record, so a bad one costs only itself: ten records, one of them not an
        // object and one with id 0, give eight products and `skipped` 2.
        try {
            auto product = record.is_object() ? std::make_shared<const Product>(record.get<Product>()) : nullptr;
            if (product && product->id > 0) page.products.push_back(std::move(product));
            else ++left;
        } catch (const std::exception &) {
            ++left;
        }
    }
    page.skipped = left;
    if (const Json *meta = wire::member(answer, "meta"); meta && meta->is_object()) {
        // The bounds are checked before the cast, so the number fits an int. A value outside them,
        // such as a last_page of 0, leaves the field unset, and the refresh then finds the end by
        // a short page.
        if (auto last = wire::optNum(*meta, "last_page"); last && *last >= 1 && *last < 1e7) page.lastPage = int(*last);
        if (auto total = wire::optNum(*meta, "total"); total && *total >= 0 && *total < 1e9) page.total = int(*total);
    }
    return page;
}

void writeCatalogSnapshot(const QString &dataDir, std::int64_t locationId, const std::optional<QString> &tenant,
                          const std::vector<CatalogIndex::ProductPtr> &products, std::int64_t savedAt)
{
    SqlService sql(dataDir);
    ensureTable(sql);
    const std::string t = tenantKey(tenant);
    // IMMEDIATE takes SQLite's write lock here, so a database locked by another writer fails
    // before anything is deleted. Only the rows of this branch and tenant are replaced.
    sql.execute(CATALOG_DB_ADDRESS, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        sql.execute(CATALOG_DB_ADDRESS, QStringLiteral("DELETE FROM catalog_pages WHERE location_id = $1 AND tenant = $2"),
                    Json::array({locationId, t}));
        const std::size_t pageSize = std::size_t(BranchCatalog::kPageSize);
        // Cuts the list into rows numbered from 1: if the page size were 100, 250 products would
        // give rows starting at 0, 100 and 200. The page == 1 test lets an empty catalog write one
        // row too, with an empty list, so a later read still reports when it was saved.
        for (std::size_t from = 0, page = 1; from < products.size() || page == 1; from += pageSize, ++page) {
            Json list = Json::array();
            for (std::size_t i = from; i < std::min(products.size(), from + pageSize); ++i) list.push_back(*products[i]);
            sql.execute(CATALOG_DB_ADDRESS,
                        QStringLiteral("INSERT INTO catalog_pages (location_id, tenant, page, data, saved_at) VALUES ($1, $2, $3, $4, $5)"),
                        Json::array({locationId, t, page, list.dump(), savedAt}));
            if (products.empty()) break;
        }
        sql.execute(CATALOG_DB_ADDRESS, QStringLiteral("COMMIT"));
    } catch (...) {
        // A failing ROLLBACK is swallowed so that the first error is the one rethrown below;
        // catalogSaveProblemText() reads the cause from it.
        try {
            sql.execute(CATALOG_DB_ADDRESS, QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
        throw;
    }
}

std::vector<CatalogIndex::ProductPtr> readCatalogSnapshot(const QString &dataDir, std::int64_t locationId,
                                                          const std::optional<QString> &tenant, std::optional<std::int64_t> *savedAt,
                                                          int firstPages)
{
    SqlService sql(dataDir);
    ensureTable(sql);
    // $3 is `firstPages`: with 0 the left side of the OR holds and every page matches, with 1 only
    // page 1 does. The ORDER BY matters because the result keeps the order of the rows.
    const Json rows = sql.select(CATALOG_DB_ADDRESS,
                                 QStringLiteral("SELECT data, saved_at FROM catalog_pages WHERE location_id = $1 AND tenant = $2 "
                                                "AND ($3 <= 0 OR page <= $3) ORDER BY page"),
                                 Json::array({locationId, tenantKey(tenant), firstPages}));
    // Any row would do, as one write gives all its rows the same time. Without rows `savedAt`
    // keeps what the caller had in it.
    if (savedAt && !rows.empty() && rows[0].contains("saved_at") && rows[0]["saved_at"].is_number_integer())
        *savedAt = rows[0]["saved_at"].get<std::int64_t>();
    // Pages are read on two threads: on a large catalog the reading is most of a cold start.
    const std::size_t n = rows.size();
    // Sized before the threads start: each thread fills only the slots of its own range, so the
    // slots need no lock and never move.
    std::vector<std::vector<CatalogIndex::ProductPtr>> pages(n);
    std::exception_ptr failure;
    std::mutex failureMutex;
    // Nothing may escape from here. An exception leaving the second thread would end the program,
    // and one thrown in the calling thread before join() would destroy a thread still running,
    // with the same result. The first failure is kept and rethrown after both halves are done.
    auto readPages = [&](std::size_t from, std::size_t to) {
        try {
            for (std::size_t i = from; i < to; ++i) {
                const Json list = parseJson(rows[i].value("data", std::string()));
                // One damaged page fails the whole read, so the caller never takes part of a
                // snapshot for all of it.
                if (!list.is_array()) throw std::runtime_error("una página del catálogo guardado está dañada");
                pages[i].reserve(list.size());
                for (const Json &p : list) pages[i].push_back(std::make_shared<const Product>(p.get<Product>()));
            }
        } catch (...) {
            std::lock_guard lock(failureMutex);
            if (!failure) failure = std::current_exception();
        }
    };
    // With 5 pages the second thread reads indexes 2 to 4 and this one 0 and 1. Below 4 pages no
    // thread is started.
    if (n >= 4) {
        std::thread other(readPages, n / 2, n);
        readPages(0, n / 2);
        other.join();
    } else {
        readPages(0, n);
    }
    if (failure) std::rethrow_exception(failure);
    std::vector<CatalogIndex::ProductPtr> out;
    for (auto &page : pages) out.insert(out.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
    return out;
}

// Only a full disk, a read-only database or one that cannot be opened adds a cause; other errors
// give the sentence without one. The same cause gives the same text, which lets savedSnapshot()
// recognise a repeated problem. `error` must not be null.
QString catalogSaveProblemText(std::exception_ptr error)
{
    QString why;
    try {
        std::rethrow_exception(error);
    } catch (const SqlError &e) {
        if (e.kind() == SqlError::Kind::Full) why = QStringLiteral(": el disco está lleno");
        else if (e.kind() == SqlError::Kind::ReadOnly || e.kind() == SqlError::Kind::CannotOpen)
            why = QStringLiteral(": no se puede escribir en la carpeta de datos");
    } catch (...) {
    }
    return QStringLiteral("No se puede guardar la copia del catálogo en este equipo%1. Se sigue vendiendo con los productos "
                          "cargados; se guardará en cuanto se pueda.")
        .arg(why);
}

// ---- the catalog -------------------------------------------------------------------------

BranchCatalog::BranchCatalog(CatalogDeps deps, std::int64_t locationId, std::optional<QString> tenant, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_locationId(locationId), m_tenant(std::move(tenant)),
      m_parsers(std::make_shared<QThreadPool>()), m_index(std::make_shared<CatalogIndex>())
{
    m_worker.setMaxThreadCount(1);
    m_parsers->setMaxThreadCount(2);
    // Fires once per start; savedSnapshot() starts it again after another failed write, so the
    // interval runs from the end of an attempt.
    m_saveRetry.setSingleShot(true);
    m_saveRetry.setInterval(kSaveRetryMs);
    connect(&m_saveRetry, &QTimer::timeout, this, [this] { spawn(saveAgain()); });
}

// Blocks until the work queued on m_worker is done, for example a snapshot write. Pages still on
// their way are not waited for, since fetchPage() holds its own reference to the parsing pool.
BranchCatalog::~BranchCatalog() { m_worker.waitForDone(); }

// Whoever took index() earlier keeps the old one alive and unchanged. The pointer is replaced
// before the signal, so listeners that call index() get the new one; `index` must not be null, as
// the members use it unchecked.
void BranchCatalog::swapIn(std::shared_ptr<const CatalogIndex> index)
{
    m_index = std::move(index);
    emit changed();
}

void BranchCatalog::savedSnapshot(const std::optional<QString> &problem)
{
    // The timer is set before the comparison: a disk that is still full a minute later gives the
    // same text, which needs another retry but no second signal.
    if (problem) m_saveRetry.start();
    else m_saveRetry.stop();
    if (problem == m_saveProblem) return;
    m_saveProblem = problem;
    emit saveProblemChanged();
}

QCoro::Task<> BranchCatalog::saveAgain()
{
    // A refresh going on writes its own copy when it ends.
    if (m_saving || m_refreshing || !m_saveProblem) co_return;
    QPointer<BranchCatalog> self(this);
    m_saving = true;
    const QString dataDir = m_deps.dataDir;
    const std::int64_t location = m_locationId;
    const std::optional<QString> tenant = m_tenant;
    // Holding the pointer fixes what is written, even if another index is swapped in during the
    // write.
    const std::shared_ptr<const CatalogIndex> index = m_index;
    // The snapshot carries the time of the data, not of the write: products refreshed at 10:00 and
    // saved at 10:05 are stored as 10:00, so the next start judges their age correctly.
    const std::int64_t savedAt = m_refreshedAt.value_or(m_deps.clock->nowMs());
    std::function<std::optional<QString>()> work = [dataDir, location, tenant, index, savedAt]() -> std::optional<QString> {
        try {
            writeCatalogSnapshot(dataDir, location, tenant, index->shared(), savedAt);
            return std::nullopt;
        } catch (...) {
            return catalogSaveProblemText(std::current_exception());
        }
    };
    std::optional<QString> problem;
    try {
        QCoro::Task<std::optional<QString>> job = runBlocking<std::optional<QString>>(m_worker, std::move(work));
        problem = co_await std::move(job);
    } catch (...) {
        problem = catalogSaveProblemText(std::current_exception());
    }
    // The catalog can be destroyed during the co_await, so no member may be touched before this
    // test.
    if (!self) co_return;
    m_saving = false;
    if (!problem) m_deps.logger->info(kCatalogScope, QStringLiteral("Catálogo guardado de nuevo"), Json{{"location_id", location}});
    savedSnapshot(problem);
}

void BranchCatalog::ensureFresh()
{
    // The first call only starts the reading. readSnapshot() calls back here once m_snapshotRead
    // is set, and the checks below then run against the time the snapshot brought.
    if (!m_snapshotRead) {
        if (!m_snapshotReading) spawn(readSnapshot());
        return;  // the refresh, if one is due, follows the snapshot
    }
    if (m_refreshing) return;
    const std::int64_t now = m_deps.clock->nowMs();
    if (m_refreshedAt && now - *m_refreshedAt < kCatalogStaleMs) return;
    // Holds back only this automatic path: a failure 20 seconds ago stops it here, one 31 seconds
    // ago does not. A direct call to refresh() ignores both time checks.
    if (m_failedAt && now - *m_failedAt < kRetryGapMs) return;
    spawn(refresh());
}

QCoro::Task<> BranchCatalog::readSnapshot()
{
    QPointer<BranchCatalog> self(this);
    // Set before the first suspension, so a call to ensureFresh() or settled() in the meantime
    // does not start a second reading.
    m_snapshotReading = true;
    const QString dataDir = m_deps.dataDir;
    const std::int64_t location = m_locationId;
    const std::optional<QString> tenant = m_tenant;
    struct Read {
        std::shared_ptr<const CatalogIndex> index;
        std::optional<std::int64_t> savedAt;
        QString error;
    };
    // First the first page, which is what the grid shows, then the whole snapshot.
    std::shared_ptr<const CatalogIndex> firstPage;
    QString error;
    // The values go on as `firstPages`: 1 reads page 1 alone, 0 reads every page, the first
    // included. The second index is therefore complete by itself and replaces the first without a
    // merge.
    for (const int pages : {1, 0}) {
        // The work and its task are named before the co_await: a temporary with a destructor
        // inside a co_await expression is not safe with every compiler we build with.
        std::function<Read()> work = [dataDir, location, tenant, pages] {
            Read r;
            try {
                std::vector<CatalogIndex::ProductPtr> products = readCatalogSnapshot(dataDir, location, tenant, &r.savedAt, pages);
                r.index = std::make_shared<const CatalogIndex>(std::move(products));
            } catch (const std::exception &e) {
                r.error = QString::fromUtf8(e.what());
                // The time is taken from the rows before their products are parsed, so it may
                // already be set when a page turns out damaged.
                r.savedAt.reset();
            }
            if (pages == 0) malloc_trim(0);  // the parsed text is gone: give its memory back
            return r;
        };
        Read read;
        try {
            QCoro::Task<Read> job = runBlocking<Read>(m_worker, std::move(work));
            read = co_await std::move(job);
        } catch (...) {
            read.error = failureText(std::current_exception());
        }
        if (!self) co_return;
        if (!read.error.isEmpty()) {
            error = read.error;
            break;
        }
        // A refresh that already brought pages keeps them; the snapshot only fills an index
        // that is empty or holds its own first page.
        const bool mine = m_index->empty() || (firstPage && m_index == firstPage);
        if (read.index && !read.index->empty() && mine) {
            // Taken only together with products: an empty or absent snapshot does not make the
            // catalog look recently refreshed.
            m_refreshedAt = read.savedAt;
            swapIn(read.index);
        }
        if (pages == 1) {
            if (!read.index || read.index->size() < std::size_t(kPageSize)) break;  // that was all of it
            // Remembered to compare by pointer in the next round. If a refresh has merged a page
            // meanwhile, m_index is another object and the full snapshot is not put over it.
            firstPage = read.index;
        }
    }
    m_snapshotReading = false;
    // Set after a failed reading too. Otherwise the ensureFresh() below would start the reading
    // again, over and over, and never get to the server.
    m_snapshotRead = true;
    if (!error.isEmpty())
        m_deps.logger->warn(kCatalogScope, QStringLiteral("No se pudo leer el catálogo guardado"),
                            Json{{"location_id", location}, {"error", error.toStdString()}});
    // Whichever of snapshot and refresh ends last sends this signal; a refresh still going on
    // finds m_snapshotRead set and sends it itself. The ensureFresh() that follows may start a
    // refresh at once, which is why settled() checks again after waking.
    if (!m_refreshing) emit settledChanged();
    ensureFresh();
}

QCoro::Task<CatalogPage> BranchCatalog::fetchPage(int page)
{
    // Touches nothing of the catalog after the request is out: the catalog may be gone when the
    // answer comes (the parsing threads are shared with this coroutine).
    ErpClient *api = m_deps.api;
    // This copy keeps the pool alive until the page is parsed, even when the catalog is destroyed
    // first.
    const std::shared_ptr<QThreadPool> parsers = m_parsers;
    const QString path = pagePath(m_locationId, page);
    const QByteArray body = co_await api->getBytes(path);
    std::function<CatalogPage()> work = [body] { return readCatalogPage(body); };
    QCoro::Task<CatalogPage> job = runBlocking<CatalogPage>(*parsers, std::move(work));
    co_return co_await std::move(job);
}

QCoro::Task<> BranchCatalog::refresh()
{
    // A caller that joins waits through settled(), and so for a snapshot not yet read as well; the
    // one that started the refresh waits for runRefresh() alone.
    if (m_refreshing) {
        co_await settled();
        co_return;
    }
    co_await runRefresh();
}

QCoro::Task<> BranchCatalog::settled()
{
    QPointer<BranchCatalog> self(this);
    while (self && !settledNow()) {
        // Without this, a caller that waits before anyone used ensureFresh() would have no reading
        // under way to send the signal.
        if (!m_snapshotRead && !m_snapshotReading) spawn(readSnapshot());
        co_await qCoro(this, &BranchCatalog::settledChanged);
    }
}

// Requests run ahead, but pages are handled strictly in number order because the front of the
// queue is the one awaited. The loop ends as complete, as failed, or because the catalog is gone;
// in each case it first drains the queue.
QCoro::Task<> BranchCatalog::runRefresh()
{
    QPointer<BranchCatalog> self(this);
    Logger *logger = m_deps.logger;
    const std::int64_t location = m_locationId;
    m_refreshing = true;
    m_received = 0;
    m_total.reset();
    emit progressChanged();

    std::vector<CatalogIndex::ProductPtr> fetched;
    // Ids received in this refresh only. The index cannot tell this, since it also holds products
    // known before.
    std::unordered_set<long long> seen;
    std::deque<std::pair<int, QCoro::Task<CatalogPage>>> inFlight;
    // A QCoro task starts when it is called, so the request goes out here and not at the co_await.
    inFlight.emplace_back(1, fetchPage(1));
    int nextPage = 2;
    std::optional<int> lastPage;
    bool complete = false, stopped = false;
    QString failure;
    std::exception_ptr failureError;
    int skipped = 0, pages = 0;

    while (!inFlight.empty()) {
        const int number = inFlight.front().first;
        QCoro::Task<CatalogPage> pending = std::move(inFlight.front().second);
        inFlight.pop_front();
        CatalogPage page;
        bool answered = true;
        try {
            page = co_await std::move(pending);
        } catch (...) {
            answered = false;
            // Only the first failure is kept. An error in a page that is merely being drained must
            // not replace it, nor leave one behind after a complete load.
            if (!stopped) {
                failure = QStringLiteral("página %1: %2").arg(number).arg(failureText(std::current_exception()));
                failureError = std::current_exception();
            }
        }
        // Once stopped (or the catalog gone), the pages still out are awaited and dropped:
        // their requests must end before this coroutine does.
        if (!self || stopped || !answered) {
            stopped = true;
            continue;
        }
        // The next page is asked for before this one is merged.
        const bool shortPage = page.records < kPageSize;
        if (page.lastPage) lastPage = page.lastPage;
        // Greater-or-equal also ends the load when the list shrank meanwhile and the server now
        // announces a last page below this one.
        const bool pastLast = lastPage && number >= *lastPage;
        // With five pages, page 1 asks for 2 and 3, page 2 for 4 and page 3 for 5; then the bound
        // stops it. While no last page is known, one beyond the end may be requested, and its
        // answer is dropped.
        if (!shortPage && !pastLast)
            while (inFlight.size() < kPagesInFlight && (!lastPage || nextPage <= *lastPage)) {
                inFlight.emplace_back(nextPage, fetchPage(nextPage));
                ++nextPage;
            }

        // The merge builds a new index on the worker from a base its pointer keeps alive, so the
        // current one stays usable until swapIn().
        std::function<std::shared_ptr<const CatalogIndex>()> work = [products = page.products, base = m_index] {
            return base->withMore(products);
        };
        std::shared_ptr<const CatalogIndex> merged;
        try {
            QCoro::Task<std::shared_ptr<const CatalogIndex>> job =
                runBlocking<std::shared_ptr<const CatalogIndex>>(m_worker, std::move(work));
            merged = co_await std::move(job);
        } catch (...) {
            failure = QStringLiteral("página %1: %2").arg(number).arg(failureText(std::current_exception()));
            failureError = std::current_exception();
            stopped = true;
        }
        if (!self || stopped) {
            stopped = true;
            continue;
        }
        ++pages;
        skipped += page.skipped;
        std::size_t fresh = 0;
        for (const auto &p : page.products)
            if (seen.insert(p->id).second) ++fresh;
        fetched.insert(fetched.end(), page.products.begin(), page.products.end());
        m_received += int(page.products.size());
        if (page.total) m_total = page.total;
        swapIn(std::move(merged));
        emit progressChanged();

        // Tested after the merge, so the last page is kept, and before the repeat check: if the
        // products exactly fill their pages and no last page is announced, the load ends with an
        // empty page, which is a normal end and not a repeat.
        if (shortPage || pastLast) {
            complete = true;
            stopped = true;
            continue;
        }
        // A full page without a single readable product stops here as well, because it adds no id.
        if (fresh == 0) {
            // A full page of products already seen: a server that ignores `page` would send the
            // first one for ever.
            failure = QStringLiteral("página %1: repite productos ya recibidos; se detiene la carga").arg(number);
            stopped = true;
            continue;
        }
    }

    if (!self) co_return;
    if (skipped > 0)
        logger->warn(kCatalogScope, QStringLiteral("Productos del catálogo que no se pudieron leer"),
                     Json{{"location_id", location}, {"count", skipped}});

    if (complete) {
        // The complete list replaces what was known: a product the ERP no longer lists goes.
        const QString dataDir = m_deps.dataDir;
        const std::optional<QString> tenant = m_tenant;
        // The same time goes into the snapshot and into m_refreshedAt, so the catalog is judged
        // equally old after a restart.
        const std::int64_t now = m_deps.clock->nowMs();
        struct Done {
            std::shared_ptr<const CatalogIndex> index;
            QString snapshotError;
            std::optional<QString> problem;  // for the cashier
        };
        std::function<Done()> work = [fetched, dataDir, location, tenant, now] {
            Done d;
            // Built before the write and outside its try, so a write that fails on a full disk
            // still delivers the index.
            d.index = std::make_shared<const CatalogIndex>(fetched);
            try {
                writeCatalogSnapshot(dataDir, location, tenant, d.index->shared(), now);
            } catch (const std::exception &e) {
                d.snapshotError = QString::fromUtf8(e.what());
                d.problem = catalogSaveProblemText(std::current_exception());
            }
            malloc_trim(0);  // the pages' text is gone: give its memory back
            return d;
        };
        Done done;
        try {
            QCoro::Task<Done> job = runBlocking<Done>(m_worker, std::move(work));
            done = co_await std::move(job);
        } catch (...) {
            done.snapshotError = failureText(std::current_exception());
            done.problem = catalogSaveProblemText(std::current_exception());
        }
        if (!self) co_return;
        if (done.index) {
            // The index keeps one product per id: 500 fetched and 497 indexed means 3 repeats.
            const std::size_t repeated = fetched.size() - done.index->size();
            if (repeated > 0)
                logger->info(kCatalogScope, QStringLiteral("Productos repetidos entre páginas del catálogo: queda el último"),
                             Json{{"location_id", location}, {"count", repeated}});
            // The merged index already holds exactly these products unless the server dropped
            // some: no second swap (and regrid) for nothing.
            if (done.index->size() != m_index->size()) swapIn(done.index);
        }
        // m_saveProblem still holds the previous outcome here, so a write that keeps failing is
        // logged once. This must stay ahead of savedSnapshot(), which overwrites it.
        if (!done.snapshotError.isEmpty() && !m_saveProblem)
            logger->warn(kCatalogScope, QStringLiteral("No se pudo guardar el catálogo"),
                         Json{{"location_id", location}, {"error", done.snapshotError.toStdString()}});
        // Set even if the snapshot could not be written: the products in memory are current, and
        // the copy on disk has its own retry.
        m_refreshedAt = now;
        m_failedAt.reset();
        m_lastFailure = nullptr;
        savedSnapshot(done.problem);
        logger->info(kCatalogScope, QStringLiteral("Catálogo cargado"),
                     Json{{"location_id", location}, {"products", m_index->size()}, {"pages", pages}});
    } else {
        // Pages already merged stay in the index beside the older products, while m_refreshedAt
        // keeps the time of the last complete load.
        m_failedAt = m_deps.clock->nowMs();
        // Stopping on repeated products leaves only a text, so an exception is made from it;
        // lastFailure() is then set after every failed refresh.
        m_lastFailure = failureError ? failureError : std::make_exception_ptr(std::runtime_error(failure.toStdString()));
        logger->warn(kCatalogScope, QStringLiteral("La carga del catálogo se interrumpió; se reintenta en la próxima actualización"),
                     Json{{"location_id", location}, {"received", m_received}, {"error", failure.toStdString()}});
    }
    // Cleared before the signals, because their listeners ask refreshing() and settledNow().
    m_refreshing = false;
    emit progressChanged();
    if (m_snapshotRead) emit settledChanged();
}

// ---- per branch --------------------------------------------------------------------------

BranchCatalog *BranchCatalogs::of(std::int64_t locationId, const std::optional<QString> &tenant)
{
    // No tenant and an empty one share a catalog, as they share rows in the snapshot. The map owns
    // the catalog, and the returned pointer is valid until clear(). A new catalog loads nothing
    // until it is asked to.
    const auto key = std::make_pair(locationId, tenant.value_or(QString()));
    auto it = m_catalogs.find(key);
    if (it == m_catalogs.end())
        it = m_catalogs.emplace(key, std::make_unique<BranchCatalog>(m_deps, locationId, tenant)).first;
    return it->second.get();
}

// Destroys the catalogs, so pointers from of() must not be used afterwards. Each destructor waits
// for its worker, and a snapshot write under way delays the return.
void BranchCatalogs::clear() { m_catalogs.clear(); }

} // namespace tdx
