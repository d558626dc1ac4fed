#pragma once
// The frame of one report screen: the heading with its back link, "En caché" pill, filter bar and
// export buttons; the error card with its retry; and the body the report fills. The page owns
// the filter state and the read (ReportSource), so a report only says how its data is shown and
// exported.
#include "components/reports/report_pdf.h"
#include "lib/report_export.h"
#include "lib/report_source.h"

#include <vector>
#include <QWidget>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace tdx {

class DataTable;
class DataTableModel;
class Paginator;
class ReportKpi;

class CacheBadge;
class ErrorState;
class ReportExportBar;
class ReportFilters;
class ReportHeader;
struct Services;

class ReportPage : public QWidget {
    Q_OBJECT
public:
    enum class Errors {
        ReplaceBody,  // a failed load with no data shows the error card instead of the body
        AboveBody,    // ... above the body, which stays with every figure at 0
    };
    struct Options {
        QString title;
        QString scopeName;  // first part of the offline scope: "pl", "tax" ...
        ReportSource::Fetcher fetcher;
        bool paged = false;     // the read asks for one page at a time; addTable() adds the pager
        bool ranged = true;     // false: no date range, only the branch (and no default subtitle)
        bool showBranch = true;
        Errors errors = Errors::ReplaceBody;
    };

    ReportPage(Services &services, Options options, QWidget *parent = nullptr);

    ReportHeader *header() const { return m_header; }
    ReportFilters *filterBar() const { return m_filters; }
    ReportFiltersState *filters() const { return m_state; }
    ReportSource *source() const { return m_source; }
    CacheBadge *cacheBadge() const { return m_badge; }
    ErrorState *errorState() const { return m_error; }
    ReportExportBar *exportBar() const { return m_export; }
    // The export's outcome: where the file went, or why it could not be written.
    QLabel *exportMessage() const { return m_exportMessage; }
    QWidget *body() const { return m_body; }
    // The table added by addTable(), and on a paged report the pager under it; null before.
    DataTable *table() const { return m_table; }
    Paginator *paginator() const { return m_paginator; }
    bool showsError() const;
    bool showsBody() const;

    // The document the export buttons write: title, range, branch and exportSections().
    ReportDocument document() const;
    QString rangeText() const;
    QString branchText() const;

signals:
    void backRequested();

protected:
    // Subclasses build their body into bodyLayout() and call start() at the end of their
    // constructor; render() then runs on every change of the data.
    QVBoxLayout *bodyLayout() const { return m_bodyLayout; }
    // A row of key-figure cards of equal width, one per label, added to the body.
    QList<ReportKpi *> addKpiRow(const std::vector<const char *> &labels);
    // The report's table of rows (the model is not owned), with its empty label. The page keeps
    // its loading state; on a paged report the pager under it follows the data's `meta` and
    // moves the read to the page asked for.
    DataTable *addTable(DataTableModel *model, const QString &emptyLabel);
    void start();
    // `data`: the report's data, or null while loading or after a failure with nothing to show.
    virtual void render(const Json *data, bool loading) = 0;
    virtual QString subtitleFor(const DateRange &range) const;
    virtual std::vector<ReportSection> exportSections() const = 0;
    virtual std::optional<PdfChart> exportChart() const { return std::nullopt; }
    QString money(double value) const;

    Services &m_services;

private:
    void refresh();

    Options m_options;
    ReportFiltersState *m_state;
    ReportSource *m_source = nullptr;
    ReportHeader *m_header;
    ReportFilters *m_filters;
    CacheBadge *m_badge;
    ReportExportBar *m_export;
    QLabel *m_exportMessage;
    ErrorState *m_error;
    QWidget *m_body;
    QVBoxLayout *m_bodyLayout;
    DataTable *m_table = nullptr;
    Paginator *m_paginator = nullptr;
};

} // namespace tdx
