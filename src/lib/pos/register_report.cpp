/*
 * Turns a register's ledger entries into an X or Z report and lays that report out as receipt
 * text. registerReport goes through the entries once, gathering counts, totals per payment method
 * and cashier, and the cash the drawer should hold; a close among them makes the result a Z.
 * layoutRegisterReport then formats the finished struct and adds nothing up itself. Nothing is
 * kept between calls, and amounts stay in whole cents until they are printed.
 */
#include "lib/pos/register_report.h"

#include "lib/money.h"
#include "lib/money_format.h"

#include <QDateTime>
#include <algorithm>

namespace tdx {

const std::vector<Denomination> &quetzalDenominations()
{
    // Built on the first call and kept for the life of the program, so callers may hold the
    // returned reference.
    static const std::vector<Denomination> all = {
        {20000, QStringLiteral("Q200")}, {10000, QStringLiteral("Q100")}, {5000, QStringLiteral("Q50")},
        {2000, QStringLiteral("Q20")},   {1000, QStringLiteral("Q10")},   {500, QStringLiteral("Q5")},
        {100, QStringLiteral("Q1")},     {50, QStringLiteral("Q0.50")},   {25, QStringLiteral("Q0.25")},
        {10, QStringLiteral("Q0.10")},   {5, QStringLiteral("Q0.05")},    {1, QStringLiteral("Q0.01")},
    };
    return all;
}

CountReading readCount(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return {0, {}};
    // Tested before the parse so that "-3" gets its own sentence instead of the one about whole
    // numbers.
    if (t.startsWith(QLatin1Char('-'))) return {std::nullopt, QStringLiteral("La cantidad no puede ser negativa.")};
    // Pieces are counted whole: "3", not "3.5" nor "tres". A count beyond a million pieces is a
    // slip of the finger, not a drawer.
    bool ok = false;
    const int n = t.toInt(&ok);
    // toInt alone would accept a sign, as in "+3"; the digit check refuses it.
    if (!ok || std::any_of(t.begin(), t.end(), [](QChar c) { return !c.isDigit(); }))
        return {std::nullopt, QStringLiteral("Escribe solo números enteros.")};
    if (n > 1000000) return {std::nullopt, QStringLiteral("La cantidad es demasiado grande.")};
    return {n, {}};
}

namespace {

// A configured label wins, even for cash and card; the built-in names come next, and an unknown
// key is shown as it is.
QString methodLabel(const QString &method, const std::vector<MethodOption> &methods)
{
    for (const MethodOption &m : methods)
        if (m.value == method && !m.label.isEmpty()) return m.label;
    if (method == kCashMethod) return QStringLiteral("Efectivo");
    if (method == QLatin1String("card")) return QStringLiteral("Tarjeta");
    return method;
}

} // namespace

RegisterReport registerReport(const OpenRegister &reg, const std::vector<LedgerEntry> &entries, std::int64_t at,
                              const std::vector<MethodOption> &methods)
{
    RegisterReport r;
    r.reg = reg;
    r.at = at;
    r.openingCents = static_cast<std::int64_t>(toCents(reg.initialAmount));
    // Finds the method's row or appends one, which keeps the rows in order of first use. The
    // reference points into byMethod, and a later call may append and move the rows, so use it
    // before calling again.
    const auto methodRow = [&r, &methods](const QString &method) -> MethodTotal & {
        auto it = std::find_if(r.byMethod.begin(), r.byMethod.end(), [&](const MethodTotal &m) { return m.method == method; });
        if (it != r.byMethod.end()) return *it;
        r.byMethod.push_back({method, methodLabel(method, methods), 0, 0});
        return r.byMethod.back();
    };
    // Charges of held tickets are counted apart and taken off after the loop: 3 holds and 2 such
    // charges leave 1 waiting. A ticket held outside these entries but charged in them could take
    // the figure below zero, hence the floor at 0.
    int heldCharged = 0;
    for (const LedgerEntry &e : entries) {
        switch (e.kind) {
        case LedgerKind::Void: ++r.voided; break;
        case LedgerKind::Hold: ++r.held; break;
        // The close's own time replaces the `at` passed in. Should the book hold several closes,
        // the last one gives the time, count and reason.
        case LedgerKind::Close:
            r.closing = true;
            r.at = e.at;
            r.countedCents = e.countedCents;
            r.reason = e.reason;
            break;
        case LedgerKind::Sale: {
            ++r.sales;
            if (e.offline) ++r.offlineSales;
            if (e.fromHold) ++heldCharged;
            r.totalCents += e.totalCents;
            r.changeCents += e.changeCents;
            std::int64_t cashHere = 0;
            // Payments are counted per tender, not per sale: one ticket split between cash and
            // card adds 1 to each row.
            for (const LedgerTender &t : e.tenders) {
                MethodTotal &m = methodRow(t.method);
                ++m.payments;
                m.cents += t.cents;
                if (t.method == kCashMethod) cashHere += t.cents;
            }
            // cashInCents stays gross because the report prints cash received and change on
            // separate lines; only the method row below is net of change.
            r.cashInCents += cashHere;
            // The change leaves the drawer: the cash method keeps what stayed.
            if (e.changeCents != 0) methodRow(kCashMethod).cents -= e.changeCents;
            // Cashiers are told apart by exact name and listed in order of their first sale; an
            // empty name gets a row of its own.
            auto c = std::find_if(r.byCashier.begin(), r.byCashier.end(),
                                  [&e](const CashierTotal &x) { return x.cashier == e.cashier; });
            if (c == r.byCashier.end()) {
                r.byCashier.push_back({e.cashier, 0, 0});
                c = std::prev(r.byCashier.end());
            }
            ++c->sales;
            c->cents += e.totalCents;
            break;
        }
        }
    }
    // "En espera" is what is still waiting: a held ticket charged here has left the shelf.
    r.held = std::max(0, r.held - heldCharged);
    // A Q75 ticket paid with Q100 on a Q500 float gives 50000 + 10000 − 2500 = 57500 cents, while
    // the cash row shows 7500.
    r.expectedCashCents = r.openingCents + r.cashInCents - r.changeCents;
    return r;
}

QString reportDateTime(std::int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

QString layoutRegisterReport(const RegisterReport &r, const QString &businessName, const QString &currency, int width,
                             CodePage page)
{
    const TicketLines t{width, page};
    const auto money = [&currency](std::int64_t cents) { return fmtMoney(fromCents(static_cast<double>(cents)), currency); };
    // Names from outside and labels with accents go through this to become printable in the code
    // page; plain ASCII labels are passed directly.
    const auto text = [page](const QString &s) { return ticketText(s, page); };
    QStringList lines;
    if (!businessName.trimmed().isEmpty()) lines << t.center(text(businessName));
    lines << t.center(r.closing ? QStringLiteral("CORTE Z") : QStringLiteral("CORTE X"));
    if (!r.reg.locationName.isEmpty()) lines << t.center(text(r.reg.locationName));
    lines << t.row(QStringLiteral("Apertura"), reportDateTime(r.reg.openedAt))
          << t.row(r.closing ? QStringLiteral("Cierre") : QStringLiteral("Corte"), reportDateTime(r.at)) << t.rule();
    lines << t.row(QStringLiteral("Ventas"), QString::number(r.sales));
    if (r.offlineSales > 0) lines << t.row(text(QStringLiteral("  sin conexión")), QString::number(r.offlineSales));
    lines << t.row(QStringLiteral("Anuladas"), QString::number(r.voided))
          << t.row(QStringLiteral("En espera"), QString::number(r.held))
          << t.row(QStringLiteral("Total vendido"), money(r.totalCents)) << t.rule();
    lines << text(QStringLiteral("Por método de pago"));
    for (const MethodTotal &m : r.byMethod)
        lines << t.row(text(QStringLiteral("%1 (%2)").arg(m.label).arg(m.payments)), money(m.cents));
    lines << t.rule() << text(QStringLiteral("Por cajero"));
    for (const CashierTotal &c : r.byCashier)
        lines << t.row(text(QStringLiteral("%1 (%2)").arg(c.cashier.isEmpty() ? QStringLiteral("Usuario") : c.cashier).arg(c.sales)),
                       money(c.cents));
    lines << t.rule() << t.row(QStringLiteral("Fondo inicial"), money(r.openingCents))
          << t.row(QStringLiteral("Efectivo recibido"), money(r.cashInCents))
          << t.row(QStringLiteral("Cambio entregado"), money(r.changeCents))
          << t.row(QStringLiteral("Efectivo esperado"), money(r.expectedCashCents));
    // Only a close sets the count, so an X report ends at the expected cash. differenceCents has a
    // value exactly when countedCents does, which makes both dereferences valid. Counting 57000
    // against 57500 expected gives −500 cents: the drawer is short.
    if (r.countedCents) {
        lines << t.row(QStringLiteral("Efectivo contado"), money(*r.countedCents))
              << t.row(QStringLiteral("Diferencia"), money(*r.differenceCents()));
        // simplified() turns line breaks inside the reason into spaces, so it cannot break up the
        // lines joined below.
        if (!r.reason.trimmed().isEmpty()) lines << text(QStringLiteral("Motivo: ") + r.reason.simplified());
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace tdx
