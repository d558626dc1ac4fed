/*
 * Lays out a title over an optional subtitle, with a row at the right for widgets the owner adds
 * later.
 */
#include "components/ui/card_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tdx {

CardHeader::CardHeader(const QString &title, const QString &subtitle, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CardHeader"));
    setAttribute(Qt::WA_StyledBackground);
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(20, 14, 16, 12);
    lay->setSpacing(12);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("CardTitle"));
    texts->addWidget(m_title);
    m_subtitle = new QLabel(subtitle, this);
    m_subtitle->setObjectName(QStringLiteral("Muted"));
    m_subtitle->setWordWrap(true);
    // An empty subtitle is hidden rather than left blank, so the layout gives it neither height
    // nor spacing.
    m_subtitle->setVisible(!subtitle.isEmpty());
    texts->addWidget(m_subtitle);
    // The texts take the spare width, which pushes the actions to the right end.
    lay->addLayout(texts, 1);
    m_actions = new QHBoxLayout();
    m_actions->setSpacing(8);
    lay->addLayout(m_actions);
}

void CardHeader::setTitle(const QString &title) { m_title->setText(title); }

QString CardHeader::title() const { return m_title->text(); }

void CardHeader::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    // The constructor's rule again: a subtitle can appear or vanish after construction.
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void CardHeader::addAction(QWidget *widget) { m_actions->addWidget(widget, 0, Qt::AlignVCenter); }

} // namespace tdx
