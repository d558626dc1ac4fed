/*
 * Mirrors the sale ticket in a window for the customer: the last cart lines with the running
 * total, or the thanks with total, payment and change after a charge. The ticket's changed() and
 * charged() signals both lead to refresh(), which rebuilds the rows and labels from the ticket.
 * m_thanking chooses between the two screens: a charge that left a receipt sets it, and the next
 * change with a non-empty cart clears it.
 */
#include "features/pos/customer_display.h"

#include "features/pos/sale_ticket.h"
#include "lib/money.h"
#include "lib/money_format.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace tdx {

namespace {

// Whole quantities drop their decimals: 3 gives "3", while 1.5 gives "1.50".
QString qtyText(double qty)
{
    return qty == std::floor(qty) ? QString::number(qty, 'f', 0) : QString::number(qty, 'f', 2);
}

} // namespace

// Qt::Window makes this a top-level window even with a parent, which still owns it and tells
// showOn() which screen the seller is using. An empty currency falls back to "Q".
CustomerDisplay::CustomerDisplay(SaleTicket *ticket, const QString &businessName, const QString &currency, QWidget *parent)
    : QWidget(parent, Qt::Window), m_ticket(ticket), m_currency(currency.isEmpty() ? QStringLiteral("Q") : currency)
{
    setObjectName(QStringLiteral("CustomerDisplay"));
    setWindowTitle(QStringLiteral("Pantalla del cliente"));
    setAttribute(Qt::WA_StyledBackground);
    // Read from across the counter: large type, high contrast, no controls.
    setStyleSheet(QStringLiteral(
        "#CustomerDisplay { background: #0b0d12; }"
        "#CustomerDisplay QLabel { color: #e6e8ee; font-size: 24px; }"
        "#CustomerDisplay QLabel#DisplayHeading { color: #9d94ff; font-size: 30px; font-weight: 700; }"
        "#CustomerDisplay QLabel#DisplayMore, #CustomerDisplay QLabel#DisplayCaption { color: #8a91a0; font-size: 20px; }"
        "#CustomerDisplay QLabel#DisplayTotal { color: #ffffff; font-size: 64px; font-weight: 800; }"
        "#CustomerDisplay QLabel#DisplayChange { color: #6fdc9a; font-size: 44px; font-weight: 700; }"
        "#CustomerDisplay QFrame#DisplayTotalBox { background: #141821; border-radius: 16px; }"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(48, 36, 48, 36);
    lay->setSpacing(14);
    m_heading = new QLabel(businessName.trimmed().isEmpty() ? QStringLiteral("¡Bienvenido!") : businessName.trimmed(), this);
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setObjectName(QStringLiteral("DisplayHeading"));
    lay->addWidget(m_heading);
    m_more = new QLabel(this);
    m_more->setObjectName(QStringLiteral("DisplayMore"));
    lay->addWidget(m_more);
    m_linesLayout = new QVBoxLayout();
    m_linesLayout->setSpacing(8);
    lay->addLayout(m_linesLayout);
    lay->addStretch(1);

    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("DisplayTotalBox"));
    auto *bl = new QVBoxLayout(box);
    bl->setContentsMargins(28, 20, 28, 20);
    bl->setSpacing(4);
    m_totalCaption = new QLabel(QStringLiteral("Total a pagar"), box);
    m_totalCaption->setObjectName(QStringLiteral("DisplayCaption"));
    m_total = new QLabel(box);
    m_total->setObjectName(QStringLiteral("DisplayTotal"));
    m_paid = new QLabel(box);
    m_paid->setObjectName(QStringLiteral("DisplayCaption"));
    m_change = new QLabel(box);
    m_change->setObjectName(QStringLiteral("DisplayChange"));
    bl->addWidget(m_totalCaption);
    bl->addWidget(m_total);
    bl->addWidget(m_paid);
    bl->addWidget(m_change);
    lay->addWidget(box);

    // A change that leaves the cart empty does not end the thanks, so they stay up until a product
    // is added. With an empty cart it therefore does not matter whether changed() arrives before
    // or after charged().
    connect(ticket, &SaleTicket::changed, this, [this] {
        if (!m_ticket->cart().empty()) m_thanking = false;
        refresh();
    });
    connect(ticket, &SaleTicket::charged, this, [this] {
        m_thanking = m_ticket->lastReceipt().has_value();
        refresh();
    });
    resize(960, 640);
    refresh();
}

// Goes full screen only on a screen other than the parent's, so it does not cover the window the
// seller works in. An unknown name or the parent's own screen gives an ordinary window.
void CustomerDisplay::showOn(const QString &screenName)
{
    QScreen *own = parentWidget() && parentWidget()->window() ? parentWidget()->window()->screen() : nullptr;
    QScreen *target = nullptr;
    for (QScreen *s : QGuiApplication::screens())
        if (s->name() == screenName) target = s;
    if (target) setScreen(target);
    if (target && target != own) {
        setGeometry(target->geometry());
        showFullScreen();
    } else {
        show();
    }
}

QStringList CustomerDisplay::lineTexts() const
{
    return m_lineTexts;
}

QString CustomerDisplay::totalText() const { return m_total->text(); }

// isVisible() is false while the window itself is not shown, so m_thanking lets the change be read
// then too. Outside the thanks, the hidden label's old text is not returned.
QString CustomerDisplay::changeText() const { return m_change->isVisible() || m_thanking ? m_change->text() : QString(); }

void CustomerDisplay::refresh()
{
    // Deleting a row widget also removes it from m_linesLayout. The list is cleared with it, or
    // the next refresh would delete the same pointers again.
    qDeleteAll(m_lines);
    m_lines.clear();
    m_lineTexts.clear();
    const auto money = [this](double v) { return fmtMoney(v, m_currency); };
    if (m_thanking && m_ticket->lastReceipt()) {
        const ReceiptData &r = *m_ticket->lastReceipt();
        double paid = 0;
        for (const ReceiptPayment &p : r.payments) paid = addMoney(paid, p.amount);
        m_more->setText(QStringLiteral("¡Gracias por su compra!"));
        m_more->show();
        m_totalCaption->setText(QStringLiteral("Total"));
        m_total->setText(money(r.total));
        m_paid->setText(QStringLiteral("Pagó %1").arg(money(paid)));
        m_paid->setVisible(!r.payments.isEmpty());
        m_change->setText(QStringLiteral("Su cambio: %1").arg(money(r.change)));
        // Less than half a cent counts as no change, so a floating-point remainder such as
        // 0.0000001 does not bring up the line, while 0.01 does.
        m_change->setVisible(r.change >= 0.005);
        return;
    }
    const std::vector<CartLine> &lines = m_ticket->cart().lines();
    // The size becomes an int before the subtraction, so a short cart gives a negative number that
    // max() turns into 0 instead of wrapping around. With three lines more than kVisibleLines,
    // hidden is 3: the label says "+3 productos más" and the loop starts at index 3, keeping the
    // latest lines in view.
    const int hidden = std::max(0, int(lines.size()) - kVisibleLines);
    m_more->setText(hidden > 0 ? QStringLiteral("+%1 productos más").arg(hidden)
                               : (lines.empty() ? QStringLiteral("Bienvenido") : QString()));
    m_more->setVisible(hidden > 0 || lines.empty());
    for (std::size_t i = std::size_t(hidden); i < lines.size(); ++i) {
        const CartLine &line = lines[i];
        const QString what = QStringLiteral("%1 × %2").arg(qtyText(line.qty), line.product.name);
        const QString amount = money(mulMoney(line.price, line.qty));
        auto *row = new QWidget(this);
        auto *rl = new QHBoxLayout(row);
        rl->setContentsMargins(0, 0, 0, 0);
        auto *left = new QLabel(what, row);
        left->setTextFormat(Qt::PlainText);
        auto *right = new QLabel(amount, row);
        rl->addWidget(left, 1);
        rl->addWidget(right);
        m_linesLayout->addWidget(row);
        m_lineTexts << what + QStringLiteral(" · ") + amount;
        m_lines << row;
    }
    m_totalCaption->setText(QStringLiteral("Total a pagar"));
    // Asked of the ticket and not summed from the rows, which may leave out earlier lines.
    m_total->setText(money(m_ticket->total()));
    m_paid->hide();
    m_change->hide();
}

} // namespace tdx
