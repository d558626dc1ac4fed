/*
 * Builds a framed panel as a vertical stack, in which a header, a body or another part goes below
 * whatever was added before it.
 */
#include "components/ui/card.h"

#include "components/ui/card_body.h"
#include "components/ui/card_header.h"

#include <QVBoxLayout>

namespace tdx {

Card::Card(QWidget *parent) : QFrame(parent)
{
    // The theme's "#Card" rule draws the frame.
    setObjectName(QStringLiteral("Card"));
    setAttribute(Qt::WA_StyledBackground);
    m_layout = new QVBoxLayout(this);
    // The one-pixel margin keeps the parts off the outer edge, where the frame is drawn.
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_layout->setSpacing(0);
}

CardHeader *Card::addHeader(const QString &title, const QString &subtitle)
{
    auto *h = new CardHeader(title, subtitle, this);
    m_layout->addWidget(h);
    return h;
}

CardBody *Card::addBody()
{
    auto *b = new CardBody(this);
    // Stretch 1 gives the body the height that parts with stretch 0 leave over.
    m_layout->addWidget(b, 1);
    return b;
}

void Card::addPart(QWidget *part, int stretch) { m_layout->addWidget(part, stretch); }

} // namespace tdx
