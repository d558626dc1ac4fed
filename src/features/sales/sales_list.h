#pragma once
// The sales list's rules, apart from its widgets: which sales a search shows, and how a sale
// reads as a row and as a detail.
#include "components/records/transaction_detail.h"
#include "components/records/transaction_list.h"
#include "lib/erp/sales.h"
#include "lib/schemas.h"

#include <optional>
#include <vector>

namespace tdx {

// The sales a search text shows: all for an empty text; else those whose id, invoice number or
// customer name contains it (any case); else, when none does, the sale looked up by that number
// (unless it is a quotation or a proforma).
std::vector<Sell> searchSales(const std::vector<Sell> &listed, const QString &text, const std::optional<Sell> &byId);
// Whether the text asks for a sale by number: all digits, and no listed sale has that id.
bool wantsSaleById(const std::vector<Sell> &listed, const QString &text);

QString saleTitle(const Sell &sale);
QString saleCustomer(const Sell &sale);  // "Cliente" when unknown
TransactionRow saleRow(const Sell &sale, const QString &currency);
// The detail dialog's content; `businessName` heads the printed invoice.
TransactionDetail saleDetail(const Sell &sale, const QString &currency, const QString &businessName);
// What the list's copy says of a sale's payments, for the payment dialog when the balance cannot
// be read: paid as the ageing reads it (payment lines without returns, else the status).
PaymentInfo savedPaymentInfo(const Sell &sale);

} // namespace tdx
