/*
 * Filters contacts by a typed text and serves contacts to a list view as card texts.
 * filterContacts() returns a new vector, which a caller can hand to setContacts(); data() then
 * answers each role for a row, with blank optional fields given as empty texts.
 */
#include "features/contacts/contact_card_model.h"

#include "lib/search_fold.h"

namespace tdx {

namespace {

// `needle` is folded: case and accents do not count, as everywhere a person types a name.
bool holds(const std::optional<QString> &field, const QString &needle)
{
    return field && foldForSearch(*field).contains(needle);
}

QString textOf(const std::optional<QString> &v) { return v ? v->trimmed() : QString(); }

} // namespace

std::vector<Contact> filterContacts(const std::vector<Contact> &contacts, const QString &search)
{
    if (search.isEmpty()) return contacts;
    const QString needle = foldForSearch(search);
    std::vector<Contact> out;
    for (const Contact &c : contacts)
        if (foldForSearch(c.name).contains(needle) || holds(c.supplier_business_name, needle) || holds(c.mobile, needle) ||
            holds(c.contact_id, needle))
            out.push_back(c);
    return out;
}

QString contactCardTitle(const Contact &c)
{
    const QString business = textOf(c.supplier_business_name);
    return business.isEmpty() ? c.name : business;
}

void ContactCardModel::setContacts(std::vector<Contact> contacts)
{
    // The reset makes views drop their old indexes and read the rows again, so the swap must sit
    // between the two calls.
    beginResetModel();
    m_contacts = std::move(contacts);
    endResetModel();
}

// A flat list: a valid parent is a row, and rows have no children.
int ContactCardModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_contacts.size()); }

QVariant ContactCardModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_contacts.size())) return {};
    const Contact &c = m_contacts[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return contactCardTitle(c);
    case CodeRole: return textOf(c.contact_id);
    case MobileRole: return textOf(c.mobile);
    case EmailRole: return textOf(c.email);
    default: return {};
    }
}

} // namespace tdx
