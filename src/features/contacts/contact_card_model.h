#pragma once
// The contacts screen's cards: the contacts of a tab that match the search, and what each card
// shows.
#include "lib/erp/contacts.h"

#include <QAbstractListModel>

#include <vector>

namespace tdx {

// The contacts whose name, business name, mobile or code holds `search` (compared in lower case,
// the text as typed); an empty text keeps all.
std::vector<Contact> filterContacts(const std::vector<Contact> &contacts, const QString &search);

// A card's title: the business name, else the name.
QString contactCardTitle(const Contact &contact);

class ContactCardModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { CodeRole = Qt::UserRole + 1, MobileRole, EmailRole };
    using QAbstractListModel::QAbstractListModel;

    void setContacts(std::vector<Contact> contacts);
    const std::vector<Contact> &contacts() const { return m_contacts; }
    int rowCount(const QModelIndex &parent = {}) const override;
    // DisplayRole: the title; the other roles: empty when the contact has none.
    QVariant data(const QModelIndex &index, int role) const override;

private:
    std::vector<Contact> m_contacts;
};

} // namespace tdx
