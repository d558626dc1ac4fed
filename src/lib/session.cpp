/*
 * Keeps the signed-in state in memory and moves it between guest and authenticated. At start
 * hydrate rebuilds it from the settings store, becomeAuthenticated fills it from the values its
 * caller passes without writing them to the store, and endLocally clears both memory and store.
 * Both logout and expireSession finish through endLocally. When a transition replaces the fields,
 * it emits changed before the status moves, so a statusChanged listener already reads the new
 * data.
 */
#include "lib/session.h"

#include "lib/config.h"
#include "lib/secure_store.h"

namespace tdx {

Session::Session(SecureStore *store, QObject *parent) : QObject(parent), m_store(store) {}

void Session::setStatus(SessionStatus s)
{
    // Signing in while already authenticated therefore emits changed and signedIn, but no
    // statusChanged.
    if (m_status == s) return;
    m_status = s;
    emit statusChanged(s);
}

bool Session::hasPermission(const QString &permission) const
{
    // The role is compared by prefix and without case: "Admin#3" passes every check, even while
    // the permission list is still empty.
    if (m_user && m_user->role && m_user->role->toLower().startsWith(QLatin1String("admin"))) return true;
    return m_permissions.contains(permission);
}

bool hasPermission(const Session &session, const QString &permission) { return session.hasPermission(permission); }

QString displayName(const std::optional<AuthUser> &user)
{
    if (!user) return {};
    if (user->name && !user->name->isEmpty()) return *user->name;
    QStringList parts;
    if (user->first_name && !user->first_name->isEmpty()) parts << *user->first_name;
    if (user->surname && !user->surname->isEmpty()) parts << *user->surname;
    if (!parts.isEmpty()) return parts.join(QLatin1Char(' '));
    if (user->username && !user->username->isEmpty()) return *user->username;
    return QStringLiteral("Usuario");
}

namespace {
template <typename T>
std::optional<T> optRecord(const Json &j)
{
    // An absent key reads as null and so becomes no record instead of a failed conversion.
    if (!j.is_object()) return std::nullopt;
    return j.get<T>();
}
} // namespace

QCoro::Task<> Session::hydrate()
{
    // All reads finish before the first field is assigned, so no other code can run between two
    // assignments and see a half-loaded session.
    const Json token = co_await m_store->get(STORE_KEYS.token);
    const Json tenant = co_await m_store->get(STORE_KEYS.tenant);
    const Json user = co_await m_store->get(STORE_KEYS.user);
    const Json business = co_await m_store->get(STORE_KEYS.business);
    const Json locations = co_await m_store->get(STORE_KEYS.locations);
    const Json permissions = co_await m_store->get(STORE_KEYS.permissions);
    const Json fel = co_await m_store->get(STORE_KEYS.felConfig);

    // The token alone decides: a stored user or business without one is not loaded.
    if (!token.is_string() || token.get<std::string>().empty()) {
        setStatus(SessionStatus::Guest);
        co_return;
    }
    m_user = optRecord<AuthUser>(user);
    m_tenant = tenant.is_null() ? std::nullopt : std::optional<QString>(jsonText(tenant));
    m_business = optRecord<AuthBusiness>(business);
    m_locations.clear();
    if (locations.is_array())
        for (const Json &l : locations) m_locations.push_back(l.get<AuthLocation>());
    m_permissions.clear();
    if (permissions.is_array())
        for (const Json &p : permissions)
            if (p.is_string()) m_permissions << jsonText(p);
    m_fel = optRecord<FelConfig>(fel);
    emit changed();
    setStatus(SessionStatus::Authenticated);
}

void Session::addCacheClearer(std::function<QCoro::Task<>()> clearer) { m_clearers.push_back(std::move(clearer)); }

QCoro::Task<> Session::clearSessionCaches()
{
    for (const auto &clear : m_clearers) {
        try {
            co_await clear();
        } catch (...) {
            // A cache that cannot be cleared must not keep the user from signing in or out.
        }
    }
}

QCoro::Task<> Session::endLocally()
{
    // The token goes first, and hydrate takes its absence as signed out whatever other keys
    // remain. The tenant is not removed: it stays in the store and in memory.
    for (const QString &k : {STORE_KEYS.token, STORE_KEYS.user, STORE_KEYS.business, STORE_KEYS.locations,
                             STORE_KEYS.permissions, STORE_KEYS.felConfig})
        co_await m_store->remove(k);
    // While the clearers run, the fields and the status still describe the old session.
    co_await clearSessionCaches();
    m_user.reset();
    m_business.reset();
    m_locations.clear();
    m_permissions.clear();
    m_fel.reset();
    emit changed();
    setStatus(SessionStatus::Guest);
}

QCoro::Task<> Session::logout()
{
    // Runs before endLocally, while the stored token still exists.
    if (m_serverLogout) {
        try {
            co_await m_serverLogout();
        } catch (...) {
            // Logging out works offline: the local session ends whatever the server says.
        }
    }
    co_await endLocally();
}

QCoro::Task<> Session::expireSession()
{
    // Set before the awaits, so listeners told of the guest status can already read it;
    // becomeAuthenticated resets it.
    m_sessionExpired = true;
    co_await endLocally();
}

void Session::becomeAuthenticated(std::optional<AuthUser> user, std::optional<QString> tenant,
                                  std::optional<AuthBusiness> business, QVector<AuthLocation> locations)
{
    m_user = std::move(user);
    m_tenant = std::move(tenant);
    m_business = std::move(business);
    m_locations = std::move(locations);
    // The previous user's permissions must not carry over. Until setPermissions is called, only an
    // admin role passes hasPermission.
    m_permissions.clear();
    m_sessionExpired = false;
    emit changed();
    setStatus(SessionStatus::Authenticated);
    emit signedIn();
}

void Session::setPermissions(QStringList permissions)
{
    m_permissions = std::move(permissions);
    emit changed();
}

void Session::setFel(std::optional<FelConfig> fel)
{
    m_fel = std::move(fel);
    emit changed();
}

QVector<AuthLocation> BusinessRef::locations() const { return m_session ? m_session->locations() : QVector<AuthLocation>{}; }

QString BusinessRef::currencySymbol() const
{
    if (m_session && m_session->business() && !m_session->business()->currency_symbol.isEmpty())
        return m_session->business()->currency_symbol;
    return QStringLiteral("Q");
}

QString BusinessRef::businessName() const
{
    return m_session && m_session->business() ? m_session->business()->name : QString();
}

} // namespace tdx
