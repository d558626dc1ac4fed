#pragma once
// The filter bar of a report, left to right: the branch ("Todas las ubicaciones" or one of the
// session's branches; only when asked for and the session has at least one), the range preset,
// and for "Personalizado" two dates joined by "→" that cannot cross. A report with no date range
// shows only the branch.
#include "lib/auth_records.h"

#include <QVector>
#include <QWidget>

class QDateEdit;
class QLabel;

namespace tdx {

class ReportFiltersState;
class Select;

class ReportFilters : public QWidget {
    Q_OBJECT
public:
    ReportFilters(ReportFiltersState *state, const QVector<AuthLocation> &locations, bool showBranch = true,
                  bool showRange = true, QWidget *parent = nullptr);

    Select *branchSelect() const { return m_branch; }
    Select *presetSelect() const { return m_preset; }
    QDateEdit *startEdit() const { return m_start; }
    QDateEdit *endEdit() const { return m_end; }
    bool showsBranch() const { return m_showsBranch; }
    bool showsRange() const { return m_showsRange; }
    bool showsCustomDates() const;
    // The chosen branch's name, "Todas las ubicaciones" for none.
    QString branchText() const;

private:
    void sync();

    ReportFiltersState *m_state;
    bool m_showsBranch;
    bool m_showsRange;
    Select *m_branch = nullptr;
    Select *m_preset;
    QWidget *m_custom;
    QDateEdit *m_start;
    QDateEdit *m_end;
};

} // namespace tdx
