#include "lib/secure_store.h"

#include "lib/config.h"

namespace tdx {

SecureStore::SecureStore(KeyValueStore *host, QObject *parent) : QObject(parent), m_host(host) {}

QCoro::Task<KeyValueStore::Handle> SecureStore::handle()
{
    if (m_handle) co_return *m_handle;
    // Concurrent first callers share one load.
    co_await m_loading.lock();
    AsyncLockGuard guard(m_loading);
    if (!m_handle) m_handle = co_await m_host->load(QString::fromLatin1(kSettingsFile));
    co_return *m_handle;
}

QCoro::Task<Json> SecureStore::get(QString key)
{
    const auto h = co_await handle();
    co_return m_host->get(h, key).value_or(Json(nullptr));
}

QCoro::Task<> SecureStore::set(QString key, Json value)
{
    const auto h = co_await handle();
    m_host->set(h, key, std::move(value));
    emit changed(key);
    co_await m_host->save(h);
}

QCoro::Task<> SecureStore::remove(QString key)
{
    const auto h = co_await handle();
    m_host->remove(h, key);
    emit changed(key);
    co_await m_host->save(h);
}

Json SecureStore::peek(const QString &key) const
{
    if (!m_handle) return nullptr;
    return m_host->get(*m_handle, key).value_or(Json(nullptr));
}

} // namespace tdx
