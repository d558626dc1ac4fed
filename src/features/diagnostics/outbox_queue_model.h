#pragma once
// The queued outbox items as a read-only table for support: kind, when it was queued, status,
// attempts and the last error; oldest first, newest last. The screen's repair actions name an
// item with describe().
#include "components/ui/record_table_model.h"
#include "lib/outbox.h"
#include "lib/write_operation.h"

namespace tdx {

class OutboxQueueModel : public RecordTableModel<OutboxItem> {
public:
    // Rows shown at most; beyond it the oldest give way.
    static constexpr int kMaxRows = 300;

    // `operations` words each row's kind (null: the kinds as stored).
    explicit OutboxQueueModel(const WriteOperations *operations = nullptr, QObject *parent = nullptr);

    // Takes the outbox's rows, oldest first; keeps the newest kMaxRows.
    void setItems(std::vector<OutboxItem> items);

    // "Pendiente", "Enviando", "Falló".
    static QString statusLabel(OutboxStatus status);
};

} // namespace tdx
