#pragma once
// HTTP service: native requests to the allowed ERP origins only, with a persisted cookie jar.
#include "host/async.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

namespace tdx {

struct FormPart {
    QString name;
    QByteArray data;
    QString fileName;      // empty for a plain field
    QString contentType;   // empty: none sent
};

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body;
    std::optional<QList<FormPart>> multipart;  // the service sets the boundary
    QPointer<AbortSignal> signal;
    // Called once when the response head has arrived (status and headers).
    std::function<void()> onHead;
    // The largest body accepted; a longer one (announced or received) fails the request.
    qint64 maxBodyBytes = kDefaultMaxBodyBytes;
    static constexpr qint64 kDefaultMaxBodyBytes = 32ll * 1024 * 1024;
};

struct HttpResponse {
    int status = 0;
    QByteArray statusText;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray header(QByteArrayView name) const;  // case-insensitive, first match
};

// Cookies kept across runs in one file, rewritten atomically whenever they change.
class PersistentCookieJar : public QNetworkCookieJar {
    Q_OBJECT
public:
    explicit PersistentCookieJar(QString filePath, QObject *parent = nullptr);
    bool setCookiesFromUrl(const QList<QNetworkCookie> &cookies, const QUrl &url) override;

private:
    void load();
    void save() const;
    QString m_path;
};

class HttpService : public QObject {
    Q_OBJECT
public:
    // `allowedOrigins`: scheme://host[:port] without trailing slash; a URL is allowed when it
    // lies under one of them. The cookie jar lives in `cacheDir`/.cookies.
    HttpService(QStringList allowedOrigins, QString cacheDir, QObject *parent = nullptr);

    bool isAllowed(const QUrl &url) const;
    // Fails with HostError: Refused (origin not allowed, nothing is sent; or a redirect that
    // was not followed), Network (no answer, or an answer over the size limit) or Aborted (the
    // caller's signal fired). Any HTTP status is an answer.
    //
    // A write (any method but GET and HEAD) is sent once: the network layer may not resend it
    // on its own after a connection closed (it would be a second sale the program never
    // decided to send), so such a close fails the request instead. Redirects are followed
    // only for reads and only within the request's own origin.
    QCoro::Task<HttpResponse> fetch(HttpRequest request);
    QNetworkAccessManager *network() { return &m_nam; }

private:
    QList<QUrl> m_allowed;
    QNetworkAccessManager m_nam;
};

} // namespace tdx
