#pragma once
// Administration of the business on the ERP: a branch's contact data and which invoice
// numbering scheme and printed layout it uses.
#include "host/json.h"
#include "lib/query_keys.h"
#include "lib/erp/commerce_records.h"

#include <QCoroTask>
#include <QString>
#include <optional>
#include <vector>

namespace tdx {

class ErpClient;

// The body of a branch update. Members that are not set are left out of the body; an invoice
// id set to none is sent as null (the branch then uses no scheme or layout).
struct LocationEdit {
    std::optional<QString> name{}, mobile{}, email{}, city{}, website{};
    std::optional<std::optional<long long>> invoice_scheme_id{}, invoice_layout_id{};
    bool operator==(const LocationEdit &) const = default;
};
void to_json(Json &j, const LocationEdit &e);

// A numbering scheme of invoices.
struct InvoiceScheme {
    long long id = 0;
    QString name;
    std::optional<QString> prefix;
    bool operator==(const InvoiceScheme &) const = default;
};
void from_json(const Json &j, InvoiceScheme &s);
void to_json(Json &j, const InvoiceScheme &s);

// A printed invoice design.
struct InvoiceLayout {
    long long id = 0;
    QString name;
    bool operator==(const InvoiceLayout &) const = default;
};
void from_json(const Json &j, InvoiceLayout &l);
void to_json(Json &j, const InvoiceLayout &l);

struct InvoiceFormats {
    std::vector<InvoiceScheme> schemes;
    std::vector<InvoiceLayout> layouts;
    bool operator==(const InvoiceFormats &) const = default;
};
// Reads the answer body itself: `schemes` and `layouts`, each an empty list when absent.
void from_json(const Json &j, InvoiceFormats &f);
void to_json(Json &j, const InvoiceFormats &f);

// PUT connector/api/business-location/{id}: the branch as the server answers it in `data`
// (a record or a one-element list), none when it sent none. A refusal sent with HTTP 200 is an
// ApiError like any other.
QCoro::Task<std::optional<LocationDetail>> updateLocation(ErpClient &api, long long locationId, LocationEdit edit);
// GET connector/api/invoice-formats.
QCoro::Task<InvoiceFormats> getInvoiceFormats(ErpClient &api);

} // namespace tdx

namespace tdx::keys {
namespace name {
inline constexpr std::string_view invoiceFormats = "invoice-formats";
} // namespace name
// The invoice schemes and layouts a branch may use.
inline Json invoiceFormats() { return Json::array({detail::word(name::invoiceFormats)}); }
} // namespace tdx::keys
