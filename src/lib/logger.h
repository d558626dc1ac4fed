#pragma once
// The event log: the most recent events in memory, each mirrored to the console, for the
// diagnostics screen and for support. Nothing is written to disk.
#include "host/json.h"
#include "lib/clock.h"

#include <QList>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tdx {

enum class LogLevel { Debug, Info, Warn, Error };

// "debug", "info", "warn" or "error".
QString logLevelName(LogLevel level);

struct LogEntry {
    std::int64_t id = 0; // 1 for the first event of the process; never reused, not even after clear
    std::int64_t ts = 0; // milliseconds since the Unix epoch
    LogLevel level = LogLevel::Info;
    QString scope;   // "sync", "connectivity", "print", "login"…
    QString message; // Spanish, for people
    std::optional<Json> data; // attached detail, already stripped of secrets
};

// A copy of `value` without the members that hold secrets, at any depth: any member whose name,
// ignoring case, "_" and "-", contains "password" or "secret", ends in "token" or "apikey", or is
// "authorization". Every entry's data goes through this, so callers may log a whole login
// response or request without leaking the session token.
Json redactSecrets(const Json &value);

class Logger : public QObject {
    Q_OBJECT
public:
    static constexpr int MAX = 300;
    // Receives a copy of the whole ring, newest last.
    using Listener = std::function<void(const QList<LogEntry> &entries)>;
    // Unregisters the listener it was returned for; safe to call twice or after the logger is gone.
    using Unsubscribe = std::function<void()>;

    // Timestamps from the system clock.
    explicit Logger(QObject *parent = nullptr);
    // `clock` must outlive the logger.
    explicit Logger(const Clock &clock, QObject *parent = nullptr);
    ~Logger() override;

    void log(LogLevel level, const QString &scope, const QString &message, std::optional<Json> data = std::nullopt);

    void debug(const QString &scope, const QString &message) { log(LogLevel::Debug, scope, message); }
    void debug(const QString &scope, const QString &message, Json data) { log(LogLevel::Debug, scope, message, std::move(data)); }
    void info(const QString &scope, const QString &message) { log(LogLevel::Info, scope, message); }
    void info(const QString &scope, const QString &message, Json data) { log(LogLevel::Info, scope, message, std::move(data)); }
    void warn(const QString &scope, const QString &message) { log(LogLevel::Warn, scope, message); }
    void warn(const QString &scope, const QString &message, Json data) { log(LogLevel::Warn, scope, message, std::move(data)); }
    void error(const QString &scope, const QString &message) { log(LogLevel::Error, scope, message); }
    void error(const QString &scope, const QString &message, Json data) { log(LogLevel::Error, scope, message, std::move(data)); }

    // A copy of the ring, oldest first, at most MAX entries.
    QList<LogEntry> entries() const { return m_ring; }

    // Listeners run synchronously on every append and clear, in the order they subscribed.
    Unsubscribe subscribe(Listener listener);

    // Empties the ring (ids keep counting) and tells listeners with an empty list.
    void clear();

signals:
    // Same moments and contents as the listeners; for screens that prefer connections.
    void entriesChanged(const QList<tdx::LogEntry> &entries);

private:
    void notify();
    void unsubscribe(std::uint64_t listenerId);

    const Clock &m_clock;
    QList<LogEntry> m_ring;
    std::int64_t m_lastId = 0;
    std::uint64_t m_lastListenerId = 0;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<const Listener>>> m_listeners;
};

} // namespace tdx
