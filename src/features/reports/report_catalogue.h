#pragma once
// The seventeen reports in the catalogue's order: their section, title, description, route and
// the screen that shows them. A report is plugged in by adding its entry, with its screen's maker,
// to report_catalogue.cpp.
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace tdx {

struct AppContext;

using ReportMaker = QWidget *(*)(AppContext &ctx, QWidget *parent);

struct ReportEntry {
    QString section;
    QString slug;  // the child route under /reports
    QString title;
    QString description;
    QString icon;  // a Material icon name
    ReportMaker make;

    QString path() const { return QStringLiteral("/reports/") + slug; }
};

const std::vector<ReportEntry> &reportCatalogue();
// The entry of a child route, or null.
const ReportEntry *reportBySlug(const QString &slug);
// The section names in display order.
QStringList reportSections();

} // namespace tdx
