#pragma once
// The settings store facade: every Part reads and writes settings through here.
#include "host/async.h"
#include "host/json.h"
#include "host/key_value_store.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

namespace tdx {

class SecureStore : public QObject {
    Q_OBJECT
public:
    explicit SecureStore(KeyValueStore *host, QObject *parent = nullptr);

    // Null when the key is absent. The file is loaded on the first operation.
    QCoro::Task<Json> get(QString key);
    // Complete after the whole file (and the credential store, for the token) is saved.
    QCoro::Task<> set(QString key, Json value);
    QCoro::Task<> remove(QString key);

    // Values already loaded, without waiting: for readers that run after start-up
    // (the HTTP client's headers). Null before the first load or when absent.
    Json peek(const QString &key) const;
    bool isLoaded() const { return m_handle.has_value(); }

    // Set when the settings file could not be read at load: it was kept aside and the store
    // started from the defaults. The login screen shows it until the next sign-in.
    const QString &damageNotice() const { return m_damageNotice; }
    void dismissDamageNotice();

signals:
    void changed(const QString &key);
    void damageNoticeChanged();

private:
    QCoro::Task<KeyValueStore::Handle> handle();
    KeyValueStore *m_host;
    std::optional<KeyValueStore::Handle> m_handle;
    AsyncMutex m_loading;
    QString m_damageNotice;
};

} // namespace tdx
