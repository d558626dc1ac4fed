/*
 * Sends one write to the ERP, sorts whatever comes back into a verdict, and keeps the table of
 * operations by kind. `sendWrite` asks the operation for the path, posts the payload, then hands a
 * successful answer to the operation's `read`, which can use `storedRecord` to demand a named row.
 * Failures travel as exceptions up to `sendWrite`, which turns the expected ones into fields of
 * `WriteResult`; `throwWriteFailure` makes an `ApiError` of such a result again. Lookups of a kind
 * nobody registered fall back to generic wording.
 */
#include "lib/write_operation.h"

#include "lib/api.h"
#include "lib/logger.h"
#include "lib/wire.h"

namespace tdx {

// A 500 is not in the set, so `sendWrite` reads it as a refusal, while a 503 or a 302 leaves the
// write in doubt.
bool isInDoubtStatus(int status)
{
    // A redirect is not followed for a write (its body would go where the program did not
    // choose), so the write was not decided either.
    if (status >= 300 && status <= 399) return true;
    return status == 408 || status == 429 || status == 502 || status == 503 || status == 504;
}

Json storedRecord(const Json &answer, const char *what)
{
    Json record = wire::unwrapWrite(answer);  // throws the refusal
    // `unwrapWrite` opens an outer list only, so `data` may still be a list: `{"data":[{"id":7}]}`
    // arrives here as `[{"id":7}]` and becomes `{"id":7}`. An empty list becomes null, which the
    // object check below turns into doubt.
    if (record.is_array()) record = record.empty() ? Json() : record.front();
    const Json *id = wire::member(record, "id");
    if (!record.is_object() || !id || !wire::positiveId(*id))
        throw WriteInDoubt(std::string("la respuesta ") + what + " no nombra el registro guardado");
    return record;
}

// `api`, `operation` and `logger` are held by reference across the suspension, so they must
// outlive the task; `payload` and `meta` are the coroutine's own copies.
QCoro::Task<WriteResult> sendWrite(ErpClient &api, const WriteOperation &operation, Json payload, Json meta,
                                   Logger &logger)
{
    WriteResult result;
    QString path;
    try {
        path = operation.path(meta);
    } catch (const std::invalid_argument &e) {
        // Nothing has been sent yet, so this is a plain refusal and not a doubt. `status` stays 0,
        // which `throwWriteFailure` reports as 400.
        result.verdict = WriteVerdict::Refused;
        result.message = QString::fromUtf8(e.what());
        co_return result;
    }
    Json answer;
    try {
        std::optional<Json> body = std::move(payload);
        answer = co_await api.post(path, std::move(body));
    } catch (const OfflineError &) {
        result.verdict = WriteVerdict::InDoubt;
        result.message = QStringLiteral("sin respuesta del servidor");
        co_return result;
    } catch (const ApiError &e) {
        result.status = e.status;
        result.message = e.message;
        result.body = e.body;
        // 401 needs its own branch: it is no in-doubt status, so it would otherwise end as
        // `Refused` and the write would count as decided.
        if (e.status == 401) result.verdict = WriteVerdict::Unauthorized;
        else if (isInDoubtStatus(e.status)) result.verdict = WriteVerdict::InDoubt;
        else result.verdict = WriteVerdict::Refused;
        co_return result;
    }
    // `post` returns only the body, so any success is noted as 200, a 204 included. A refusal
    // found by `read` overwrites it below; an unrecognised answer keeps it.
    result.status = 200;
    try {
        result.record = operation.read(answer, logger);
        result.verdict = WriteVerdict::Settled;
    } catch (const ApiError &e) {
        // Only `ApiError` and `WriteInDoubt` are turned into verdicts here; any other exception
        // from `read` leaves the coroutine.
        result.verdict = WriteVerdict::Refused;
        result.status = e.status;
        result.message = e.message;
        result.body = e.body;
    } catch (const WriteInDoubt &e) {
        result.verdict = WriteVerdict::InDoubt;
        result.message = QString::fromUtf8(e.what());
        logger.warn(QStringLiteral("sync"), QStringLiteral("Respuesta no reconocible a %1: queda en cola").arg(operation.kind()),
                    Json{{"why", e.what()}, {"answer", (answer.is_string() ? answer.get<std::string>() : answer.dump()).substr(0, 200)}});
    }
    co_return result;
}

void throwWriteFailure(const WriteResult &result)
{
    throw ApiError(result.status > 0 ? result.status : 400, result.message, result.body);
}

void WriteOperations::add(std::unique_ptr<WriteOperation> operation)
{
    const OutboxKind kind = operation->kind();
    // Adding a kind a second time destroys the earlier operation, and pointers that `find` gave
    // out for it dangle.
    m_byKind[kind] = std::move(operation);
}

// The registry keeps ownership of the returned operation; null means the kind is not registered.
const WriteOperation *WriteOperations::find(const OutboxKind &kind) const
{
    const auto it = m_byKind.find(kind);
    return it == m_byKind.end() ? nullptr : it->second.get();
}

QString WriteOperations::label(const OutboxKind &kind) const
{
    const WriteOperation *operation = find(kind);
    return operation ? operation->label() : kind;
}

QString WriteOperations::noun(const OutboxKind &kind) const
{
    const WriteOperation *operation = find(kind);
    return operation ? operation->noun() : QStringLiteral("la operación");
}

QString WriteOperations::describe(const OutboxItem &item, const QString &currency) const
{
    if (const WriteOperation *operation = find(item.kind)) return operation->describe(item, currency);
    return QStringLiteral("el elemento #%1 (%2)").arg(item.id).arg(item.kind);
}

} // namespace tdx
