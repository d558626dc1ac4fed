/*
 * Holds a paged, filtered list of orders and the state of its request: the chosen page, status and
 * search text on one side, the loading flag, error and page metadata on the other. The rows
 * themselves live in the table model, and rows() reads them there.
 */
#pragma once
// "Pedidos": the store's orders, newest first, filtered by status and searched by customer,
// e-mail or UUID, one page at a time; a row opens the order.
#include "components/ui/record_table_model.h"
#include "lib/ecommerce/ecommerce_records.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <exception>

namespace tdx {

struct AppContext;
class DataTable;
class ErrorState;
class Input;
class OrderDetailModal;
class Paginator;
class Select;

class OrdersScreen : public QWidget {
    Q_OBJECT
public:
    explicit OrdersScreen(AppContext &ctx, QWidget *parent = nullptr);

    void load();
    void setStatusFilter(const QString &status);
    void submitSearch();
    void goToPage(qint64 page);
    void openOrder(int row);

    Input *search() const { return m_search; }
    Select *statusFilter() const { return m_status; }
    DataTable *table() const { return m_table; }
    ErrorState *errorState() const { return m_error; }
    Paginator *paginator() const { return m_paginator; }
    OrderDetailModal *detail() const { return m_detail; }
    // Hands out the model's own vector by reference, so copy it before anything that may replace
    // the rows.
    const std::vector<ecommerce::Order> &rows() const { return m_model->rows(); }
    bool isLoading() const { return m_loading; }
    qint64 page() const { return m_page; }

signals:
    void loaded();

private:
    // Static, with the screen as a QPointer that turns null when the widget is destroyed; the
    // query comes by value and so lives in the coroutine's own frame.
    static QCoro::Task<> fetch(QPointer<OrdersScreen> self, AppContext *ctx, int serial, ecommerce::OrderQuery query);
    void render();

    AppContext &m_ctx;
    int m_serial = 0;
    bool m_loading = false;
    std::exception_ptr m_errorValue;
    qint64 m_page = 1;
    QString m_statusValue;
    QString m_searchValue;
    std::optional<PageMeta> m_meta;

    Input *m_search;
    Select *m_status;
    ErrorState *m_error;
    DataTable *m_table;
    RecordTableModel<ecommerce::Order> *m_model;
    Paginator *m_paginator;
    OrderDetailModal *m_detail;
};

} // namespace tdx
