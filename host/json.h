#pragma once
// One JSON type for the whole program: members keep the order they were received in.
#include <nlohmann/json.hpp>
#include <QString>

namespace tdx {

using Json = nlohmann::ordered_json;

inline QString toQString(const std::string &s) { return QString::fromStdString(s); }
inline std::string toStd(const QString &s) { return s.toStdString(); }

// A JSON value as a QString: text as it stands, anything else serialised.
inline QString jsonText(const Json &j)
{
    if (j.is_string()) return QString::fromStdString(j.get<std::string>());
    if (j.is_null()) return {};
    return QString::fromStdString(j.dump());
}

} // namespace tdx
