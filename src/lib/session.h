#pragma once
// The session: who is logged in, for which tenant and business, with which permissions.
#include "lib/auth_records.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>
#include <vector>

namespace tdx {

class SecureStore;

enum class SessionStatus { Unknown, Guest, Authenticated };

class Session : public QObject {
    Q_OBJECT
public:
    explicit Session(SecureStore *store, QObject *parent = nullptr);

    SessionStatus status() const { return m_status; }
    const std::optional<AuthUser> &user() const { return m_user; }
    const std::optional<QString> &tenant() const { return m_tenant; }
    const std::optional<AuthBusiness> &business() const { return m_business; }
    const QVector<AuthLocation> &locations() const { return m_locations; }
    const QStringList &permissions() const { return m_permissions; }
    const std::optional<FelConfig> &fel() const { return m_fel; }
    bool sessionExpired() const { return m_sessionExpired; }

    bool hasPermission(const QString &permission) const;

    // Restores the session from the settings store.
    QCoro::Task<> hydrate();
    // Ends the session on the server (best effort, through the hook) and locally.
    QCoro::Task<> logout();
    void setServerLogout(std::function<QCoro::Task<>()> call) { m_serverLogout = std::move(call); }
    // Settings that could not be read: start as a guest.
    void becomeGuest() { setStatus(SessionStatus::Guest); }
    // Ends a session the server already rejected, locally only. Idempotent.
    QCoro::Task<> expireSession();
    // The local half of a logout: settings removed, caches cleared, status guest.
    QCoro::Task<> endLocally();
    // Clears what a previous session could leak into the next (caches, register pointer).
    QCoro::Task<> clearSessionCaches();
    // Parts that hold per-session caches register how to clear them.
    void addCacheClearer(std::function<QCoro::Task<>()> clearer);

    // Applies a fresh login's state (the settings are written by the caller).
    void becomeAuthenticated(std::optional<AuthUser> user, std::optional<QString> tenant,
                             std::optional<AuthBusiness> business, QVector<AuthLocation> locations);
    void setPermissions(QStringList permissions);
    void setFel(std::optional<FelConfig> fel);

    SecureStore *store() const { return m_store; }

signals:
    void statusChanged(tdx::SessionStatus status);
    // User, business, locations, permissions or FEL changed.
    void changed();
    // A sign-in finished (token and session stored), also when one session replaces another.
    void signedIn();

private:
    void setStatus(SessionStatus s);

    SecureStore *m_store;
    SessionStatus m_status = SessionStatus::Unknown;
    std::optional<AuthUser> m_user;
    std::optional<QString> m_tenant;
    std::optional<AuthBusiness> m_business;
    QVector<AuthLocation> m_locations;
    QStringList m_permissions;
    std::optional<FelConfig> m_fel;
    bool m_sessionExpired = false;
    std::vector<std::function<QCoro::Task<>()>> m_clearers;
    std::function<QCoro::Task<>()> m_serverLogout;
};

// "" without a user; then name, first_name + surname, username, else "Usuario".
QString displayName(const std::optional<AuthUser> &user);
bool hasPermission(const Session &session, const QString &permission);

// Business facts screens need for pickers, money and headings (no request).
class BusinessRef {
public:
    explicit BusinessRef(const Session *session) : m_session(session) {}
    QVector<AuthLocation> locations() const;
    QString currencySymbol() const;  // "Q" when unknown
    QString businessName() const;    // "" when unknown

private:
    const Session *m_session;
};

} // namespace tdx
