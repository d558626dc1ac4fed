/*
 * Turns report tables into CSV bytes and saves them. A Qt table model becomes a section of text
 * cells with optional numbers; a document of such sections is then serialised, text going through
 * field escaping and figures through number formatting, and the bytes reach the disk in one step.
 * The functions share no state, so the caller carries each result on to the next.
 */
#include "lib/report_export.h"

#include "lib/money_format.h"

#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

namespace tdx {

ReportSection sectionFromModel(const QAbstractItemModel &model, const QString &title,
                               const std::function<bool(int column)> &skipColumn)
{
    ReportSection section;
    section.title = title;
    std::vector<int> kept;
    for (int c = 0; c < model.columnCount(); ++c) {
        if (skipColumn && skipColumn(c)) continue;
        kept.push_back(c);
        // A model may answer the alignment role with a Qt::Alignment or with a plain int, so both
        // forms are read. No answer gives toInt() 0, which has no AlignRight bit, and the column
        // counts as not numeric.
        const QVariant a = model.headerData(c, Qt::Horizontal, Qt::TextAlignmentRole);
        const Qt::Alignment align = a.metaType() == QMetaType::fromType<Qt::Alignment>() ? a.value<Qt::Alignment>() : Qt::Alignment(a.toInt());
        section.columns.push_back({model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), bool(align & Qt::AlignRight)});
    }
    const int rows = model.rowCount();
    section.rows.reserve(std::size_t(rows));
    for (int r = 0; r < rows; ++r) {
        std::vector<ReportCell> line;
        line.reserve(kept.size());
        // Walking `kept` again gives each row one cell per exported column, in the same order:
        // with column 1 of 0..2 skipped, both hold columns 0 and 2.
        for (int c : kept) {
            const QModelIndex index = model.index(r, c);
            ReportCell cell = ReportCell::of(model.data(index, Qt::DisplayRole).toString());
            // The number is set only when the value exists and converts; otherwise the cell has
            // just its text, which reportCsv writes instead.
            const QVariant value = model.data(index, kExportValueRole);
            if (value.isValid()) {
                bool ok = false;
                const double v = value.toDouble(&ok);
                if (ok) cell.number = v;
            }
            line.push_back(std::move(cell));
        }
        section.rows.push_back(std::move(line));
    }
    return section;
}

QString csvField(const QString &text)
{
    // Control characters (NUL among them) have no place in a cell; tabs and line breaks stay.
    QString t;
    t.reserve(text.size());
    for (const QChar c : text)
        if (c.category() != QChar::Other_Control || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            t += c;
    if (!t.isEmpty()) {
        // What a spreadsheet takes for the start of a formula, a leading tab or carriage return
        // included (some strip those and then read the = that follows).
        const QChar first = t.front();
        if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-') || first == QLatin1Char('@') ||
            first == QLatin1Char('\t') || first == QLatin1Char('\r'))
            t.prepend(QLatin1Char('\''));
    }
    // Tested after the apostrophe goes in, so both rules can apply: =A1,B1 becomes '=A1,B1 and is
    // then quoted for its comma.
    const bool quote = t.contains(QLatin1Char(',')) || t.contains(QLatin1Char('"')) || t.contains(QLatin1Char('\n'))
        || t.contains(QLatin1Char('\r')) || (!t.isEmpty() && (t.front().isSpace() || t.back().isSpace()));
    if (!quote) return t;
    // Inner quotes are doubled before the outer pair is added, or the outer ones would be doubled
    // too.
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

namespace {

// Rounded as the screen rounds the same figure (2.675 → "2.68", as "Q 2.68" shows), never as
// the binary value would (2.67); a figure that rounds to zero has no minus.
QString csvNumber(double value, int decimals) { return decimalText(value, decimals); }

void appendLine(QString &out, const QStringList &fields)
{
    out += fields.join(QLatin1Char(','));
    out += QStringLiteral("\r\n");
}

} // namespace

QByteArray reportCsv(const ReportDocument &document)
{
    QString out;
    appendLine(out, {csvField(document.title)});
    if (!document.rangeText.isEmpty()) appendLine(out, {csvField(QStringLiteral("Rango")), csvField(document.rangeText)});
    if (!document.branchText.isEmpty()) appendLine(out, {csvField(QStringLiteral("Ubicación")), csvField(document.branchText)});
    for (const ReportSection &section : document.sections) {
        out += QStringLiteral("\r\n");
        if (!section.title.isEmpty()) appendLine(out, {csvField(section.title)});
        QStringList header;
        for (const ReportColumn &c : section.columns) header << csvField(c.header);
        if (!header.isEmpty()) appendLine(out, header);
        for (const auto &row : section.rows) {
            QStringList fields;
            fields.reserve(qsizetype(row.size()));
            // Figures skip csvField, so -12.5 stays a number; as text its leading minus would get
            // an apostrophe.
            for (const ReportCell &cell : row) fields << (cell.number ? csvNumber(*cell.number, cell.decimals) : csvField(cell.text));
            appendLine(out, fields);
        }
    }
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += out.toUtf8();
    return bytes;
}

QString fileSlug(const QString &text)
{
    // Form D splits é into e plus a combining mark; the loop drops the mark and keeps the letter.
    const QString decomposed = text.normalized(QString::NormalizationForm_D).toLower();
    QString out;
    bool dash = false;
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing) continue;
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c.isDigit()) {
            // A separator only sets the flag, and the dash is written before the next kept
            // character, so runs collapse and none leads or trails: "Ganancias / pérdidas" gives
            // ganancias-perdidas.
            if (dash && !out.isEmpty()) out += QLatin1Char('-');
            out += c;
            dash = false;
        } else {
            dash = true;
        }
    }
    return out.isEmpty() ? QStringLiteral("reporte") : out;
}

std::optional<QString> writeWholeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and commit() renames it over `path`, so a short write
    // or a failed commit leaves an earlier file as it was.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (written) return std::nullopt;
    file.cancelWriting();
    // The system's own reason comes in English; the person gets what to check.
    const QFileInfo info(path);
    return QStringLiteral("No se pudo guardar «%1» en %2. Revisa que la carpeta exista y que puedas escribir en ella.")
        .arg(info.fileName(), info.absolutePath());
}

} // namespace tdx
