/*
 * Runs both exports through one coroutine, save(), which differs only in the texts, the extension
 * and the render function it is given. It takes the document, waits for the dialog, renders to
 * bytes and writes them. The bar may be destroyed while the dialog is open, so members are touched
 * after the wait only once the bar is known to exist. Outcomes leave through the signals as well
 * as the returned path; a cancelled dialog emits nothing.
 */
#include "components/reports/report_export_bar.h"

#include "components/ui/button.h"
#include "host/async.h"
#include "host/host_facilities.h"

#include <QHBoxLayout>
#include <QPointer>

namespace tdx {

namespace {
// Turns a task with a result into one without, for spawn(). The path can be dropped because
// exported() and failed() already report it.
QCoro::Task<> runExport(QCoro::Task<std::optional<QString>> job)
{
    co_await std::move(job);
}
} // namespace

ReportExportBar::ReportExportBar(SaveDialog *dialog, DocumentSource document, ChartSource chart, QWidget *parent)
    : QWidget(parent), m_dialog(dialog), m_document(std::move(document)), m_chart(std::move(chart))
{
    setObjectName(QStringLiteral("ReportExportBar"));
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(6);
    m_csv = new Button(QStringLiteral("Exportar CSV"), Button::Variant::Outline, Button::Size::Sm, this);
    m_csv->setIconName(QStringLiteral("table_view"));
    m_pdf = new Button(QStringLiteral("Exportar PDF"), Button::Variant::Outline, Button::Size::Sm, this);
    m_pdf->setIconName(QStringLiteral("picture_as_pdf"));
    lay->addWidget(m_csv);
    lay->addWidget(m_pdf);
    connect(m_csv, &QPushButton::clicked, this, [this] { spawn(runExport(exportCsv())); });
    connect(m_pdf, &QPushButton::clicked, this, [this] { spawn(runExport(exportPdf())); });
}

void ReportExportBar::setReady(bool ready)
{
    m_csv->setEnabled(ready);
    m_pdf->setEnabled(ready);
}

QCoro::Task<std::optional<QString>> ReportExportBar::exportCsv()
{
    return save(QStringLiteral("Exportar CSV"), QStringLiteral("csv"), QStringLiteral("CSV (*.csv)"),
                [](const ReportDocument &d) { return reportCsv(d); });
}

QCoro::Task<std::optional<QString>> ReportExportBar::exportPdf()
{
    // Copied so that the render function, which waits out the dialog, holds its own source instead
    // of reaching through the bar.
    ChartSource chart = m_chart;
    return save(QStringLiteral("Exportar PDF"), QStringLiteral("pdf"), QStringLiteral("PDF (*.pdf)"),
                [chart](const ReportDocument &d) { return reportPdf(d, chart ? chart() : std::nullopt); });
}

// Parameters are taken by value: the coroutine frame has to own them across the suspension, when
// the caller's temporaries are gone.
QCoro::Task<std::optional<QString>> ReportExportBar::save(QString title, QString extension, QString filter,
                                                          std::function<QByteArray(const ReportDocument &)> render)
{
    QPointer<ReportExportBar> self(this);
    if (!m_dialog || !m_document) co_return std::nullopt;
    Button *button = extension == QLatin1String("pdf") ? m_pdf : m_csv;
    // The document as it stands when the button is pressed, not when the dialog closes.
    const ReportDocument document = m_document();
    const QString suggested = document.fileStem + QLatin1Char('.') + extension;
    SaveDialog *dialog = m_dialog;
    button->setLoading(true);
    std::optional<QString> path;
    try {
        path = co_await dialog->chooseSavePath(title, suggested, filter);
    } catch (const std::exception &) {
        path.reset();
        if (self) emit failed(QStringLiteral("No se pudo abrir el cuadro para guardar el archivo."));
    }
    // Nothing below may run without the bar. This also covers its deletion by a slot connected to
    // failed().
    if (!self) co_return std::nullopt;
    button->setLoading(false);
    if (!path || path->isEmpty()) co_return std::nullopt;
    QString target = *path;
    // With extension csv, "ventas" becomes "ventas.csv", "ventas.CSV" stays as it is and
    // "ventas.txt" becomes "ventas.txt.csv".
    if (!target.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive)) target += QLatin1Char('.') + extension;
    const QByteArray bytes = render(document);
    // No bytes counts as a rendering failure, so an empty file is never written.
    if (bytes.isEmpty()) {
        emit failed(QStringLiteral("No se pudo preparar el archivo del reporte."));
        co_return std::nullopt;
    }
    if (const std::optional<QString> problem = writeWholeFile(target, bytes)) {
        emit failed(*problem);
        co_return std::nullopt;
    }
    emit exported(target);
    co_return target;
}

} // namespace tdx
