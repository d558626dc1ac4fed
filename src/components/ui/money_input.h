#pragma once
// A field where a person types an amount: prices, costs, payments, cash, limits. It reads its text
// with readTypedAmount (lib/money.h), so "1,500" is fifteen hundred, and shows why it refuses an
// ambiguous text ("1,5") in a small line of its own, which the screen lays out under the field.
#include "components/ui/input.h"
#include "lib/money.h"

class QLabel;

namespace tdx {

class MoneyInput : public Input {
    Q_OBJECT
public:
    explicit MoneyInput(QWidget *parent = nullptr, int maxDecimals = kTypedAmountDecimals);

    TypedAmount reading() const { return readTypedAmount(text(), m_maxDecimals); }
    // The amount typed; absent when the field is empty or its text is refused.
    std::optional<double> amount() const { return reading().value; }
    bool refused() const { return reading().refused(); }

    // The line that says why the text is refused; hidden while the text reads. Screens add it to
    // their layout right under the field.
    QLabel *reasonLabel() const { return m_reason; }
    QString reason() const;

private:
    void refreshReason();

    int m_maxDecimals;
    QLabel *m_reason;
};

} // namespace tdx
