#pragma once
// The ERP HTTP client: every request to the ERP server goes through here.
#include "host/async.h"
#include "host/http_service.h"
#include "host/json.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <exception>
#include <optional>
#include <stdexcept>

namespace tdx {

class AppEvents;
class SecureStore;

inline constexpr int DEFAULT_TIMEOUT_MS = 20000;
inline constexpr int DEFAULT_UPLOAD_TIMEOUT_MS = 60000;
inline constexpr int DEFAULT_HEALTH_TIMEOUT_MS = 6000;

// The server answered with a status outside 200–299.
class ApiError : public std::runtime_error {
public:
    ApiError(int status, QString message, Json body)
        : std::runtime_error(message.toStdString()), status(status), message(std::move(message)), body(std::move(body)) {}
    int status;
    QString message;
    Json body;  // parsed JSON, raw text, or null
};

// The request never got an answer.
class OfflineError : public std::runtime_error {
public:
    OfflineError() : std::runtime_error("offline") {}
};

struct RequestOptions {
    QByteArray method = "GET";
    std::optional<Json> body;
    bool anonymous = false;
    QPointer<AbortSignal> signal;
    int timeoutMs = DEFAULT_TIMEOUT_MS;
    bool silentOffline = false;
};

// Bytes fetched with the session headers, for pictures and media the screens display.
struct Blob {
    QByteArray data;
    QByteArray contentType;
};

// The empty text gives null; text that is not JSON stays text.
Json safeJson(const QByteArray &text);
// The server's own message in an error body, if it sent one.
std::optional<QString> extractMessage(const Json &value);
// No answer, 5xx or 429: worth another attempt.
bool isTransient(std::exception_ptr error);
// "?a=1&b=x" from a record, dropping null and empty members; "" when none remain.
QString qs(const Json &record);

class ErpClient : public QObject {
    Q_OBJECT
public:
    ErpClient(HttpService *http, SecureStore *store, AppEvents *events, QObject *parent = nullptr);

    QCoro::Task<Json> apiFetch(QString path, RequestOptions options = {});
    // Reads retry transient failures twice (after 300 and 600 ms).
    QCoro::Task<Json> get(QString path, QPointer<AbortSignal> signal = nullptr);
    QCoro::Task<Json> getWithRetry(QString path, QPointer<AbortSignal> signal = nullptr, int retries = 2);
    // A read (with the same retries) whose 2xx body comes back as the bytes received, for
    // answers large enough to be parsed away from the interface thread. The caller treats a
    // body that is not JSON as no answer. Failures throw as for get().
    QCoro::Task<QByteArray> getBytes(QString path);
    // Writes are sent once.
    QCoro::Task<Json> post(QString path, std::optional<Json> body = std::nullopt, bool anonymous = false);
    QCoro::Task<Json> put(QString path, std::optional<Json> body = std::nullopt);
    QCoro::Task<Json> patch(QString path, std::optional<Json> body = std::nullopt);
    QCoro::Task<Json> del(QString path);
    QCoro::Task<Json> apiUpload(QString path, QList<FormPart> form, int timeoutMs = DEFAULT_UPLOAD_TIMEOUT_MS);
    QCoro::Task<Blob> fetchBlobUrl(QString path);
    // True only when the ERP itself answers; never throws.
    QCoro::Task<bool> pingHealth(std::optional<int> timeoutMs = std::nullopt);

    // Origin from the settings (api_base), else the default production origin.
    QCoro::Task<QString> baseUrl();
    // Waits between read attempts; tests may shorten them.
    void setRetryBaseDelayMs(int ms) { m_retryBaseMs = ms; }

private:
    struct Exchange {
        HttpResponse response;
        QByteArray sentAuthorization;
    };
    // Sends one request; OfflineError when no answer came.
    QCoro::Task<Exchange> exchange(QString path, RequestOptions options);
    QCoro::Task<QUrl> urlFor(QString path);
    QCoro::Task<QList<QPair<QByteArray, QByteArray>>> sessionHeaders(bool json);
    // A 2xx body that is not JSON (or nests too deep) is no answer of the ERP: OfflineError,
    // with the server-down event unless `silentOffline`. With `textIsAnswer` (reads), a short
    // plain text that is no page ("INVALID") is the answer, given as a JSON text.
    // A 401 raises `unauthorized` only when `sentAuthorization` is still the session's.
    Json readOrThrow(const HttpResponse &response, bool anonymous, bool silentOffline, const QByteArray &sentAuthorization,
                     bool textIsAnswer = false);
    bool sentWithCurrentToken(const QByteArray &sentAuthorization) const;

    HttpService *m_http;
    SecureStore *m_store;
    AppEvents *m_events;
    int m_retryBaseMs = 300;
};

} // namespace tdx
