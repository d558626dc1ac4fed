#pragma once
// "Nuevo ajuste" and "Nueva transferencia": the branch (or origin and destination), the
// adjustment's type, and products chosen from the branch's catalogue at their selling price. Sent
// once and never queued: a failure shows in red above the button and the lines stay.
#include "components/page/error_line.h"
#include "features/stock_moves/stock_move_rows.h"

#include <QWidget>

class QLabel;

namespace tdx {

struct AppContext;
class BranchCatalog;
class Button;
class CatalogLinePicker;
class Mutation;
class Select;

class StockMoveForm : public QWidget {
    Q_OBJECT
public:
    StockMoveForm(AppContext &ctx, StockMoveKind kind, QWidget *parent = nullptr);

    StockMoveKind kind() const { return m_kind; }
    // The branch whose stock goes out (the adjusted branch, or the transfer's origin); 0: none.
    std::int64_t originId() const;
    // The transfer's destination; 0: none.
    std::int64_t destinationId() const;
    bool sameBranches() const;
    bool canRegister() const;
    void submit();
    // Back to an empty form (after a registered move).
    void reset();

    CatalogLinePicker *picker() const { return m_picker; }
    Select *branchSelect() const { return m_branch; }          // "Sucursal" or "Origen"
    Select *destinationSelect() const { return m_destination; }  // transfers only
    Select *typeSelect() const { return m_type; }                // adjustments only
    QLabel *sameBranchWarning() const { return m_same; }
    Button *registerButton() const { return m_register; }
    Button *backButton() const { return m_back; }
    QString errorText() const;

signals:
    void back();
    void registered();

private:
    void followBranch();
    void refreshButton();
    void buildMove();

    AppContext &m_ctx;
    StockMoveKind m_kind;
    BranchCatalog *m_catalog = nullptr;
    QMetaObject::Connection m_catalogLink;
    CatalogLinePicker *m_picker;
    Select *m_branch;
    Select *m_destination = nullptr;
    Select *m_type = nullptr;
    QLabel *m_same = nullptr;
    ErrorLine *m_error;
    Button *m_back, *m_register;
    Mutation *m_mutation;
    NewStockAdjustment m_adjustment;
    NewStockTransfer m_transfer;
};

} // namespace tdx
