#pragma once
// A form's save: the write goes through the form's write runner (which dies with the form, and
// with it the handlers), the error line is cleared when it starts, and a failure shows there
// worded by the one helper: the ERP's message, else the form's own text.
#include "host/json.h"

#include <QString>

#include <functional>

namespace tdx {

class ErrorLine;
class Mutation;

void runFormWrite(Mutation &runner, ErrorLine &line, QString fallback, std::function<void(const Json &)> onSaved, Json input = nullptr);

} // namespace tdx
