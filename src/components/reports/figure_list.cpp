/*
 * Keeps a grid of label and value rows under a card title, with m_lines recording the widgets of
 * each row. Callers add lines first and then fill them by the index addLine() returned. Loading is
 * a state of the whole card: it swaps every value for its placeholder, and lines added meanwhile
 * follow it. Unlike ReportKpi, setting a value here doesn't end loading, so setLoading(false) has
 * to be called as well.
 */
#include "components/reports/figure_list.h"

#include "components/ui/skeleton.h"

#include <QGridLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace tdx {

FigureList::FigureList(const QString &title, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Card"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(18, 16, 18, 16);
    lay->setSpacing(10);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("CardTitle"));
    lay->addWidget(m_title);
    m_grid = new QGridLayout();
    m_grid->setHorizontalSpacing(16);
    m_grid->setVerticalSpacing(8);
    m_grid->setColumnStretch(0, 1);
    lay->addLayout(m_grid);
    m_empty = new QLabel(this);
    m_empty->setObjectName(QStringLiteral("Muted"));
    m_empty->hide();
    lay->addWidget(m_empty);
    lay->addStretch();
}

// The index is the line's position in m_lines and also its grid row, so it holds until
// clearLines(), after which numbering restarts at 0.
int FigureList::addLine(const QString &label, bool bold, bool highlight)
{
    const int row = int(m_lines.size());
    Line line{new QLabel(label, this), new QLabel(this), new Skeleton(90, 14, this), bold, highlight};
    line.label->setObjectName(bold ? QStringLiteral("ReportLineStrong") : QStringLiteral("ReportLine"));
    line.value->setObjectName(bold ? QStringLiteral("ReportLineStrong") : QStringLiteral("ReportLineValue"));
    line.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line.value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (highlight) {
        line.label->setProperty("tone", QStringLiteral("accent"));
        line.value->setProperty("tone", QStringLiteral("accent"));
    }
    line.placeholder->setVisible(m_loading);
    line.value->setVisible(!m_loading);
    m_grid->addWidget(line.label, row, 0);
    m_grid->addWidget(line.value, row, 1, Qt::AlignRight);
    // Shares the value's cell; since exactly one of the two is made visible, the column doesn't
    // jump when loading ends.
    m_grid->addWidget(line.placeholder, row, 1, Qt::AlignRight);
    m_lines.push_back(line);
    m_empty->hide();
    return row;
}

// Deleting a widget also takes it out of the grid, so the rows can be reused. The empty text isn't
// re-evaluated here: call setEmptyText() afterwards if the list stays without lines.
void FigureList::clearLines()
{
    for (Line &l : m_lines) {
        delete l.label;
        delete l.value;
        delete l.placeholder;
    }
    m_lines.clear();
}

void FigureList::setValue(int line, const QString &value, ReportKpi::Tone tone)
{
    // at() throws std::out_of_range for a bad index; a negative one becomes a huge unsigned number
    // and throws too.
    Line &l = m_lines.at(std::size_t(line));
    l.value->setText(value);
    // A highlighted line stays highlighted unless the value asks for a tone of its own.
    const ReportKpi::Tone shown = tone == ReportKpi::Tone::None && l.highlight ? ReportKpi::Tone::Accent : tone;
    l.value->setProperty("tone", toneName(shown));
    // A style sheet rule that depends on a property isn't re-evaluated when the property changes,
    // so the label is polished again to pick up the new tone.
    l.value->style()->unpolish(l.value);
    l.value->style()->polish(l.value);
}

void FigureList::setLoading(bool loading)
{
    m_loading = loading;
    for (Line &l : m_lines) {
        l.value->setVisible(!loading);
        l.placeholder->setVisible(loading);
    }
}

void FigureList::setEmptyText(const QString &text)
{
    m_empty->setText(text);
    // Visibility is decided at this moment from the current lines; addLine() hides the text again.
    m_empty->setVisible(m_lines.empty() && !text.isEmpty());
}

QString FigureList::title() const { return m_title->text(); }

std::vector<std::pair<QString, QString>> FigureList::lines() const
{
    std::vector<std::pair<QString, QString>> out;
    for (const Line &l : m_lines) out.emplace_back(l.label->text(), l.value->text());
    return out;
}

// isHidden() reads the label's own flag, so the answer is right even before the window is shown.
bool FigureList::showsEmptyText() const { return !m_empty->isHidden(); }

} // namespace tdx
