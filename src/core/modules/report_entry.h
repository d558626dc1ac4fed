#pragma once
// One tile of the reports catalogue. A module contributes its reports through the module
// registry (ModuleRegistry::registerReport), so the catalogue names no module.
#include <QString>

class QWidget;

namespace tdx {

struct AppContext;

using ReportMaker = QWidget *(*)(AppContext &ctx, QWidget *parent);

struct ReportEntry {
    QString section{};      // the catalogue's section title; sections show in their first entry's order
    QString slug{};         // the child route under /reports
    QString title{};
    QString description{};
    QString icon{};         // a Material icon name
    ReportMaker make = nullptr;

    QString path() const { return QStringLiteral("/reports/") + slug; }
};

} // namespace tdx
