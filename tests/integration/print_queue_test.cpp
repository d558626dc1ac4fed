// Printing through the real spooler: scripts/test starts a private CUPS scheduler (scripts/cups-queue)
// with a raw queue, made the default printer, whose device keeps every job as a file. A ticket must
// arrive there byte for byte as the printer would receive it: ESC @, the text, six line feeds, GS V 0.
#include "host/async.h"
#include "host/host_error.h"
#include "host/key_value_store.h"
#include "host/printing/printer_bridge.h"
#include "lib/clock.h"
#include "lib/logger.h"
#include "lib/print.h"
#include "lib/secure_store.h"
#include "support/print_queue.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

using namespace tdx;
using tdx::test::expectJob;
using tdx::test::framed;

namespace {

struct Fixture {
    test::TempDir dir;
    MemoryVault vault;
    KeyValueStore kv{dir.file("data"), &vault, {QStringLiteral("auth_token")}};
    SecureStore store{&kv};
    ManualClock clock;
    Logger logger{clock};
    // The bridge as the program ships it: the system's lp and lpstat.
    SpoolerPrinter spooler;
    ReceiptPrinter printer{&store, &spooler, &logger};
};

ReceiptData receipt()
{
    ReceiptData d;
    d.businessName = QStringLiteral("Tienda La Esperanza");
    d.locationName = QStringLiteral("Sucursal Centro");
    d.dateStr = QStringLiteral("05/03/2024 14:30");
    d.customerName = QStringLiteral("José Núñez");
    d.currency = QStringLiteral("Q");
    d.items = {{QStringLiteral("Café molido de altura, bolsa de una libra — tostado oscuro"), 2, 35.5},
               {QStringLiteral("Azúcar"), 1, 9}};
    d.total = 80;
    d.payments = {{QStringLiteral("Efectivo"), 100}};
    d.change = 20;
    return d;
}

} // namespace

TEST(PrintQueue, TicketsReachThePrinterByteForByte)
{
    REQUIRE_QUEUE(q);
    Fixture f;

    // The chosen printer, 80 mm.
    blockOn(f.store.set(QStringLiteral("printer_name"), q->name.toStdString()));
    blockOn(f.printer.printReceipt(receipt()));
    const QString ticket = layoutReceipt(receipt(), 48);
    ASSERT_TRUE(ticket.contains(QStringLiteral("Cliente: Jose Nunez")));
    expectJob(*q, framed(ticket));

    // No printer configured: the spooler's default printer, here 58 mm.
    blockOn(f.store.set(QStringLiteral("printer_name"), ""));
    blockOn(f.store.set(QStringLiteral("printer_paper_width"), "58"));
    blockOn(f.printer.printTest());
    expectJob(*q, framed(layoutCalibration(PaperWidth::Mm58)));

    // Bytes the interface never sends still pass untouched: nothing in the path filters them.
    const char bytes[] = "\x1b\x21\x30 \xc3\xb1 \x00\xff end";
    const std::string raw(bytes, sizeof bytes - 1);
    const QByteArray rawBytes(raw.data(), qsizetype(raw.size()));
    EXPECT_NO_THROW(blockOn(f.spooler.printText(rawBytes, q->name)));
    expectJob(*q, QByteArray("\x1b\x40", 2) + rawBytes + QByteArray(6, '\n') + QByteArray("\x1d\x56\x00", 3));

    // Two tickets in flight at once each arrive whole.
    QCoro::Task<> one = f.spooler.printText("Ticket uno\nCaja 1", q->name);
    QCoro::Task<> two = f.spooler.printText("Ticket dos\nCaja 2", q->name);
    EXPECT_NO_THROW(blockOn(std::move(one)));
    EXPECT_NO_THROW(blockOn(std::move(two)));
    expectJob(*q, framed(QStringLiteral("Ticket uno\nCaja 1")));
    expectJob(*q, framed(QStringLiteral("Ticket dos\nCaja 2")));

    EXPECT_TRUE(f.logger.entries().isEmpty());
}

TEST(PrintQueue, TheSpoolerListsTheQueueAndNamesItsRefusals)
{
    REQUIRE_QUEUE(q);
    Fixture f;

    EXPECT_TRUE(blockOn(f.spooler.printerAvailable()));
    const QStringList listed = blockOn(f.spooler.listPrinters());
    EXPECT_TRUE(listed.contains(q->name)) << listed.join(' ').toStdString();
    EXPECT_TRUE(blockOn(f.printer.listPrinters()).contains(q->name));

    // An unknown queue: lp's own message ("/usr/bin/lp: Error - The printer or class does not
    // exist.", or its translation), trimmed, reaches the caller and the log.
    blockOn(f.store.set(QStringLiteral("printer_name"), "tdx-no-such-queue"));
    QString failure;
    try {
        blockOn(f.printer.printReceipt(receipt()));
    } catch (const HostError &e) {
        failure = e.text();
    }
    EXPECT_TRUE(failure.contains(QStringLiteral("lp:"))) << failure.toStdString();
    EXPECT_EQ(failure, failure.trimmed());
    const QList<LogEntry> log = f.logger.entries();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].message, QStringLiteral("No se pudo imprimir: ") + failure);
}

// Each code page setting reaches the printer byte for byte: ASCII as it always was, CP850 and
// CP858 with ESC t n after ESC @ and the text in the page. The drawer's pulse arrives alone.
TEST(PrintQueue, CodePagesAndTheDrawerPulseArriveByteForByte)
{
    REQUIRE_QUEUE(q);
    Fixture f;
    blockOn(f.store.set(QStringLiteral("printer_name"), q->name.toStdString()));
    ReceiptData d = receipt();
    // Only this test prints this customer, so its jobs are told apart from the others'.
    d.customerName = QStringLiteral("Año Niño · €");

    const QByteArray frameEnd = QByteArray(6, '\n') + QByteArray("\x1d\x56\x00", 3);
    blockOn(f.store.set(QStringLiteral("printer_code_page"), "ascii"));
    blockOn(f.printer.printReceipt(d));
    expectJob(*q, framed(layoutReceipt(d, 48)));

    struct Case {
        const char *setting;
        CodePage page;
        char table;
        QByteArray customer;  // the customer line's text, in the page
    };
    const std::vector<Case> cases = {
        {"cp850", CodePage::Cp850, 2, "Cliente: A\xa4o Ni\xa4o \xfa ?"},
        {"cp858", CodePage::Cp858, 19, "Cliente: A\xa4o Ni\xa4o \xfa \xd5"},
    };
    for (const Case &c : cases) {
        blockOn(f.store.set(QStringLiteral("printer_code_page"), c.setting));
        blockOn(f.printer.printReceipt(d));
        const QByteArray text = encodeForPrinter(layoutReceipt(d, 48, c.page), c.page);
        ASSERT_TRUE(text.contains(c.customer)) << c.setting;
        expectJob(*q, QByteArray("\x1b\x40\x1b\x74", 4) + QByteArray(1, c.table) + text + frameEnd);
    }

    blockOn(f.printer.openDrawer());
    expectJob(*q, QByteArray("\x1b\x70\x00\x19\xfa", 5));
    EXPECT_TRUE(f.logger.entries().isEmpty());
}
