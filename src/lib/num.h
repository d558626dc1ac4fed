#pragma once
// Reading the ERP's numbers: they arrive as JSON numbers or as numeric text ("150.0000").
#include "host/json.h"

#include <QString>
#include <string_view>

namespace tdx {

// null or absent → 0; a number → itself; a text → its longest leading decimal number
// ("12.50" → 12.5, "1,234.50" → 1 because a thousands comma ends the number), 0 when it has none.
// Anything else (true/false, objects, lists) → 0.
double toNum(const Json &value);
double toNum(const QString &text);
double toNum(std::string_view text);

// The member `member` of `record` read as above; 0 when `record` is not an object or lacks it.
double toNum(const Json &record, std::string_view member);

} // namespace tdx
