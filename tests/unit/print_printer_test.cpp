// Printing from the interface down through the host's printer bridge to a stand-in `lp`: the
// device settings choose the width and the printer, failures are logged and reach the caller.
#include "host/async.h"
#include "host/host_error.h"
#include "host/key_value_store.h"
#include "host/printing/printer_bridge.h"
#include "lib/logger.h"
#include "lib/print.h"
#include "lib/secure_store.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tdx;

namespace {

// Truncating lets a test replace the script halfway through, for instance to make a working
// spooler fail. The file is closed before it is used, so its content is complete, and the owner
// needs execute permission because the bridge starts it as a program.
void writeFakeScript(const QString &path, const QByteArray &body)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write("#!/bin/sh\n" + body);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The bridge on the stand-in programs in `dir`.
PrinterBridgeOptions standIn(const test::TempDir &dir)
{
    PrinterBridgeOptions o;
    o.lpSearchList = {dir.file("lp")};
    o.lpstatProgram = dir.file("lpstat");
    o.tempDir = dir.file("tmp");
    return o;
}

// Members are built in the order they are declared, and later ones use earlier ones: the store
// needs the key-value store, which needs the directory and the vault, and the printer points at
// the store, bridge and logger. Reordering them would hand out objects not yet constructed.
struct Fixture {
    test::TempDir dir;
    MemoryVault vault;
    KeyValueStore kv{dir.file("data"), &vault, {QStringLiteral("auth_token")}};
    SecureStore store{&kv};
    ManualClock clock;
    Logger logger{clock};
    SpoolerPrinter bridge{standIn(dir)};
    ReceiptPrinter printer{&store, &bridge, &logger};

    Fixture()
    {
        // The bridge's temporary directory must exist before the first job; the spooler starts out
        // accepting jobs and a test can call it again to change that.
        QDir().mkpath(dir.file("tmp"));
        spooler(0, "");
    }

    // The stand-in lp keeps its arguments and the job it was given, then exits as told.
    void spooler(int status, const QByteArray &message)
    {
        const QByteArray d = dir.path().toUtf8();
        // The loop leaves the last argument in "last", which is the job file, and a copy is kept
        // for the test to read afterwards. The message goes to stderr, where the bridge picks up
        // its error text. It sits between single quotes in the script, so it must not contain one.
        writeFakeScript(dir.file("lp"), "printf '%s\\n' \"$@\" > '" + d + "/args'\n"
                                    "for a in \"$@\"; do last=\"$a\"; done\n"
                                    "cp \"$last\" '" + d + "/job'\n"
                                    "printf '%s' '" + message + "' >&2\n"
                                    "exit " + QByteArray::number(status) + "\n");
    }

    // Skipping empty parts removes the one after the final newline; an empty argument would
    // disappear as well.
    QStringList args() const { return QString::fromUtf8(test::readAll(dir.file("args"))).split('\n', Qt::SkipEmptyParts); }
    // The ticket text inside the ESC/POS frame.
    QString printed() const
    {
        // The frame is 11 bytes: 2 in front, then 6 line feeds and a 3-byte cut command behind.
        // The explicit length of 3 is needed because that command ends in a zero byte. This suits
        // ASCII jobs alone, since a code page adds a selection command in front and bytes that are
        // not UTF-8.
        const QByteArray job = test::readAll(dir.file("job"));
        EXPECT_TRUE(job.startsWith("\x1b\x40"));
        EXPECT_TRUE(job.endsWith(QByteArray(6, '\n') + QByteArray("\x1d\x56\x00", 3)));
        return QString::fromUtf8(job.mid(2, job.size() - 11));
    }
};

// The accents in the customer and item names make the ASCII and code page jobs differ; the amounts
// agree, with 70 due, 100 paid and 30 back.
ReceiptData receipt()
{
    ReceiptData d;
    d.businessName = QStringLiteral("Tienda La Esperanza");
    d.locationName = QStringLiteral("Sucursal Centro");
    d.dateStr = QStringLiteral("05/03/2024 14:30");
    d.customerName = QStringLiteral("José Núñez");
    d.currency = QStringLiteral("Q");
    d.items = {{QStringLiteral("Café molido"), 2, 35}};
    d.total = 70;
    d.payments = {{QStringLiteral("Efectivo"), 100}};
    d.change = 30;
    return d;
}

} // namespace

TEST(ReceiptPrinter, DeviceSettingsChooseWidthAndPrinter)
{
    {
        // nothing configured: 80 mm on the default printer
        Fixture f;
        blockOn(f.printer.printReceipt(receipt()));
        EXPECT_EQ(f.args().size(), 3);  // -o raw <file>, no -d
        EXPECT_EQ(f.printed(), layoutReceipt(receipt(), 48));
        EXPECT_TRUE(f.printed().contains(QStringLiteral("Cliente: Jose Nunez")));
        EXPECT_EQ(blockOn(f.printer.paperWidth()), PaperWidth::Mm80);
    }
    {
        Fixture f;
        blockOn(f.store.set(QStringLiteral("printer_paper_width"), "58"));
        blockOn(f.store.set(QStringLiteral("printer_name"), "Caja_1"));
        blockOn(f.printer.printReceipt(receipt()));
        EXPECT_EQ(f.args().mid(0, 2), QStringList({"-d", "Caja_1"}));
        EXPECT_EQ(f.printed(), layoutReceipt(receipt(), 32));

        PackingData p{QStringLiteral("Tienda"), QStringLiteral("Bodega"), QStringLiteral("05/03/2024"), QStringLiteral("Ana"),
                      {{QStringLiteral("Café"), 3, 35}}};
        blockOn(f.printer.printPacking(p));
        EXPECT_EQ(f.printed(), layoutPacking(p, 32));

        // The same printer object follows a setting changed between jobs, so the width is not
        // fixed at construction. The unknown "100" takes it from 58 mm to the 80 mm default.
        blockOn(f.store.set(QStringLiteral("printer_paper_width"), "100"));
        blockOn(f.printer.printTest());
        EXPECT_EQ(f.printed(), layoutCalibration(PaperWidth::Mm80));
        EXPECT_TRUE(f.printed().contains(QStringLiteral("Tiendix - 80mm (48 col)")));
    }
}

TEST(ReceiptPrinter, FailuresAreLoggedAndReachTheCaller)
{
    Fixture f;
    // What lp writes to stderr becomes the text of the error the caller receives.
    f.spooler(1, "lp: The printer or class does not exist.");
    try {
        blockOn(f.printer.printReceipt(receipt()));
        FAIL() << "printed";
    } catch (const HostError &e) {
        EXPECT_EQ(e.text(), "lp: The printer or class does not exist.");
    }
    // With nothing on stderr the error carries a general text instead, checked in the second log
    // entry below.
    f.spooler(1, "");
    EXPECT_THROW(blockOn(f.printer.printTest()), HostError);

    const QList<LogEntry> log = f.logger.entries();
    // The count is asserted first because the entries are then read by index.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].level, LogLevel::Error);
    EXPECT_EQ(log[0].scope, "print");
    EXPECT_EQ(log[0].message, "No se pudo imprimir: lp: The printer or class does not exist.");
    EXPECT_EQ(log[1].message, QStringLiteral("No se pudo imprimir: La impresora rechazó el trabajo (¿está encendida y en línea?)."));
}

TEST(ReceiptPrinter, ListingPrinters)
{
    Fixture f;
    writeFakeScript(f.dir.file("lpstat"), "printf 'Caja_1\\nBodega\\n'\n");
    EXPECT_EQ(blockOn(f.printer.listPrinters()), QStringList({"Caja_1", "Bodega"}));
    EXPECT_TRUE(f.logger.entries().isEmpty());

    // a printer that cannot list: empty, with a warning
    test::FakePrinter failing;
    // Unlike a failed print, a failed listing does not throw: the caller gets an empty list and
    // the reason is found in the log alone. The logger is shared with the first printer, which has
    // written nothing, so the warning is entry 0.
    failing.listFailure = QStringLiteral("sin impresión");
    ReceiptPrinter printer(&f.store, &failing, &f.logger);
    EXPECT_EQ(blockOn(printer.listPrinters()), QStringList());
    ASSERT_EQ(f.logger.entries().size(), 1);
    EXPECT_EQ(f.logger.entries()[0].level, LogLevel::Warn);
    EXPECT_EQ(f.logger.entries()[0].scope, "print");
    EXPECT_EQ(f.logger.entries()[0].message, "No se pudieron listar impresoras: sin impresión");
}

// The code page setting reaches the printer as ESC t n after ESC @, with the text in the page's
// bytes; ASCII sends the same job as always.
TEST(ReceiptPrinter, TheCodePageIsSelectedAndTheTextEncodedInIt)
{
    struct Case {
        const char *setting;
        QByteArray select;  // what follows ESC @
        CodePage page;
    };
    const std::vector<Case> cases = {
        {"cp850", QByteArray("\x1b\x74\x02", 3), CodePage::Cp850},
        {"cp858", QByteArray("\x1b\x74\x13", 3), CodePage::Cp858},
        {"ascii", QByteArray(), CodePage::Ascii},
    };
    for (const Case &c : cases) {
        // A new fixture for each case keeps the setting and the captured job from carrying over.
        Fixture f;
        blockOn(f.store.set(QStringLiteral("printer_code_page"), c.setting));
        blockOn(f.printer.printReceipt(receipt()));
        // The whole job is rebuilt here, because the selection must come after ESC @, which resets
        // the printer, and before the text. The layout gets the same page as the encoder, so its
        // replacements match the bytes sent.
        const QByteArray expected = QByteArray("\x1b\x40", 2) + c.select + encodeForPrinter(layoutReceipt(receipt(), 48, c.page), c.page) +
                                    QByteArray(6, '\n') + QByteArray("\x1d\x56\x00", 3);
        EXPECT_EQ(test::readAll(f.dir.file("job")).toHex(' '), expected.toHex(' ')) << c.setting;
        // The literal in the other branch is split before "ez" because e is a hex digit and would
        // be taken into the escape for ñ.
        if (c.page == CodePage::Ascii) EXPECT_EQ(f.printed(), layoutReceipt(receipt(), 48));
        else EXPECT_TRUE(expected.contains("Cliente: Jos\x82 N\xa3\xa4" "ez")) << c.setting;
    }
}

// The drawer's pulse goes to the chosen printer alone, without the ticket's frame; a printer that
// refuses it is logged as a warning and the caller hears why.
TEST(ReceiptPrinter, TheDrawerPulseIsAJobOfItsOwn)
{
    Fixture f;
    blockOn(f.store.set(QStringLiteral("printer_name"), "Caja_1"));
    blockOn(f.printer.openDrawer());
    EXPECT_EQ(f.args().mid(0, 2), QStringList({"-d", "Caja_1"}));
    // These five bytes are the entire job. The comparison reads the raw file because printed()
    // expects the ticket's frame, which is missing here.
    EXPECT_EQ(test::readAll(f.dir.file("job")).toHex(' '), QByteArray("1b 70 00 19 fa"));
    EXPECT_TRUE(f.logger.entries().isEmpty());

    f.spooler(1, "lp: Unable to send data to printer.");
    EXPECT_THROW(blockOn(f.printer.openDrawer()), HostError);
    const QList<LogEntry> log = f.logger.entries();
    ASSERT_EQ(log.size(), 1);
    // A drawer that does not open is a warning, whereas a ticket that does not print is logged as
    // an error; both still throw.
    EXPECT_EQ(log[0].level, LogLevel::Warn);
    EXPECT_EQ(log[0].scope, "print");
    EXPECT_EQ(log[0].message, "No se pudo abrir el cajón: lp: Unable to send data to printer.");
}
