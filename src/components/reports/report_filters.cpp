/*
 * Binds a row of selects and date edits to a ReportFiltersState, which holds the actual choice. An
 * edit by the user writes to the state, and the state's changed signal runs sync(), which copies
 * everything back into the widgets. The widgets therefore also follow changes made elsewhere, and
 * several bars could share one state. The state is held by plain pointer and must outlive the use
 * of this bar.
 */
#include "components/reports/report_filters.h"

#include "components/ui/select.h"
#include "lib/report_frame.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace tdx {

namespace {
// Text that isn't an ISO date, the empty string included, gives an invalid QDate, which sync()
// checks for.
QDate dateOf(const QString &text) { return QDate::fromString(text, Qt::ISODate); }
} // namespace

ReportFilters::ReportFilters(ReportFiltersState *state, const QVector<AuthLocation> &locations, bool showBranch,
                             bool showRange, QWidget *parent)
    : QWidget(parent), m_state(state), m_showsBranch(showBranch && !locations.isEmpty()), m_showsRange(showRange)
{
    setObjectName(QStringLiteral("ReportFilters"));
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(8);

    if (m_showsBranch) {
        m_branch = new Select(this);
        m_branch->setAccessibleName(QStringLiteral("Ubicación"));
        // 0 stands for every branch: the ERP numbers its branches from 1.
        std::vector<SelectOption> options{{QVariant::fromValue<qlonglong>(0), QStringLiteral("Todas las ubicaciones")}};
        for (const AuthLocation &l : locations) options.push_back({QVariant::fromValue<qlonglong>(l.id), l.name});
        m_branch->setOptions(options);
        m_branch->setMinimumWidth(190);
        lay->addWidget(m_branch);
        connect(m_branch, &Select::valueChanged, this, [this](const QVariant &v) {
            const qlonglong id = v.toLongLong();
            // Turns the option value 0 back into "no branch"; sync() does the reverse when it
            // fills the select.
            m_state->setLocationId(id > 0 ? std::optional<std::int64_t>(id) : std::nullopt);
        });
    }

    // The preset and date widgets are created even for a report without a range, and sync() just
    // hides them, so only m_branch can be null.
    m_preset = new Select(this);
    m_preset->setAccessibleName(QStringLiteral("Rango de fechas"));
    std::vector<SelectOption> presets;
    for (const RangePreset &p : rangePresets()) presets.push_back({p.id, p.label});
    m_preset->setOptions(presets);
    m_preset->setMinimumWidth(160);
    lay->addWidget(m_preset);
    connect(m_preset, &Select::valueChanged, this, [this](const QVariant &v) { m_state->setPreset(v.toString()); });

    m_custom = new QWidget(this);
    auto *cl = new QHBoxLayout(m_custom);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(6);
    m_start = new QDateEdit(m_custom);
    m_end = new QDateEdit(m_custom);
    for (QDateEdit *e : {m_start, m_end}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    m_start->setAccessibleName(QStringLiteral("Desde"));
    m_end->setAccessibleName(QStringLiteral("Hasta"));
    auto *arrow = new QLabel(QStringLiteral("→"), m_custom);
    arrow->setObjectName(QStringLiteral("Muted"));
    cl->addWidget(m_start);
    cl->addWidget(arrow);
    cl->addWidget(m_end);
    lay->addWidget(m_custom);
    connect(m_start, &QDateEdit::dateChanged, this, [this](const QDate &d) { m_state->setCustomStart(iso(d)); });
    connect(m_end, &QDateEdit::dateChanged, this, [this](const QDate &d) { m_state->setCustomEnd(iso(d)); });

    connect(state, &ReportFiltersState::changed, this, &ReportFilters::sync);
    // The first fill: the widgets have no values of their own until the state is copied in.
    sync();
}

void ReportFilters::sync()
{
    // Signals stay blocked until the function returns. Otherwise each assignment would be written
    // back to the state as if the user had made it, and could start another sync.
    const QSignalBlocker b1(m_preset), b2(m_start), b3(m_end);
    m_preset->setValue(m_state->preset());
    if (m_branch) {
        const QSignalBlocker b4(m_branch);
        m_branch->setValue(QVariant::fromValue<qlonglong>(m_state->locationId() ? *m_state->locationId() : 0));
    }
    // Each end bounds the other, so the two dates never cross.
    const QDate start = dateOf(m_state->customStart()), end = dateOf(m_state->customEnd());
    // The limits go in before the dates, because a date edit forces its date into the limits in
    // force. With 1 to 31 March, the start can't pass the 31st and the end can't precede the 1st.
    // A missing date puts back Qt's default limit, so that an earlier bound doesn't linger.
    m_start->setMaximumDate(end.isValid() ? end : QDate(9999, 12, 31));
    m_end->setMinimumDate(start.isValid() ? start : QDate(1752, 9, 14));
    m_start->setDate(start);
    m_end->setDate(end);
    m_preset->setVisible(m_showsRange);
    // The two dates need both a report with a range and the custom preset; any other preset hides
    // them.
    m_custom->setVisible(m_showsRange && m_state->preset() == CUSTOM_PRESET);
}

bool ReportFilters::showsCustomDates() const { return !m_custom->isHidden(); }

QString ReportFilters::branchText() const
{
    // Asks the state whether a branch is chosen, and the select only for its name. Without a
    // branch select the answer is the general text, even if the state carries a branch.
    if (!m_branch || !m_state->locationId()) return QStringLiteral("Todas las ubicaciones");
    return m_branch->currentText();
}

} // namespace tdx
