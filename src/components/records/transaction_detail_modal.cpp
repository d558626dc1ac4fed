/*
 * Shows one transaction in a dialog and prints its invoice or packing slip. openWith stores the
 * detail, build creates the widgets with the figures that are already known, and setIds then
 * starts the product lookup. Each change in the lookup or the photo cache leads to refreshLines,
 * which fills in names, SKUs, units and photos without rebuilding. m_lines runs parallel to
 * m_detail.lines by index, so the detail must be stored before build, and build must run before
 * the lookup starts. Printing works on a copy of the invoice, apart from the dialog's own detail.
 */
#include "components/records/transaction_detail_modal.h"

#include "components/records/product_lookup.h"
#include "components/ui/button.h"
#include "components/ui/icon.h"
#include "components/ui/photo_cache.h"
#include "components/ui/skeleton.h"
#include "host/async.h"
#include "lib/money_format.h"
#include "lib/services.h"

#include <QHBoxLayout>
#include <cmath>
#include <QLabel>
#include <QVBoxLayout>

namespace tdx {

namespace {

// Side in pixels shared by the slot, the skeleton and the photo, so that they cover the same
// square.
constexpr int kPhoto = 44;

QString quantityText(double quantity)
{
    // Whole quantities lose their decimals, others get two: 3 gives "3", 2.5 gives "2.50", 1.234
    // gives "1.23".
    return QString::number(quantity, 'f', quantity == std::floor(quantity) ? 0 : 2);
}

QLabel *chipLabel(const Chip &chip, QWidget *parent)
{
    auto *label = new QLabel(chip.label, parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("Chip"));
    // Indexed by the integer value of the tone, so the order here must follow the enum's. A tone
    // added there needs its entry here, or the lookup reads past the end.
    static const char *tones[] = {"success", "warning", "muted", "danger"};
    label->setProperty("tone", QString::fromLatin1(tones[int(chip.tone)]));
    return label;
}

// Runs to its end whatever happens to the dialog: the ticket is on its way to the printer.
QCoro::Task<> printTicket(SecureStore *store, Printer *printer, Logger *logger, ReceiptData invoice, bool packing)
{
    // This object and the by-value invoice live in the coroutine's frame across the wait, so a new
    // detail in the dialog cannot change a running job. The store, printer and logger are plain
    // pointers and must outlive it.
    ReceiptPrinter receipts(store, printer, logger);
    try {
        if (packing) {
            PackingData slip{invoice.businessName, invoice.locationName, invoice.dateStr, invoice.customerName, invoice.items};
            co_await receipts.printPacking(std::move(slip));
        } else {
            co_await receipts.printReceipt(std::move(invoice));
        }
    } catch (...) {
        // Logged by the printer; the dialog shows nothing more.
    }
}

} // namespace

// The lookup and the photo cache are children of the dialog and go with it. `services` is kept by
// reference and must outlive the dialog.
TransactionDetailModal::TransactionDetailModal(QWidget *anchor, Services &services)
    : Modal(anchor, QString(), ModalSize::X2l),
      m_services(services),
      m_lookup(new ProductLookup(services.queryClient.get(), services.api.get(), this)),
      m_photos(new PhotoCache(services.http.get(), this))
{
    setObjectName(QStringLiteral("TransactionDetailModal"));
    // A dismissal asked for by the base class goes through close() too, so the lookup stops as
    // well as the window hiding.
    connect(this, &Modal::closeRequested, this, &TransactionDetailModal::close);
    connect(m_lookup, &ProductLookup::changed, this, &TransactionDetailModal::refreshLines);
    connect(m_photos, &PhotoCache::photoReady, this, &TransactionDetailModal::refreshLines);
}

void TransactionDetailModal::openWith(TransactionDetail detail)
{
    m_detail = std::move(detail);
    setTitle(m_detail.title);
    build();
    std::vector<std::int64_t> ids;
    for (const DetailLine &line : m_detail.lines)
        if (line.product_id) ids.push_back(*line.product_id);
    setOpen(true);
    // Comes last because setIds emits changed before it returns: refreshLines runs at once and
    // needs the rows made by build. Products already cached therefore appear straight away.
    // Repeated ids in the list are harmless, as the lookup keeps each once.
    m_lookup->setIds(ids);
}

void TransactionDetailModal::close()
{
    // The empty list also emits changed, so the rows are refreshed without products. m_detail
    // stays, but receiptItems() called after this falls back to "Producto #" and the id for the
    // names.
    m_lookup->setIds({});
    setOpen(false);
}

// Names are taken from the lookup at the moment of the call, so a product not read yet goes out
// under its id. A missing quantity counts as 0.
QList<ReceiptItem> TransactionDetailModal::receiptItems() const
{
    QList<ReceiptItem> items;
    for (const DetailLine &line : m_detail.lines) {
        const Product *product = line.product_id ? m_lookup->product(*line.product_id) : nullptr;
        items.append({detailLineName(line, product), line.quantity.value_or(0), detailLinePrice(line)});
    }
    return items;
}

// Makes a complete new content widget for m_detail. Quantities, prices and totals are final here;
// the name, meta and photo widgets stay empty until refreshLines fills them.
void TransactionDetailModal::build()
{
    const QString currency = m_services.business().currencySymbol();
    auto *content = new QWidget();
    auto *lay = new QVBoxLayout(content);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(10);

    if (m_detail.subtitle || !m_detail.badges.empty()) {
        auto *head = new QHBoxLayout();
        head->setSpacing(8);
        if (m_detail.subtitle) {
            auto *subtitle = new QLabel(*m_detail.subtitle, content);
            subtitle->setTextFormat(Qt::PlainText);  // the customer's or supplier's name
            subtitle->setObjectName(QStringLiteral("Muted"));
            head->addWidget(subtitle);
        }
        // Pushes the badges to the right edge, also when there is no subtitle.
        head->addStretch();
        for (const Chip &badge : m_detail.badges) head->addWidget(chipLabel(badge, content));
        lay->addLayout(head);
    }

    // The old entries point to widgets of the previous content. The loop below adds exactly one
    // entry per line, in the same order, which refreshLines relies on.
    m_lines.clear();
    if (m_detail.lines.empty()) {
        auto *none = new QLabel(QStringLiteral("Sin líneas."), content);
        none->setObjectName(QStringLiteral("Muted"));
        lay->addWidget(none);
    }
    for (const DetailLine &line : m_detail.lines) {
        auto *row = new QFrame(content);
        row->setObjectName(QStringLiteral("DetailLine"));
        auto *rl = new QHBoxLayout(row);
        rl->setContentsMargins(10, 8, 10, 8);
        rl->setSpacing(12);
        LineWidgets w;
        // The slot has a fixed size and holds both the skeleton and the photo, of which
        // refreshLines shows one at a time; the text beside it does not move when they swap.
        w.photoSlot = new QWidget(row);
        w.photoSlot->setFixedSize(kPhoto, kPhoto);
        auto *slotLay = new QHBoxLayout(w.photoSlot);
        slotLay->setContentsMargins(0, 0, 0, 0);
        w.skeleton = new Skeleton(kPhoto, kPhoto, w.photoSlot);
        w.photo = new QLabel(w.photoSlot);
        w.photo->setObjectName(QStringLiteral("DetailPhoto"));
        w.photo->setAlignment(Qt::AlignCenter);
        w.photo->setFixedSize(kPhoto, kPhoto);
        slotLay->addWidget(w.skeleton);
        slotLay->addWidget(w.photo);
        rl->addWidget(w.photoSlot);
        auto *text = new QVBoxLayout();
        text->setSpacing(2);
        // Product names, SKUs and units come from the ERP: shown as they are, never as markup.
        w.name = new QLabel(row);
        w.name->setTextFormat(Qt::PlainText);
        w.name->setObjectName(QStringLiteral("DetailName"));
        w.meta = new QLabel(row);
        w.meta->setTextFormat(Qt::PlainText);
        w.meta->setObjectName(QStringLiteral("Muted"));
        text->addWidget(w.name);
        text->addWidget(w.meta);
        rl->addLayout(text, 1);
        auto *figures = new QVBoxLayout();
        figures->setSpacing(2);
        auto *qty = new QLabel(quantityText(line.quantity.value_or(0)) + QStringLiteral(" × ") + fmtMoney(detailLinePrice(line), currency), row);
        qty->setObjectName(QStringLiteral("Muted"));
        qty->setAlignment(Qt::AlignRight);
        auto *total = new QLabel(fmtMoney(detailLineTotal(line), currency), row);
        total->setObjectName(QStringLiteral("DetailAmount"));
        total->setAlignment(Qt::AlignRight);
        figures->addWidget(qty);
        figures->addWidget(total);
        rl->addLayout(figures);
        lay->addWidget(row);
        m_lines.push_back(w);
    }

    auto *summary = new QFrame(content);
    summary->setObjectName(QStringLiteral("DetailSummary"));
    auto *sl = new QVBoxLayout(summary);
    sl->setContentsMargins(12, 10, 12, 10);
    sl->setSpacing(4);
    auto addRow = [summary, sl](const QString &label, const QString &value, bool strong) {
        auto *r = new QHBoxLayout();
        auto *l = new QLabel(label, summary);
        auto *v = new QLabel(value, summary);
        l->setTextFormat(Qt::PlainText);
        v->setTextFormat(Qt::PlainText);
        const QString name = strong ? QStringLiteral("DetailStrong") : QStringLiteral("Muted");
        l->setObjectName(name);
        v->setObjectName(name);
        r->addWidget(l);
        r->addStretch();
        r->addWidget(v);
        sl->addLayout(r);
    };
    // A strong row counts as the caller's own total. With only plain rows such as "Subtotal", or
    // no rows, a "Total" row computed from the lines is added, so the summary always ends up with
    // a strong row.
    bool anyStrong = false;
    for (const SummaryRow &row : m_detail.summary) {
        addRow(row.label, row.value, row.strong);
        anyStrong = anyStrong || row.strong;
    }
    if (!anyStrong) addRow(QStringLiteral("Total"), fmtMoney(detailGrandTotal(m_detail.lines), currency), true);
    lay->addWidget(summary);

    // Presence decides: an empty list still shows the heading, an absent one leaves the section
    // out.
    if (m_detail.payments) {
        auto *heading = new QLabel(QStringLiteral("Pagos"), content);
        heading->setObjectName(QStringLiteral("FieldLabel"));
        lay->addWidget(heading);
        for (const DetailPayment &payment : *m_detail.payments) {
            auto *r = new QHBoxLayout();
            auto *l = new QLabel(payment.label, content);
            l->setTextFormat(Qt::PlainText);
            auto *v = new QLabel(fmtMoney(payment.amount, currency), content);
            r->addWidget(l);
            r->addStretch();
            r->addWidget(v);
            lay->addLayout(r);
        }
    }

    // Reset first, since the old buttons belong to the previous content. Both stay null for a
    // detail without an invoice, so users of the accessors must test them.
    m_printInvoice = nullptr;
    m_printPacking = nullptr;
    if (m_detail.invoice) {
        auto *printRow = new QHBoxLayout();
        auto *reference = new QLabel(detailReference(m_detail.title), content);
        reference->setTextFormat(Qt::PlainText);
        reference->setObjectName(QStringLiteral("Muted"));
        printRow->addWidget(reference);
        printRow->addStretch();
        m_printInvoice = new Button(QStringLiteral("Imprimir factura"), Button::Variant::Outline, Button::Size::Sm, content);
        m_printInvoice->setIconName(QStringLiteral("print"));
        m_printPacking = new Button(QStringLiteral("Hoja de embalaje"), Button::Variant::Outline, Button::Size::Sm, content);
        m_printPacking->setIconName(QStringLiteral("inventory"));
        printRow->addWidget(m_printInvoice);
        printRow->addWidget(m_printPacking);
        lay->addLayout(printRow);
        connect(m_printInvoice, &QPushButton::clicked, this, [this] { print(false); });
        connect(m_printPacking, &QPushButton::clicked, this, [this] { print(true); });
    }
    lay->addStretch();
    setContent(content);
    // Gives the new rows their first text and photo state; otherwise they would stay blank until
    // the next signal.
    refreshLines();
}

// Runs on each lookup change and each photo that arrives, so it sets every widget's state afresh
// and can be repeated at will.
void TransactionDetailModal::refreshLines()
{
    // One flag for the whole lookup, not per line: a line without its product counts as waiting
    // while any id is loading. Once none is, it falls back to "Producto #" and the id.
    const bool loading = m_lookup->isLoading();
    for (std::size_t i = 0; i < m_lines.size() && i < m_detail.lines.size(); ++i) {
        const DetailLine &line = m_detail.lines[i];
        LineWidgets &w = m_lines[i];
        const Product *product = line.product_id ? m_lookup->product(*line.product_id) : nullptr;
        const bool waiting = !product && loading && line.product_id;
        w.name->setText(waiting ? QStringLiteral("Cargando…") : detailLineName(line, product));
        QStringList meta;
        if (product && product->sku && !product->sku->isEmpty()) meta << QStringLiteral("SKU ") + *product->sku;
        if (product && product->unit && product->unit->actual_name && !product->unit->actual_name->isEmpty())
            meta << *product->unit->actual_name;
        w.meta->setText(meta.join(QStringLiteral(" · ")));
        w.meta->setVisible(!meta.isEmpty());
        w.skeleton->setVisible(waiting);
        w.photo->setVisible(!waiting);
        QPixmap pixmap;
        // A null pixmap leaves the square blank for now; photoReady brings the method back here to
        // try again.
        if (product && product->image_url) pixmap = m_photos->photo(*product->image_url);
        if (!pixmap.isNull()) {
            // The proportions are kept inside the square: an 800 × 400 picture becomes 44 × 22,
            // centred by the label's alignment.
            w.photo->setPixmap(pixmap.scaled(kPhoto, kPhoto, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        } else {
            // The label may still hold a picture from an earlier pass, for instance when the
            // lookup has since dropped the product.
            w.photo->setPixmap({});
            w.photo->setText(QString());
        }
    }
}

void TransactionDetailModal::print(bool packing)
{
    if (!m_detail.invoice) return;
    ReceiptData invoice = *m_detail.invoice;
    // The items are rebuilt from the lines on the copy, replacing whatever the invoice carried, so
    // the paper shows the same names and prices as the dialog.
    invoice.items = receiptItems();
    runPrint(std::move(invoice), packing);
}

OwnedTask TransactionDetailModal::runPrint(ReceiptData invoice, bool packing)
{
    // printTicket swallows what the print calls throw, so a failed job also reaches the signal
    // below.
    co_await printTicket(m_services.secureStore.get(), m_services.host.printer.get(), m_services.logger.get(), std::move(invoice), packing);
    emit printed();
}

} // namespace tdx
