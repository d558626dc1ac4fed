/*
 * Declares a modal picker whose selection outlives the page it was made on. openDialog() resets
 * the state and starts the first load, the view reports ticks and page changes back to the dialog,
 * and loaded() and added() tell the outside when a read or a successful write has finished.
 */
#pragma once
// "Agregar productos a la tienda": ERP products the store does not carry yet, searched and paged;
// the ticked ones (kept across pages and searches) go to the store in one request.
#include "components/page/error_line.h"
#include "components/ui/modal.h"
#include "lib/ecommerce/ecommerce_records.h"

#include <QCoroTask>
#include <QPointer>
#include <QTimer>

#include <vector>

class QCheckBox;
class QLabel;
class QStandardItemModel;
class QStandardItem;
class QStackedWidget;
class QTableView;

namespace tdx {

struct AppContext;
class Button;
class Input;
class Paginator;
class Select;

class AddStoreProductsDialog : public Modal {
    Q_OBJECT
public:
    static constexpr int kSearchPauseMs = 350;

    AddStoreProductsDialog(QWidget *anchor, AppContext &ctx);

    void openDialog();
    void load();
    void goToPage(qint64 page);
    // Ticks or unticks a row of the current page.
    void setTicked(int row, bool ticked);
    // Does nothing while a request is running or when nothing is ticked.
    void submit();

    const std::vector<std::int64_t> &selection() const { return m_selection; }
    const std::vector<ecommerce::AvailableProduct> &shownProducts() const { return m_products; }
    Input *search() const { return m_search; }
    Select *priceType() const { return m_priceType; }
    QCheckBox *publishBox() const { return m_publish; }
    QTableView *list() const { return m_list; }
    QStandardItemModel *listModel() const { return m_model; }
    Paginator *paginator() const { return m_paginator; }
    Button *addButton() const { return m_add; }
    ErrorLine *errorLabel() const { return m_errorLabel; }
    QLabel *emptyLabel() const { return m_empty; }
    bool isLoading() const { return m_loading; }

signals:
    void added(std::int64_t count);
    // Emitted after a failed read too, but not for an answer that a newer load has overtaken.
    void loaded();

private:
    // Static, with everything passed by value or pointer, so that the coroutine never depends on a
    // `this` that may be destroyed while it waits.
    static QCoro::Task<> fetch(QPointer<AddStoreProductsDialog> self, AppContext *ctx, int serial, ecommerce::AvailableQuery query);
    static QCoro::Task<> runAdd(QPointer<AddStoreProductsDialog> self, AppContext *ctx, ecommerce::BulkStoreInput input);
    void render();
    void refreshAddButton();
    bool isSelected(std::int64_t id) const;
    void itemChanged(QStandardItem *item);

    // Held by reference and used by running requests, so the context must outlive the dialog and
    // those requests.
    AppContext &m_ctx;
    int m_serial = 0;
    bool m_loading = false;
    bool m_saving = false;
    bool m_filling = false;
    qint64 m_page = 1;
    std::optional<PageMeta> m_meta;
    // In the same order as the rows of m_model; setTicked() uses the row number as an index here.
    std::vector<ecommerce::AvailableProduct> m_products;
    // Product ids in the order they were ticked, including those not on the current page.
    std::vector<std::int64_t> m_selection;
    QTimer m_searchPause;

    Input *m_search;
    Select *m_priceType;
    QCheckBox *m_publish;
    QStackedWidget *m_states;
    QWidget *m_placeholder;
    QLabel *m_empty;
    QTableView *m_list;
    QStandardItemModel *m_model;
    Paginator *m_paginator;
    ErrorLine *m_errorLabel;
    Button *m_add;
};

} // namespace tdx
