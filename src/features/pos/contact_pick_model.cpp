/*
 * Holds its own vector of contacts and serves each as one list row; setContacts() replaces them
 * all in a model reset, so earlier indexes and contactAt() references no longer hold afterwards.
 */
#include "features/pos/contact_pick_model.h"

namespace tdx {

ContactPickModel::ContactPickModel(Detail detail, QObject *parent) : QAbstractListModel(parent), m_detail(detail) {}

void ContactPickModel::setContacts(std::vector<Contact> contacts)
{
    beginResetModel();
    m_rows = std::move(contacts);
    endResetModel();
}

int ContactPickModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ContactPickModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const Contact &c = m_rows[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return c.name;
    case DetailRole:
        // A contact without a code or phone yields an empty string, so the row still shows its
        // name.
        return m_detail == Detail::Code ? c.contact_id.value_or(QString()) : c.mobile.value_or(QString());
    default: return {};
    }
}

} // namespace tdx
