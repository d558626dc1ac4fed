#pragma once
// The event log for the diagnostics screen: newest first, one row per entry, at most
// Logger::MAX rows. The attached data is not shown.
#include "lib/logger.h"

#include <QAbstractListModel>
#include <QColor>

namespace tdx {

class LogListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        TimeRole = Qt::UserRole + 1,  // local time of day, "HH:mm:ss"
        LevelRole,                    // "DEBUG", "INFO", "WARN", "ERROR"
        LevelColorRole,               // QColor of the level
        ScopeRole,                    // "[sync]"
        MessageRole,
    };

    using QAbstractListModel::QAbstractListModel;

    // Takes the logger's ring (oldest first).
    void setEntries(const QList<LogEntry> &entries);
    const LogEntry &entryAt(int row) const { return m_rows.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // debug muted, info plain, warn amber, error red.
    static QColor levelColor(LogLevel level);
    static QString timeOfDay(std::int64_t ms);

private:
    QList<LogEntry> m_rows;  // newest first
};

} // namespace tdx
