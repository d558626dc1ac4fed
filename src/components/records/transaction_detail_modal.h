#pragma once
// The detail of one sale, purchase or stock move: every line resolved to its product (photo,
// name, SKU, unit), the totals and payments, and for a sale the invoice and packing slip to print.
#include "components/records/transaction_detail.h"
#include "components/ui/modal.h"
#include "lib/owned_task.h"

#include <vector>

class QLabel;
class QVBoxLayout;

namespace tdx {

class Button;
class PhotoCache;
class ProductLookup;
struct Services;

class TransactionDetailModal : public Modal {
    Q_OBJECT
public:
    TransactionDetailModal(QWidget *anchor, Services &services);

    // Shows `detail` and looks its products up; closing stops the lookup.
    void openWith(TransactionDetail detail);
    void close();

    const TransactionDetail &detail() const { return m_detail; }
    ProductLookup *lookup() const { return m_lookup; }
    // The items as printed: product name (or "Producto #id"), quantity and price.
    QList<ReceiptItem> receiptItems() const;

    Button *printInvoiceButton() const { return m_printInvoice; }
    Button *printPackingButton() const { return m_printPacking; }

signals:
    // A print job ended (sent, or failed and logged).
    void printed();

private:
    struct LineWidgets {
        QWidget *photoSlot = nullptr;
        QLabel *photo = nullptr;
        QWidget *skeleton = nullptr;
        QLabel *name = nullptr;
        QLabel *meta = nullptr;
    };
    void build();
    void refreshLines();
    void print(bool packing);
    OwnedTask runPrint(ReceiptData invoice, bool packing);

    Services &m_services;
    ProductLookup *m_lookup;
    PhotoCache *m_photos;
    TransactionDetail m_detail;
    std::vector<LineWidgets> m_lines;
    Button *m_printInvoice = nullptr;
    Button *m_printPacking = nullptr;
};

} // namespace tdx
