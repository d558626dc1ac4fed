#pragma once
// A mobile number with the business's dial prefix, and the box for a person who gives none: the
// ERP needs a mobile for every contact, so one is then synthesised with the prefix.
#include <QWidget>

class QCheckBox;

namespace tdx {

class Input;

class PhoneEntry : public QWidget {
    Q_OBJECT
public:
    explicit PhoneEntry(QWidget *parent = nullptr);

    QString dialPrefix() const;
    // The mobile to send: one synthesised with the prefix when the box is ticked or the number is
    // blank, else the number as typed, trimmed (the prefix is not prepended to a typed number).
    QString mobileToSend() const;
    // Empty number, box unticked; the prefix stays as the person left it.
    void clear();

    Input *prefixField() const { return m_prefix; }
    Input *phoneField() const { return m_phone; }
    QCheckBox *noPhoneBox() const { return m_noPhone; }

private:
    Input *m_prefix;
    Input *m_phone;
    QCheckBox *m_noPhone;
};

} // namespace tdx
