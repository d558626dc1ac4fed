#pragma once
// Session operations against the ERP: login, logout, restore and the background refreshes.
#include "lib/session.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

namespace tdx {

class ErpClient;
class Logger;
class SecureStore;

class Auth : public QObject {
    Q_OBJECT
public:
    Auth(Session *session, ErpClient *api, SecureStore *store, Logger *logger, QObject *parent = nullptr);

    // Restores the session and, with a token, refreshes permissions and FEL in the background.
    QCoro::Task<> hydrate();
    // Fails with ApiError / OfflineError / ValidationError; nothing is stored on failure.
    QCoro::Task<> login(QString username, QString password);
    QCoro::Task<> logout();

    QCoro::Task<QStringList> getMyPermissions();
    QCoro::Task<FelConfig> getFelConfig();

    Session *session() const { return m_session; }

private:
    void startRefreshes();
    bool current(quint64 generation) const;

    Session *m_session;
    ErpClient *m_api;
    SecureStore *m_store;
    Logger *m_logger;
    // Refreshes of an earlier session must not land in a later one.
    quint64 m_generation = 0;
};

} // namespace tdx
