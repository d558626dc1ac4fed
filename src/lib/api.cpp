#include "lib/api.h"

#include "host/host_error.h"
#include "lib/app_events.h"
#include "lib/config.h"
#include "lib/device_settings.h"
#include "lib/secure_store.h"

#include <QTimer>
#include <charconv>
#include <cmath>

namespace tdx {

Json safeJson(const QByteArray &text)
{
    if (text.isEmpty()) return nullptr;
    Json parsed = parseJson(std::string_view(text.constData(), std::size_t(text.size())));
    if (parsed.is_discarded()) return Json(text.toStdString());
    return parsed;
}

std::optional<QString> extractMessage(const Json &value)
{
    if (!value.is_object()) return std::nullopt;
    if (auto it = value.find("message"); it != value.end() && it->is_string()) return jsonText(*it);
    if (auto it = value.find("error"); it != value.end() && it->is_object())
        if (auto m = it->find("message"); m != it->end() && m->is_string()) return jsonText(*m);
    if (auto it = value.find("errors"); it != value.end() && it->is_object() && !it->empty()) {
        const Json &first = it->begin().value();  // members keep the order received
        if (first.is_array() && !first.empty() && first[0].is_string()) return jsonText(first[0]);
    }
    return std::nullopt;
}

bool isTransient(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const OfflineError &) {
        return true;
    } catch (const ApiError &e) {
        return e.status >= 500 || e.status == 429;
    } catch (...) {
        return false;
    }
}

namespace {
QByteArray authorizationOf(const QList<QPair<QByteArray, QByteArray>> &headers)
{
    for (const auto &[name, value] : headers)
        if (name == "Authorization") return value;
    return {};
}

// A number as a query value: the shortest plain decimal that reads back as it, so a whole number
// held as a double is "2", not "2.0", and no exponent appears ("1e21" is written out).
QString plainNumber(const Json &v)
{
    if (v.is_number_integer() || v.is_number_unsigned()) return QString::fromStdString(v.dump());
    const double d = v.get<double>();
    if (!std::isfinite(d)) return QString::fromStdString(v.dump());
    if (d == 0) return QStringLiteral("0");  // -0.0 too
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

QString formEncode(const QString &s)
{
    return QString::fromLatin1(s.toUtf8().toPercentEncoding(" ").replace(' ', '+'));
}
} // namespace

QString qs(const Json &record)
{
    if (!record.is_object()) return {};
    QStringList pairs;
    for (auto it = record.begin(); it != record.end(); ++it) {
        const Json &v = it.value();
        QString text;
        if (v.is_null()) continue;
        if (v.is_string()) {
            if (v.get_ref<const std::string &>().empty()) continue;
            text = jsonText(v);
        } else if (v.is_boolean()) {
            text = v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
        } else if (v.is_number()) {
            text = plainNumber(v);
        } else {
            text = QString::fromStdString(v.dump());
        }
        pairs << formEncode(QString::fromStdString(it.key())) + QLatin1Char('=') + formEncode(text);
    }
    return pairs.isEmpty() ? QString() : QLatin1Char('?') + pairs.join(QLatin1Char('&'));
}

ErpClient::ErpClient(HttpService *http, SecureStore *store, AppEvents *events, QObject *parent)
    : QObject(parent), m_http(http), m_store(store), m_events(events)
{
}

QCoro::Task<QString> ErpClient::baseUrl()
{
    const Json base = co_await m_store->get(STORE_KEYS.apiBase);
    QString b = base.is_string() && !base.get_ref<const std::string &>().empty() ? jsonText(base) : APP.defaultApiBase;
    while (b.endsWith(QLatin1Char('/'))) b.chop(1);
    co_return b;
}

QCoro::Task<QUrl> ErpClient::urlFor(QString path)
{
    if (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    co_return QUrl(co_await baseUrl() + QLatin1Char('/') + path);
}

QCoro::Task<QList<QPair<QByteArray, QByteArray>>> ErpClient::sessionHeaders(bool json)
{
    using Header = QPair<QByteArray, QByteArray>;
    QList<Header> h;
    h.append(Header("Accept", "application/json"));
    if (json) h.append(Header("Content-Type", "application/json"));
    // Read on every request so a new login takes effect at once.
    const Json token = co_await m_store->get(STORE_KEYS.token);
    if (token.is_string() && !token.get_ref<const std::string &>().empty())
        h.append(Header("Authorization", "Bearer " + QByteArray::fromStdString(token.get<std::string>())));
    const Json tenant = co_await m_store->get(STORE_KEYS.tenant);
    if (!tenant.is_null() && !jsonText(tenant).isEmpty()) h.append(Header("X-Tenant", jsonText(tenant).toUtf8()));
    co_return h;
}

bool ErpClient::sentWithCurrentToken(const QByteArray &sentAuthorization) const
{
    const Json token = m_store->peek(STORE_KEYS.token);
    const QByteArray current =
        token.is_string() && !token.get_ref<const std::string &>().empty() ? "Bearer " + QByteArray::fromStdString(token.get<std::string>()) : QByteArray();
    return current == sentAuthorization;
}

namespace {

// A short plain text answered by the ERP itself ("INVALID" from the NIT look-up): not a page
// (HTML or XML starts with '<') and not JSON cut short or nested too deep.
bool isPlainTextAnswer(const QByteArray &body)
{
    const QByteArray t = body.trimmed();
    if (t.isEmpty() || t.size() > 1024) return false;
    const char first = t.front();
    return first != '<' && first != '{' && first != '[';
}

} // namespace

Json ErpClient::readOrThrow(const HttpResponse &response, bool anonymous, bool silentOffline, const QByteArray &sentAuthorization,
                            bool textIsAnswer)
{
    const bool success = response.status >= 200 && response.status <= 299;
    if (success && !response.body.isEmpty()) {
        Json value = parseJson(std::string_view(response.body.constData(), std::size_t(response.body.size())));
        // A read answered with a plain word is the ERP's answer, as text; the reader of that
        // read decides what it means. It says nothing about the server being down.
        if (value.is_discarded() && textIsAnswer && isPlainTextAnswer(response.body))
            return Json(response.body.trimmed().toStdString());
        if (value.is_discarded()) {
            // A 2xx page that is not JSON comes from something between the program and the
            // ERP (a captive portal, a proxy's error page), not from the ERP: no answer from
            // the server. A read falls back to what is stored; a write stays in doubt.
            if (!silentOffline) emit m_events->serverDown();
            throw OfflineError();
        }
        return value;
    }
    Json value = safeJson(response.body);
    if (response.status < 200 || response.status > 299) {
        // Only a rejection of the session still in use ends it: the answer to a request sent
        // with an earlier token (a sync run that started before a new sign-in) must not sign
        // the new session out.
        if (response.status == 401 && !anonymous && sentWithCurrentToken(sentAuthorization)) emit m_events->unauthorized();
        QString message = extractMessage(value).value_or(QStringLiteral("HTTP %1").arg(response.status));
        throw ApiError(response.status, std::move(message), std::move(value));
    }
    return value;
}

QCoro::Task<ErpClient::Exchange> ErpClient::exchange(QString path, RequestOptions options)
{
    HttpRequest req;
    req.method = options.method;
    req.url = co_await urlFor(path);
    if (options.anonymous) req.headers = {{"Accept", "application/json"}, {"Content-Type", "application/json"}};
    else req.headers = co_await sessionHeaders(true);
    const QByteArray sentAuthorization = authorizationOf(req.headers);
    if (options.body) req.body = QByteArray::fromStdString(options.body->dump());

    // One cancellation for the time-out and the caller's own. The time-out covers the whole
    // exchange, body included: a proxy that sends a head and then stalls must not hold the
    // counter (or a sync run) for ever.
    AbortSignal cancel;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &cancel, &AbortSignal::abort);
    QMetaObject::Connection callerConn;
    if (options.signal) {
        if (options.signal->isAborted()) cancel.abort();
        else callerConn = connect(options.signal.data(), &AbortSignal::aborted, &cancel, &AbortSignal::abort);
    }
    timer.start(options.timeoutMs);
    req.signal = &cancel;

    HttpResponse response;
    bool failed = false;
    try {
        response = co_await m_http->fetch(std::move(req));
    } catch (const HostError &) {
        failed = true;
    }
    timer.stop();
    QObject::disconnect(callerConn);
    if (failed) {
        if (!options.silentOffline) emit m_events->serverDown();
        throw OfflineError();
    }
    co_return Exchange{std::move(response), sentAuthorization};
}

QCoro::Task<Json> ErpClient::apiFetch(QString path, RequestOptions options)
{
    const bool anonymous = options.anonymous, silent = options.silentOffline;
    // Only a read takes a plain text as an answer: a write answered so is in doubt.
    const bool read = options.method == "GET";
    const Exchange x = co_await exchange(std::move(path), std::move(options));
    co_return readOrThrow(x.response, anonymous, silent, x.sentAuthorization, read);
}

QCoro::Task<QByteArray> ErpClient::getBytes(QString path)
{
    constexpr int kRetries = 2;
    const QPointer<ErpClient> self(this);  // see getWithRetry
    for (int attempt = 0;; ++attempt) {
        std::exception_ptr failure;
        try {
            RequestOptions o;
            o.silentOffline = attempt < kRetries;
            const Exchange x = co_await exchange(path, o);
            const int status = x.response.status;
            if (status >= 200 && status <= 299) co_return x.response.body;
            readOrThrow(x.response, false, o.silentOffline, x.sentAuthorization);  // throws for a refusal
            co_return x.response.body;
        } catch (...) {
            failure = std::current_exception();
        }
        if (attempt >= kRetries || !isTransient(failure)) std::rethrow_exception(failure);
        co_await sleepMs(m_retryBaseMs * (1 << attempt));
        if (!self) std::rethrow_exception(failure);
    }
}

QCoro::Task<Json> ErpClient::getWithRetry(QString path, QPointer<AbortSignal> signal, int retries)
{
    // A read may still be waiting to retry when the program (or a test's context) closes.
    const QPointer<ErpClient> self(this);
    for (int attempt = 0;; ++attempt) {
        std::exception_ptr failure;
        try {
            RequestOptions o;
            o.signal = signal;
            o.silentOffline = attempt < retries;
            co_return co_await apiFetch(path, o);
        } catch (...) {
            failure = std::current_exception();
        }
        if (attempt >= retries || !isTransient(failure)) std::rethrow_exception(failure);
        co_await sleepMs(m_retryBaseMs * (1 << attempt));
        if (!self) std::rethrow_exception(failure);
    }
}

QCoro::Task<Json> ErpClient::get(QString path, QPointer<AbortSignal> signal) { return getWithRetry(std::move(path), signal, 2); }

QCoro::Task<Json> ErpClient::post(QString path, std::optional<Json> body, bool anonymous)
{
    RequestOptions o;
    o.method = "POST";
    o.body = std::move(body);
    o.anonymous = anonymous;
    return apiFetch(std::move(path), std::move(o));
}

QCoro::Task<Json> ErpClient::put(QString path, std::optional<Json> body)
{
    RequestOptions o;
    o.method = "PUT";
    o.body = std::move(body);
    return apiFetch(std::move(path), std::move(o));
}

QCoro::Task<Json> ErpClient::patch(QString path, std::optional<Json> body)
{
    RequestOptions o;
    o.method = "PATCH";
    o.body = std::move(body);
    return apiFetch(std::move(path), std::move(o));
}

QCoro::Task<Json> ErpClient::del(QString path)
{
    RequestOptions o;
    o.method = "DELETE";
    return apiFetch(std::move(path), std::move(o));
}

QCoro::Task<Json> ErpClient::apiUpload(QString path, QList<FormPart> form, int timeoutMs)
{
    HttpRequest req;
    req.method = "POST";
    req.url = co_await urlFor(path);
    req.headers = co_await sessionHeaders(false);
    const QByteArray sentAuthorization = authorizationOf(req.headers);
    req.multipart = std::move(form);
    AbortSignal cancel;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &cancel, &AbortSignal::abort);
    timer.start(timeoutMs);
    req.signal = &cancel;
    HttpResponse response;
    bool failed = false;
    try {
        response = co_await m_http->fetch(std::move(req));
    } catch (const HostError &) {
        failed = true;
    }
    if (failed) throw OfflineError();  // uploads raise no server-down event
    co_return readOrThrow(response, false, true, sentAuthorization);
}

QCoro::Task<Blob> ErpClient::fetchBlobUrl(QString path)
{
    HttpRequest req;
    req.url = co_await urlFor(path);
    auto headers = co_await sessionHeaders(false);
    for (const auto &h : headers)
        if (h.first != "Accept") req.headers.append(h);
    HttpResponse response;
    try {
        response = co_await m_http->fetch(std::move(req));
    } catch (const HostError &e) {
        throw std::runtime_error(e.what());  // a plain failure: no offline mode for media
    }
    if (response.status < 200 || response.status > 299)
        throw ApiError(response.status, QStringLiteral("HTTP %1").arg(response.status), nullptr);
    co_return Blob{response.body, response.header("Content-Type")};
}

QCoro::Task<bool> ErpClient::pingHealth(std::optional<int> timeoutMs)
{
    int timeout = DEFAULT_HEALTH_TIMEOUT_MS;
    if (timeoutMs) {
        timeout = *timeoutMs;
    } else {
        try {
            const Json configured = co_await m_store->get(STORE_KEYS.healthTimeout);
            timeout = healthTimeoutMs(configured, DEFAULT_HEALTH_TIMEOUT_MS);
        } catch (...) {
        }
    }
    // One timer for the whole probe, the fallback included.
    AbortSignal cancel;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &cancel, &AbortSignal::abort);
    timer.start(timeout);

    try {
        HttpRequest health;
        health.url = co_await urlFor(QStringLiteral("api/health"));
        health.headers = {{"Accept", "application/json"}};
        health.signal = &cancel;
        const HttpResponse r = co_await m_http->fetch(std::move(health));
        const bool jsonType = r.header("Content-Type").contains("json");
        if (r.status >= 200 && r.status <= 299 && jsonType) {
            const Json body = parseJson(std::string_view(r.body.constData(), std::size_t(r.body.size())));
            if (body.is_discarded()) co_return false;  // claims JSON but is not
            if (body.is_object() && body.value("service", Json()) == "tdx-erp" && body.value("ok", Json()) == true)
                co_return true;
        }
        // Not our health answer (an old server, a proxy, a portal): ask for something only the ERP has.
        HttpRequest fallback;
        fallback.url = co_await urlFor(QStringLiteral("connector/api/business-details"));
        fallback.headers = co_await sessionHeaders(true);
        fallback.signal = &cancel;
        const HttpResponse f = co_await m_http->fetch(std::move(fallback));
        if (f.status < 200 || f.status > 299 || !f.header("Content-Type").contains("json")) co_return false;
        const Json body = parseJson(std::string_view(f.body.constData(), std::size_t(f.body.size())));
        co_return body.is_object() && body.contains("data");
    } catch (...) {
        co_return false;
    }
}

} // namespace tdx
