#pragma once
// Session records as the ERP sends them (snake_case wire names, unknown members ignored).
#include "host/json.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace tdx {

struct AuthUser {
    long long id = 0;
    std::optional<QString> name, username, email, surname, first_name, role;
    Json raw = Json::object();  // the record as received, kept whole for the settings store
};

struct AuthBusiness {
    QString name;
    QString currency_symbol;
    Json raw = Json::object();
};

struct AuthLocation {
    long long id = 0;
    QString name;
    Json raw = Json::object();
};

struct FelConfig {
    QString country_code;
    bool fel_enabled = false;
    bool nit_lookup_enabled = false;
};

void from_json(const Json &j, AuthUser &u);
void to_json(Json &j, const AuthUser &u);
void from_json(const Json &j, AuthBusiness &b);
void to_json(Json &j, const AuthBusiness &b);
void from_json(const Json &j, AuthLocation &l);
void to_json(Json &j, const AuthLocation &l);
void from_json(const Json &j, FelConfig &f);
void to_json(Json &j, const FelConfig &f);

} // namespace tdx
