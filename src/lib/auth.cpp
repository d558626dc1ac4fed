/*
 * Carries a session from sign-in or restore to logout, joining the HTTP client, the settings store
 * and the in-memory Session. A login reply is validated, written to the store and only then handed
 * to the Session, after which two background refreshes fetch permissions and the FEL
 * configuration. Those refreshes share a generation counter with logout, and a result whose
 * generation is no longer current is dropped.
 */
#include "lib/auth.h"

#include "host/async.h"
#include "lib/api.h"
#include "lib/config.h"
#include "lib/logger.h"
#include "lib/schemas.h"
#include "lib/secure_store.h"

#include <QPointer>

namespace tdx {

Auth::Auth(Session *session, ErpClient *api, SecureStore *store, Logger *logger, QObject *parent)
    : QObject(parent), m_session(session), m_api(api), m_store(store), m_logger(logger)
{
    // The client is captured as a raw pointer, so it must outlive every logout the session may
    // run.
    m_session->setServerLogout([api]() -> QCoro::Task<> { co_await api->post(QStringLiteral("api/pos/auth/logout")); });
}

QCoro::Task<> Auth::hydrate()
{
    co_await m_session->hydrate();
    if (m_session->status() == SessionStatus::Authenticated) startRefreshes();
}

QCoro::Task<QStringList> Auth::getMyPermissions()
{
    const Json body = co_await m_api->get(QStringLiteral("connector/api/user/loggedin"));
    QStringList out;
    if (body.is_object() && body.contains("data") && body["data"].is_object()) {
        // value() returns by value, and binding it to a const reference keeps that copy alive for
        // the loop. A reply of another shape gives an empty list, not an error.
        const Json &list = body["data"].value("all_permissions", Json::array());
        if (list.is_array())
            for (const Json &p : list)
                if (p.is_string()) out << jsonText(p);
    }
    co_return out;
}

QCoro::Task<FelConfig> Auth::getFelConfig()
{
    const Json body = co_await m_api->get(QStringLiteral("api/pos/fel/config"));
    // Converting a non-object would quietly give a default FelConfig with everything disabled.
    // Throwing instead ends the refresh before it can overwrite the stored configuration.
    if (!body.is_object()) throw std::runtime_error("configuración FEL inválida");
    co_return body.get<FelConfig>();
}

void Auth::startRefreshes()
{
    // Both values go to the lambdas as parameters because a coroutine copies its parameters into
    // its own frame, while captures would die with the temporary closure at the first suspension.
    QPointer<Auth> self(this);
    const quint64 gen = ++m_generation;
    // Both run in the background; a failure keeps what the session already has.
    spawn([](QPointer<Auth> self, quint64 gen) -> QCoro::Task<> {
        const QStringList perms = co_await self->getMyPermissions();
        if (!self || !self->current(gen)) co_return;
        Json list = Json::array();
        for (const QString &p : perms) list.push_back(p.toStdString());
        co_await self->m_store->set(STORE_KEYS.permissions, list);
        // Checked again because the store write is another suspension, during which the user may
        // have logged out or this object may have been destroyed.
        if (self && self->current(gen)) self->m_session->setPermissions(perms);
    }(self, gen));
    spawn([](QPointer<Auth> self, quint64 gen) -> QCoro::Task<> {
        const FelConfig fel = co_await self->getFelConfig();
        if (!self || !self->current(gen)) co_return;
        co_await self->m_store->set(STORE_KEYS.felConfig, Json(fel));
        if (self && self->current(gen)) self->m_session->setFel(fel);
    }(self, gen));
}

QCoro::Task<> Auth::login(QString username, QString password)
{
    Json credentials = Json::object();
    credentials["username"] = username.toStdString();
    credentials["password"] = password.toStdString();
    const Json body = co_await m_api->post(QStringLiteral("api/pos/auth/login"), std::move(credentials), /*anonymous=*/true);
    // Throws when the reply does not fit the schema. It runs before the caches are cleared, so a
    // rejected login leaves the earlier session's stored values alone.
    const LoginResponse res = parseOrThrow<LoginResponse>(&loginSchema, body, QStringLiteral("login"), *m_logger);

    // Nothing of a previous account survives, even without a logout in between.
    co_await m_session->clearSessionCaches();

    // Values are built before each co_await: temporaries inside a co_await expression are
    // not safe with every compiler we build with.
    const Json token(res.token.toStdString());
    // A missing tenant is written as null instead of being skipped, so the key never keeps an
    // older tenant beside the new token.
    const Json tenant = res.tenant ? Json(res.tenant->toStdString()) : Json(nullptr);
    co_await m_store->set(STORE_KEYS.tenant, tenant);
    if (res.user) co_await m_store->set(STORE_KEYS.user, *res.user);
    if (res.business) co_await m_store->set(STORE_KEYS.business, *res.business);
    Json locations = Json::array();
    if (res.locations) {
        for (const Json &l : *res.locations) locations.push_back(l);
        co_await m_store->set(STORE_KEYS.locations, locations);
    }
    // The token goes last: a token without its tenant would let the sync run after this
    // sign-in look for the wrong tenant's rows (after a settings file was lost, there was none).
    co_await m_store->set(STORE_KEYS.token, token);
    m_store->dismissDamageNotice();

    std::optional<AuthUser> user;
    if (res.user) user = res.user->get<AuthUser>();
    std::optional<AuthBusiness> business;
    if (res.business) business = res.business->get<AuthBusiness>();
    QVector<AuthLocation> locs;
    for (const Json &l : locations) locs.push_back(l.get<AuthLocation>());
    // Must come before startRefreshes(), whose results are accepted only while the status is
    // Authenticated.
    m_session->becomeAuthenticated(std::move(user), res.tenant, std::move(business), std::move(locs));
    startRefreshes();
}

QCoro::Task<> Auth::logout()
{
    // Raised before the first suspension, so a refresh resuming in the middle of the logout is
    // already stale: one started as generation 3 now compares 3 with 4 and stops.
    ++m_generation;
    co_await m_session->logout();
}

bool Auth::current(quint64 generation) const
{
    // The status test also rejects results when the session stopped being authenticated without
    // passing through logout().
    return generation == m_generation && m_session->status() == SessionStatus::Authenticated;
}

} // namespace tdx
