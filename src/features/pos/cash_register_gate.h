#pragma once
// "Abrir caja": chooses the branch and the opening float, opens the register on the ERP and warms
// the branch catalog so the sale screen paints with its products ready.
#include "components/page/error_line.h"
#include "components/ui/money_input.h"
#include "lib/owned_task.h"
#include <QCoroTask>
#include <QWidget>

class QLabel;

namespace tdx {

struct AppContext;
class Button;
class Input;
class RegisterReportModal;
class Select;

class CashRegisterGate : public QWidget {
    Q_OBJECT
public:
    explicit CashRegisterGate(AppContext &ctx, QWidget *parent = nullptr);

    Select *locationSelect() const { return m_location; }
    MoneyInput *amountInput() const { return m_amount; }
    Button *openButton() const { return m_open; }
    QLabel *errorLabel() const { return m_error; }
    // "Ver último corte Z": shown once a register has closed on this machine.
    Button *lastReportButton() const { return m_lastReport; }
    RegisterReportModal *reportModal() const { return m_reportModal; }

    // The typed float read from its leading number; empty or unreadable text is 0.
    static double readAmount(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refreshLocations();
    void openLastReport();
    OwnedTask openRegister();

    AppContext &m_ctx;
    Select *m_location;
    MoneyInput *m_amount;
    ErrorLine *m_error;
    Button *m_open;
    Button *m_lastReport;
    RegisterReportModal *m_reportModal;
    bool m_running = false;
};

} // namespace tdx
