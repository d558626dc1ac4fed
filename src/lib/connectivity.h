#pragma once
// Whether the ERP server answers: online mode or store-and-sync mode.
#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>

namespace tdx {

class AppEvents;
class Clock;
class ErpClient;
class Logger;

enum class ServerStatus { Unknown, Online, Offline };

// The operating system's own network flag (drives the no-network pills).
class DeviceNetwork : public QObject {
    Q_OBJECT
public:
    explicit DeviceNetwork(QObject *parent = nullptr);
    bool isOnline() const { return m_online; }
    // Follows the OS notifications when the platform offers them.
    void startWatching();
    void setOnline(bool online);

signals:
    void wentOnline();
    void wentOffline();
    void changed(bool online);

private:
    bool m_online = true;
};

class Connectivity : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 20000;

    Connectivity(ErpClient *api, AppEvents *events, DeviceNetwork *device, Logger *logger, const Clock *clock,
                 QObject *parent = nullptr);

    ServerStatus server() const { return m_server; }
    std::optional<std::int64_t> lastCheck() const { return m_lastCheck; }
    bool isServerOffline() const { return m_server == ServerStatus::Offline; }

    // Probes now; true when the server answered.
    QCoro::Task<bool> check();
    // Offline at once, without a probe.
    void markDown();
    // Once at start-up: a check now, the listeners and the 20 s poll.
    void startConnectivity();
    // Started (not awaited) whenever the server comes back: the sync run.
    void setOnRecovered(std::function<void()> run) { m_onRecovered = std::move(run); }

signals:
    void serverChanged(tdx::ServerStatus status);

private:
    void set(ServerStatus s);

    ErpClient *m_api;
    AppEvents *m_events;
    DeviceNetwork *m_device;
    Logger *m_logger;
    const Clock *m_clock;
    ServerStatus m_server = ServerStatus::Unknown;
    std::optional<std::int64_t> m_lastCheck;
    std::function<void()> m_onRecovered;
    QTimer m_poll;
    bool m_started = false;
};

} // namespace tdx
