#pragma once
// Contacts offered for picking in the customer dialog: a name and one detail line (the code for
// NIT matches, the phone for name-search results).
#include "lib/erp/contacts.h"

#include <QAbstractListModel>
#include <vector>

namespace tdx {

class ContactPickModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Detail { Code, Phone };
    enum Role { DetailRole = Qt::UserRole + 1 };

    explicit ContactPickModel(Detail detail, QObject *parent = nullptr);

    void setContacts(std::vector<Contact> contacts);
    const Contact &contactAt(int row) const { return m_rows.at(std::size_t(row)); }
    const std::vector<Contact> &contacts() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    // DisplayRole: the name; DetailRole: the code or the phone.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    Detail m_detail;
    std::vector<Contact> m_rows;
};

} // namespace tdx
