// The file chooser and the save dialog on QFileDialog: what the dialog starts with, and what the
// caller gets when the user picks, cancels or the dialog goes away; and which dialogs a context
// is built with.
#include "core/app_context.h"
#include "host/async.h"
#include "host/file_dialogs.h"
#include "host/host_error.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <gtest/gtest.h>

#include "support/wait.h"

using namespace tdx;

namespace {

// What a dialog call ended with, once it has.
struct Outcome {
    // Needed beside the path because a cancelled dialog also gives nullopt, the value the path
    // starts with; only this flag tells "answered with nothing" from "still open".
    bool done = false;
    std::optional<QString> path;
};

// Starts the call without waiting for it, so the test can work the dialog meanwhile. `out` is held
// by reference and must outlive the task, which is why each test waits for `done` before leaving
// the scope.
void collect(QCoro::Task<std::optional<QString>> task, Outcome &out)
{
    // The task and `out` are parameters, not captures: a coroutine keeps its parameters in its own
    // frame, while captures would die with this temporary lambda as soon as the task is suspended.
    spawn([](QCoro::Task<std::optional<QString>> task, Outcome &out) -> QCoro::Task<> {
        // The path is stored before the flag is set, so whoever sees `done` can read the path.
        out.path = co_await std::move(task);
        out.done = true;
    }(std::move(task), out));
}

// The file dialog on screen (there is one at a time in these tests).
QFileDialog *shownDialog()
{
    // The list also holds hidden windows, so a dialog that is closed but not yet deleted is passed
    // over.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible()) return dialog;
    return nullptr;
}

} // namespace

TEST(SaveDialog, StartsFromTheSuggestedNameAndGivesTheChosenPath)
{
    test::TempDir dir;
    QtSaveDialog saveDialog;
    Outcome out;
    collect(saveDialog.chooseSavePath(QStringLiteral("Exportar ventas"), QStringLiteral("ventas 2024/05.csv"),
                                      QStringLiteral("CSV (*.csv);;PDF (*.pdf)")),
            out);
    WAIT_TRUE(shownDialog());
    // A QPointer turns null when the dialog is destroyed, which is what the last check of this
    // test waits for.
    QPointer<QFileDialog> dialog = shownDialog();
    EXPECT_FALSE(out.done) << "the event loop runs while the dialog is open";
    EXPECT_EQ(dialog->windowTitle(), "Exportar ventas");
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters(), (QStringList{"CSV (*.csv)", "PDF (*.pdf)"}));
    // Two filters are offered and the suffix comes from the first of them.
    EXPECT_EQ(dialog->defaultSuffix(), "csv");
    // The suggested name stays one file name in the starting folder.
    ASSERT_EQ(dialog->selectedFiles().size(), 1);
    // Left as it is, the slash would make "05.csv" a file in a folder named "ventas 2024".
    EXPECT_EQ(QFileInfo(dialog->selectedFiles()[0]).fileName(), "ventas 2024-05.csv");

    // A name typed without an extension gets the filter's.
    dialog->selectFile(dir.file("cierre de caja"));
    // accept() is protected in QFileDialog but public in QDialog. It is virtual, so the call
    // through the base still runs the file dialog's own checks and suffix handling.
    static_cast<QDialog *>(dialog)->accept();  // as the "Guardar"/"Abrir" button does
    WAIT_TRUE(out.done);
    EXPECT_EQ(out.path, dir.file("cierre de caja.csv"));
    WAIT_TRUE(!dialog) << "the dialog is deleted once answered";
}

TEST(FileChooser, GivesAnExistingFileOrNothing)
{
    test::TempDir dir;
    const QString existing = dir.file("clientes.csv");
    // Creates the empty file first: in ExistingFile mode the dialog does not accept a name that
    // isn't on disk.
    QFile(existing).open(QIODevice::WriteOnly);
    QtFileChooser chooser;
    {
        Outcome out;
        collect(chooser.chooseFile(QStringLiteral("Importar clientes"), QStringLiteral("CSV (*.csv)")), out);
        WAIT_TRUE(shownDialog());
        QFileDialog *dialog = shownDialog();
        EXPECT_EQ(dialog->windowTitle(), "Importar clientes");
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(dialog->nameFilters(), QStringList{"CSV (*.csv)"});
        dialog->selectFile(existing);
        static_cast<QDialog *>(dialog)->accept();  // as the "Guardar"/"Abrir" button does
        WAIT_TRUE(out.done);
        EXPECT_EQ(out.path, existing);
    }
    {
        // Cancelled.
        Outcome out;
        collect(chooser.chooseFile(QStringLiteral("Importar clientes"), QString()), out);
        WAIT_TRUE(shownDialog());
        shownDialog()->reject();
        WAIT_TRUE(out.done);
        EXPECT_EQ(out.path, std::nullopt);
    }
    {
        // Gone with its window before an answer.
        Outcome out;
        collect(chooser.chooseFile(QStringLiteral("Importar clientes"), QString()), out);
        WAIT_TRUE(shownDialog());
        // Neither accept() nor reject() is called here, yet the waiting call has to end; otherwise
        // `done` would stay false.
        delete shownDialog();
        WAIT_TRUE(out.done);
        EXPECT_EQ(out.path, std::nullopt);
    }
}

TEST(FileDialogs, SuggestedNamesAndSuffixes)
{
    // Given name and expected result. Slashes, backslashes and control characters each become "-",
    // while dots and the colon stay. A bare ".." would mean the parent folder, so it gives an
    // empty name.
    const std::pair<QString, QString> names[] = {
        {"ventas.csv", "ventas.csv"},
        {"../../.bashrc", "..-..-.bashrc"},
        {"C:\\temp\\x.pdf", "C:-temp-x.pdf"},
        {"línea\nnueva\t.pdf", "línea-nueva-.pdf"},
        {"..", ""},
        {"", ""},
    };
    for (const auto &[name, safe] : names) EXPECT_EQ(safeFileName(name), safe) << name.toStdString();

    // The first pattern of the first filter decides: "*.png *.jpg" gives "png". "(*)" names no
    // extension, so nothing would be added.
    const std::pair<QString, QString> suffixes[] = {
        {"CSV (*.csv)", "csv"}, {"PDF (*.pdf);;CSV (*.csv)", "pdf"}, {"Todos (*)", ""}, {"", ""}, {"Imágenes (*.png *.jpg)", "png"},
    };
    for (const auto &[filter, suffix] : suffixes) EXPECT_EQ(defaultSuffix(filter), suffix) << filter.toStdString();
}

TEST(FileDialogs, TheProgramsContextShowsQtDialogsAndKeepsATestsFakes)
{
    test::TempDir dir;
    // Builds a fresh set for each block, with its own vault but the same temporary folder.
    auto options = [&] {
        ServiceOptions o;
        o.paths = HostPaths::under(dir.path());
        o.vault = std::make_unique<MemoryVault>();
        return o;
    };
    {
        // No host service was set in these options, so each one found here was filled in by
        // create().
        auto ctx = AppContext::create(options());
        EXPECT_NE(dynamic_cast<QtFileChooser *>(ctx->host.fileChooser.get()), nullptr);
        EXPECT_NE(dynamic_cast<QtSaveDialog *>(ctx->host.saveDialog.get()), nullptr);
        EXPECT_TRUE(ctx->host.printer && ctx->host.biometrics && ctx->host.opener && ctx->host.clipboard);
    }
    {
        ServiceOptions o = options();
        // The options own the fake and install() hands back a plain pointer to it. Comparing that
        // pointer with the context's shows that the very same object was kept.
        auto *saveDialog = test::install<test::FakeSaveDialog>(o.host.saveDialog);
        auto *clipboard = test::install<test::FakeClipboard>(o.host.clipboard);
        auto ctx = AppContext::create(std::move(o));
        EXPECT_EQ(ctx->host.saveDialog.get(), saveDialog);
        EXPECT_EQ(ctx->host.clipboard.get(), clipboard);
        EXPECT_NE(dynamic_cast<QtFileChooser *>(ctx->host.fileChooser.get()), nullptr);
    }
    {
        // Services without a window have no dialog to show: they refuse rather than hang.
        Services services(options());
        // The unary plus turns each captureless lambda into a plain function pointer. The two then
        // share one type, which the braced list needs.
        for (auto call : {+[](Services &s) { blockOn(s.host.fileChooser->chooseFile(QStringLiteral("Abrir"), QString())); },
                          +[](Services &s) { blockOn(s.host.saveDialog->chooseSavePath(QStringLiteral("Guardar"), QStringLiteral("a.csv"), QString())); }}) {
            try {
                call(services);
                ADD_FAILURE() << "a dialog answered";
            } catch (const HostError &e) {
                EXPECT_EQ(e.kind(), HostError::Kind::Refused);
            }
        }
    }
}
