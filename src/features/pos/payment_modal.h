#pragma once
// "Cobrar": how a sale is paid. One or several payment rows of the location's methods, quick cash
// suggestions, paid / pending / change, an optional card-terminal charge, or no payment at all (a
// sale on credit). It only computes and reports; the owner records the sale and closes it after a
// successful one, so a failed sale leaves the cashier's rows in place.
#include "components/ui/modal.h"
#include "lib/erp/sales.h"
#include "lib/pos/tender.h"

#include <vector>

class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace tdx {

class Button;
class Input;
class MoneyInput;
class Select;

class PaymentModal : public Modal {
    Q_OBJECT
public:
    explicit PaymentModal(QWidget *anchor);

    // The business currency's symbol for every amount shown ("Q" until told otherwise).
    void setCurrencySymbol(const QString &symbol);

    // Opens for a new charge: one row of the first method (cash when there are no options) holding
    // the total, the terminal section collapsed. Nothing of a previous opening survives.
    void openFor(double total, std::vector<MethodOption> options, std::vector<Terminal> terminals);

    // While the owner records the sale both confirming buttons spin and nothing can be confirmed
    // or sent to a terminal. This is the owner's state: openFor leaves it alone.
    void setSubmitting(bool running);
    bool isSubmitting() const { return m_submitting; }

    double total() const { return m_total; }
    const std::vector<PaymentRow> &rows() const { return m_rows; }
    TenderFigures figures() const;
    bool isConfirmable() const;
    bool isTerminalSectionOpen() const { return m_terminalOpen; }

signals:
    void confirmed(std::vector<tdx::SellPaymentLine> lines, double change);
    void terminalChargeRequested(tdx::Terminal terminal, double amount);
    void cancelled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct RowWidgets {
        QWidget *box = nullptr;
        Select *method = nullptr;
        MoneyInput *amount = nullptr;
        QWidget *remove = nullptr;
    };

    void buildRows();
    void buildSuggestions();
    void buildTerminals();
    void refresh();
    void confirm();
    void leavePending();
    void cancel();
    void addRow();
    void removeRow(std::size_t index);
    void setMethod(std::size_t index, const QString &method);
    void setFirstAmount(double amount);
    void setTerminalOpen(bool open);

    QString m_symbol = QStringLiteral("Q");
    double m_total = 0;
    std::vector<MethodOption> m_options;
    std::vector<Terminal> m_terminals;
    std::vector<PaymentRow> m_rows;
    std::vector<double> m_suggestions;
    bool m_submitting = false;
    bool m_terminalOpen = false;

    QLabel *m_totalValue;
    QVBoxLayout *m_rowsLayout;
    std::vector<RowWidgets> m_rowWidgets;
    QWidget *m_suggestionBox;
    QGridLayout *m_suggestionGrid;
    std::vector<Button *> m_suggestionButtons;
    Button *m_split;
    QLabel *m_paidValue;
    QWidget *m_pendingRow;
    QLabel *m_pendingValue;
    QWidget *m_changeRow;
    QLabel *m_changeValue;
    QWidget *m_terminalArea;
    Button *m_terminalLink;
    QWidget *m_terminalSection;
    QVBoxLayout *m_terminalButtons;
    std::vector<Button *> m_terminalButtonList;
    Button *m_cancel;
    Button *m_leavePending;
    Button *m_confirm;
};

} // namespace tdx
