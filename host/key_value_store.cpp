#include "host/key_value_store.h"

#include "host/host_error.h"
#include "host/set_aside.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cctype>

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

namespace {

// A member named like a credential. Records the server sends (the login's user, the business)
// may carry one; the settings file is plain text, so such a member never reaches it.
bool namesCredential(const std::string &name)
{
    std::string n = name;
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const char *word : {"token", "password", "passwd", "secret", "api_key", "apikey"})
        if (n.find(word) != std::string::npos) return true;
    return false;
}

// Drops credential members at any depth; true when one was dropped. Parsed text is at most
// kMaxJsonDepth deep, so the recursion is bounded.
bool dropCredentials(Json &value)
{
    bool dropped = false;
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end();) {
            if (namesCredential(it.key())) {
                it = value.erase(it);
                dropped = true;
            } else {
                dropped = dropCredentials(*it) || dropped;
                ++it;
            }
        }
    } else if (value.is_array()) {
        for (Json &item : value) dropped = dropCredentials(item) || dropped;
    }
    return dropped;
}

// The store's values from its file, or none with the reason it cannot be used.
std::optional<Json> readStoreFile(const QString &path, QString &why)
{
    if (QFileInfo(path).isDir()) {
        why = QStringLiteral("es una carpeta");
        return std::nullopt;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("no se puede leer (%1)").arg(f.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = f.readAll();
    Json parsed = parseJson(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (parsed.is_object()) return parsed;
    why = bytes.trimmed().isEmpty() ? QStringLiteral("está vacío")
          : parsed.is_discarded()   ? QStringLiteral("no es JSON válido")
                                    : QStringLiteral("no contiene un objeto JSON");
    return std::nullopt;
}

void writeStoreFile(const QString &path, const Json &values)
{
    const QByteArray bytes = QByteArray::fromStdString(values.dump(2));
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw HostError(QStringLiteral("no se pudo crear la carpeta de %1").arg(path));
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw HostError(QStringLiteral("no se pudo guardar %1: %2").arg(path, out.errorString()));
}

} // namespace

QString KeyValueStore::vaultKey(const QString &path, const QString &key)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()) + QLatin1Char(':') + key;
}

static QString sharedVaultKey(const QString &path, const QString &key)
{
    return QFileInfo(path).fileName() + QLatin1Char(':') + key;
}

QCoro::Task<KeyValueStore::Handle> KeyValueStore::load(QString fileName)
{
    const QString path = resolveInside(m_dataDir, fileName);
    if (auto it = m_byName.find(path); it != m_byName.end()) co_return it->second;

    auto st = std::make_unique<Store>();
    st->path = path;
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        QString why;
        if (std::optional<Json> values = readStoreFile(path, why)) {
            st->values = std::move(*values);
        } else {
            // Failing every call would lock the user out for good: keep the damaged file for
            // support and start from the defaults.
            st->damage = StoreDamage{why, setAside(path)};
        }
    }
    // A secret that somehow reached the file is never trusted nor kept there; neither is a
    // credential inside a record, which an older version may have written.
    bool scrubbed = false;
    for (const QString &k : std::as_const(m_secretKeys)) scrubbed = st->values.erase(k.toStdString()) > 0 || scrubbed;
    scrubbed = dropCredentials(st->values) || scrubbed;
    if (scrubbed) {
        try {
            writeStoreFile(path, st->values);
        } catch (const HostError &) {
            // The next save tries again; reading the store does not depend on it.
        }
    }

    const Handle h = m_next++;
    Store *raw = st.get();
    m_stores.emplace(h, std::move(st));
    m_byName.emplace(path, h);
    for (const QString &k : std::as_const(m_secretKeys)) {
        const QString key = vaultKey(path, k);
        if (raw->damage) {
            // The session the secret belonged to went with the damaged file: a token without
            // its tenant and user would only half restore it.
            co_await m_vault->remove(key);
            raw->secrets[k.toStdString()] = std::nullopt;
        } else {
            raw->secrets[k.toStdString()] = co_await m_vault->read(key);
        }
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

std::optional<StoreDamage> KeyValueStore::damage(Handle h) const { return store(h).damage; }

QCoro::Task<bool> KeyValueStore::adoptSharedSecret(Handle h, QString key)
{
    Store &st = store(h);
    if (!m_secretKeys.contains(key)) co_return false;
    const QString shared = sharedVaultKey(st.path, key);
    const std::optional<QString> value = co_await m_vault->read(shared);
    if (!value) co_return false;
    co_await m_vault->write(vaultKey(st.path, key), *value);
    co_await m_vault->remove(shared);
    // A set or remove made meanwhile is newer than what the shared entry held.
    if (!st.dirtySecrets.contains(key)) st.secrets[key.toStdString()] = *value;
    co_return true;
}

std::optional<Json> KeyValueStore::get(Handle h, const QString &key) const
{
    const Store &st = store(h);
    if (m_secretKeys.contains(key)) {
        auto it = st.secrets.find(key.toStdString());
        if (it == st.secrets.end() || !it->second) return std::nullopt;
        return parseJson(it->second->toStdString());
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
    if (namesCredential(key.toStdString())) return;  // only declared secrets are kept, in the vault
    dropCredentials(value);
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
    writeStoreFile(st.path, st.values);

    const QSet<QString> dirty = std::exchange(st.dirtySecrets, {});
    for (const QString &k : dirty) {
        const QString key = vaultKey(st.path, k);
        const auto &value = st.secrets[k.toStdString()];
        if (value) co_await m_vault->write(key, *value);
        else co_await m_vault->remove(key);
    }
}

} // namespace tdx
