#pragma once
// "Pantalla del cliente": a second window, on the screen that faces the customer, showing what the
// cashier is ringing up: the lines, the total and, once charged, what was paid and the change.
// It only shows the sale ticket; nothing here changes it.
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace tdx {

class SaleTicket;

class CustomerDisplay : public QWidget {
    Q_OBJECT
public:
    // A window of its own even with a parent (it dies with it).
    CustomerDisplay(SaleTicket *ticket, const QString &businessName, const QString &currency, QWidget *parent = nullptr);

    // Shows the window on the screen of that name: full screen when it is not the screen of the
    // program's own window, as a window beside it otherwise (or when no screen has that name).
    void showOn(const QString &screenName);

    // What the customer reads, for tests.
    QStringList lineTexts() const;
    QString totalText() const;
    QString changeText() const;  // "" unless a sale has just been charged
    bool thanking() const { return m_thanking; }

    // At most this many lines; earlier ones fold into "+N productos más".
    static constexpr int kVisibleLines = 9;

private:
    void refresh();

    SaleTicket *m_ticket;
    QString m_currency;
    bool m_thanking = false;
    QLabel *m_heading;
    QLabel *m_more;
    QVBoxLayout *m_linesLayout;
    QList<QWidget *> m_lines;
    QStringList m_lineTexts;
    QLabel *m_totalCaption;
    QLabel *m_total;
    QLabel *m_paid;
    QLabel *m_change;
};

} // namespace tdx
