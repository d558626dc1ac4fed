#pragma once
// The reports module's screen: the catalogue at /reports and each report on its child route.
// Any other path under /reports goes back to the catalogue.
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace tdx {

struct AppContext;
class ReportCataloguePage;

class ReportsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReportsScreen(AppContext &ctx, QWidget *parent = nullptr);

    // The catalogue or the report showing now.
    QWidget *current() const { return m_current; }
    ReportCataloguePage *catalogue() const;

private:
    void showPath(const QString &path);

    AppContext &m_ctx;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_current;
    QString m_shownPath;
};

QWidget *makeReportsScreen(AppContext &ctx, QWidget *parent);

} // namespace tdx
