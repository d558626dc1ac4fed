/*
 * Wraps a vertical layout whose padding can be switched off for content that should reach the
 * edges.
 */
#include "components/ui/card_body.h"

#include <QVBoxLayout>

namespace tdx {

CardBody::CardBody(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CardBody"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(20, 16, 20, 20);
    m_layout->setSpacing(12);
}

void CardBody::addWidget(QWidget *widget, int stretch) { m_layout->addWidget(widget, stretch); }

void CardBody::setFlush(bool flush)
{
    // The padded values repeat the constructor's, so both places must change together.
    if (flush) m_layout->setContentsMargins(0, 0, 0, 0);
    else m_layout->setContentsMargins(20, 16, 20, 20);
}

} // namespace tdx
