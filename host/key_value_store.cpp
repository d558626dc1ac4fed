#include "host/key_value_store.h"

#include "host/host_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tdx {

KeyValueStore::KeyValueStore(QString dataDir, SecretVault *vault, QSet<QString> secretKeys)
    : m_dataDir(std::move(dataDir)), m_vault(vault), m_secretKeys(std::move(secretKeys))
{
}

static QString resolveInside(const QString &dir, const QString &fileName)
{
    // Only plain names: the store never writes outside its own directory.
    if (fileName.isEmpty() || QDir::isAbsolutePath(fileName) || fileName.contains(QLatin1String("..")) ||
        fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')))
        throw HostError(QStringLiteral("nombre de archivo no válido: %1").arg(fileName));
    return QDir(dir).filePath(fileName);
}

QCoro::Task<KeyValueStore::Handle> KeyValueStore::load(QString fileName)
{
    const QString path = resolveInside(m_dataDir, fileName);
    if (auto it = m_byName.find(path); it != m_byName.end()) co_return it->second;

    auto st = std::make_unique<Store>();
    st->path = path;
    QFile f(path);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly))
            throw HostError(QStringLiteral("no se pudo leer %1: %2").arg(path, f.errorString()));
        const QByteArray bytes = f.readAll();
        Json parsed = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        if (parsed.is_object()) st->values = std::move(parsed);
        else if (!bytes.trimmed().isEmpty())
            throw HostError(QStringLiteral("el archivo %1 no contiene un objeto JSON").arg(path));
    }
    // A secret that somehow reached the file is never trusted nor kept there.
    for (const QString &k : std::as_const(m_secretKeys)) st->values.erase(k.toStdString());

    const Handle h = m_next++;
    Store *raw = st.get();
    m_stores.emplace(h, std::move(st));
    m_byName.emplace(path, h);
    for (const QString &k : std::as_const(m_secretKeys)) {
        // Secrets are namespaced by file so two stores never share one.
        const QString vaultKey = QFileInfo(path).fileName() + QLatin1Char(':') + k;
        raw->secrets[k.toStdString()] = co_await m_vault->read(vaultKey);
    }
    co_return h;
}

KeyValueStore::Store &KeyValueStore::store(Handle h)
{
    auto it = m_stores.find(h);
    if (it == m_stores.end()) throw HostError(QStringLiteral("almacén no cargado"));
    return *it->second;
}

const KeyValueStore::Store &KeyValueStore::store(Handle h) const
{
    auto it = m_stores.find(h);
    if (it == m_stores.end()) throw HostError(QStringLiteral("almacén no cargado"));
    return *it->second;
}

QString KeyValueStore::filePath(Handle h) const { return store(h).path; }

std::optional<Json> KeyValueStore::get(Handle h, const QString &key) const
{
    const Store &st = store(h);
    if (m_secretKeys.contains(key)) {
        auto it = st.secrets.find(key.toStdString());
        if (it == st.secrets.end() || !it->second) return std::nullopt;
        return Json::parse(it->second->toStdString(), nullptr, false);
    }
    auto it = st.values.find(key.toStdString());
    if (it == st.values.end()) return std::nullopt;
    return *it;
}

void KeyValueStore::set(Handle h, const QString &key, Json value)
{
    Store &st = store(h);
    if (m_secretKeys.contains(key)) {
        // Kept as JSON text so a secret reads back in the form it was written.
        st.secrets[key.toStdString()] = QString::fromStdString(value.dump());
        st.dirtySecrets.insert(key);
        return;
    }
    st.values[key.toStdString()] = std::move(value);
}

void KeyValueStore::remove(Handle h, const QString &key)
{
    Store &st = store(h);
    if (m_secretKeys.contains(key)) {
        st.secrets[key.toStdString()] = std::nullopt;
        st.dirtySecrets.insert(key);
        return;
    }
    st.values.erase(key.toStdString());
}

QCoro::Task<> KeyValueStore::save(Handle h)
{
    Store &st = store(h);
    co_await st.saving.lock();
    AsyncLockGuard guard(st.saving);
    const QByteArray bytes = QByteArray::fromStdString(st.values.dump(2));
    if (!QDir().mkpath(QFileInfo(st.path).absolutePath()))
        throw HostError(QStringLiteral("no se pudo crear la carpeta de %1").arg(st.path));
    QSaveFile out(st.path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw HostError(QStringLiteral("no se pudo guardar %1: %2").arg(st.path, out.errorString()));

    const QSet<QString> dirty = std::exchange(st.dirtySecrets, {});
    for (const QString &k : dirty) {
        const QString vaultKey = QFileInfo(st.path).fileName() + QLatin1Char(':') + k;
        const auto &value = st.secrets[k.toStdString()];
        if (value) co_await m_vault->write(vaultKey, *value);
        else co_await m_vault->remove(vaultKey);
    }
}

} // namespace tdx
