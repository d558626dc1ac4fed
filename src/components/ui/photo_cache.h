#pragma once
// Product photos (the sale grid, transaction lines): loaded in the background a few at a time,
// decoded once and kept for the life of the owner. A photo that fails stays blank rather than
// retried per paint.
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QStringList>
#include "lib/owned_task.h"

#include <QCoroTask>

namespace tdx {

class HttpService;

class PhotoCache : public QObject {
    Q_OBJECT
public:
    explicit PhotoCache(HttpService *http, QObject *parent = nullptr);

    enum class State { Missing, Loading, Ready, Failed };
    State state(const QString &url) const;
    // The decoded photo when ready; asks for it otherwise.
    QPixmap photo(const QString &url);

signals:
    void photoReady(const QString &url);

private:
    void pump();
    OwnedTask load(QString url);

    HttpService *m_http;
    QHash<QString, QPixmap> m_ready;
    QSet<QString> m_failed, m_loading;
    QStringList m_queue;
    int m_running = 0;
    static constexpr int kParallel = 4;
    static constexpr int kSide = 160;  // decoded size: tiles never draw larger
};

} // namespace tdx
