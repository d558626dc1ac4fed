/*
 * Builds a fixed page, a title over a note that the module is coming soon, which core_modules.cpp
 * gives to modules without a screen of their own.
 */
#include "components/ui/placeholder_screen.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tdx {

PlaceholderScreen::PlaceholderScreen(const QString &title, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PlaceholderScreen"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(32, 28, 32, 28);
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("Title"));
    auto *note = new QLabel(QStringLiteral("Este módulo estará disponible pronto."), this);
    note->setObjectName(QStringLiteral("Muted"));
    lay->addWidget(heading);
    lay->addWidget(note);
    // Takes up the spare height, keeping both labels at the top.
    lay->addStretch();
}

} // namespace tdx
