/*
 * A label whose visibility follows its text: it starts hidden, and setError keeps the two in step.
 */
#include "components/page/error_line.h"

namespace tdx {

ErrorLine::ErrorLine(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setObjectName(QStringLiteral("ErrorText"));
    setWordWrap(true);
    hide();
}

void ErrorLine::setError(const QString &text)
{
    setText(text);
    setVisible(!text.isEmpty());
}

} // namespace tdx
