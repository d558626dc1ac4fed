#pragma once
// The business's ERP users: the staff directory, the commission-agent choices and their edits.
#include "host/json.h"

#include <QCoroTask>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tdx {

class ErpClient;

struct ErpUser {
    std::int64_t id = 0;
    std::optional<QString> username{}, first_name{}, last_name{}, surname{}, email{}, role_name{};
    // The ERP sends 1/0 or true/false; absent counts as inactive.
    bool is_active = false;
};

void from_json(const Json &j, ErpUser &u);
void to_json(Json &j, const ErpUser &u);

// The name shown for a user: first name and last name (or surname when there is no last name),
// else the user name, else "Usuario {id}".
QString userName(const ErpUser &user);

// The edit of a user: only the members that are set are sent.
struct UserUpdate {
    std::optional<QString> first_name, last_name, surname, email, mobile;
    std::optional<bool> is_active;  // sent as 1 or 0
};
void to_json(Json &j, const UserUpdate &u);
void from_json(const Json &j, UserUpdate &u);

// GET connector/api/user: the `data` list, in the server's order.
QCoro::Task<std::vector<ErpUser>> getUsers(ErpClient &api);
// PUT connector/api/user/{id}: the user as the server answers it in `data`, when it does.
QCoro::Task<std::optional<ErpUser>> updateUser(ErpClient &api, std::int64_t id, UserUpdate changes);

} // namespace tdx
