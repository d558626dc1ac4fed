// The settings screen against erp-sim and the real printer bridge (with stand-in spooler
// programs): business facts, branch chips and the branch dialog, the point-of-sale preferences.
#include "ui/sim_context.h"
#include "components/ui/button.h"
#include "components/ui/input.h"
#include "components/ui/select.h"
#include "core/app_context.h"
#include "features/settings/branch_dialog.h"
#include "features/settings/settings_screen.h"
#include "host/printing/printer_bridge.h"
#include "lib/config.h"
#include "lib/print.h"
#include "sim/erp_sim.h"
#include "sim/seed.h"
#include "support/qt_print.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "support/wait.h"

#include "ui/themed.h"

using namespace tdx;

namespace {

void writeScript(const QString &path, const QByteArray &body)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("#!/bin/sh\n" + body);
    f.close();
    // A newly created file has no execute bit, and without one the bridge could not start the
    // script as a program.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Reads of `path` fail (writes still reach the sim).
sim::Fault notFound(const std::string &path)
{
    sim::Fault f = sim::Fault::reply(path, 404, R"({"message":"No encontrado."})");
    // Limiting the fault to GET matters where a test saves after a failed load: the PUT goes to
    // the same branch path and must get through.
    f.method = "GET";
    return f;
}

struct SettingsScreenTest : test::SimAppTest {
    void SetUp() override
    {
        SimAppTest::SetUp();
        // A short base delay keeps retried requests quick, so a test that makes them fail reaches
        // its error state well inside its waiting time.
        ctx->api->setRetryBaseDelayMs(10);
        QDir().mkpath(dir.file("spool"));
        // This also installs the bridge, through useBridge(). The `lp` path is already in the
        // bridge's options, so spooler() has only to write the file there.
        printers("");
        spooler(0, "");
        blockOn(ctx->auth->login(QString::fromLatin1(sim::demo::kAdminUser), QString::fromLatin1(sim::demo::kPassword)));
        // The login itself sends requests. Dropping them here lets a test claim that no POST or
        // PUT was sent, or count exactly one.
        sim.clearRequests();
    }

    // The printer bridge on stand-in `lp` and `lpstat` programs (an absent `lpstat` when
    // `lpstatMissing`), so the machine's own spooler plays no part.
    void useBridge(bool lpstatMissing = false)
    {
        PrinterBridgeOptions o;
        o.lpSearchList = {dir.file("lp")};
        o.lpstatProgram = lpstatMissing ? dir.file("no-such-lpstat") : dir.file("lpstat");
        o.tempDir = dir.file("spool");
        // The new bridge takes the place of the one before, so a call to useBridge() after
        // printers() decides which `lpstat` the next screen asks.
        ctx->host.printer = std::make_unique<SpoolerPrinter>(o);
    }
    // `lpstat -e` lists these names, one per line.
    void printers(const QByteArray &names) { writeScript(dir.file("lpstat"), "printf '" + names + "'\n"); useBridge(); }
    // The stand-in lp keeps its arguments and the job, then exits as told after `sleep`.
    void spooler(int status, const QByteArray &message, const QByteArray &sleep = "0")
    {
        // The folder and the message end up inside single quotes in the script, so neither may
        // contain a single quote.
        const QByteArray d = dir.path().toUtf8();
        // The sleep comes first, so `args` and `job` appear only after it. The loop leaves `last`
        // on the final argument, which is taken as the file to print and copied to `job`. The
        // message goes to standard error, where a real `lp` reports its failures.
        writeScript(dir.file("lp"), "sleep " + sleep + "\n"
                                    "printf '%s\\n' \"$@\" > '" + d + "/args'\n"
                                    "for a in \"$@\"; do last=\"$a\"; done\n"
                                    "cp \"$last\" '" + d + "/job'\n"
                                    "printf '%s' '" + message + "' >&2\n"
                                    "exit " + QByteArray::number(status) + "\n");
    }

    // A key with nothing stored comes back as a null Json, which is what tests compare with when
    // they check that a preference was never written.
    Json stored(const QString &key) { return blockOn(ctx->secureStore->get(key)); }
    // Blocks until the value is stored, so a screen opened on the next line finds it.
    void put(const QString &key, Json value) { blockOn(ctx->secureStore->set(key, std::move(value))); }

    // Returns a shown screen whose preferences and printer list have both arrived; reading a
    // control earlier could see a state from before the load. A timeout is recorded with EXPECT
    // because ASSERT cannot be used in a function that returns a value, so the caller still gets
    // the screen.
    std::unique_ptr<SettingsScreen> open()
    {
        auto screen = std::make_unique<SettingsScreen>(*ctx);
        screen->resize(1000, 860);
        screen->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->preferencesLoaded() && screen->printersLoaded(); }, 5000));
        return screen;
    }

    // Picks from the sim's log what was sent with this method since the last clearRequests(), in
    // the order of the log.
    std::vector<sim::LoggedRequest> requests(const std::string &method) const
    {
        std::vector<sim::LoggedRequest> out;
        for (const auto &r : sim.requests())
            if (r.method == method) out.push_back(r);
        return out;
    }
    // Lists the visible texts, including a leading entry such as "—" or the system default. The
    // value behind an entry can differ from its text.
    static QStringList items(QComboBox *box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
        return out;
    }
    // Returns as soon as the dialog exists, while its data may still be loading, so callers wait
    // for isFilled() or for a query error before they read fields. A missing dialog is recorded as
    // a failure and returned as null.
    BranchDialog *openBranch(SettingsScreen &screen, int chip)
    {
        // Chips count from 0 and the ERP's branch ids from 1: chip 0 is business-location/1 and
        // chip 1 is business-location/2.
        screen.branchChips().at(chip)->click();
        BranchDialog *dialog = screen.branchDialog();
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }
};

} // namespace

TEST_F(SettingsScreenTest, ShowsTheBusinessItsBranchesAndTheStoredPreferences)
{
    ThemedApp theme;
    // The doubled backslash reaches the script as \n, and the shell's printf turns it into a line
    // break, so `lpstat` prints two lines. The names serve as printf's format, so a percent sign
    // in them would be interpreted.
    printers("Caja_Principal\\nCocina\\n");
    put(STORE_KEYS.autoPrint, true);
    put(STORE_KEYS.printerName, "Cocina");
    put(STORE_KEYS.paperWidth, "58");
    registerCoreModules(*ctx->modules);
    // The screen is made through the module registry, as a page of the app would be, and without a
    // parent, so this pointer owns it.
    std::unique_ptr<QWidget> made(ctx->modules->getModule("settings")->component(*ctx, nullptr));
    auto *screen = qobject_cast<SettingsScreen *>(made.get());
    ASSERT_NE(screen, nullptr) << "the module opens the settings screen";
    screen->resize(1000, 860);
    screen->show();
    WAIT_TRUE(screen->preferencesLoaded() && screen->printersLoaded());

    QStringList texts;
    for (auto *l : screen->findChildren<QLabel *>()) texts << l->text();
    for (const char *t : {"Configuraciones", "Tu negocio y el entorno de conexión.", "Negocio", "Sucursales (2)",
                          "Haz clic en una para editar sus datos y el formato de factura.", "Punto de venta", "Impresora",
                          "Formato de papel"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;
    EXPECT_EQ(screen->businessValue("Nombre")->text(), sim::demo::kBusinessName);
    EXPECT_EQ(screen->businessValue("Moneda")->text(), "Q");
    // A missing row gives null; stopping here keeps the next line from dereferencing it.
    ASSERT_NE(screen->businessValue("Empresa (servidor)"), nullptr);
    EXPECT_EQ(screen->businessValue("Empresa (servidor)")->text(), sim::demo::kTenant);
    EXPECT_EQ(screen->businessValue("Versión de la app")->text(), "v" + APP.version);
    QStringList chips;
    for (auto *c : screen->branchChips()) chips << c->text();
    EXPECT_EQ(chips, (QStringList{"Sucursal Central", "Sucursal Zona 10"}));

    EXPECT_EQ(screen->autoPrintBox()->text(), "Imprimir recibo automáticamente al cobrar");
    EXPECT_TRUE(screen->autoPrintBox()->isChecked());
    EXPECT_TRUE(screen->printerSelect()->isVisible());
    EXPECT_FALSE(screen->noPrinterNote()->isVisible());
    EXPECT_EQ(items(screen->printerSelect()), (QStringList{"Predeterminada del sistema", "Caja_Principal", "Cocina"}));
    EXPECT_EQ(screen->printerSelect()->value().toString(), "Cocina");
    EXPECT_EQ(items(screen->paperSelect()), (QStringList{"80 mm (48 columnas)", "58 mm (32 columnas)"}));
    EXPECT_EQ(screen->paperSelect()->currentText(), "58 mm (32 columnas)");
    EXPECT_EQ(screen->testButton()->text(), "Imprimir prueba");
    EXPECT_EQ(screen->testStatus()->text(), "");
    shoot(*screen, "settings");

    // Each choice is stored at once, with nothing else to press, and a reopened screen shows it.
    screen->autoPrintBox()->click();
    // Entry 0 is the system default, which is stored as an empty text and not as the label shown.
    screen->printerSelect()->setCurrentIndex(0);
    screen->paperSelect()->setCurrentIndex(0);
    // Paper width was changed last. Once it is stored, the two earlier choices are expected to be
    // there too, so they are read without waiting.
    WAIT_EQ(stored(STORE_KEYS.paperWidth), Json("80"));
    EXPECT_EQ(stored(STORE_KEYS.autoPrint), Json(false));
    EXPECT_EQ(stored(STORE_KEYS.printerName), Json("")) << "the system default";
    // Destroys the first screen, and `screen` points into it, so from here on only `again` may be
    // used. What it shows must come from the store.
    made.reset();
    auto again = open();
    EXPECT_FALSE(again->autoPrintBox()->isChecked());
    EXPECT_EQ(again->printerSelect()->currentText(), "Predeterminada del sistema");
    EXPECT_EQ(again->paperSelect()->value().toString(), "80");
    again->printerSelect()->setCurrentIndex(1);
    WAIT_EQ(stored(STORE_KEYS.printerName), Json("Caja_Principal"));
    EXPECT_TRUE(requests("PUT").empty() && requests("POST").empty()) << "device preferences never reach the ERP";
}

// The match is exact in both type and text: the number 58 and the text " 58" with a leading space
// both show 80 mm, as do an empty text, another width and no value at all.
TEST_F(SettingsScreenTest, OnlyAStoredFiftyEightSelectsFiftyEightMillimetres)
{
    struct Case {
        Json stored;
        QString shown;
    };
    const Case cases[] = {
        {Json("58"), "58"}, {Json("80"), "80"}, {Json(), "80"}, {Json("57"), "80"},
        {Json(58), "80"},  {Json(" 58"), "80"}, {Json(""), "80"},
    };
    for (const Case &c : cases) {
        // A null case stands for an absent key, so the key is removed instead of storing null.
        // stored() then gives null again, and the check at the end of the loop holds for this case
        // too.
        if (c.stored.is_null()) blockOn(ctx->secureStore->remove(STORE_KEYS.paperWidth));
        else put(STORE_KEYS.paperWidth, c.stored);
        auto screen = open();
        EXPECT_EQ(screen->paperSelect()->value().toString(), c.shown) << c.stored.dump();
        EXPECT_EQ(stored(STORE_KEYS.paperWidth), c.stored) << "opening writes nothing back";
    }
}

// The code page and the cash drawer: ASCII and a drawer that opens when nothing is stored (an
// unknown page reads as ASCII), each choice stored at once and shown again on reopening.
TEST_F(SettingsScreenTest, CodePageAndCashDrawerPreferences)
{
    // "cp437" is not among the three pages offered, so the screen shows ASCII while the stored
    // text stays as it was.
    put(STORE_KEYS.printerCodePage, "cp437");
    {
        auto screen = open();
        EXPECT_EQ(items(screen->codePageSelect()),
                  (QStringList{"ASCII (sin tildes)", "CP850 (tildes y ñ)", "CP858 (tildes, ñ y €)"}));
        EXPECT_EQ(screen->codePageSelect()->value().toString(), "ascii");
        EXPECT_EQ(screen->drawerBox()->text(), "Abrir el cajón de dinero al cobrar en efectivo");
        EXPECT_TRUE(screen->drawerBox()->isChecked());
        EXPECT_EQ(stored(STORE_KEYS.printerCodePage), Json("cp437")) << "opening writes nothing back";
        EXPECT_EQ(stored(STORE_KEYS.cashDrawer), Json()) << "opening writes nothing back";

        screen->codePageSelect()->setCurrentIndex(2);
        // Nothing is stored yet and the box starts out checked, so one click stores false.
        screen->drawerBox()->click();
        WAIT_EQ(stored(STORE_KEYS.printerCodePage), Json("cp858"));
        WAIT_EQ(stored(STORE_KEYS.cashDrawer), Json(false));
    }
    auto again = open();
    EXPECT_EQ(again->codePageSelect()->value().toString(), "cp858");
    EXPECT_FALSE(again->drawerBox()->isChecked());
}

// Two situations must look the same to the user: an `lpstat` that runs and lists nothing, and an
// `lpstat` that does not exist.
TEST_F(SettingsScreenTest, WithoutPrintersTheNoteReplacesTheListAndTheStoredPrinterStays)
{
    put(STORE_KEYS.printerName, "Vieja");
    for (const bool lpstatMissing : {false, true}) {
        printers("");
        // Must follow printers(), which installs a bridge with a working `lpstat`; in the other
        // order the missing program would never be tried.
        useBridge(lpstatMissing);
        auto screen = open();
        EXPECT_FALSE(screen->printerSelect()->isVisible()) << lpstatMissing;
        EXPECT_TRUE(screen->noPrinterNote()->isVisible());
        EXPECT_EQ(screen->noPrinterNote()->text(),
                  "No se detectaron impresoras instaladas (se usará la predeterminada del sistema).");
        EXPECT_EQ(stored(STORE_KEYS.printerName), Json("Vieja"));
    }

    // A stored printer that is no longer installed stays the visible choice.
    printers("Caja_Principal\\n");
    auto screen = open();
    // The stored name is added after the installed ones. Without that entry the list could not
    // show what is stored.
    EXPECT_EQ(items(screen->printerSelect()), (QStringList{"Predeterminada del sistema", "Caja_Principal", "Vieja"}));
    EXPECT_EQ(screen->printerSelect()->currentText(), "Vieja");

    // On this machine's own spooler (which may be missing): one of the two, never both.
    ctx->host.printer = std::make_unique<SpoolerPrinter>();
    auto system = open();
    // Whether this machine has printers is unknown, so the test checks only that the two
    // visibilities differ.
    EXPECT_NE(system->printerSelect()->isVisible(), system->noPrinterNote()->isVisible());
}

// Of the six lines listed, two names remain: the message line, "-d" and the name with a tab are
// refused, and the second Caja_Principal is dropped as a repeat.
TEST_F(SettingsScreenTest, OnlyNamesTheBridgeAcceptsAreOffered)
{
    // A listing with a message line, an option-like name, a repeat and a name with a tab.
    printers("Caja_Principal\\nlpstat: sin destinos\\n-d\\nCaja_Principal\\nCocina\\tNorte\\nCocina\\n");
    auto screen = open();
    EXPECT_EQ(items(screen->printerSelect()), (QStringList{"Predeterminada del sistema", "Caja_Principal", "Cocina"}));
    // mid(1) skips the system default, which is a label and not a printer name.
    for (const QString &name : items(screen->printerSelect()).mid(1)) EXPECT_TRUE(isValidPrinterName(name)) << name.toStdString();
}

TEST_F(SettingsScreenTest, TestPrintReportsProgressThenTheOutcome)
{
    ThemedApp theme;
    printers("Caja_Principal\\n");
    put(STORE_KEYS.printerName, "Caja_Principal");
    put(STORE_KEYS.paperWidth, "58");
    // The 0.4 second pause holds the job open, so the progress text and the loading button can be
    // checked before the outcome arrives.
    spooler(0, "", "0.4");
    auto screen = open();

    screen->testButton()->click();
    // Checked right after the click with no waiting, so the screen must set the progress state
    // inside the click itself.
    EXPECT_EQ(screen->testStatus()->text(), "Enviando prueba…");
    EXPECT_TRUE(screen->testButton()->isLoading());
    WAIT_EQ(screen->testStatus()->text(), QString("Prueba enviada. Revisa el ticket."));
    EXPECT_FALSE(screen->testButton()->isLoading());
    const QStringList args = QString::fromUtf8(test::readAll(dir.file("args"))).split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(args.contains("Caja_Principal")) << args.join(' ').toStdString();
    const QByteArray job = test::readAll(dir.file("job"));
    EXPECT_TRUE(job.contains(layoutCalibration(PaperWidth::Mm58).toUtf8())) << "laid out for the stored 58 mm";

    // Rewriting the script is enough to make the next print fail: the open screen's bridge still
    // runs the same path, which now exits with 1 and a reason on standard error.
    spooler(1, "lp: The printer or class does not exist.");
    screen->testButton()->click();
    WAIT_TRUE(screen->testStatus()->text().startsWith("No se pudo imprimir: "));
    EXPECT_TRUE(screen->testStatus()->text().contains("The printer or class does not exist."))
        << screen->testStatus()->text().toStdString();
    EXPECT_EQ(screen->testStatus()->objectName(), "ErrorText");
    bool logged = false;
    // The log may hold entries from other parts of the app, so any error with the "print" scope
    // will do, wherever it stands.
    for (const LogEntry &e : ctx->logger->entries())
        logged = logged || (e.level == LogLevel::Error && e.scope == "print");
    EXPECT_TRUE(logged) << "the failure is in the event log too";
    shoot(*screen, "settings-print-failed");
}

// Follows one dialog through a blank name, a refusal by the ERP, a lost connection and a
// successful save, then reopens it. The steps build on each other: the form keeps what was typed
// after each failure, and the last save changes the sim's branch that is read again at the end.
TEST_F(SettingsScreenTest, BranchDialogLoadsTheBranchAndSavesItToTheErp)
{
    ThemedApp theme;
    auto screen = open();
    BranchDialog *dialog = openBranch(*screen, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isOpen());
    EXPECT_EQ(dialog->title(), "Editar sucursal");
    // The branch and the invoice formats are separate queries. The scheme list holds just "—"
    // until the formats arrive, so a count above 1 shows that the second one is in.
    WAIT_TRUE(dialog->isFilled() && dialog->schemeSelect()->count() > 1);
    EXPECT_EQ(dialog->nameField()->text(), "Sucursal Central");
    EXPECT_EQ(dialog->mobileField()->text(), "2245-1100");
    EXPECT_EQ(dialog->cityField()->text(), "Ciudad de Guatemala");
    EXPECT_EQ(dialog->emailField()->text(), "central@laesperanza.gt");
    EXPECT_EQ(dialog->websiteField()->text(), "https://laesperanza.example.gt");
    EXPECT_EQ(items(dialog->schemeSelect()),
              (QStringList{"—", "Facturas Sucursal Central", "Facturas Zona 10", "Notas de envío"}));
    EXPECT_EQ(items(dialog->layoutSelect()), (QStringList{"—", "Ticket 80 mm", "Factura carta con logo"}));
    EXPECT_EQ(dialog->schemeSelect()->currentText(), "Facturas Sucursal Central");
    EXPECT_EQ(dialog->layoutSelect()->currentText(), "Ticket 80 mm");
    QStringList texts;
    for (auto *l : dialog->findChildren<QLabel *>()) texts << l->text();
    for (const char *t : {"Nombre de la sucursal *", "Teléfono", "Ciudad", "Correo", "Sitio web", "Formato de factura",
                          "Esquema (numeración)", "Diseño / layout",
                          "El logo y el contenido detallado del layout se diseñan en Tiendix web; aquí eliges cuál usa "
                          "esta sucursal."})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;
    EXPECT_EQ(dialog->cancelButton()->text(), "Cancelar");
    EXPECT_EQ(dialog->saveButton()->text(), "Guardar");
    shoot(*screen->window(), "settings-branch");

    // "Guardar" waits for a name.
    dialog->nameField()->setText("   ");
    EXPECT_FALSE(dialog->saveButton()->isEnabled());

    // A name another branch holds: refused with HTTP 200; the message shows and the dialog stays.
    dialog->nameField()->setText("Sucursal Zona 10");
    EXPECT_TRUE(dialog->saveButton()->isEnabled());
    dialog->saveButton()->click();
    WAIT_TRUE(dialog->errorLabel()->isVisible());
    EXPECT_EQ(dialog->errorLabel()->text(), "Ya existe una sucursal con ese nombre.");
    EXPECT_TRUE(dialog->isOpen());

    // No answer at all.
    sim.addFault(sim::Fault::drop("/connector/api/business-location/1", 2));
    dialog->saveButton()->click();
    // Waits for the text and not for visibility, since the label was already used for the refusal
    // before and must now show the general message.
    WAIT_EQ(dialog->errorLabel()->text(), QString("No se pudo guardar."));
    EXPECT_TRUE(dialog->isOpen());
    sim.clearFaults();

    // The padding shows what saving does to the text: "  Central Zona 1 " is sent as "Central Zona
    // 1" and " Mixco " as "Mixco".
    dialog->nameField()->setText("  Central Zona 1 ");
    dialog->mobileField()->setText("   ");
    dialog->cityField()->setText(" Mixco ");
    // Entry 3 is "Notas de envío", whose id is also 3. Entry 0 of the layouts is "—", which is
    // sent as null.
    dialog->schemeSelect()->setCurrentIndex(3);
    dialog->layoutSelect()->setCurrentIndex(0);
    // The two failed attempts sent PUTs as well; without clearing them the count of one below
    // would not hold.
    sim.clearRequests();
    dialog->saveButton()->click();
    EXPECT_TRUE(dialog->saveButton()->isLoading());
    EXPECT_FALSE(dialog->errorLabel()->isVisible()) << "the error clears when saving again";
    WAIT_TRUE(!dialog->isOpen());
    const auto puts = requests("PUT");
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].path, "/connector/api/business-location/1");
    EXPECT_EQ(puts[0].json(), (Json{{"name", "Central Zona 1"},
                                    {"email", "central@laesperanza.gt"},
                                    {"city", "Mixco"},
                                    {"website", "https://laesperanza.example.gt"},
                                    {"invoice_scheme_id", 3},
                                    {"invoice_layout_id", nullptr}}))
        << "the emptied phone is left out";
    sim.withState([](sim::State &s) {
        EXPECT_EQ(s.locations[0].name, "Central Zona 1");
        // Leaving the phone out of the request means no change: the ERP keeps the old number,
        // although the field was emptied. The layout differs, because its null was sent and clears
        // the id.
        EXPECT_EQ(s.locations[0].mobile, "2245-1100");
        EXPECT_EQ(s.locations[0].invoiceSchemeId, 3);
        EXPECT_EQ(s.locations[0].invoiceLayoutId, std::nullopt);
    });
    EXPECT_EQ(screen->branchChips().at(0)->text(), "Sucursal Central") << "chips keep the login names";

    // Reopened, the branch is read again rather than served stale from the cache.
    dialog = openBranch(*screen, 0);
    WAIT_TRUE(dialog->isFilled());
    EXPECT_EQ(dialog->nameField()->text(), "Central Zona 1");
    EXPECT_EQ(dialog->schemeSelect()->currentText(), "Notas de envío");
    EXPECT_EQ(dialog->layoutSelect()->currentText(), "—");
    dialog->cancelButton()->click();
    EXPECT_FALSE(dialog->isOpen());
}

TEST_F(SettingsScreenTest, BranchDialogAfterFailedLoads)
{
    // A scheme id of 0 is no scheme.
    sim.withState([](sim::State &s) { s.locations[1].invoiceSchemeId = 0; });
    auto screen = open();
    BranchDialog *dialog = openBranch(*screen, 1);
    WAIT_TRUE(dialog->isFilled() && dialog->schemeSelect()->count() > 1);
    EXPECT_EQ(dialog->schemeSelect()->currentText(), "—");
    // The field is an optional inside an optional. The outer one says whether the key is sent at
    // all, the inner one holds the id, and an empty inner one goes out as null.
    ASSERT_TRUE(dialog->changes().invoice_scheme_id.has_value()) << "sent, as null";
    EXPECT_EQ(*dialog->changes().invoice_scheme_id, std::nullopt);
    dialog->closeDialog();

    // Neither the branch nor the formats load: an empty form, placeholders only.
    ctx->queryClient->clear();
    sim.addFault(notFound("/connector/api/business-location/2"));
    sim.addFault(notFound("/connector/api/invoice-formats"));
    dialog = openBranch(*screen, 1);
    // Both queries must have failed before the form is checked, or an empty form could simply mean
    // that loading is still going on.
    WAIT_TRUE(dialog->branchQuery()->isError() && dialog->formatsQuery()->isError());
    EXPECT_FALSE(dialog->isFilled());
    EXPECT_EQ(dialog->nameField()->text(), "");
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    EXPECT_EQ(items(dialog->schemeSelect()), QStringList{"—"});
    EXPECT_EQ(items(dialog->layoutSelect()), QStringList{"—"});

    // What the form holds is what is sent: the name, and null invoice ids.
    dialog->nameField()->setText("Zona 10");
    ASSERT_TRUE(dialog->saveButton()->isEnabled());
    sim.clearRequests();
    dialog->saveButton()->click();
    WAIT_TRUE(!dialog->isOpen());
    const auto puts = requests("PUT");
    ASSERT_EQ(puts.size(), 1u);
    // Email, city, website and phone are blank and so are missing from the body, while the two
    // invoice ids are sent even when empty.
    EXPECT_EQ(puts[0].json(), (Json{{"name", "Zona 10"}, {"invoice_scheme_id", nullptr}, {"invoice_layout_id", nullptr}}));
}

// Differs from the test above in that the branch itself loads here, so its ids are known even
// though no entry stands for them. Showing "—" must not be taken as a choice of no scheme.
TEST_F(SettingsScreenTest, BranchDialogKeepsTheBranchIdsWhenOnlyTheFormatsFailToLoad)
{
    // The drop-downs cannot show the ids, but saving must not wipe them from the branch.
    sim.addFault(notFound("/connector/api/invoice-formats"));
    auto screen = open();
    BranchDialog *dialog = openBranch(*screen, 1);
    WAIT_TRUE(dialog->isFilled() && dialog->formatsQuery()->isError());
    EXPECT_EQ(items(dialog->schemeSelect()), QStringList{"—"});
    sim.clearRequests();
    // Nothing was edited, and the loaded name is enough to enable the button.
    dialog->saveButton()->click();
    WAIT_TRUE(!dialog->isOpen());
    const auto puts = requests("PUT");
    ASSERT_EQ(puts.size(), 1u);
    // The ids 2 and 1 are those the branch came with; sending null here would remove its scheme
    // and layout in the ERP.
    EXPECT_EQ(puts[0].json()["invoice_scheme_id"], 2);
    EXPECT_EQ(puts[0].json()["invoice_layout_id"], 1);
}

// A server text is shown as it is, as with the 403. With no answer, or with a 500 whose message is
// empty, there is nothing to show and the general sentence is used. make_exception_ptr builds the
// errors without throwing, so no sim or dialog is needed.
TEST(BranchDialogText, FailuresWithoutAServerMessage)
{
    EXPECT_EQ(BranchDialog::saveErrorText(std::make_exception_ptr(OfflineError())), "No se pudo guardar.");
    EXPECT_EQ(BranchDialog::saveErrorText(std::make_exception_ptr(ApiError(500, "", nullptr))), "No se pudo guardar.");
    EXPECT_EQ(BranchDialog::saveErrorText(std::make_exception_ptr(ApiError(403, "Unauthorized action.", nullptr))),
              "Unauthorized action.");
}
