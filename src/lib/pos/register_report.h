#pragma once
// The counted close and the X and Z reports of a register, from its own book (register_ledger):
// the count of bills and coins, the cash the drawer should hold, and the totals by payment method
// and by cashier. Nothing here asks the server, so a register that sold offline closes offline.
#include "lib/pos/register_ledger.h"
#include "lib/pos/tender.h"
#include "lib/print.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tdx {

// The quetzal's bills and coins, largest first: Q200 … Q0.01.
struct Denomination {
    std::int64_t cents;
    QString label;  // "Q200", "Q0.50"
};
const std::vector<Denomination> &quetzalDenominations();

// One count field: how many pieces of a bill or coin. Empty is 0; a whole number from 0 is read;
// anything else is refused with the sentence for the cashier.
struct CountReading {
    std::optional<int> pieces;
    QString error;
};
CountReading readCount(const QString &text);

struct MethodTotal {
    QString method;
    QString label;
    int payments = 0;
    std::int64_t cents = 0;  // cash: what stayed in the drawer (change taken off)
};

struct CashierTotal {
    QString cashier;
    int sales = 0;
    std::int64_t cents = 0;
};

struct RegisterReport {
    OpenRegister reg;
    bool closing = false;  // a Z report (the register closed); else an X report
    std::int64_t at = 0;   // when it was made (ms since the epoch); the close's time for a Z
    int sales = 0;
    int offlineSales = 0;  // of those, charged while the server was away
    int voided = 0;
    int held = 0;  // held here and not yet charged here
    std::int64_t totalCents = 0;
    std::vector<MethodTotal> byMethod;  // in the order the methods were first used
    std::vector<CashierTotal> byCashier;
    std::int64_t openingCents = 0;
    std::int64_t cashInCents = 0;   // cash handed over by customers
    std::int64_t changeCents = 0;   // cash handed back
    std::int64_t expectedCashCents = 0;
    std::optional<std::int64_t> countedCents;
    QString reason;

    std::optional<std::int64_t> differenceCents() const
    {
        return countedCents ? std::optional(*countedCents - expectedCashCents) : std::nullopt;
    }
};

// Expected cash = opening float + cash received − change given, over every sale of the book
// (those still in the outbox included). A close in the book makes it a Z report with its count.
// `methods` names the payment methods; unknown ones show their key.
RegisterReport registerReport(const OpenRegister &reg, const std::vector<LedgerEntry> &entries, std::int64_t at,
                              const std::vector<MethodOption> &methods = {});

// The report as the receipt printer prints it: lines of `width` characters, printable in `page`.
QString layoutRegisterReport(const RegisterReport &report, const QString &businessName, const QString &currency,
                             int width, CodePage page = CodePage::Ascii);

// "dd/MM/yyyy HH:mm" in the local zone.
QString reportDateTime(std::int64_t ms);

} // namespace tdx
