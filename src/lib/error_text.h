#pragma once
// The one wording of a failed load that every screen shows.
#include <QString>
#include <exception>

namespace tdx {

// OfflineError, ApiError by status (401, 403, 404, others) and anything else, including a
// response of unexpected shape and a null pointer, each get their fixed Spanish sentence.
QString errorText(std::exception_ptr error);

} // namespace tdx
