#pragma once
// One JSON type for the whole program: members keep the order they were received in.
#include <nlohmann/json.hpp>
#include <QString>
#include <string_view>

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

// The deepest nesting of lists and objects any JSON text may have here. Deeper text is
// malformed: a value nested a hundred thousand deep would exhaust the stack of whatever walks
// it (a copy, a dump, a comparison), and no answer or file of this program nests beyond a few
// levels.
inline constexpr int kMaxJsonDepth = 256;

// True when the text nests lists and objects deeper than `limit` (strings are skipped).
inline bool nestsDeeperThan(std::string_view text, int limit)
{
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// Every JSON text the program reads goes through here: malformed or too deeply nested text
// gives a discarded value (check is_discarded()), never an exception or a crash.
inline Json parseJson(std::string_view text)
{
    if (nestsDeeperThan(text, kMaxJsonDepth)) return Json(Json::value_t::discarded);
    return Json::parse(text.begin(), text.end(), nullptr, false);
}

} // namespace tdx
