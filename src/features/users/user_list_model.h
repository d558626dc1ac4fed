#pragma once
// The users of the business, filtered by the search text, one row per user card.
#include "lib/erp/users.h"

#include <QAbstractListModel>
#include <vector>

namespace tdx {

class UserListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        NameRole = Qt::UserRole + 1,  // userName()
        UsernameRole,                 // "@caja1", or empty
        EmailRole,
        RoleNameRole,
        ActiveRole,                   // bool
        InitialRole,                  // first letter of the name, upper case
        IdRole,
        StatusTextRole,               // "Activo" or "Inactivo": the status dot's tooltip
    };

    explicit UserListModel(QObject *parent = nullptr);

    // The server's list, in the server's order.
    void setUsers(std::vector<ErpUser> users);
    // Case-insensitive containment in the shown name, the user name or the e-mail; empty shows all.
    void setFilter(const QString &text);
    QString filter() const { return m_filter; }

    const ErpUser &userAt(int row) const { return m_all.at(std::size_t(m_visible.at(std::size_t(row)))); }
    int totalCount() const { return int(m_all.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    static bool matches(const ErpUser &user, const QString &text);

private:
    void refilter();

    std::vector<ErpUser> m_all;
    std::vector<int> m_visible;
    QString m_filter;
};

} // namespace tdx
