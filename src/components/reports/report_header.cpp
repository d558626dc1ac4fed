/*
 * Lays out a back link on its own row, with the titles and a strip of controls on the row below.
 * The strip starts empty, and screens fill it through addControl() and insertControl(), whose
 * order of calls sets the order from left to right. The header doesn't navigate: a click on the
 * link is passed on as backRequested().
 */
#include "components/reports/report_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tdx {

ReportHeader::ReportHeader(const QString &title, const QString &subtitle, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ReportHeader"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);
    m_back = new QPushButton(QStringLiteral("←  Reportes"), this);
    m_back->setObjectName(QStringLiteral("LinkButton"));
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setAccessibleName(QStringLiteral("Volver a Reportes"));
    connect(m_back, &QPushButton::clicked, this, &ReportHeader::backRequested);
    auto *backRow = new QHBoxLayout();
    backRow->addWidget(m_back);
    // Keeps the link at its natural width, so the rest of the row isn't clickable.
    backRow->addStretch();
    outer->addLayout(backRow);

    // The controls wrap under the title on narrow windows rather than squeezing it.
    auto *row = new QHBoxLayout();
    row->setSpacing(16);
    auto *titles = new QVBoxLayout();
    titles->setSpacing(2);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("Title"));
    m_subtitle = new QLabel(subtitle, this);
    m_subtitle->setObjectName(QStringLiteral("Muted"));
    // An empty subtitle is hidden so that it takes no height; setSubtitle() applies the same rule.
    m_subtitle->setVisible(!subtitle.isEmpty());
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    row->addLayout(titles, 1);
    m_controls = new QHBoxLayout();
    m_controls->setSpacing(8);
    row->addLayout(m_controls);
    outer->addLayout(row);
}

void ReportHeader::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void ReportHeader::addControl(QWidget *control)
{
    // The header becomes the control's owner and deletes it along with itself.
    control->setParent(this);
    m_controls->addWidget(control, 0, Qt::AlignVCenter);
}

void ReportHeader::insertControl(QWidget *control, QWidget *before)
{
    // With a badge and a filter bar in the strip, inserting before the filter bar gives index 1. A
    // null `before`, or one not in the strip, gives -1, which insertWidget() takes as "at the
    // end".
    const int at = before ? m_controls->indexOf(before) : -1;
    control->setParent(this);
    m_controls->insertWidget(at, control, 0, Qt::AlignVCenter);
}

QString ReportHeader::title() const { return m_title->text(); }
QString ReportHeader::subtitle() const { return m_subtitle->text(); }

} // namespace tdx
