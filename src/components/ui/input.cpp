/*
 * Builds a line edit that owns at most one leading icon, held as an action that is replaced
 * whenever the name changes.
 */
#include "components/ui/input.h"

#include "components/ui/icon.h"

#include <QAction>

namespace tdx {

Input::Input(QWidget *parent) : QLineEdit(parent) { setObjectName(QStringLiteral("Input")); }

Input::Input(const QString &leadingIcon, const QString &placeholder, QWidget *parent) : Input(parent)
{
    setPlaceholderText(placeholder);
    setLeadingIcon(leadingIcon);
}

void Input::setLeadingIcon(const QString &name)
{
    m_iconName = name;
    // The old action goes first, or icons would pile up; nulling the pointer keeps a later call
    // from deleting it twice.
    if (m_icon) {
        removeAction(m_icon);
        delete m_icon;
        m_icon = nullptr;
    }
    if (name.isEmpty()) return;
    m_icon = addAction(materialIcon(name, 18, QColor(0x8a, 0x91, 0xa0)), QLineEdit::LeadingPosition);
}

} // namespace tdx
