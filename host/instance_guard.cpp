#include "host/instance_guard.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace tdx {

namespace {

// A message is one short line; a route is a path, never long.
constexpr qsizetype kMaxMessage = 4096;
constexpr qsizetype kMaxRoute = 512;
const QByteArray kAck = "ok\n";

QString socketNameFor(const QString &dataDir)
{
    // The canonical path, so two spellings of one folder meet on one socket.
    const QFileInfo info(dataDir);
    const QString path = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    const QString name = QStringLiteral("tiendix-") + QString::fromLatin1(hash);
    // XDG_RUNTIME_DIR is private to the user (0700); without it Qt puts the socket in /tmp
    // and the socket's own permissions keep other users out.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) return QDir(runtime).filePath(name);
    return name;
}

} // namespace

InstanceGuard::InstanceGuard(const QString &dataDir, QObject *parent)
    : QObject(parent), m_dataDir(dataDir)
{
    QDir().mkpath(m_dataDir);
    m_socketName = socketNameFor(m_dataDir);
    m_lockPath = QDir(m_dataDir).filePath(QStringLiteral(".instance.lock"));
}

InstanceGuard::~InstanceGuard()
{
    if (m_server) m_server->close();
#ifdef Q_OS_UNIX
    if (m_lockFd >= 0) ::close(m_lockFd);
#endif
}

bool InstanceGuard::claim()
{
    if (m_claimed) return true;
#ifdef Q_OS_UNIX
    if (m_lockFd < 0) m_lockFd = ::open(QFile::encodeName(m_lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Without a lock file (a read-only folder) nothing else could use the folder either.
    m_claimed = m_lockFd < 0 || ::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0;
#else
    if (!m_lock) {
        m_lock = std::make_unique<QLockFile>(m_lockPath);
        // Stale only when its process is gone: a long-running holder is never taken over.
        m_lock->setStaleLockTime(0);
    }
    m_claimed = m_lock->tryLock(0);
#endif
    return m_claimed;
}

bool InstanceGuard::listen()
{
    if (!m_claimed) return false;
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &InstanceGuard::answer);
    }
    if (m_server->isListening()) return true;
    // We hold the lock, so a socket by this name can only be a crashed holder's leftover.
    QLocalServer::removeServer(m_socketName);
    return m_server->listen(m_socketName);
}

void InstanceGuard::answer()
{
    while (QLocalSocket *s = m_server->nextPendingConnection()) {
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        // A caller that never finishes its line is dropped.
        QTimer::singleShot(5000, s, [s] { s->abort(); });
        auto read = [this, s] {
            if (!s->canReadLine()) {
                if (s->bytesAvailable() > kMaxMessage) s->abort();
                return;
            }
            const auto route = readMessage(s->readLine(kMaxMessage + 1));
            if (!route) {
                s->abort();
                return;
            }
            s->write(kAck);
            s->disconnectFromServer();
            emit routeRequested(*route);
        };
        connect(s, &QLocalSocket::readyRead, this, read);
        // The line may have come with the connection, before readyRead was connected.
        if (s->bytesAvailable() > 0) read();
    }
}

bool InstanceGuard::handOver(const QString &route, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket s;
    // The holder may have taken the lock and not be listening yet: try again until it is.
    for (;;) {
        s.connectToServer(m_socketName);
        if (s.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) break;
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);
    }
    s.write(message(route));
    if (!s.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())))) return false;
    QByteArray reply;
    while (!reply.contains('\n')) {
        if (!s.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) return false;
        reply += s.readAll();
        if (reply.size() > kMaxMessage) return false;
    }
    return reply.startsWith(kAck);
}

std::optional<QString> InstanceGuard::readMessage(const QByteArray &line)
{
    if (line.size() > kMaxMessage) return std::nullopt;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(line.trimmed(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonValue route = doc.object().value(QStringLiteral("route"));
    if (route.isUndefined() || route.isNull()) return QString();
    if (!route.isString() || route.toString().size() > kMaxRoute) return std::nullopt;
    return route.toString();
}

QByteArray InstanceGuard::message(const QString &route)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("route"), route}}).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace tdx
