/*
 * Keeps two separate flags: whether the device has a network and whether the ERP server answers.
 * The repeating timer and the device coming online lead to check(), while a serverDown event or
 * the device going offline leads to markDown(). Both record their result through set(), which is
 * where serverChanged is emitted. startConnectivity() connects these sources, so until it runs the
 * server status changes only when a caller invokes check() or markDown() directly.
 */
#include "lib/connectivity.h"

#include "host/async.h"
#include "lib/api.h"
#include "lib/app_events.h"
#include "lib/clock.h"
#include "lib/logger.h"

#include <QNetworkInformation>

namespace tdx {

DeviceNetwork::DeviceNetwork(QObject *parent) : QObject(parent) {}

void DeviceNetwork::setOnline(bool online)
{
    // Repeated reports of the same state stop here, so the signals mark transitions only; changed
    // goes out before the more specific signal.
    if (online == m_online) return;
    m_online = online;
    emit changed(online);
    if (online) emit wentOnline();
    else emit wentOffline();
}

void DeviceNetwork::startWatching()
{
    // Without a backend (no NetworkManager, say) the flag stays "online": the server
    // probe still decides offline mode on its own.
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) return;
    QNetworkInformation *info = QNetworkInformation::instance();
    if (!info) return;
    // An Unknown reading keeps the last flag. Only Disconnected counts as offline, so a network
    // with merely local reach still counts as online.
    auto apply = [this](QNetworkInformation::Reachability r) {
        if (r == QNetworkInformation::Reachability::Unknown) return;
        setOnline(r != QNetworkInformation::Reachability::Disconnected);
    };
    // The signal reports later changes only, so the current state has to be applied once by hand.
    apply(info->reachability());
    connect(info, &QNetworkInformation::reachabilityChanged, this, apply);
}

Connectivity::Connectivity(ErpClient *api, AppEvents *events, DeviceNetwork *device, Logger *logger, const Clock *clock,
                           QObject *parent)
    : QObject(parent), m_api(api), m_events(events), m_device(device), m_logger(logger), m_clock(clock)
{
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, [this] { spawn(check().then([](bool) {})); });
}

void Connectivity::set(ServerStatus s)
{
    // Stamped before the equality test, so a probe that confirms the same status still refreshes
    // the time.
    m_lastCheck = m_clock->nowMs();
    if (s == m_server) return;
    m_server = s;
    emit serverChanged(s);
}

QCoro::Task<bool> Connectivity::check()
{
    const bool up = co_await m_api->pingHealth();
    // The state at the moment the probe finishes: a markDown during the probe counts.
    const ServerStatus previous = m_server;
    set(up ? ServerStatus::Online : ServerStatus::Offline);
    if (previous != ServerStatus::Unknown && previous != m_server) {
        m_logger->warn(QStringLiteral("connectivity"),
                       up ? QStringLiteral("Servidor recuperado → en línea") : QStringLiteral("Servidor no responde → offline"));
    }
    // Unknown counts as not online, so the first successful probe after start-up runs the hook
    // too, although it logs nothing. If two probes overlap, the second to finish finds Online
    // already set and does not run it again.
    if (up && previous != ServerStatus::Online && m_onRecovered) m_onRecovered();
    co_return up;
}

void Connectivity::markDown()
{
    // Returning here also leaves the last check time alone when the server is already marked
    // offline.
    if (m_server == ServerStatus::Offline) return;
    set(ServerStatus::Offline);
}

void Connectivity::startConnectivity()
{
    // A second call would connect every listener again, and each event would then start several
    // probes.
    if (m_started) return;
    m_started = true;
    spawn(check().then([](bool) {}));
    connect(m_events, &AppEvents::serverDown, this, &Connectivity::markDown);
    // The device is optional; without it, the poll and the serverDown event still drive the
    // status.
    if (m_device) {
        connect(m_device, &DeviceNetwork::wentOnline, this, [this] { spawn(check().then([](bool) {})); });
        connect(m_device, &DeviceNetwork::wentOffline, this, &Connectivity::markDown);
    }
    m_poll.start();
}

} // namespace tdx
