#pragma once
// The register's own book, kept on this machine: every sale charged at the counter (sent or
// waiting in the outbox), every ticket cancelled or held, and the counted close. The X and Z
// reports and the expected cash of the close are read from here, so they need no server and
// count the sales made offline.
#include "host/json.h"
#include "lib/pos/pos_store.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tdx {

class Logger;
class SqlService;

enum class LedgerKind { Sale, Void, Hold, Close };

struct LedgerTender {
    QString method;           // cash, card, custom_pay_1 …
    std::int64_t cents = 0;   // what was handed over, change included
    bool operator==(const LedgerTender &) const = default;
};

struct LedgerEntry {
    LedgerKind kind = LedgerKind::Sale;
    std::int64_t at = 0;  // ms since the epoch
    QString cashier;
    std::int64_t totalCents = 0;
    std::vector<LedgerTender> tenders;  // sales only
    std::int64_t changeCents = 0;       // sales only: cash handed back
    bool offline = false;               // sales only: waiting in the outbox when charged
    bool fromHold = false;              // sales only: the charge of a ticket held before
    // Close only: what the cashier counted, and why it differs from what was expected.
    std::int64_t countedCents = 0;
    QString reason;
    bool operator==(const LedgerEntry &) const = default;
};

// One register session: its branch and opening instant. The ERP's id may be missing.
QString registerKey(const OpenRegister &reg);

class RegisterLedger {
public:
    // `logger` may be null. Shares the local database of the outbox and the snapshots.
    RegisterLedger(SqlService *sql, Logger *logger);

    // Adds an entry to the register's book. Never throws: the sale is already made when its entry
    // is written, so a failure is logged and the sale stands. A close keeps the register with it.
    void record(const OpenRegister &reg, const LedgerEntry &entry) noexcept;
    // The register's entries in the order they were made ([] when it cannot be read).
    std::vector<LedgerEntry> entries(const OpenRegister &reg) const noexcept;
    // The last register closed on this machine, for its Z report after the counter went back to
    // the gate.
    std::optional<OpenRegister> lastClosed() const noexcept;

private:
    bool ready() const;

    SqlService *m_sql;
    Logger *m_logger;
    mutable bool m_tableReady = false;
    mutable int m_generation = 0;
};

} // namespace tdx
