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
#include <algorithm>
#include <cstring>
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

namespace {

bool isRead(const QByteArray &method) { return method == "GET" || method == "HEAD"; }

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const auto defPort = [](const QUrl &u) { return u.scheme() == QLatin1String("https") ? 443 : 80; };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defPort(a)) == b.port(defPort(b));
}

// A request body that can be read once from its start. Qt's HTTP layer resends a request by
// itself when the connection closes before the answer, rewinding its body; this body refuses
// to rewind once any byte has gone out, so that resend fails (ContentReSendError) and the
// caller learns there was no answer.
class OneShotBody : public QIODevice {
public:
    OneShotBody(QByteArray data, QObject *parent) : QIODevice(parent), m_data(std::move(data))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_data.size(); }
    bool seek(qint64 pos) override
    {
        if (pos < m_readUpTo || pos > m_data.size()) return false;
        m_pos = pos;
        return QIODevice::seek(pos);
    }
    bool reset() override { return seek(0); }
    bool atEnd() const override { return m_pos >= m_data.size(); }

protected:
    qint64 readData(char *out, qint64 maxSize) override
    {
        const qint64 n = std::min(maxSize, qint64(m_data.size()) - m_pos);
        if (n <= 0) return m_pos >= m_data.size() ? -1 : 0;
        std::memcpy(out, m_data.constData() + m_pos, std::size_t(n));
        m_pos += n;
        m_readUpTo = std::max(m_readUpTo, m_pos);
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
    qint64 m_readUpTo = 0;
};

} // namespace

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
    } else if (!isRead(request.method)) {
        // HTTP/2 is left out for writes: the one-shot body is what keeps a write from being
        // resent, and only the HTTP/1.1 path is known to honour it.
        nreq.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        auto *body = new OneShotBody(request.body.value_or(QByteArray()), nullptr);
        nreq.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
        raw = m_nam.sendCustomRequest(nreq, request.method, body);
        body->setParent(raw);
    } else {
        raw = m_nam.sendCustomRequest(nreq, request.method, request.body.value_or(QByteArray()));
    }
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(raw, [](QNetworkReply *r) { r->deleteLater(); });

    // A read may follow a redirect inside its own origin; a redirect elsewhere (even to the
    // other built-in origin) would carry the token and the tenant away, and a write is never
    // redirected: its body would go somewhere the program did not choose.
    auto refusedRedirect = std::make_shared<bool>(false);
    connect(raw, &QNetworkReply::redirected, raw, [this, raw, refusedRedirect, from = request.url, read = isRead(request.method)](const QUrl &to) {
        if (read && sameOrigin(from, to) && isAllowed(to)) {
            emit raw->redirectAllowed();
            return;
        }
        *refusedRedirect = true;
        raw->abort();
    });
    // The size limit: an announced length over it fails at the head, a body that grows over it
    // fails as soon as it does, before it fills the memory.
    auto tooLarge = std::make_shared<bool>(false);
    const qint64 maxBytes = request.maxBodyBytes;
    connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, tooLarge, maxBytes] {
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes) {
            *tooLarge = true;
            raw->abort();
        }
    });
    // Counted on what the reply holds for reading, after any decompression: a small compressed
    // answer may unpack to gigabytes.
    connect(raw, &QNetworkReply::readyRead, raw, [raw, tooLarge, maxBytes] {
        if (raw->bytesAvailable() > maxBytes && !*tooLarge) {
            *tooLarge = true;
            raw->abort();
        }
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
    if (*tooLarge)
        throw HostError(QStringLiteral("respuesta demasiado grande (más de %1 bytes)").arg(maxBytes), HostError::Kind::Network);
    if (*refusedRedirect)
        throw HostError(QStringLiteral("redirección no permitida: %1").arg(request.url.toString(QUrl::RemoveQuery)),
                        HostError::Kind::Refused);
    if (err == QNetworkReply::OperationCanceledError) {
        if (request.signal && request.signal->isAborted())
            throw HostError(QStringLiteral("cancelada"), HostError::Kind::Aborted);
        throw HostError(QStringLiteral("solicitud interrumpida"), HostError::Kind::Network);
    }
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A success whose body could not be read (a decompression that failed or unpacked beyond
    // the network layer's safety ratio) is no answer, not an empty one.
    const bool unreadableSuccess = err != QNetworkReply::NoError && status.toInt() >= 200 && status.toInt() <= 299;
    if (isTransportError(err) || !status.isValid() || unreadableSuccess)
        throw HostError(raw->errorString(), HostError::Kind::Network);

    HttpResponse out;
    out.status = status.toInt();
    out.statusText = raw->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    out.headers = raw->rawHeaderPairs();
    out.body = raw->readAll();
    co_return out;
}

} // namespace tdx
