#include "lib/logger.h"

#include <QDebug>
#include <QPointer>
#include <algorithm>
#include <cctype>
#include <exception>
#include <string>

namespace tdx {

namespace {

const Clock &systemClock()
{
    static const Clock clock;
    return clock;
}

bool isSecretMember(const std::string &name)
{
    std::string key;
    key.reserve(name.size());
    for (unsigned char c : name) {
        if (c == '_' || c == '-') continue;
        key += static_cast<char>(std::tolower(c));
    }
    const auto endsWith = [&key](std::string_view tail) {
        return key.size() >= tail.size() && key.compare(key.size() - tail.size(), tail.size(), tail) == 0;
    };
    return key.find("password") != std::string::npos || key.find("secret") != std::string::npos
        || endsWith("token") || endsWith("apikey") || key == "authorization";
}

QString consoleLine(const LogEntry &entry)
{
    QString line = QLatin1Char('[') + entry.scope + QStringLiteral("] ") + entry.message;
    if (entry.data) {
        // Replace rather than throw on text that is not valid UTF-8: logging must never fail.
        line += QLatin1Char(' ')
            + QString::fromStdString(entry.data->dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    return line;
}

} // namespace

QString logLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug: return QStringLiteral("debug");
    case LogLevel::Info: return QStringLiteral("info");
    case LogLevel::Warn: return QStringLiteral("warn");
    case LogLevel::Error: return QStringLiteral("error");
    }
    return QStringLiteral("info");
}

Json redactSecrets(const Json &value)
{
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!isSecretMember(it.key())) out[it.key()] = redactSecrets(it.value());
        }
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto &item : value) out.push_back(redactSecrets(item));
        return out;
    }
    return value;
}

Logger::Logger(QObject *parent) : Logger(systemClock(), parent) {}

Logger::Logger(const Clock &clock, QObject *parent) : QObject(parent), m_clock(clock) {}

Logger::~Logger() = default;

void Logger::log(LogLevel level, const QString &scope, const QString &message, std::optional<Json> data)
{
    LogEntry entry;
    entry.id = ++m_lastId;
    entry.ts = m_clock.nowMs();
    entry.level = level;
    entry.scope = scope;
    entry.message = message;
    if (data) entry.data = redactSecrets(*data);

    const QString line = consoleLine(entry);
    m_ring.append(std::move(entry));
    while (m_ring.size() > MAX) m_ring.removeFirst();

    switch (level) {
    case LogLevel::Debug: qDebug().noquote() << line; break;
    case LogLevel::Info: qInfo().noquote() << line; break;
    case LogLevel::Warn: qWarning().noquote() << line; break;
    case LogLevel::Error: qCritical().noquote() << line; break;
    }
    notify();
}

Logger::Unsubscribe Logger::subscribe(Listener listener)
{
    const std::uint64_t id = ++m_lastListenerId;
    m_listeners.emplace_back(id, std::make_shared<const Listener>(std::move(listener)));
    return [self = QPointer<Logger>(this), id] {
        if (self) self->unsubscribe(id);
    };
}

void Logger::unsubscribe(std::uint64_t listenerId)
{
    std::erase_if(m_listeners, [listenerId](const auto &l) { return l.first == listenerId; });
}

void Logger::clear()
{
    m_ring.clear();
    notify();
}

void Logger::notify()
{
    // One shared copy for everyone: the ring is implicitly shared, so a listener that keeps it
    // costs a detach on the next append, never a change seen by the listener.
    const QList<LogEntry> snapshot = m_ring;
    // Listeners may subscribe or unsubscribe while being called; walk a copy of the list and
    // skip any that were removed meanwhile.
    const auto listeners = m_listeners;
    for (const auto &[id, listener] : listeners) {
        const bool stillSubscribed = std::any_of(m_listeners.begin(), m_listeners.end(),
                                                 [id = id](const auto &l) { return l.first == id; });
        if (!stillSubscribed || !*listener) continue;
        try {
            (*listener)(snapshot);
        } catch (const std::exception &e) {
            // Logging must not fail its caller (a sync run, a print job) because a viewer failed.
            qWarning().noquote() << "[logger] listener failed:" << e.what();
        } catch (...) {
            qWarning().noquote() << "[logger] listener failed";
        }
    }
    emit entriesChanged(snapshot);
}

} // namespace tdx
