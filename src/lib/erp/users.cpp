/*
 * Converts the ERP's user records to ErpUser values and back, and makes the two user requests.
 * getUsers parses each row of the answer through from_json; updateUser sends a UserUpdate through
 * its to_json and reads the returned record with that same ErpUser from_json. Parsing starts from
 * a default object, so input that is not an object gives an inactive user with id 0. Both requests
 * are coroutines holding ErpClient by reference, so the client must outlive the task.
 */
#include "lib/erp/users.h"
#include "lib/wire.h"

#include "lib/api.h"
#include "lib/erp/contacts.h"

#include <QStringList>
#include <cmath>

namespace tdx {

namespace {

using wire::optText;

// Only 1 and true mean active: "0", "false" or a missing member are not.
bool activeFlag(const Json &j)
{
    auto it = j.find("is_active");
    if (it == j.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    // Compared as a double, so 1 and 1.0 both count as active while 2 does not.
    if (it->is_number()) return it->get<double>() == 1;
    if (it->is_string()) {
        const QString s = jsonText(*it).trimmed().toLower();
        return s == QLatin1String("1") || s == QLatin1String("true");
    }
    return false;
}

// Accepts the id as a number or as text: 15, 15.0 and "15" all give 15. A missing member, another
// type or text that is no whole number gives 0, so 0 stands for no usable id.
std::int64_t idOf(const Json &j)
{
    auto it = j.find("id");
    if (it == j.end()) return 0;
    if (it->is_number_integer() || it->is_number_unsigned()) return it->get<std::int64_t>();
    if (it->is_number_float()) return std::int64_t(std::floor(it->get<double>()));
    if (it->is_string()) return jsonText(*it).toLongLong();
    return 0;
}

using wire::put;

} // namespace

void from_json(const Json &j, ErpUser &u)
{
    // Resets first, so a reused object keeps nothing from an earlier record.
    u = ErpUser{};
    if (!j.is_object()) return;
    u.id = idOf(j);
    u.username = optText(j, "username");
    u.first_name = optText(j, "first_name");
    u.last_name = optText(j, "last_name");
    u.surname = optText(j, "surname");
    u.email = optText(j, "email");
    u.role_name = optText(j, "role_name");
    u.is_active = activeFlag(j);
}

void to_json(Json &j, const ErpUser &u)
{
    j = Json::object();
    j["id"] = u.id;
    put(j, "username", u.username);
    put(j, "first_name", u.first_name);
    put(j, "last_name", u.last_name);
    put(j, "surname", u.surname);
    put(j, "email", u.email);
    put(j, "role_name", u.role_name);
    j["is_active"] = u.is_active ? 1 : 0;
}

QString userName(const ErpUser &user)
{
    QStringList parts;
    const auto add = [&parts](const std::optional<QString> &v) {
        if (v && !v->trimmed().isEmpty()) parts << v->trimmed();
    };
    add(user.first_name);
    // The choice depends on last_name being set, not on its text; add then drops whichever value
    // is blank, so no stray space is joined in.
    add(user.last_name ? user.last_name : user.surname);
    QString name = parts.join(QLatin1Char(' '));
    if (name.isEmpty() && user.username) name = user.username->trimmed();
    if (name.isEmpty()) name = QStringLiteral("Usuario %1").arg(user.id);
    return name;
}

void to_json(Json &j, const UserUpdate &u)
{
    j = Json::object();
    put(j, "first_name", u.first_name);
    put(j, "last_name", u.last_name);
    put(j, "surname", u.surname);
    put(j, "email", u.email);
    put(j, "mobile", u.mobile);
    // Three states: unset leaves the member out, while false is sent as 0. Testing only the value
    // would lose that difference.
    if (u.is_active) j["is_active"] = *u.is_active ? 1 : 0;
}

void from_json(const Json &j, UserUpdate &u)
{
    u = UserUpdate{};
    if (!j.is_object()) return;
    u.first_name = optText(j, "first_name");
    u.last_name = optText(j, "last_name");
    u.surname = optText(j, "surname");
    u.email = optText(j, "email");
    u.mobile = optText(j, "mobile");
    // Absent and null must stay unset here. activeFlag alone would read them as false, and sending
    // the edit on would then deactivate the user.
    if (j.contains("is_active") && !j["is_active"].is_null()) u.is_active = activeFlag(j);
}

QCoro::Task<std::vector<ErpUser>> getUsers(ErpClient &api)
{
    const QString path = QStringLiteral("connector/api/user");
    const Json answer = co_await api.get(path);
    std::vector<ErpUser> users;
    // An answer without a `data` list yields an empty vector rather than an error, and rows that
    // are not objects are skipped.
    if (answer.is_object())
        if (auto data = answer.find("data"); data != answer.end() && data->is_array())
            for (const Json &row : *data)
                if (row.is_object()) users.push_back(row.get<ErpUser>());
    co_return users;
}

// The changes are taken by value so that the coroutine owns them across its suspension.
QCoro::Task<std::optional<ErpUser>> updateUser(ErpClient &api, std::int64_t id, UserUpdate changes)
{
    const QString path = QStringLiteral("connector/api/user/%1").arg(id);
    std::optional<Json> body = Json(changes);
    const Json answer = co_await api.put(path, std::move(body));
    // Runs before the record is read, so whatever it throws on reaches the caller as an exception
    // and not as an empty result. The nullopt returns below mean only that the answer held no
    // usable record.
    wire::throwIfRefused(answer);
    if (!answer.is_object()) co_return std::nullopt;
    auto data = answer.find("data");
    if (data == answer.end()) co_return std::nullopt;
    std::optional<Json> record = wire::record(*data);
    if (!record) co_return std::nullopt;
    co_return record->get<ErpUser>();
}

} // namespace tdx
