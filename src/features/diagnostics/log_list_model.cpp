/*
 * Turns the logger's entries into display rows. setEntries() replaces the whole snapshot in
 * reverse order, and data() formats a row's fields when a view asks for them, so no formatted text
 * is stored and the rows change only through another setEntries().
 */
#include "features/diagnostics/log_list_model.h"

#include <QDateTime>

#include <algorithm>

namespace tdx {

void LogListModel::setEntries(const QList<LogEntry> &entries)
{
    beginResetModel();
    m_rows.clear();
    // With Logger::MAX + 5 entries this is 5, so the five oldest drop out; with fewer than MAX the
    // difference is negative and is raised to 0.
    const qsizetype first = std::max<qsizetype>(0, entries.size() - Logger::MAX);
    m_rows.reserve(entries.size() - first);
    for (qsizetype i = entries.size() - 1; i >= first; --i) m_rows.append(entries.at(i));
    endResetModel();
}

QVariant LogListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const LogEntry &e = m_rows.at(index.row());
    switch (role) {
    case TimeRole: return timeOfDay(e.ts);
    case LevelRole: return logLevelName(e.level).toUpper();
    case LevelColorRole: return levelColor(e.level);
    case ScopeRole: return QStringLiteral("[%1]").arg(e.scope);
    case MessageRole: return e.message;
    case Qt::DisplayRole:
        return QStringLiteral("%1 %2 [%3] %4").arg(timeOfDay(e.ts), logLevelName(e.level).toUpper(), e.scope, e.message);
    case Qt::ToolTipRole: return e.message;
    default: return {};
    }
}

QColor LogListModel::levelColor(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug: return QColor(0x8a, 0x91, 0xa0);
    case LogLevel::Info: return QColor(0xe6, 0xe8, 0xee);
    case LogLevel::Warn: return QColor(0xff, 0xc2, 0x66);
    case LogLevel::Error: return QColor(0xff, 0x8a, 0x80);
    }
    // Reached only by a value outside the enum, which then gets the Info colour.
    return QColor(0xe6, 0xe8, 0xee);
}

QString LogListModel::timeOfDay(std::int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace tdx
