#include "sim/router.h"

#include <charconv>

namespace tdx::sim {

HttpError::HttpError(int status, Json body)
    : std::runtime_error("HTTP " + std::to_string(status)), status(status), body(std::move(body))
{
}

HttpError::HttpError(int status, const std::string &message)
    : HttpError(status, Json{{"message", message}})
{
}

Call::Call(ErpSim &sim, State &state, const httplib::Request &req, httplib::Response &res,
           std::smatch match)
    : sim(sim), state(state), req(req), res(res), match_(std::move(match))
{
}

std::string Call::param(size_t i) const { return i < match_.size() ? match_[i].str() : std::string(); }

int Call::intParam(size_t i) const
{
    auto s = param(i);
    int value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        throw HttpError(404, "No encontrado.");
    return value;
}

std::optional<std::string> Call::query(const std::string &name) const
{
    if (!req.has_param(name)) return std::nullopt;
    return req.get_param_value(name);
}

std::string Call::header(const std::string &name) const { return req.get_header_value(name); }

Json Call::body() const
{
    if (req.body.empty()) return nullptr;
    auto parsed = Json::parse(req.body, nullptr, false);
    if (parsed.is_discarded()) throw HttpError(400, "El cuerpo de la solicitud no es JSON válido.");
    return parsed;
}

const SimUser &Call::user() const
{
    if (!user_) throw std::logic_error("Call::user() on a route without a session");
    return *user_;
}

void Call::json(int status, const Json &body)
{
    res.status = status;
    // With the charset named, the HTTP library leaves the answer uncompressed. Otherwise it
    // answers a client that accepts brotli (Qt does) at brotli's slowest setting: 2.4 s for a
    // 1 000-product catalog page that takes 60 ms to send as it is, which a real ERP behind
    // a web server never costs. On the loopback compression gains nothing.
    res.set_content(dumpJson(body), "application/json; charset=utf-8");
}

void Call::text(int status, const std::string &body, const std::string &contentType)
{
    res.status = status;
    res.set_content(body, contentType.c_str());
}

void Router::add(std::string method, std::string pattern, Access access, Handler handler)
{
    std::regex regex(pattern, std::regex::ECMAScript);
    routes_.push_back({std::move(method), std::move(pattern), std::move(regex), access, std::move(handler)});
}

const Router::Route *Router::find(const std::string &method, const std::string &path,
                                  std::smatch &match) const
{
    // httplib answers HEAD with the GET handler's headers.
    const std::string &m = method == "HEAD" ? std::string("GET") : method;
    for (const auto &route : routes_)
        if (route.method == m && std::regex_match(path, match, route.regex)) return &route;
    return nullptr;
}

void Router::authenticate(Call &call)
{
    static const Json unauthenticated = {{"message", "Unauthenticated."}};
    auto auth = call.header("Authorization");
    constexpr std::string_view scheme = "bearer ";
    if (auth.size() <= scheme.size()) throw HttpError(401, unauthenticated);
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(auth[i])) != scheme[i]) throw HttpError(401, unauthenticated);
    auto token = auth.substr(scheme.size());

    auto it = call.state.tokens.find(token);
    if (it == call.state.tokens.end()) throw HttpError(401, unauthenticated);
    const SimUser *user = call.state.userById(it->second);
    if (!user || !user->active) throw HttpError(401, unauthenticated);

    // The ERP looks tokens up in the database of the tenant named by X-Tenant, so a token of
    // another tenant is simply unknown there: 401, which also makes the program drop a session
    // whose stored tenant went stale. No header means the default tenant of the token.
    auto tenant = call.header("X-Tenant");
    if (!tenant.empty() && tenant != call.state.business.tenant) throw HttpError(401, unauthenticated);

    call.user_ = user;
    call.token_ = std::move(token);
}

}  // namespace tdx::sim
