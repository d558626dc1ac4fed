/*
 * Lays out the dial prefix and number in a row with the no-phone box below, and decides which
 * mobile goes out. The prefix feeds both the box's label and the synthesised number through
 * dialPrefix(); ticking the box disables the number field but leaves its text in place.
 */
#include "components/records/phone_entry.h"

#include "components/ui/input.h"
#include "lib/config.h"
#include "lib/pos/nit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tdx {

PhoneEntry::PhoneEntry(QWidget *parent) : QWidget(parent)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(6);
    m_prefix = new Input(this);
    m_prefix->setObjectName(QStringLiteral("dialPrefix"));
    m_prefix->setAccessibleName(QStringLiteral("Prefijo"));
    m_prefix->setToolTip(QStringLiteral("Prefijo"));
    m_prefix->setText(APP.defaultDialPrefix);
    m_prefix->setFixedWidth(72);
    m_prefix->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_phone = new Input(QStringLiteral("phone"), QString(), this);
    m_phone->setObjectName(QStringLiteral("phone"));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    auto *row = new QHBoxLayout();
    row->setSpacing(6);
    row->addWidget(m_prefix);
    row->addWidget(m_phone, 1);
    lay->addLayout(row);
    m_noPhone = new QCheckBox(this);
    m_noPhone->setObjectName(QStringLiteral("noPhone"));
    lay->addWidget(m_noPhone);
    setFocusProxy(m_phone);

    connect(m_noPhone, &QCheckBox::toggled, m_phone, [this](bool on) { m_phone->setEnabled(!on); });
    auto prefixText = [this] {
        m_noPhone->setText(QStringLiteral("Sin teléfono — generar uno con %1").arg(dialPrefix()));
    };
    connect(m_prefix, &QLineEdit::textChanged, this, prefixText);
    // The prefix was filled in before the signal was connected, so the label needs this first call
    // by hand.
    prefixText();
}

QString PhoneEntry::dialPrefix() const { return m_prefix->text().trimmed(); }

QString PhoneEntry::mobileToSend() const
{
    const QString typed = m_phone->text().trimmed();
    // The box wins over a number still standing in the disabled field. randomPhone is asked anew
    // each time this branch runs, so a caller that needs the same number twice must keep the
    // result.
    if (m_noPhone->isChecked() || typed.isEmpty()) return randomPhone(dialPrefix());
    return typed;
}

void PhoneEntry::clear()
{
    m_phone->clear();
    m_noPhone->setChecked(false);
    m_phone->setEnabled(true);
}

} // namespace tdx
