#pragma once
// The queued outbox items as a read-only table for support: kind, when it was queued, status,
// attempts and the last error; oldest first, newest last. The screen's repair actions name an
// item with describe().
#include "components/ui/record_table_model.h"
#include "lib/outbox.h"

namespace tdx {

class OutboxQueueModel : public RecordTableModel<OutboxItem> {
public:
    // Rows shown at most; beyond it the oldest give way.
    static constexpr int kMaxRows = 300;

    explicit OutboxQueueModel(QObject *parent = nullptr);

    // Takes the outbox's rows, oldest first; keeps the newest kMaxRows.
    void setItems(std::vector<OutboxItem> items);

    // "Venta", "Pago", else the stored kind as it is.
    static QString kindLabel(const OutboxKind &kind);
    // "Pendiente", "Enviando", "Falló".
    static QString statusLabel(OutboxStatus status);
    // The item as a person recognises it, from what was queued: "la venta #12 del 01/05/2024
    // 10:15 por Q 6.25", "el pago #13 de Q 50.00 a la venta 800123", else "el elemento #14 (kind)".
    static QString describe(const OutboxItem &item, const QString &currency);
};

} // namespace tdx
