/*
 * A text field for a NIT with two buttons that append "K" and a dash. Typing, setText, clear and
 * the buttons all change the same field, so its textChanged signal brings them through
 * onTextChanged, which cleans the text and announces it with nitChanged.
 */
#include "components/records/nit_entry.h"

#include "components/ui/button.h"
#include "components/ui/input.h"
#include "lib/pos/nit.h"

#include <QHBoxLayout>

namespace tdx {

NitEntry::NitEntry(const QString &placeholder, QWidget *parent) : QWidget(parent)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(6);
    m_field = new Input(QStringLiteral("assignment_ind"), placeholder, this);
    m_field->setObjectName(QStringLiteral("nitInput"));
    m_field->setInputMethodHints(Qt::ImhPreferNumbers | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    // The buttons keep the focus in the field, so typing goes on after a press.
    m_k = new Button(QStringLiteral("K"), Button::Variant::Outline, Button::Size::Md, this);
    m_k->setObjectName(QStringLiteral("nitK"));
    m_k->setFocusPolicy(Qt::NoFocus);
    m_k->setToolTip(QStringLiteral("Agregar K"));
    m_k->setAccessibleName(QStringLiteral("Agregar K"));
    m_dash = new Button(QStringLiteral("–"), Button::Variant::Outline, Button::Size::Md, this);
    m_dash->setObjectName(QStringLiteral("nitDash"));
    m_dash->setFocusPolicy(Qt::NoFocus);
    m_dash->setToolTip(QStringLiteral("Agregar guion"));
    m_dash->setAccessibleName(QStringLiteral("Agregar guion"));
    m_row->addWidget(m_field, 1);
    m_row->addWidget(m_k);
    m_row->addWidget(m_dash);
    // Giving focus to the whole widget puts it in the field.
    setFocusProxy(m_field);

    connect(m_field, &QLineEdit::textChanged, this, &NitEntry::onTextChanged);
    connect(m_field, &QLineEdit::returnPressed, this, &NitEntry::returnPressed);
    connect(m_k, &QPushButton::clicked, this, [this] { append(QStringLiteral("K")); });
    connect(m_dash, &QPushButton::clicked, this, [this] { append(QStringLiteral("-")); });
}

// Adds the widget to the right of the dash button; the layout makes it a child of this entry.
void NitEntry::addAction(QWidget *widget) { m_row->addWidget(widget); }

QString NitEntry::text() const { return m_field->text(); }

void NitEntry::setText(const QString &text) { m_field->setText(text); }

void NitEntry::clear() { m_field->clear(); }

// Setting the cleaned text calls this method again before setText returns, and that inner call
// emits nitChanged. The outer one returns without emitting, so listeners get only clean text,
// once. This relies on sanitizeNit leaving its own output unchanged.
void NitEntry::onTextChanged(const QString &text)
{
    const QString clean = sanitizeNit(text);
    if (clean != text) {
        // Re-entering with the clean text announces it; the cursor stays after what was kept.
        const int cursor = int(sanitizeNit(text.left(m_field->cursorPosition())).size());
        m_field->setText(clean);
        m_field->setCursorPosition(cursor);
        return;
    }
    emit nitChanged(clean);
}

// Adds at the end wherever the cursor stands, and the result is still cleaned by onTextChanged.
void NitEntry::append(const QString &text)
{
    m_field->setText(m_field->text() + text);
    m_field->setFocus(Qt::OtherFocusReason);
}

} // namespace tdx
