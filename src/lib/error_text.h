#pragma once
// The one wording of a failed load, and of a failed write, that every screen shows.
#include <QString>
#include <exception>
#include <optional>

namespace tdx {

// A failed load: OfflineError, ApiError by status (401, 403, 404, others) and anything else, including a
// response of unexpected shape and a null pointer, each get their fixed Spanish sentence.
QString errorText(std::exception_ptr error);

// A screen's own sentences for some of those cases; each one left empty keeps the common one.
// `server` and `notFound` may hold "%1" (the status) and "%2" (the server's message).
struct LoadErrorWords {
    std::optional<QString> offline{};
    std::optional<QString> forbidden{};
    std::optional<QString> notFound{};
    std::optional<QString> server{};
    std::optional<QString> unexpected{};
};
QString errorText(std::exception_ptr error, const LoadErrorWords &words);

// The one wording of a failed write: the server's own message (ApiError), or why this computer
// could not keep the write (OutboxError); anything else, an empty message and a null pointer
// get the screen's own sentence, e.g. "No se pudo cobrar.".
QString writeFailureText(std::exception_ptr error, const QString &fallback);

} // namespace tdx
