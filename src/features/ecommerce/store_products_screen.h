#pragma once
// "Productos" of the store: the catalogue entries the store carries, with their store price,
// their published and featured flags (switched at once, put back from the server when refused),
// their edit dialog, their removal, and the dialog that adds ERP products in bulk.
#include "components/ui/record_table_model.h"
#include "lib/ecommerce/ecommerce_records.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>

class QLabel;

namespace tdx {

struct AppContext;
class AddStoreProductsDialog;
class Button;
class DataTable;
class ErrorState;
class Input;
class Paginator;
class PhotoCache;
class Select;
class StoreProductEditDialog;

class StoreProductsScreen : public QWidget {
    Q_OBJECT
public:
    enum Column { ImageColumn, NameColumn, PriceColumn, FeaturedColumn, PublishedColumn, RemoveColumn };

    explicit StoreProductsScreen(AppContext &ctx, QWidget *parent = nullptr);

    void load();
    void setPublishedFilter(const QString &filter);
    void submitSearch();
    void goToPage(qint64 page);
    void toggleFeatured(int row);
    void togglePublished(int row);
    void remove(int row);
    void edit(int row);
    void openAdd();

    // Asks the person to confirm a removal; tests replace it. The default shows a question box.
    void setConfirm(std::function<bool(const QString &question)> confirm) { m_confirm = std::move(confirm); }

    Input *search() const { return m_search; }
    Select *publishedFilter() const { return m_filter; }
    DataTable *table() const { return m_table; }
    ErrorState *errorState() const { return m_error; }
    Paginator *paginator() const { return m_paginator; }
    QLabel *counts() const { return m_counts; }
    Button *addButton() const { return m_add; }
    StoreProductEditDialog *editDialog() const { return m_editDialog; }
    AddStoreProductsDialog *addDialog() const { return m_addDialog; }
    const std::vector<ecommerce::StoreProduct> &rows() const { return m_model->rows(); }
    bool isLoading() const { return m_loading; }

signals:
    void loaded();
    // A toggle or removal finished (either way).
    void writeSettled();

private:
    static QCoro::Task<> fetch(QPointer<StoreProductsScreen> self, AppContext *ctx, int serial, ecommerce::StoreProductQuery query);
    static QCoro::Task<> runToggle(QPointer<StoreProductsScreen> self, AppContext *ctx, std::int64_t id, bool featured);
    static QCoro::Task<> runRemove(QPointer<StoreProductsScreen> self, AppContext *ctx, std::int64_t id);
    void render();
    void cellChosen(const QModelIndex &index);

    AppContext &m_ctx;
    int m_serial = 0;
    bool m_loading = false;
    std::exception_ptr m_errorValue;
    qint64 m_page = 1;
    QString m_filterValue;
    QString m_searchValue;
    std::optional<PageMeta> m_meta;
    std::function<bool(const QString &)> m_confirm;

    QLabel *m_counts;
    Button *m_add;
    Input *m_search;
    Select *m_filter;
    ErrorState *m_error;
    DataTable *m_table;
    RecordTableModel<ecommerce::StoreProduct> *m_model;
    Paginator *m_paginator;
    PhotoCache *m_photos;
    StoreProductEditDialog *m_editDialog;
    AddStoreProductsDialog *m_addDialog;
};

} // namespace tdx
