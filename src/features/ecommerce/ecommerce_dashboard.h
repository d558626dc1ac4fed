#pragma once
// "Panel de Ecommerce": whether the store is live, its figures, its latest orders, and a link to
// the public store.
#include "lib/ecommerce/ecommerce_records.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace tdx {

struct AppContext;
class Button;
class ErrorState;
class ReportKpi;

class EcommerceDashboard : public QWidget {
    Q_OBJECT
public:
    explicit EcommerceDashboard(AppContext &ctx, QWidget *parent = nullptr);

    void load();
    // The public store's address, once known; none hides "Ver tienda".
    std::optional<QString> storeAddress() const { return m_address; }
    Button *viewStoreButton() const { return m_viewStore; }
    ErrorState *errorState() const { return m_error; }
    QWidget *banner() const { return m_banner; }
    QLabel *bannerName() const { return m_bannerName; }
    QLabel *bannerLine() const { return m_bannerLine; }
    ReportKpi *figure(const QString &label) const;
    // The rows of "Pedidos recientes" as shown, one text per order; the empty text when none.
    QStringList recentLines() const;
    bool isLoading() const { return m_loading; }

signals:
    void loaded();

private:
    static QCoro::Task<> fetch(QPointer<EcommerceDashboard> self, AppContext *ctx, int serial);
    void render();
    void openStore();

    AppContext &m_ctx;
    int m_serial = 0;
    bool m_loading = false;
    std::exception_ptr m_errorValue;
    std::optional<ecommerce::Dashboard> m_dashboard;
    std::optional<ecommerce::EcommerceStatus> m_status;
    std::optional<QString> m_address;

    Button *m_viewStore;
    ErrorState *m_error;
    QWidget *m_body;
    QWidget *m_banner;
    QLabel *m_bannerName;
    QLabel *m_bannerLine;
    QList<ReportKpi *> m_figures;
    QWidget *m_recent;
    QVBoxLayout *m_recentLayout;
};

} // namespace tdx
