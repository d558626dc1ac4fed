#pragma once
// "Exportar CSV" and "Exportar PDF" of a report. Each asks the host's save dialog where to put
// the file (cancel does nothing), builds the report's document as it stands and writes it whole;
// a file that cannot be written is told in Spanish through failed().
#include "components/reports/report_pdf.h"
#include "lib/report_export.h"

#include <QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

namespace tdx {

class Button;
class SaveDialog;

class ReportExportBar : public QWidget {
    Q_OBJECT
public:
    using DocumentSource = std::function<ReportDocument()>;
    using ChartSource = std::function<std::optional<PdfChart>()>;

    ReportExportBar(SaveDialog *dialog, DocumentSource document, ChartSource chart = {}, QWidget *parent = nullptr);

    Button *csvButton() const { return m_csv; }
    Button *pdfButton() const { return m_pdf; }
    // Nothing to export yet (loading): both buttons off.
    void setReady(bool ready);

    // What the buttons run; the path written, or none when cancelled or failed.
    QCoro::Task<std::optional<QString>> exportCsv();
    QCoro::Task<std::optional<QString>> exportPdf();

signals:
    void exported(const QString &path);
    void failed(const QString &message);

private:
    QCoro::Task<std::optional<QString>> save(QString title, QString extension, QString filter,
                                             std::function<QByteArray(const ReportDocument &)> render);

    SaveDialog *m_dialog;
    DocumentSource m_document;
    ChartSource m_chart;
    Button *m_csv;
    Button *m_pdf;
};

} // namespace tdx
