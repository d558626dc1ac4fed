#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace tdx::sim {

// Ordered, like the program's own alias: members go out in the order we build them.
using Json = nlohmann::ordered_json;

// JSON text that never throws on invalid UTF-8 coming from a client.
inline std::string dumpJson(const Json &j)
{
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tdx::sim
