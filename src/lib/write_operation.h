#pragma once
// Queued writes: one operation class per kind of write that may wait in the outbox (a sale, a
// payment, ...). The class names the request and reads its answer; the first send and the sync
// engine's replay both go through sendWrite, so an answer reads the same in both places.
//
// A write is money. Only a recognisable answer settles it; a refusal is the server's "no"; and
// a write that was sent without a final answer (no answer, a time-out, a gateway's 502/503/504,
// an answer that is not the ERP's) is in doubt: the server may have recorded it, so it is
// queued with the same idempotency key and the replay settles it. The transport never resends
// a write by itself.
#include "host/json.h"
#include "lib/outbox.h"

#include <QCoroTask>
#include <QString>
#include <map>
#include <memory>
#include <stdexcept>

namespace tdx {

class ErpClient;
class Logger;

// A 2xx answer that neither settles nor refuses the write (an HTML page, `{}`, a bare message,
// `{"data": null}`, an id that names no record): the server may or may not have recorded it.
class WriteInDoubt : public std::runtime_error {
public:
    explicit WriteInDoubt(const std::string &why) : std::runtime_error(why) {}
};

class WriteOperation {
public:
    virtual ~WriteOperation() = default;
    virtual OutboxKind kind() const = 0;
    // The kind in the queue's table: "Venta".
    virtual QString label() const = 0;
    // What could not be stored, in "No se puede guardar la venta en este equipo: …".
    virtual QString noun() const = 0;
    // A queued row as a person recognises it, from what was queued: "la venta #12 del
    // 01/05/2024 10:15 por Q 6.25". The repair actions name the row with it.
    virtual QString describe(const OutboxItem &item, const QString &currency) const = 0;
    // The request path for a row with this routing data. Throws std::invalid_argument when the
    // data names none (the row is then refused with that reason).
    virtual QString path(const Json &meta) const = 0;
    // Reads a 2xx answer: the settled record. Throws ApiError 400 for a refusal and WriteInDoubt
    // for an answer that cannot be trusted either way. Only an answer that names the stored
    // record settles a write: a module's operation reads its answer with storedRecord.
    virtual Json read(const Json &answer, Logger &logger) const = 0;
};

// The one reading of a 2xx answer to a queued write whose answer carries the stored record
// (`what` names the write in the reason). A refusal shape of the wire reader throws ApiError
// 400; the record (the answer's `data`, or the answer, or a list's first element) with a whole
// `id` above 0 is returned; anything else throws WriteInDoubt: a 2xx that names no stored
// record is never taken for a success.
Json storedRecord(const Json &answer, const char *what);

enum class WriteVerdict {
    Settled,       // the server recorded it
    Refused,       // the server said no: a 4xx, a 500, or a refusal in a 2xx body
    InDoubt,       // sent without a final answer: keep it queued with its key
    Unauthorized,  // 401: the session is gone; nothing is decided about this write
};

struct WriteResult {
    WriteVerdict verdict = WriteVerdict::InDoubt;
    Json record;      // Settled: what read() made of the answer
    QString message;  // Refused: the server's words, or the reason; InDoubt: why, for the log
    int status = 0;   // the HTTP status; 400 for a refusal in a 2xx body
    Json body;        // Refused: what the server sent
};

// The failure a caller reports for a refused or unauthorized write: ApiError with the status,
// the server's words and its body, as the HTTP client would have thrown it.
[[noreturn]] void throwWriteFailure(const WriteResult &result);

// Statuses that say a gateway or the server could not finish, or a redirect that is not
// followed: not that the ERP refused.
bool isInDoubtStatus(int status);

// One POST of `payload`, read by `operation`. Never resends; never throws for what the server
// answered (the verdict says it); throws only what the HTTP client cannot report otherwise.
QCoro::Task<WriteResult> sendWrite(ErpClient &api, const WriteOperation &operation, Json payload, Json meta,
                                   Logger &logger);

// The operation classes the sync engine can replay, by kind. Each module adds its own in its
// setup; the outbox, the sync engine and the queue's screens read kinds only through here.
class WriteOperations {
public:
    void add(std::unique_ptr<WriteOperation> operation);
    const WriteOperation *find(const OutboxKind &kind) const;

    // The operation's label; a kind no operation claims, as it is stored.
    QString label(const OutboxKind &kind) const;
    // The operation's noun; "la operación" for a kind no operation claims.
    QString noun(const OutboxKind &kind) const;
    // The operation's description of the row; "el elemento #14 (kind)" for a kind no operation
    // claims.
    QString describe(const OutboxItem &item, const QString &currency) const;

private:
    std::map<OutboxKind, std::unique_ptr<WriteOperation>> m_byKind;
};

} // namespace tdx
