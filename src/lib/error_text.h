#pragma once
// The one wording of a failed load, and of a failed write, that every screen shows.
#include <QString>
#include <exception>

namespace tdx {

// A failed load: OfflineError, ApiError by status (401, 403, 404, others) and anything else, including a
// response of unexpected shape and a null pointer, each get their fixed Spanish sentence.
QString errorText(std::exception_ptr error);

// The one wording of a failed write: the server's own message (ApiError), or why this computer
// could not keep the write (OutboxError); anything else, an empty message and a null pointer
// get the screen's own sentence, e.g. "No se pudo cobrar.".
QString writeFailureText(std::exception_ptr error, const QString &fallback);

} // namespace tdx
