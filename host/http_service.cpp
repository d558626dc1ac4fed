#include "host/http_service.h"

#include "host/host_error.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QSaveFile>
#include <memory>

namespace tdx {

QByteArray HttpResponse::header(QByteArrayView name) const
{
    for (const auto &[k, v] : headers)
        if (QByteArrayView(k).compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

PersistentCookieJar::PersistentCookieJar(QString filePath, QObject *parent)
    : QNetworkCookieJar(parent), m_path(std::move(filePath))
{
    load();
}

void PersistentCookieJar::load()
{
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly)) return;
    QList<QNetworkCookie> cookies;
    const auto lines = f.readAll().split('\n');
    for (const QByteArray &line : lines)
        if (!line.trimmed().isEmpty()) cookies += QNetworkCookie::parseCookies(line);
    setAllCookies(cookies);
}

void PersistentCookieJar::save() const
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile out(m_path);
    if (!out.open(QIODevice::WriteOnly)) return;
    const auto cookies = allCookies();
    for (const QNetworkCookie &c : cookies) {
        out.write(c.toRawForm(QNetworkCookie::Full));
        out.write("\n");
    }
    out.commit();  // best effort: a lost cookie only costs a fresh one
}

bool PersistentCookieJar::setCookiesFromUrl(const QList<QNetworkCookie> &cookies, const QUrl &url)
{
    const bool changed = QNetworkCookieJar::setCookiesFromUrl(cookies, url);
    if (changed) save();
    return changed;
}

HttpService::HttpService(QStringList allowedOrigins, QString cacheDir, QObject *parent) : QObject(parent)
{
    for (const QString &o : allowedOrigins) {
        QUrl u(o);
        if (u.isValid() && !u.host().isEmpty()) m_allowed.push_back(u);
    }
    m_nam.setCookieJar(new PersistentCookieJar(QDir(cacheDir).filePath(QStringLiteral(".cookies")), &m_nam));
    // Redirects are followed only while they stay inside the allowed origins.
    m_nam.setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

bool HttpService::isAllowed(const QUrl &url) const
{
    if (!url.isValid() || !url.userInfo().isEmpty()) return false;
    for (const QUrl &o : m_allowed) {
        if (url.scheme().compare(o.scheme(), Qt::CaseInsensitive) != 0) continue;
        if (url.host().compare(o.host(), Qt::CaseInsensitive) != 0) continue;
        const int defPort = o.scheme() == QLatin1String("https") ? 443 : 80;
        if (url.port(defPort) != o.port(defPort)) continue;
        // The pattern is "<origin>/*": the origin's own path must prefix the URL's.
        const QString base = o.path();
        if (!base.isEmpty() && base != QLatin1String("/") && !url.path().startsWith(base)) continue;
        return true;
    }
    return false;
}

static bool isTransportError(QNetworkReply::NetworkError e)
{
    // Codes below 200 are connection and proxy failures; 399 is a broken protocol exchange.
    return (e > QNetworkReply::NoError && e < 200) || e == QNetworkReply::ProtocolFailure ||
           e == QNetworkReply::UnknownNetworkError;
}

QCoro::Task<HttpResponse> HttpService::fetch(HttpRequest request)
{
    if (!isAllowed(request.url))
        throw HostError(QStringLiteral("url no permitida: %1").arg(request.url.toString(QUrl::RemoveQuery)),
                        HostError::Kind::Refused);
    if (request.signal && request.signal->isAborted()) throw HostError(QStringLiteral("cancelada"), HostError::Kind::Aborted);

    QNetworkRequest nreq(request.url);
    nreq.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    nreq.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    for (const auto &[k, v] : request.headers) nreq.setRawHeader(k, v);

    QNetworkReply *raw = nullptr;
    if (request.multipart) {
        auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const FormPart &p : *request.multipart) {
            QHttpPart part;
            QString disp = QStringLiteral("form-data; name=\"%1\"").arg(p.name);
            if (!p.fileName.isEmpty()) disp += QStringLiteral("; filename=\"%1\"").arg(p.fileName);
            part.setHeader(QNetworkRequest::ContentDispositionHeader, disp);
            if (!p.contentType.isEmpty()) part.setHeader(QNetworkRequest::ContentTypeHeader, p.contentType);
            part.setBody(p.data);
            multi->append(part);
        }
        raw = m_nam.sendCustomRequest(nreq, request.method, multi);
        multi->setParent(raw);
    } else {
        raw = m_nam.sendCustomRequest(nreq, request.method, request.body.value_or(QByteArray()));
    }
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(raw, [](QNetworkReply *r) { r->deleteLater(); });

    connect(raw, &QNetworkReply::redirected, raw, [this, raw](const QUrl &to) {
        if (isAllowed(to)) emit raw->redirectAllowed();
        else raw->abort();
    });
    if (request.onHead) {
        auto once = std::make_shared<bool>(false);
        connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, once, cb = request.onHead] {
            if (*once || !raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return;
            *once = true;
            cb();
        });
    }
    QMetaObject::Connection abortConn;
    if (request.signal) abortConn = connect(request.signal.data(), &AbortSignal::aborted, raw, &QNetworkReply::abort);

    if (!raw->isFinished()) co_await qCoro(raw, &QNetworkReply::finished);
    QObject::disconnect(abortConn);

    const auto err = raw->error();
    if (err == QNetworkReply::OperationCanceledError) {
        if (request.signal && request.signal->isAborted())
            throw HostError(QStringLiteral("cancelada"), HostError::Kind::Aborted);
        throw HostError(QStringLiteral("redirección no permitida"), HostError::Kind::Refused);
    }
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransportError(err) || !status.isValid())
        throw HostError(raw->errorString(), HostError::Kind::Network);

    HttpResponse out;
    out.status = status.toInt();
    out.statusText = raw->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    out.headers = raw->rawHeaderPairs();
    out.body = raw->readAll();
    co_return out;
}

} // namespace tdx
