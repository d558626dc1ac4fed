/*
 * Shows a figure as a label over a value, with a placeholder that takes the value's place while
 * loading. setValue() is the usual way out of loading: it sets text and tone and then reveals the
 * value. The tone reaches the style sheet as a property named by toneName(), which FigureList uses
 * too.
 */
#include "components/reports/report_kpi.h"

#include "components/ui/skeleton.h"

#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace tdx {

QString toneName(ReportKpi::Tone tone)
{
    switch (tone) {
    case ReportKpi::Tone::Accent: return QStringLiteral("accent");
    case ReportKpi::Tone::Success: return QStringLiteral("success");
    case ReportKpi::Tone::Warning: return QStringLiteral("warning");
    case ReportKpi::Tone::Danger: return QStringLiteral("danger");
    case ReportKpi::Tone::None: break;
    }
    // An empty name matches none of the named tones, so the value keeps its plain style.
    return {};
}

ReportKpi::ReportKpi(const QString &label, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Card"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(16, 14, 16, 14);
    lay->setSpacing(6);
    m_label = new QLabel(label, this);
    m_label->setObjectName(QStringLiteral("Muted"));
    m_label->setWordWrap(true);
    m_value = new QLabel(this);
    m_value->setObjectName(QStringLiteral("ReportKpiValue"));
    m_value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_placeholder = new Skeleton(120, 24, this);
    m_placeholder->hide();
    lay->addWidget(m_label);
    lay->addWidget(m_value);
    lay->addWidget(m_placeholder);
    lay->addStretch();
}

// Leaving out the tone resets it to None; a tone set earlier doesn't carry over to the new value.
void ReportKpi::setValue(const QString &value, Tone tone)
{
    m_value->setText(value);
    setTone(tone);
    setLoading(false);
}

// Only visibility changes: the old text stays, and valueText() still returns it during loading.
void ReportKpi::setLoading(bool loading)
{
    m_loading = loading;
    m_value->setVisible(!loading);
    m_placeholder->setVisible(loading);
}

void ReportKpi::setTone(Tone tone)
{
    m_tone = tone;
    m_value->setProperty("tone", toneName(tone));
    // Polishing again makes the style sheet look at the changed property; otherwise the old colour
    // could remain.
    m_value->style()->unpolish(m_value);
    m_value->style()->polish(m_value);
}

QString ReportKpi::label() const { return m_label->text(); }
QString ReportKpi::valueText() const { return m_value->text(); }

} // namespace tdx
