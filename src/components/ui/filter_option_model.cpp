/*
 * Keeps the full list of options and a second list with the positions of those that match the
 * search. Rows are looked up through that second list, so filtering copies no options and keeps
 * their order. New options or a new search rebuild it within a model reset.
 */
#include "components/ui/filter_option_model.h"

#include "lib/search_fold.h"

namespace tdx {

std::vector<int> FilterOptionModel::matching(const std::vector<FilterOption> &options, const QString &search)
{
    // Search and names go through the same folding, so they compare on equal terms. A blank search
    // matches everything.
    const QString needle = foldForSearch(search.trimmed());
    std::vector<int> out;
    for (int i = 0; i < int(options.size()); ++i)
        if (needle.isEmpty() || foldForSearch(options[std::size_t(i)].name).contains(needle)) out.push_back(i);
    return out;
}

void FilterOptionModel::setOptions(std::vector<FilterOption> options)
{
    m_options = std::move(options);
    // The stored positions refer to the old options and must be rebuilt before anyone reads a row.
    refilter();
}

void FilterOptionModel::setSearch(const QString &search)
{
    // An unchanged search must not reset the model, as a reset makes the view lose its current
    // row.
    if (search == m_search) return;
    m_search = search;
    refilter();
}

void FilterOptionModel::setSelected(const QVariant &id)
{
    m_selected = id;
    // Covers the visible rows as a whole, so both the old and the new choice are repainted without
    // a reset.
    if (!m_visible.empty()) emit dataChanged(index(0), index(int(m_visible.size()) - 1), {SelectedRole});
}

void FilterOptionModel::refilter()
{
    beginResetModel();
    m_visible = matching(m_options, m_search);
    endResetModel();
}

int FilterOptionModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_visible.size()); }

QVariant FilterOptionModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_visible.size())) return {};
    const FilterOption &o = optionAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: return o.name;
    case IdRole: return o.id;
    case LevelRole: return o.level;
    case IndentRole: return indentFor(o.level);
    // An invalid selection means nothing is chosen, so it must not match an option whose id is
    // invalid too.
    case SelectedRole: return m_selected.isValid() && o.id == m_selected;
    default: return {};
    }
}

} // namespace tdx
