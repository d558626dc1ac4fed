#pragma once
// One running program per data folder. Two programs on the same folder would both replay the
// same outbox, so a second start hands its route to the first one and ends.
//
// The folder holds a lock file, locked with flock(2): the system drops the lock when its
// process ends, however it ends, so a crash never locks the folder for good (elsewhere a
// QLockFile, whose lock is stale once its process is gone). The holder listens on a local socket
// named from a hash of the folder's path, in the user's private runtime folder when there is
// one, and only the same OS user may connect to it.
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QLocalServer;
class QLockFile;

namespace tdx {

class InstanceGuard : public QObject {
    Q_OBJECT
public:
    explicit InstanceGuard(const QString &dataDir, QObject *parent = nullptr);
    ~InstanceGuard() override;

    // Takes the folder's lock. False: another live program holds it.
    bool claim();
    // After claim(), with an application object: answers second starts (routeRequested).
    // A socket left behind by a crashed holder is removed first. False when it cannot listen.
    bool listen();
    // Second start: tells the holder to come to the front and open `route` (may be empty).
    // Waits at most `timeoutMs` for the holder to listen (it may still be starting) and to
    // confirm. Needs an application object for the socket.
    bool handOver(const QString &route, int timeoutMs = 10000) const;

    QString socketName() const { return m_socketName; }

    // The message a second start sends: {"route":"..."}. Anything else (not an object, a
    // non-text route, oversize) is refused: nullopt. An absent route reads as "".
    static std::optional<QString> readMessage(const QByteArray &line);
    static QByteArray message(const QString &route);

signals:
    // A second start asked for the window; `route` is empty when it named none.
    void routeRequested(const QString &route);

private:
    void answer();

    QString m_dataDir;
    QString m_socketName;
    QString m_lockPath;
    int m_lockFd = -1;                    // Unix
    std::unique_ptr<QLockFile> m_lock;   // elsewhere
    bool m_claimed = false;
    QLocalServer *m_server = nullptr;
};

} // namespace tdx
