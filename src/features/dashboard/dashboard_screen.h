#pragma once
// "Inicio": the pulse of the business. Managers (profit or business-data permission) see the key
// figures, what falls due, the week's trend and the products running out; cashiers see their
// sales and the products running out. The last good load stays on screen without a connection.
#include "lib/dashboard.h"

#include <QWidget>
#include <exception>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tdx {

struct AppContext;
class AreaChart;
class KpiCard;
class LowStockCard;
class OfflineQuery;
class Skeleton;

// The sentence for a load that failed with nothing to show.
QString dashboardErrorText(std::exception_ptr error);

class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    explicit DashboardScreen(AppContext &ctx, QWidget *parent = nullptr);

    bool isManager() const { return m_manager; }
    QLabel *heading() const { return m_heading; }
    QLabel *offlineBadge() const { return m_offline; }
    QLabel *errorLabel() const { return m_errorText; }
    QPushButton *retryButton() const { return m_retry; }
    // The key figure card with that label; null when this panel has none.
    KpiCard *kpi(const QString &label) const;
    AreaChart *trendChart() const { return m_chart; }
    LowStockCard *lowStock() const { return m_lowStock; }
    OfflineQuery *query() const { return m_query; }

private:
    void refresh();
    // Chooses the manager's or the cashier's panel from the session's permissions, again
    // whenever they change.
    void followPermissions();
    void buildPanel();
    void buildQuery();

    AppContext &m_ctx;
    bool m_manager = false;
    bool m_withProfit = false;
    OfflineQuery *m_query = nullptr;
    QLabel *m_heading;
    QLabel *m_offline;
    QLabel *m_lead;
    QWidget *m_errorCard;
    QLabel *m_errorText;
    QPushButton *m_retry;
    QWidget *m_panel = nullptr;
    QVBoxLayout *m_pageLayout = nullptr;
    QList<KpiCard *> m_kpis;
    AreaChart *m_chart = nullptr;
    Skeleton *m_chartPlaceholder = nullptr;
    LowStockCard *m_lowStock = nullptr;
};

QWidget *makeDashboardScreen(AppContext &ctx, QWidget *parent);

} // namespace tdx
