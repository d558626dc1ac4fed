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
    if (!m_handle) {
        const KeyValueStore::Handle h = co_await m_host->load(QString::fromLatin1(kSettingsFile));
        if (const std::optional<StoreDamage> damage = m_host->damage(h)) {
            m_damageNotice = QStringLiteral("El archivo de configuración de este equipo estaba dañado (%1). Se guardó aparte "
                                            "como «%2» y Tiendix empezó con la configuración por defecto. Inicia sesión de "
                                            "nuevo: las ventas en cola se enviarán después. Revisa también la impresora en "
                                            "Configuración.")
                                 .arg(damage->reason, damage->keptAs);
        } else if (!m_host->get(h, STORE_KEYS.token) && m_host->get(h, STORE_KEYS.user)) {
            // Earlier versions kept the token in one credential entry shared by every data
            // folder. The folder whose file still holds a signed-in user (written and removed
            // together with the token) takes it, once; a signed-out folder never does.
            try {
                co_await m_host->adoptSharedSecret(h, STORE_KEYS.token);
            } catch (const std::exception &) {
                // The credential store did not answer: this folder signs in again.
            }
        }
        m_handle = h;
        if (!m_damageNotice.isEmpty()) emit damageNoticeChanged();
    }
    co_return *m_handle;
}

void SecureStore::dismissDamageNotice()
{
    if (m_damageNotice.isEmpty()) return;
    m_damageNotice.clear();
    emit damageNoticeChanged();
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
