#pragma once
// The whole catalog of a branch at the counter, however large: every page of the ERP's product
// list, read in the background and merged into the searchable index as it arrives, and kept in
// a snapshot of its own so a start without the server has every product.
//
// The interface thread only sends requests and swaps finished indexes in: parsing a page,
// building an index and reading or writing the snapshot run on a worker thread.
#include "lib/pos/sale_catalog.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>

namespace tdx {

class Clock;
class ErpClient;
class Logger;

// The catalog of every branch at once (the back office's product list): pages asked for without
// a branch, kept in a snapshot of its own.
inline constexpr std::int64_t kAllLocations = 0;

inline const QString CATALOG_DB_ADDRESS = QStringLiteral("sqlite:tdx.catalog.db");

struct CatalogDeps {
    ErpClient *api = nullptr;
    Logger *logger = nullptr;
    const Clock *clock = nullptr;
    QString dataDir;  // where the snapshot database lives
};

// One page of the server's product list, read.
struct CatalogPage {
    std::vector<CatalogIndex::ProductPtr> products;
    int records = 0;  // records in `data`, read or not
    int skipped = 0;  // records left out: not objects, no id, not readable as products
    std::optional<int> lastPage, total;
};

class BranchCatalog : public QObject {
    Q_OBJECT
public:
    BranchCatalog(CatalogDeps deps, std::int64_t locationId, std::optional<QString> tenant, QObject *parent = nullptr);
    ~BranchCatalog() override;

    std::int64_t locationId() const { return m_locationId; }
    // The products known now (never null; empty before the first snapshot or page).
    std::shared_ptr<const CatalogIndex> index() const { return m_index; }
    // The snapshot has been read (whether or not there was one) and no refresh is going on.
    bool settledNow() const { return m_snapshotRead && !m_refreshing; }
    bool refreshing() const { return m_refreshing; }
    // Products received by the refresh going on, and the total the server announced.
    int received() const { return m_received; }
    std::optional<int> total() const { return m_total; }
    // When the last complete refresh ended (ms since the epoch).
    std::optional<std::int64_t> refreshedAt() const { return m_refreshedAt; }
    // Why the last refresh did not finish; null once one has.
    std::exception_ptr lastFailure() const { return m_lastFailure; }
    // Why the copy kept on this computer cannot be written (a full disk, a read-only data
    // folder), in Spanish for the cashier; none once a write has worked. The products in memory
    // stay whatever the disk does, and the write is tried again by itself every kSaveRetryMs.
    const std::optional<QString> &saveProblem() const { return m_saveProblem; }
    static constexpr int kSaveRetryMs = 60 * 1000;
    // After a failed write: writes the products in memory now (the retry timer calls it).
    // Never throws; does nothing while a refresh, which writes its own copy, is going on.
    QCoro::Task<> saveAgain();

    // Reads the snapshot (once), then refreshes from the server when the catalog is older than
    // kCatalogStaleMs or the last refresh did not finish. Returns at once.
    void ensureFresh();
    // A full refresh now; joins the one going on. Never throws: a failure is logged and the
    // products already known stay.
    QCoro::Task<> refresh();
    // Resolves once the snapshot is read and no refresh is going on.
    QCoro::Task<> settled();

    // Page size of the server's product list.
    static constexpr int kPageSize = kCatalogPageSize;

signals:
    // A new index was swapped in.
    void changed();
    // refreshing(), received() or total() changed.
    void progressChanged();
    // settledNow() became true.
    void settledChanged();
    // saveProblem() changed.
    void saveProblemChanged();

private:
    QCoro::Task<> readSnapshot();
    QCoro::Task<> runRefresh();
    // One page asked for and read (on the parsing threads).
    QCoro::Task<CatalogPage> fetchPage(int page);
    void swapIn(std::shared_ptr<const CatalogIndex> index);
    // The outcome of a snapshot write: clears or sets the problem and arms the retry.
    void savedSnapshot(const std::optional<QString> &problem);

    CatalogDeps m_deps;
    std::int64_t m_locationId;
    std::optional<QString> m_tenant;
    // One worker, so snapshot reads, index builds and snapshot writes happen in order; pages are
    // parsed beside it, two at a time, and outlive the catalog while a page is still on its way.
    QThreadPool m_worker;
    std::shared_ptr<QThreadPool> m_parsers;
    std::shared_ptr<const CatalogIndex> m_index;
    bool m_snapshotRead = false, m_snapshotReading = false;
    bool m_refreshing = false;
    int m_received = 0;
    std::optional<int> m_total;
    std::optional<std::int64_t> m_refreshedAt, m_failedAt;
    std::exception_ptr m_lastFailure;
    std::optional<QString> m_saveProblem;
    QTimer m_saveRetry;
    bool m_saving = false;
};

// One catalog per branch and tenant, shared by every sale screen of the program; a sign-in or
// sign-out forgets them all.
class BranchCatalogs {
public:
    explicit BranchCatalogs(CatalogDeps deps) : m_deps(std::move(deps)) {}
    BranchCatalog *of(std::int64_t locationId, const std::optional<QString> &tenant);
    void clear();

private:
    CatalogDeps m_deps;
    std::map<std::pair<std::int64_t, QString>, std::unique_ptr<BranchCatalog>> m_catalogs;
};

// ---- the parts that run on the worker, public for tests and benchmarks ----

// Reads one answer of the product list. Throws std::runtime_error for an answer that is not
// JSON or has no `data` list.
CatalogPage readCatalogPage(const QByteArray &body);

// The snapshot, in its own database: the products of a complete refresh, replaced in one
// transaction so a failed write leaves the previous one whole. Throws what the database throws.
void writeCatalogSnapshot(const QString &dataDir, std::int64_t locationId, const std::optional<QString> &tenant,
                          const std::vector<CatalogIndex::ProductPtr> &products, std::int64_t savedAt);
// The cashier's words for a snapshot write that failed with `error`.
QString catalogSaveProblemText(std::exception_ptr error);
// Empty when there is none. `savedAt` receives when it was written. `firstPages` above zero reads
// only that many of its pages (what the grid shows first).
std::vector<CatalogIndex::ProductPtr> readCatalogSnapshot(const QString &dataDir, std::int64_t locationId,
                                                          const std::optional<QString> &tenant,
                                                          std::optional<std::int64_t> *savedAt = nullptr, int firstPages = 0);

} // namespace tdx
