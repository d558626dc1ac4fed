#pragma once
// NIT (Guatemalan tax number) helpers shared by the sale screen's customer dialog and the contact
// editor: cleaning what was typed, the taxpayer lookup through the ERP's electronic-invoicing
// service, finding customers by NIT and the phone number given to customers who have none.
#include "lib/auth_records.h"
#include "lib/erp/contacts.h"

#include <QCoroTask>
#include <QString>
#include <optional>
#include <vector>

namespace tdx {

class ErpClient;

// Keeps what a NIT can hold (digits, the check letter K, a hyphen) and upper-cases it.
QString sanitizeNit(const QString &text);
// Only the digits 0–9 (a check letter K and hyphens dropped).
QString nitDigits(const QString &text);

// The tax authority's answer for one NIT.
struct NitResult {
    bool found = false;
    std::optional<QString> taxName;  // people: "APELLIDOS, NOMBRES"
    std::optional<QString> firstName, middleName, lastName;
    std::optional<QString> businessName;
    std::optional<QString> email;
    std::optional<QString> address;
    std::optional<QString> taxCode;  // the NIT the authority resolved; may differ from the one asked
};

// Reads a lookup answer: text ("INVALID"), null or an object whose `found` is falsy give
// not found; otherwise the non-blank text members, trimmed.
NitResult parseNitResult(const Json &answer);

// GET api/pos/fel/nit/{nit} with the sanitised NIT percent-encoded into the path. A NIT that
// sanitises to nothing is not found, without a request.
QCoro::Task<NitResult> nitLookup(ErpClient &api, QString nit);

// GET connector/api/contactapi?type=…&contact_id={digits}. The ERP matches the code by
// containment, so the list holds the exact match and partial ones. Empty, without a request,
// when the NIT has no digit (an empty contact_id would list every contact).
QCoro::Task<std::vector<Contact>> contactsByNit(ErpClient &api, QString nit, QString type = QStringLiteral("customer"));

// The contact whose code, else whose tax number, has exactly the NIT's digits.
QCoro::Task<std::optional<Contact>> findContactByNit(ErpClient &api, QString nit,
                                                     QString type = QStringLiteral("customer"));

// `prefix` followed by a random number from 10000000 to 99999998: the ERP needs a mobile for
// every contact, and a synthesised one keeps the business's dial format.
QString randomPhone(const QString &prefix);

// What a NIT search of the customer dialog found.
struct NitOutcome {
    std::optional<Contact> existing;  // the customer whose code is the NIT's digits
    std::vector<Contact> partials;    // customers whose code merely contains them
    std::optional<NitResult> sat;     // the tax authority's answer, when it was asked
    bool satExact = false;            // that answer resolved exactly the digits typed
};

// An existing customer wins (the tax authority is not asked); otherwise the partial matches
// and, when lookup is enabled, the authority's answer for the NIT as typed.
QCoro::Task<NitOutcome> searchNit(ErpClient &api, QString nit, bool lookupEnabled);

// NIT lookup only exists in Guatemala. Until the FEL configuration is known it counts as enabled.
bool nitLookupEnabled(const std::optional<FelConfig> &fel);

} // namespace tdx
