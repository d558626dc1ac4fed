#include "host/file_dialogs.h"

#include <QApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QRegularExpression>
#include <QStandardPaths>

#include <memory>

namespace tdx {

namespace {

QString startFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QFileDialog *newDialog(const QString &title, const QString &filter)
{
    auto *dialog = new QFileDialog(QApplication::activeWindow(), title, startFolder());
    if (!filter.isEmpty()) dialog->setNameFilter(filter);
    return dialog;
}

// Shows `dialog` modal to its window and waits, without blocking the event loop, until it closes.
// The first selected file when accepted; nullopt when cancelled or when the dialog went away with
// its window. The wait ends through a future, so the caller resumes on a later turn of the event
// loop, never inside the dialog's own signal.
QCoro::Task<std::optional<QString>> runDialog(QFileDialog *dialog)
{
    QPointer<QFileDialog> alive(dialog);
    auto closed = std::make_shared<QPromise<void>>();
    QFuture<void> done = closed->future();
    closed->start();
    const auto finish = [closed] {
        if (!closed->future().isFinished()) closed->finish();
    };
    QObject::connect(dialog, &QDialog::finished, dialog, finish);
    QObject::connect(dialog, &QObject::destroyed, finish);
    dialog->open();
    co_await done;
    if (!alive) co_return std::nullopt;
    std::optional<QString> chosen;
    const QStringList files = alive->selectedFiles();
    if (alive->result() == QDialog::Accepted && !files.isEmpty()) chosen = QFileInfo(files.constFirst()).absoluteFilePath();
    alive->deleteLater();
    co_return chosen;
}

} // namespace

QString safeFileName(const QString &name)
{
    QString out = name;
    for (QChar &c : out)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control) c = QLatin1Char('-');
    // "." and ".." name folders, not files.
    if (!out.isEmpty() && out.count(QLatin1Char('.')) == out.size()) return {};
    return out;
}

QString defaultSuffix(const QString &filter)
{
    static const QRegularExpression firstPattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    const QString first = filter.section(QStringLiteral(";;"), 0, 0);
    const QRegularExpressionMatch m = firstPattern.match(first);
    return m.hasMatch() ? m.captured(1) : QString();
}

QCoro::Task<std::optional<QString>> QtFileChooser::chooseFile(QString title, QString filter)
{
    QFileDialog *dialog = newDialog(title, filter);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    return runDialog(dialog);
}

QCoro::Task<std::optional<QString>> QtSaveDialog::chooseSavePath(QString title, QString suggestedName, QString filter)
{
    QFileDialog *dialog = newDialog(title, filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(defaultSuffix(filter));
    const QString name = safeFileName(suggestedName);
    if (!name.isEmpty()) dialog->selectFile(name);
    return runDialog(dialog);
}

void useWindowDialogs(HostFacilities &f)
{
    if (!f.fileChooser) f.fileChooser = std::make_unique<QtFileChooser>();
    if (!f.saveDialog) f.saveDialog = std::make_unique<QtSaveDialog>();
}

} // namespace tdx
