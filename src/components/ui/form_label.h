#pragma once
// Small pieces every form builds with: the caption above a field and the re-styling a widget
// needs after a dynamic property the theme selects on has changed.
#include <QLabel>
#include <QStyle>
#include <QWidget>

namespace tdx {

// A field's caption, styled by the theme; with a buddy, its mnemonic focuses the field.
inline QLabel *fieldLabel(const QString &text, QWidget *parent, QWidget *buddy = nullptr)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("FieldLabel"));
    if (buddy) l->setBuddy(buddy);
    return l;
}

// Style sheets read dynamic properties only when a widget is polished.
inline void repolish(QWidget *w)
{
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

// A toggle chip's look follows its "chosen" property.
inline void setChosen(QWidget *chip, bool chosen)
{
    chip->setProperty("chosen", chosen);
    repolish(chip);
}

} // namespace tdx
