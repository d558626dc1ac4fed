#pragma once
// The outbox: sales and payments that could not be sent, kept in the local SQLite database
// until the sync engine has delivered them. The outbox is money: nothing here ever drops a row
// on its own, and it is not cleared by login or logout.
#include "host/json.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

namespace tdx {

class Clock;
class InterfaceStorage;
class Logger;
class SqlError;
class SqlService;
class WriteOperations;

// Kept as text: a row of a kind this build cannot replay is still read, and reported, rather
// than lost.
using OutboxKind = QString;
inline const OutboxKind kOutboxSell = QStringLiteral("sell");
inline const OutboxKind kOutboxPayment = QStringLiteral("payment");

enum class OutboxStatus { Pending, Syncing, Failed };
// "pending", "syncing", "failed".
QString outboxStatusName(OutboxStatus status);
// Unknown text reads as pending: every row is replayed whatever its status.
OutboxStatus outboxStatusFromName(const QString &name);

struct OutboxItem {
    std::int64_t id = 0;
    OutboxKind kind;
    Json payload;                 // the request body to send
    Json meta = Json::object();   // routing data (a payment's `transactionId`)
    std::optional<QString> tenant;
    std::int64_t createdAt = 0;   // ms since the epoch
    OutboxStatus status = OutboxStatus::Pending;
    int attempts = 0;             // status writes so far
    std::optional<QString> error;
    // Read from the fallback list (the database could not be opened at the time). Ids of the
    // list and of the table are separate sequences, so the item-taking overloads below use this
    // to reach the right row.
    bool inFallback = false;
    // Which database the row was read from: one set aside as damaged since then no longer
    // holds it, unless it was recovered into the new one.
    int database = 0;
};

// This computer could not record a write in the outbox (a full disk, a data folder it cannot
// write, a damaged database it could not set aside): the write was neither sent nor queued.
class OutboxError : public std::runtime_error {
public:
    OutboxError(const QString &message, QString cause)
        : std::runtime_error(message.toStdString()), m_message(message), m_cause(std::move(cause)) {}
    // The sentence for the person at the screen, e.g. "No se puede guardar la venta en este
    // equipo: el disco está lleno (tdx.offline.db).".
    const QString &message() const { return m_message; }
    const QString &cause() const { return m_cause; }

private:
    QString m_message;
    QString m_cause;
};

// The fallback list's form: id, kind, payload, meta, tenant, createdAt, status, attempts, error.
void to_json(Json &j, const OutboxItem &item);
void from_json(const Json &j, OutboxItem &item);

class Outbox : public QObject {
    Q_OBJECT
public:
    static inline const QString kAddress = QStringLiteral("sqlite:tdx.offline.db");
    static inline const QString kFallbackKey = QStringLiteral("tdx.outbox.v1");

    // `logger` may be null; `operations` (may be null) words a write that could not be recorded.
    // Nothing is opened before the first operation.
    Outbox(SqlService *sql, InterfaceStorage *storage, const Clock *clock, Logger *logger,
           const WriteOperations *operations = nullptr, QString address = kAddress);

    // The new row's id (0 when the database reports none). Fails when the database is open but
    // the write fails: the caller must not tell anyone the operation was recorded.
    QCoro::Task<std::int64_t> enqueue(OutboxKind kind, Json payload, Json meta = Json::object(),
                                      std::optional<QString> tenant = std::nullopt);
    // Every row, oldest first (same instant: in queueing order).
    QCoro::Task<std::vector<OutboxItem>> all();
    // status = `status`, attempts + 1, error = `error` or none.
    QCoro::Task<> setStatus(std::int64_t id, OutboxStatus status, std::optional<QString> error = std::nullopt);
    QCoro::Task<> remove(std::int64_t id);
    QCoro::Task<std::int64_t> count();
    // Rows the server refused in their last attempt (status failed), of every tenant.
    QCoro::Task<std::int64_t> countRefused();

    // The same for a row returned by all(): also right when that row was read from the fallback
    // list and has since been moved into the database (it then has a new id there).
    QCoro::Task<> setStatus(OutboxItem item, OutboxStatus status, std::optional<QString> error = std::nullopt);
    QCoro::Task<> remove(OutboxItem item);
    // Back to pending with the attempt its syncing mark counted taken back: the send it
    // announced was not decided (the session had expired).
    QCoro::Task<> release(OutboxItem item);

    // Whether the last operation had to use the fallback list.
    bool usingFallback() const { return !m_open; }

    // What is wrong with where the queue is kept, in Spanish, naming the file; "" when nothing
    // is. A database found damaged and set aside in this run stays reported.
    QString problem() const;
    // False while the queue cannot be read: a count shown then would be a guess.
    bool readable() const { return !m_readFailure; }
    // The database file (absolute).
    QString databaseFile() const;

signals:
    void problemChanged();

private:
    // Opens the database and creates the table on first use; retried at every operation while it
    // fails. A database found damaged is set aside and replaced. When it opens, rows left in the
    // fallback list are moved into it.
    bool open();
    void openDatabase();
    void moveFallbackIntoDatabase();
    // Runs `work` on the open database; a database found damaged on the way is set aside and,
    // when `retry`, `work` runs once more on its replacement.
    template <typename Work>
    auto onDatabase(Work &&work, bool retry);
    // Sets the damaged database aside, keeping it, opens a new one and copies over the rows
    // that could still be read. False when it could not be set aside or replaced.
    bool recoverDamaged(const SqlError &error);
    // The cause of a storage failure in words ("el disco está lleno (tdx.offline.db)").
    QString causeOf(const SqlError &error) const;
    QString causeOf(const std::exception &error) const;
    void setFailure(std::optional<QString> failure);
    void setReadFailure(std::optional<QString> failure);
    [[noreturn]] void failWrite(const OutboxKind &kind, const QString &cause);
    // Whether a row read as `item` can still be reached in the database, and under which id.
    std::optional<std::int64_t> tableIdOf(const OutboxItem &item) const;
    // COUNT(*) of the table under `where` (fixed SQL, no outside input), or of the fallback rows
    // that `keep` accepts while the database cannot be opened.
    std::int64_t countRows(const QString &where, const std::function<bool(const OutboxItem &)> &keep);

    std::int64_t insertRow(const OutboxItem &item);
    void applyStatus(const OutboxItem &item, OutboxStatus status, const std::optional<QString> &error, int attemptDelta);
    void updateStatus(std::int64_t id, OutboxStatus status, const std::optional<QString> &error, int attemptDelta);
    void deleteRow(std::int64_t id);

    std::vector<OutboxItem> readFallback() const;
    void writeFallback(const std::vector<OutboxItem> &items);
    void fallbackSetStatus(std::int64_t id, OutboxStatus status, const std::optional<QString> &error, int attemptDelta);
    void fallbackRemove(std::int64_t id);

    SqlService *m_sql;
    InterfaceStorage *m_storage;
    const Clock *m_clock;
    Logger *m_logger;
    const WriteOperations *m_operations;
    QString m_address;
    bool m_open = false;
    bool m_fallbackMoved = false;
    bool m_warned = false;
    // Fallback id -> table id of the rows moved into the database by this process.
    std::map<std::int64_t, std::int64_t> m_moved;
    // Databases set aside as damaged in this run; rows read before keep their old number.
    int m_database = 0;
    // Ids of the rows copied from the damaged database (they keep their ids).
    std::set<std::int64_t> m_recovered;
    // Why the database could not be opened, while it cannot.
    std::optional<QString> m_openFailure;
    std::optional<QString> m_damageNotice;
    std::optional<QString> m_failure;      // the last write that could not be recorded
    std::optional<QString> m_readFailure;  // the last read or count that failed
};

} // namespace tdx
