/*
 * Keeps one page on display according to the router's path: the catalogue at the base route, or
 * the report whose slug follows it. Clicks on tiles and on a report's back button only ask the
 * router to navigate; the resulting pathChanged signal leads to showPath, which swaps the page.
 */
#include "features/reports/reports_screen.h"

#include "components/reports/report_header.h"
#include "core/app_context.h"
#include "features/reports/report_catalogue_page.h"

#include <QVBoxLayout>

namespace tdx {

namespace {
const QString kBase = QStringLiteral("/reports");
}

ReportsScreen::ReportsScreen(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("ReportsScreen"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(ctx.router.get(), &Router::pathChanged, this, &ReportsScreen::showPath);
    // The signal only reports later changes, so the path already in force is shown by hand.
    showPath(ctx.router->path());
}

ReportCataloguePage *ReportsScreen::catalogue() const { return qobject_cast<ReportCataloguePage *>(m_current.data()); }

void ReportsScreen::showPath(const QString &rawPath)
{
    // The shell replaces this screen when the path leaves the module.
    if (!Router::isUnder(rawPath, kBase)) return;
    QString path = rawPath;
    while (path.size() > kBase.size() && path.endsWith(QLatin1Char('/'))) path.chop(1);
    const ReportEntry *entry = nullptr;
    if (path != kBase) {
        // The extra 1 skips the slash: "/reports" has 8 characters, so "/reports/tax" is cut from
        // position 9 and gives "tax".
        const QString slug = path.mid(kBase.size() + 1);
        entry = m_ctx.modules->report(slug);
        if (!entry) {
            m_ctx.router->replace(kBase);
            return;
        }
    }
    // Paths are compared after trailing slashes are trimmed, so "/reports/tax/" after
    // "/reports/tax" leaves the open report and its state alone.
    if (m_current && path == m_shownPath) return;
    m_shownPath = path;
    if (m_current) {
        m_current->hide();
        m_layout->removeWidget(m_current);
        // The path change often starts in a click inside this very page, so deleting it at once
        // would destroy the sender while its signal is still running. It is hidden and taken out
        // of the layout first because deletion waits for the event loop.
        m_current->deleteLater();
    }

    QWidget *next = nullptr;
    if (!entry) {
        auto *page = new ReportCataloguePage(*m_ctx.modules, this);
        connect(page, &ReportCataloguePage::reportChosen, this, [this](const QString &to) { m_ctx.router->navigate(to); });
        next = page;
    } else {
        // Each visit starts afresh: "Este mes", all branches, page 1.
        next = entry->make(m_ctx, this);
        if (auto *header = next->findChild<ReportHeader *>())
            connect(header, &ReportHeader::backRequested, this, [this] { m_ctx.router->navigate(kBase); });
    }
    m_current = next;
    m_layout->addWidget(next);
    next->show();
}

QWidget *makeReportsScreen(AppContext &ctx, QWidget *parent) { return new ReportsScreen(ctx, parent); }

} // namespace tdx
