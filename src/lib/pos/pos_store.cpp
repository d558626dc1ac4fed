#include "lib/pos/pos_store.h"

#include "lib/config.h"
#include "lib/secure_store.h"

namespace tdx {

void to_json(Json &j, const OpenRegister &r)
{
    j = Json::object();
    j["id"] = r.id ? Json(*r.id) : Json(nullptr);
    j["locationId"] = r.locationId;
    j["locationName"] = r.locationName.toStdString();
    j["openedAt"] = r.openedAt;
    j["initialAmount"] = r.initialAmount;
}

void from_json(const Json &j, OpenRegister &r)
{
    if (!j.is_object() || !j.contains("locationId") || !j.at("locationId").is_number())
        throw std::invalid_argument("not an open register");
    r = {};
    if (auto it = j.find("id"); it != j.end() && it->is_number()) r.id = it->get<std::int64_t>();
    r.locationId = j.at("locationId").get<std::int64_t>();
    if (auto it = j.find("locationName"); it != j.end() && it->is_string())
        r.locationName = QString::fromStdString(it->get<std::string>());
    if (auto it = j.find("openedAt"); it != j.end() && it->is_number()) r.openedAt = it->get<std::int64_t>();
    if (auto it = j.find("initialAmount"); it != j.end() && it->is_number()) r.initialAmount = it->get<double>();
}

PosState::PosState(SecureStore *store, QObject *parent) : QObject(parent), m_store(store) {}

QCoro::Task<> PosState::hydrate()
{
    const QString key = STORE_KEYS.openRegister;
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
    m_hydrated = true;
    emit changed();
}

QCoro::Task<> PosState::open(OpenRegister reg)
{
    const QString key = STORE_KEYS.openRegister;
    const Json value = reg;
    co_await m_store->set(key, value);
    m_register = std::move(reg);
    m_hydrated = true;
    emit changed();
}

QCoro::Task<> PosState::close()
{
    const QString key = STORE_KEYS.openRegister;
    co_await m_store->remove(key);
    const bool had = m_register.has_value();
    m_register.reset();
    if (had) emit changed();
}

} // namespace tdx
