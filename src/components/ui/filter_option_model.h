#pragma once
// The options of a FilterPicker that match its search, in their given order.
#include <QAbstractListModel>
#include <QVariant>

#include <algorithm>

#include <vector>

namespace tdx {

struct FilterOption {
    QVariant id;
    QString name;
    int level = 0; // depth in a hierarchy such as categories
};

class FilterOptionModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, LevelRole, IndentRole, SelectedRole };

    using QAbstractListModel::QAbstractListModel;

    // Left indent of an option's name: 12 + 14 px per level.
    static int indentFor(int level) { return 12 + 14 * std::max(0, level); }
    // Indices of the options whose name contains the trimmed search, ignoring case and accents.
    static std::vector<int> matching(const std::vector<FilterOption> &options, const QString &search);

    void setOptions(std::vector<FilterOption> options);
    const std::vector<FilterOption> &options() const { return m_options; }
    void setSearch(const QString &search);
    void setSelected(const QVariant &id);
    const FilterOption &optionAt(int row) const { return m_options.at(std::size_t(m_visible.at(std::size_t(row)))); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void refilter();

    std::vector<FilterOption> m_options;
    std::vector<int> m_visible;
    QString m_search;
    QVariant m_selected;
};

} // namespace tdx
