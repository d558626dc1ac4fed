#pragma once
// Key-value store service: named JSON files in the per-user data directory.
// Keys listed as secret never reach the file; they rest in the SecretVault.
#include "host/async.h"
#include "host/json.h"
#include "host/secret_vault.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <map>
#include <memory>
#include <optional>

namespace tdx {

// A store file that could not be read at load: what was wrong and where it was kept.
struct StoreDamage {
    QString reason;   // why it could not be read
    QString keptAs;   // the file name it was moved to, beside the store (never deleted)
};

class KeyValueStore {
public:
    using Handle = int;

    KeyValueStore(QString dataDir, SecretVault *vault, QSet<QString> secretKeys);

    // Opens the named file (relative to the data directory) once per process; later
    // loads of the same name return the same handle. A missing file starts empty. A file that
    // cannot be read (not a JSON object, unreadable, a folder) is moved aside, kept, and the
    // store starts empty without its secrets; damage() tells what happened. Fails only when
    // the damaged file cannot be moved aside.
    QCoro::Task<Handle> load(QString fileName);
    std::optional<Json> get(Handle h, const QString &key) const;
    // Members whose names say they hold a credential (token, password, secret, API key) are
    // dropped from the value, at any depth: only the declared secret keys rest, in the vault.
    void set(Handle h, const QString &key, Json value);
    void remove(Handle h, const QString &key);
    // Writes the whole store: secrets to the vault, the rest atomically to the file.
    QCoro::Task<> save(Handle h);
    QString filePath(Handle h) const;
    std::optional<StoreDamage> damage(Handle h) const;

    // The vault entry of a secret key of the store at `path`: named after the absolute path,
    // so two data folders of one OS user never share a credential.
    static QString vaultKey(const QString &path, const QString &key);
    // Versions before per-folder entries named the entry after the file name alone, shared by
    // every data folder. Moves such an entry to this store's own name and removes the shared
    // one, so it is read once, by one folder; true when there was one. The caller decides
    // which folder wrote it.
    QCoro::Task<bool> adoptSharedSecret(Handle h, QString key);

private:
    struct Store {
        QString path;
        Json values = Json::object();
        std::map<std::string, std::optional<QString>> secrets;  // current secret values
        QSet<QString> dirtySecrets;
        std::optional<StoreDamage> damage;
        AsyncMutex saving;  // saves never overlap, so secret writes keep their order
    };
    Store &store(Handle h);
    const Store &store(Handle h) const;

    QString m_dataDir;
    SecretVault *m_vault;
    QSet<QString> m_secretKeys;
    std::map<Handle, std::unique_ptr<Store>> m_stores;
    std::map<QString, Handle> m_byName;
    Handle m_next = 1;
};

} // namespace tdx
