/*
 * Holds the current register in memory beside its JSON copy in the settings store. hydrate loads
 * that copy, open stores a new register and then adopts it, and close removes it; `changed` tells
 * listeners to read the state again. The store pointer is used unchecked, so it must be valid
 * throughout.
 */
#include "lib/pos/pos_store.h"

#include "lib/config.h"
#include "lib/secure_store.h"
#include "lib/wire.h"

#include <cmath>

namespace tdx {

void to_json(Json &j, const OpenRegister &r)
{
    j = Json::object();
    // An absent id is written as null, which from_json reads back as no id.
    j["id"] = r.id ? Json(*r.id) : Json(nullptr);
    j["locationId"] = r.locationId;
    j["locationName"] = r.locationName.toStdString();
    j["openedAt"] = r.openedAt;
    j["initialAmount"] = r.initialAmount;
}

void from_json(const Json &j, OpenRegister &r)
{
    // Read back from the settings file, which may have been edited or damaged: numbers out of
    // range (1e300) are no id and no time, never undefined conversions.
    const std::optional<long long> location = j.is_object() && j.contains("locationId") && j.at("locationId").is_number()
                                                  ? wire::optId(j, "locationId")
                                                  : std::nullopt;
    if (!location) throw std::invalid_argument("not an open register");
    // Past the location check nothing else is required: the reset clears old values, and an
    // unusable member keeps its default. On a throw `r` is still untouched.
    r = {};
    if (auto it = j.find("id"); it != j.end() && it->is_number()) r.id = wire::optId(*it);
    r.locationId = *location;
    if (auto it = j.find("locationName"); it != j.end() && it->is_string())
        r.locationName = QString::fromStdString(it->get<std::string>());
    if (auto t = wire::optId(j, "openedAt")) r.openedAt = *t;
    if (auto it = j.find("initialAmount"); it != j.end() && it->is_number() && std::isfinite(it->get<double>()))
        r.initialAmount = it->get<double>();
}

PosState::PosState(SecureStore *store, QObject *parent) : QObject(parent), m_store(store) {}

QCoro::Task<> PosState::hydrate()
{
    const QString key = kOpenRegisterKey;
    const Json value = co_await m_store->get(key);
    std::optional<OpenRegister> reg;
    if (!value.is_null()) {
        try {
            reg = value.get<OpenRegister>();
        } catch (const std::exception &) {
            reg.reset();  // a damaged value is no register: the gate asks again
        }
    }
    m_register = std::move(reg);
    // Set even when no register was found, so "none" can be told from "not read yet".
    m_hydrated = true;
    emit changed();
}

QCoro::Task<> PosState::open(OpenRegister reg)
{
    const QString key = kOpenRegisterKey;
    const Json value = reg;
    // If this throws, the lines below do not run and the register in memory stays as it was.
    co_await m_store->set(key, value);
    m_register = std::move(reg);
    m_hydrated = true;
    emit changed();
}

QCoro::Task<> PosState::close()
{
    const QString key = kOpenRegisterKey;
    co_await m_store->remove(key);
    const bool had = m_register.has_value();
    m_register.reset();
    // Closing with no register open still clears the stored key but announces nothing.
    if (had) emit changed();
}

} // namespace tdx
