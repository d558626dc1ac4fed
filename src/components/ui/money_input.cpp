#include "components/ui/money_input.h"

#include <QLabel>
#include <QRegularExpressionValidator>
#include <QStyle>

namespace tdx {

MoneyInput::MoneyInput(QWidget *parent, int maxDecimals) : Input(parent), m_maxDecimals(maxDecimals)
{
    // Only what an amount can hold, and no sign: money going out is typed as it is. Whether the
    // text reads is decided as a whole, with a reason.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^Q?\\s*[0-9.,]{0,20}$")), this));
    m_reason = new QLabel(parentWidget());
    m_reason->setObjectName(QStringLiteral("ErrorText"));
    m_reason->setTextFormat(Qt::PlainText);
    m_reason->setWordWrap(true);
    m_reason->hide();
    connect(this, &QLineEdit::textChanged, this, &MoneyInput::refreshReason);
    connect(this, &QObject::destroyed, m_reason, [label = m_reason] { delete label; });
}

QString MoneyInput::reason() const { return reading().reason; }

void MoneyInput::refreshReason()
{
    const QString why = reason();
    if (property("invalid").toBool() != !why.isEmpty()) {
        setProperty("invalid", !why.isEmpty());
        style()->unpolish(this);
        style()->polish(this);
    }
    m_reason->setText(why);
    // Until the screen lays the line out it has no parent, and a parentless label would open as a window.
    m_reason->setVisible(!why.isEmpty() && m_reason->parentWidget());
    setAccessibleDescription(why);
}

} // namespace tdx
