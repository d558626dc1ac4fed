#pragma once
// A report as it leaves the program: its title, range and branch, and its figures as one or more
// tables. The same document feeds the CSV file (here) and the PDF (components/reports/report_pdf),
// so every report exports what it shows through one place.
#include <QAbstractItemModel>
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace tdx {

// A cell: the text as shown, and for figures the plain number the CSV carries.
struct ReportCell {
    QString text;
    std::optional<double> number;
    int decimals = 2;  // of `number` in the CSV
    bool bold = false;

    static ReportCell of(QString text) { return {std::move(text), std::nullopt, 2, false}; }
    static ReportCell figure(double value, QString shown, int decimals = 2) { return {std::move(shown), value, decimals, false}; }
};

struct ReportColumn {
    QString header;
    bool numeric = false;  // right-aligned in the PDF
};

struct ReportSection {
    QString title;  // may be empty
    std::vector<ReportColumn> columns;
    std::vector<std::vector<ReportCell>> rows;
    QString emptyText;  // shown in the PDF when there are no rows
};

struct ReportDocument {
    QString title;        // "Ganancias / pérdidas"
    QString rangeText;    // "2024-05-01 → 2024-05-31"
    QString branchText;   // "Todas las ubicaciones" or the branch's name
    QString fileStem;     // "ganancias-perdidas-2024-05-01-2024-05-31"
    std::vector<ReportSection> sections;
};

// A model's cells read for export: what it shows (Qt::DisplayRole) and, where a column holds
// figures, the number behind it under this role (a double).
inline constexpr int kExportValueRole = Qt::UserRole + 40;

// A section from any table model: its headers and rows as shown; columns whose cells answer
// kExportValueRole carry their numbers. `skipColumn` leaves a column out (an action column).
ReportSection sectionFromModel(const QAbstractItemModel &model, const QString &title = {},
                               const std::function<bool(int column)> &skipColumn = {});

// One field of a CSV line: quoted when it holds a comma, a quote, a line break or leading or
// trailing spaces (quotes doubled). A text a spreadsheet would read as a formula (=, +, -, @, a
// tab or a carriage return first) is prefixed with an apostrophe; control characters other than
// tab and line breaks (NUL, escape ...) are dropped.
QString csvField(const QString &text);
// The document as CSV: UTF-8 with a byte-order mark so spreadsheets keep the accents, comma
// separated, CRLF line ends. A heading block (title, range, branch), then each section: its title
// line, its header line and its rows, with a blank line between sections. Figures go as plain
// numbers with a point before the decimals and no grouping.
QByteArray reportCsv(const ReportDocument &document);

// A name for a file: the text in lower case without accents, words joined by "-".
QString fileSlug(const QString &text);

// Writes `bytes` to `path` as a whole (write and rename); the reason in Spanish when it fails.
std::optional<QString> writeWholeFile(const QString &path, const QByteArray &bytes);

} // namespace tdx
