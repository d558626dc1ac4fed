#pragma once
// The point of sale's entry: a spinner until the remembered register is read, then the sale
// screen of the open register or the gate that opens one.
#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace tdx {

struct AppContext;
class CashRegisterGate;
class PosSale;

class PosScreen : public QWidget {
    Q_OBJECT
public:
    explicit PosScreen(AppContext &ctx, QWidget *parent = nullptr);

    CashRegisterGate *gate() const { return m_gate; }
    // Null while no register is open.
    PosSale *sale() const;

private:
    void refresh();

    AppContext &m_ctx;
    QStackedLayout *m_stack;
    QWidget *m_spinner;
    CashRegisterGate *m_gate;
    QPointer<PosSale> m_sale;
    long long m_saleOpenedAt = -1;
};

QWidget *makePosScreen(AppContext &ctx, QWidget *parent);

} // namespace tdx
