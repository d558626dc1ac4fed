/*
 * Holds the full user list and, beside it, the positions of the users that pass the search text,
 * and serves those as rows. A new list and a new search text both rebuild the positions inside a
 * model reset, so the search stays in force when fresh users arrive.
 */
#include "features/users/user_list_model.h"

#include "lib/search_fold.h"

namespace tdx {

UserListModel::UserListModel(QObject *parent) : QAbstractListModel(parent) {}

bool UserListModel::matches(const ErpUser &user, const QString &text)
{
    // Both sides go through the same folding, or equal texts could miss each other. Blanks alone
    // count as no search.
    const QString needle = foldForSearch(text.trimmed());
    if (needle.isEmpty()) return true;
    const auto has = [&needle](const QString &hay) { return foldForSearch(hay).contains(needle); };
    return has(userName(user)) || (user.username && has(*user.username)) || (user.email && has(*user.email));
}

void UserListModel::setUsers(std::vector<ErpUser> users)
{
    beginResetModel();
    m_all = std::move(users);
    refilter();
    endResetModel();
}

void UserListModel::setFilter(const QString &text)
{
    // Spares the views a needless reset.
    if (text == m_filter) return;
    beginResetModel();
    m_filter = text;
    refilter();
    endResetModel();
}

// Call it only between beginResetModel() and endResetModel(), since the row count changes. If
// users 0 and 2 of three match, m_visible is {0, 2} and row 1 shows user 2.
void UserListModel::refilter()
{
    m_visible.clear();
    for (std::size_t i = 0; i < m_all.size(); ++i)
        if (matches(m_all[i], m_filter)) m_visible.push_back(int(i));
}

int UserListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_visible.size()); }

QVariant UserListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const ErpUser &u = userAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return userName(u);
    case UsernameRole:
        return u.username && !u.username->isEmpty() ? QStringLiteral("@") + *u.username : QString();
    case EmailRole: return u.email.value_or(QString());
    case RoleNameRole: return u.role_name.value_or(QString());
    case ActiveRole: return u.is_active;
    case InitialRole: return userName(u).left(1).toUpper();
    case StatusTextRole: return u.is_active ? QStringLiteral("Activo") : QStringLiteral("Inactivo");
    case IdRole: return QVariant::fromValue(qlonglong(u.id));
    case Qt::AccessibleTextRole: return userName(u);
    default: return {};
    }
}

} // namespace tdx
