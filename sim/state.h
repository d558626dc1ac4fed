// The ERP's data as the sim holds it in memory. Route handlers read and change it with the
// state lock held (see Router), so nothing here locks by itself.
#pragma once

#include "sim/json.h"

#include <map>
#include <string>
#include <vector>

namespace tdx::sim {

struct SimLocation {
    int id = 0;
    std::string code;  // the business's own code, sent as `location_id`
    std::string name;
    std::string city;
    std::string mobile;
    std::string email;
};

struct SimUser {
    int id = 0;
    std::string username;
    std::string password;
    std::string firstName;
    std::string lastName;  // sent both as `surname` and `last_name`
    std::string email;
    std::string role;      // role name, e.g. "Administrador", "Cajero"
    std::vector<std::string> permissions;
    std::vector<int> locationIds;  // branches the user works with
    bool active = true;

    std::string fullName() const;
};

struct SimBusiness {
    int id = 0;
    std::string name;
    std::string tenant;
    std::string currencyCode;
    std::string currencySymbol;
    std::string countryCode;
    std::string timeZone;
    std::string taxNumber;  // NIT of the business
    bool allowOverselling = false;
    bool felEnabled = true;
    bool nitLookupEnabled = true;
};

struct State {
    SimBusiness business;
    std::vector<SimLocation> locations;
    std::vector<SimUser> users;
    std::map<std::string, int> tokens;  // live session token -> user id

    const SimUser *findUser(std::string_view username) const;
    const SimUser *userById(int id) const;
    const SimLocation *locationById(int id) const;

    // Issues a fresh token for the user and revokes the user's earlier ones, as the ERP's
    // point-of-sale login does.
    std::string issueToken(int userId);
    void revokeToken(const std::string &token);
};

// 64 hex digits from the system's random source.
std::string randomToken();

}  // namespace tdx::sim
