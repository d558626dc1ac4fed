#pragma once
// "Pedido #…": one order in full, its conversion into an ERP sale while it is paid and has no
// invoice, and its status change with an optional tracking number.
#include "components/ui/modal.h"
#include "lib/ecommerce/ecommerce_records.h"

#include <QCoroTask>
#include <QPointer>

#include <exception>
#include <optional>

class QLabel;

namespace tdx {

struct AppContext;
class Button;
class Input;
class Select;

class OrderDetailModal : public Modal {
    Q_OBJECT
public:
    OrderDetailModal(QWidget *anchor, AppContext &ctx);

    void openOrder(std::int64_t id);
    void convert();
    void applyStatus();

    std::optional<ecommerce::OrderDetail> order() const { return m_order; }
    bool isBusy() const { return m_busy; }
    bool isLoading() const { return m_loading; }
    QString message() const { return m_message; }
    // Parts of the current content; null while not shown.
    Button *convertButton() const { return m_convert; }
    Button *applyButton() const { return m_apply; }
    Select *statusSelect() const { return m_statusSelect; }
    Input *trackingField() const { return m_tracking; }
    QWidget *trackingRow() const { return m_trackingRow; }
    // The texts of the content as shown, for a look at what the person sees.
    QStringList shownTexts() const;

signals:
    // The order was read (again) or an action finished.
    void settled();
    // The server changed the order: lists showing it should load again.
    void orderChanged();

private:
    static QCoro::Task<> fetch(QPointer<OrderDetailModal> self, AppContext *ctx, int serial, std::int64_t id, bool quiet);
    static QCoro::Task<> runConvert(QPointer<OrderDetailModal> self, AppContext *ctx, std::int64_t id);
    static QCoro::Task<> runStatus(QPointer<OrderDetailModal> self, AppContext *ctx, std::int64_t id, QString status,
                                   QString tracking);
    void render();
    void refreshActions();
    bool convertOffered() const;

    AppContext &m_ctx;
    std::int64_t m_id = 0;
    int m_serial = 0;
    bool m_loading = false;
    bool m_busy = false;
    std::exception_ptr m_errorValue;
    std::optional<ecommerce::OrderDetail> m_order;
    QString m_message;
    QString m_choice;
    QString m_trackingText;

    QPointer<Button> m_convert;
    QPointer<Button> m_apply;
    QPointer<Select> m_statusSelect;
    QPointer<Input> m_tracking;
    QPointer<QWidget> m_trackingRow;
    QPointer<QLabel> m_messageLabel;
};

} // namespace tdx
