#pragma once
// What the transaction detail dialog shows, and the arithmetic of its lines, apart from the
// widgets so it can be checked on its own.
#include "components/records/transaction_list.h"
#include "lib/print.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tdx {

struct Product;

// One line of a sale, purchase or stock move.
struct DetailLine {
    std::optional<std::int64_t> product_id, variation_id;
    std::optional<double> quantity, unit_price, unit_price_inc_tax, purchase_price;
};

struct SummaryRow {
    QString label, value;
    bool strong = false;
};

struct DetailPayment {
    QString label;
    double amount = 0;
};

struct TransactionDetail {
    QString title;
    std::optional<QString> subtitle;
    std::vector<Chip> badges;
    std::vector<DetailLine> lines;
    std::vector<SummaryRow> summary;
    std::optional<std::vector<DetailPayment>> payments;
    // Given for sales only: the dialog then prints the invoice and the packing slip.
    std::optional<ReceiptData> invoice;
};

// The line's unit price: with tax, else before tax, else the purchase price; 0 without any.
double detailLinePrice(const DetailLine &line);
double detailLineTotal(const DetailLine &line);
double detailGrandTotal(const std::vector<DetailLine> &lines);
// The name a line is shown and printed with: the product's, else "Producto #" and the id.
QString detailLineName(const DetailLine &line, const Product *product);
// "#" and the digits of the title ("FAC-0012" → "#0012"), or "—" when it has none.
QString detailReference(const QString &title);
// The first 16 characters of an ERP date and time, "T" as a space ("2026-03-01 14:05").
QString shortDateTime(const QString &transactionDate);

} // namespace tdx
