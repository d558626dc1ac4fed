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

class KeyValueStore {
public:
    using Handle = int;

    KeyValueStore(QString dataDir, SecretVault *vault, QSet<QString> secretKeys);

    // Opens the named file (relative to the data directory) once per process; later
    // loads of the same name return the same handle. A missing file starts empty.
    QCoro::Task<Handle> load(QString fileName);
    std::optional<Json> get(Handle h, const QString &key) const;
    void set(Handle h, const QString &key, Json value);
    void remove(Handle h, const QString &key);
    // Writes the whole store: secrets to the vault, the rest atomically to the file.
    QCoro::Task<> save(Handle h);
    QString filePath(Handle h) const;

private:
    struct Store {
        QString path;
        Json values = Json::object();
        std::map<std::string, std::optional<QString>> secrets;  // current secret values
        QSet<QString> dirtySecrets;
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
