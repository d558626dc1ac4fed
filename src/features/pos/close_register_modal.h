#pragma once
// "Cerrar caja": the cashier counts the drawer bill by bill and coin by coin against the cash the
// register's book expects; a difference needs a reason before the register closes. "Corte X"
// shows the register's report without closing.
#include "components/ui/modal.h"
#include "lib/pos/register_report.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QFrame;

namespace tdx {

class Button;

class CloseRegisterModal : public Modal {
    Q_OBJECT
public:
    explicit CloseRegisterModal(QWidget *anchor);

    // Opens with empty counts on the register's report as it stands (its expected cash).
    void openFor(const RegisterReport &report, const QString &currency);
    void setClosing(bool closing);

    // The count so far: nullopt while a field is refused.
    std::optional<std::int64_t> countedCents() const;
    std::int64_t expectedCents() const { return m_report.expectedCashCents; }
    bool canConfirm() const;

    // One field per bill and coin, in quetzalDenominations() order.
    QLineEdit *countField(std::size_t index) const { return m_fields.at(index); }
    QLineEdit *reasonField() const { return m_reason; }
    Button *confirmButton() const { return m_confirm; }
    Button *xReportButton() const { return m_xReport; }
    QLabel *differenceLabel() const { return m_difference; }
    QLabel *errorLabel() const { return m_error; }

signals:
    void confirmed(std::int64_t countedCents, const QString &reason);
    void xReportRequested();

private:
    void refresh();
    QString money(std::int64_t cents) const;

    RegisterReport m_report;
    QString m_currency = QStringLiteral("Q");
    bool m_closing = false;
    std::vector<QLineEdit *> m_fields;
    std::vector<QLabel *> m_subtotals;
    QLabel *m_expected;
    QLabel *m_expectedDetail;
    QLabel *m_counted;
    QFrame *m_differenceBox;
    QLabel *m_difference;
    QLabel *m_reasonLabel;
    QLineEdit *m_reason;
    QLabel *m_error;
    Button *m_xReport;
    Button *m_cancel;
    Button *m_confirm;
};

// A register's X or Z report on screen, as the receipt printer prints it, with "Imprimir".
class RegisterReportModal : public Modal {
    Q_OBJECT
public:
    explicit RegisterReportModal(QWidget *anchor);
    void openFor(const RegisterReport &report, const QString &businessName, const QString &currency);
    QString text() const;
    Button *printButton() const { return m_print; }

signals:
    void printRequested(const tdx::RegisterReport &report);

private:
    RegisterReport m_report;
    QLabel *m_text;
    Button *m_print;
};

} // namespace tdx
