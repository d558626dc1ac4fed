// Ticket layouts: golden receipts at both paper widths, the primitives' edge rules, the ASCII the
// printer receives, and the paper width setting.
#include "lib/print.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace tdx;

namespace {

// The amounts agree with each other: 2 × 5.50 + 1.5 × 1,250 = 1,886, and 1,900 paid leaves 14 in
// change. The second item name is 49 characters long, so it is cut at both widths, and its
// accents, curly quotes and long dash exercise the transliteration. Several tests change single
// fields of this receipt, so a new value here moves their expected lines too.
ReceiptData sampleReceipt()
{
    ReceiptData d;
    d.businessName = QStringLiteral("Tienda La Esperanza");
    d.locationName = QStringLiteral("Sucursal Centro");
    d.dateStr = QStringLiteral("05/03/2024 14:30");
    d.customerName = QStringLiteral("Año de Señor");
    d.currency = QStringLiteral("Q");
    d.items = {{QStringLiteral("Agua pura 600ml"), 2, 5.5},
               {QStringLiteral("Jalapeños “El Niño” — frasco grande de 500 gramos"), 1.5, 1250}};
    d.total = 1886;
    d.payments = {{QStringLiteral("Efectivo"), 1000}, {QStringLiteral("Tarjeta"), 900}};
    d.change = 14;
    return d;
}

// Empty parts are kept, so an index in the list is the line's position on the ticket.
QStringList linesOf(const QString &text) { return text.split(QLatin1Char('\n')); }

} // namespace

TEST(PrintLayout, ReceiptGoldenAtBothWidths)
{
    // Centred lines get blanks on the left alone, rounded down: the 19 characters of the business
    // name leave 13 of 32, so 6 go in front. Item names have a line to themselves and are cut at
    // the paper's edge, with quantity and amount on the next line.
    const QString at58 = QStringLiteral(
        "      Tienda La Esperanza\n"
        "        Sucursal Centro\n"
        "        05/03/2024 14:30\n"
        "     Cliente: Ano de Senor\n"
        "================================\n"
        "Agua pura 600ml\n"
        "  2 x Q 5.50             Q 11.00\n"
        "Jalapenos \"El Nino\" - frasco gra\n"
        "  1.5 x Q 1,250.00    Q 1,875.00\n"
        "--------------------------------\n"
        "TOTAL                 Q 1,886.00\n"
        "--------------------------------\n"
        "Efectivo              Q 1,000.00\n"
        "Tarjeta                 Q 900.00\n"
        "Vuelto                   Q 14.00\n"
        "================================\n"
        "     Gracias por su compra");
    // The same data at 48 columns: the business name moves to 14 blanks, and the long item name
    // loses just its final "s".
    const QString at80 = QStringLiteral(
        "              Tienda La Esperanza\n"
        "                Sucursal Centro\n"
        "                05/03/2024 14:30\n"
        "             Cliente: Ano de Senor\n"
        "================================================\n"
        "Agua pura 600ml\n"
        "  2 x Q 5.50                             Q 11.00\n"
        "Jalapenos \"El Nino\" - frasco grande de 500 gramo\n"
        "  1.5 x Q 1,250.00                    Q 1,875.00\n"
        "------------------------------------------------\n"
        "TOTAL                                 Q 1,886.00\n"
        "------------------------------------------------\n"
        "Efectivo                              Q 1,000.00\n"
        "Tarjeta                                 Q 900.00\n"
        "Vuelto                                   Q 14.00\n"
        "================================================\n"
        "             Gracias por su compra");
    EXPECT_EQ(layoutReceipt(sampleReceipt(), 32), at58);
    EXPECT_EQ(layoutReceipt(sampleReceipt(), 48), at80);
}

TEST(PrintLayout, OptionalReceiptLinesAndLineAmounts)
{
    ReceiptData d = sampleReceipt();
    d.payments.clear();
    d.change = 0;
    d.items = {{QStringLiteral("Chicle"), 3, 0.35}};  // 3 × 0.35 is 1.0499999… in binary
    const QStringList lines = linesOf(layoutReceipt(d, 48));
    // Twelve lines remain: four of heading, a rule, two for the item, a rule, TOTAL, a rule, the
    // closing rule and the thanks. The indexes below depend on this count.
    ASSERT_EQ(lines.size(), 12);
    // 12 characters on the left, 30 blanks and 6 on the right fill the 48 columns. The amount must
    // be rounded to cents; cutting off the extra decimals would print 1.04.
    EXPECT_EQ(lines[6], QStringLiteral("  3 x Q 0.35") + QString(30, ' ') + QStringLiteral("Q 1.05"));
    EXPECT_TRUE(lines[9].startsWith("-"));  // straight from the rule after TOTAL to the closing rule
    EXPECT_TRUE(lines[10].startsWith("="));
    EXPECT_FALSE(layoutReceipt(d, 48).contains("Vuelto"));

    d.change = 0.001;  // rounds to nothing: no "Vuelto Q 0.00"
    EXPECT_FALSE(layoutReceipt(d, 48).contains("Vuelto"));
    d.change = 0.5;
    // Change that does not round to zero brings the line back: 6 + 36 + 6 = 48 columns.
    EXPECT_TRUE(layoutReceipt(d, 48).contains(QStringLiteral("Vuelto") + QString(36, ' ') + QStringLiteral("Q 0.50")));
}

TEST(PrintLayout, PackingSlip)
{
    PackingData d;
    d.businessName = QStringLiteral("Tienda La Esperanza");
    d.locationName = QStringLiteral("Bodega");
    d.dateStr = QStringLiteral("05/03/2024");
    d.customerName = QStringLiteral("Distribuidora Peña");
    // The price of 99 is a marker for the last check of this test; no other field contains those
    // digits.
    d.items = {{QStringLiteral("Azúcar 1 lb"), 12, 99},
               {QStringLiteral("Harina de trigo fortificada, saco de 100 libras"), 1000, 0}};
    // Unlike on the receipt, name and quantity share one row, so the name gives way: "1000 u"
    // takes 6 columns and the gap 1, leaving 25 of 32 for the name. Quantities carry no thousands
    // comma, though money amounts do.
    const QString expected = QStringLiteral(
        "      Tienda La Esperanza\n"
        "        HOJA DE EMBALAJE\n"
        "             Bodega\n"
        "           05/03/2024\n"
        "  Cliente: Distribuidora Pena\n"
        "================================\n"
        "Azucar 1 lb                 12 u\n"
        "Harina de trigo fortifica 1000 u\n"
        "================================\n"
        "  Verificado por: ____________");
    EXPECT_EQ(layoutPacking(d, 32), expected);
    EXPECT_FALSE(layoutPacking(d, 48).contains("99"));  // prices never show
}

TEST(PrintLayout, CalibrationTicket)
{
    // The row of digits is a ruler exactly as long as the line, so it ends in 8 at 48 columns and
    // in 2 at 32.
    const QString at80 = QStringLiteral(
        "              PRUEBA DE IMPRESION\n"
        "            Tiendix - 80mm (48 col)\n"
        "================================================\n"
        "123456789012345678901234567890123456789012345678\n"
        "Izquierda                                Derecha\n"
        "                    Centrado\n"
        "================================================\n"
        "         Si esta linea llena el ancho,\n"
        "            el formato es correcto.");
    EXPECT_EQ(layoutCalibration(PaperWidth::Mm80), at80);

    const QStringList at58 = linesOf(layoutCalibration(PaperWidth::Mm58));
    ASSERT_EQ(at58.size(), 9);
    // The 23 characters of this title leave 9 columns, so 4 blanks go in front.
    EXPECT_EQ(at58[1], QStringLiteral("    Tiendix - 58mm (32 col)"));
    EXPECT_EQ(at58[2], QString(32, '='));
    EXPECT_EQ(at58[3], QStringLiteral("12345678901234567890123456789012"));
    EXPECT_EQ(at58[4].size(), 32);
}

TEST(PrintLayout, Primitives)
{
    const TicketLines w48{48};
    struct RowCase {
        QString left, right, expected;
    };
    // The right side is kept whole and the left is cut to what remains after it and one blank: 48
    // - 10 - 1 = 37. If the right side alone is too wide, the left vanishes but the blank stays,
    // so that row is 51 characters long and overflows the line.
    const std::vector<RowCase> rows = {
        {QString(40, 'a'), QString(10, 'b'), QString(37, 'a') + ' ' + QString(10, 'b')},
        {QString(37, 'a'), QString(10, 'b'), QString(37, 'a') + ' ' + QString(10, 'b')},  // fits exactly
        {"", "", QString(48, ' ')},
        {"abc", QString(50, 'r'), " " + QString(50, 'r')},  // a right side wider than the line is not cut
        // widths count printed characters: an emoji outside the basic plane is one "?"
        {QStringLiteral("Café 😀"), "x", QStringLiteral("Cafe ?") + QString(41, ' ') + "x"},
    };
    for (const RowCase &c : rows) EXPECT_EQ(w48.row(c.left, c.right), c.expected) << c.left.toStdString();

    // Centring does not cut: text wider than the line comes back whole, so a caller that needs the
    // limit has to cut first.
    EXPECT_EQ(w48.center(QString(50, 'x')), QString(50, 'x'));
    // An odd remainder rounds down: 45 free columns give 22 blanks, while the 46 free beside "ab"
    // give 23.
    EXPECT_EQ(w48.center(QStringLiteral("Año")), QString(22, ' ') + "Ano");
    EXPECT_EQ(w48.center(QStringLiteral("ab")), QString(23, ' ') + "ab");
    // A rule without an argument is made of hyphens.
    EXPECT_EQ(TicketLines{32}.rule(), QString(32, '-'));
    EXPECT_EQ(TicketLines{48}.rule('='), QString(48, '='));

    // a name longer than the line prints cut to the line, on its own
    ReceiptData d = sampleReceipt();
    d.items = {{QString(60, 'N'), 1, 1}};
    EXPECT_EQ(linesOf(layoutReceipt(d, 48))[5], QString(48, 'N'));
}

TEST(PrintLayout, TextReachesThePrinterAsAscii)
{
    struct Case {
        QString in, out;
    };
    // Spanish letters and common typographic marks have look-alikes; other characters become one
    // "?" each, as the è and û of the French row show. A combining tilde is dropped with its
    // letter kept, instead of adding a "?". Line feed and tab pass through here, because a
    // finished ticket needs its line breaks.
    const std::vector<Case> cases = {
        {QStringLiteral("Año de Señor"), "Ano de Senor"},
        {QStringLiteral("ÁÉÍÓÚÜÑ áéíóúüñ"), "AEIOUUN aeiouun"},
        {QStringLiteral("¿Qué? ¡Sí! 25°"), "?Que? !Si! 25o"},
        {QStringLiteral("“Dulce” d’Ana – 1 — 2"), "\"Dulce\" d'Ana - 1 - 2"},
        {QStringLiteral("😀"), "?"},
        {QStringLiteral("Crème brûlée €"), "Cr?me br?lee ?"},
        {QStringLiteral("An\u0303o"), "Ano"},  // decomposed tilde
        {QStringLiteral("a\nb\tc"), "a\nb\tc"},
        {QStringLiteral("x\x1b" "p\x1dV\x7f"), "x?p?V?"},  // no printer commands smuggled in
    };
    for (const Case &c : cases) {
        EXPECT_EQ(asciify(c.in), c.out) << c.in.toStdString();
        // 126 is the last printable ASCII code, so this bound also excludes DEL at 127.
        for (QChar ch : asciify(c.in)) EXPECT_LE(ch.unicode(), 126);
    }

    // Inside a field, line breaks and controls are blanks, so the columns hold.
    EXPECT_EQ(ticketText(QStringLiteral("Pan\r\ndulce\t\x1b@")), "Pan  dulce  @");
    ReceiptData d = sampleReceipt();
    // A line break inside a field would split the heading and shift the lines below it; ticketText
    // turns it into a blank before the layout is built.
    d.customerName = QStringLiteral("Juan\nPérez");
    d.items = {{QStringLiteral("Queso\ncrema"), 1, 10}};
    const QStringList lines = linesOf(layoutReceipt(d, 32));
    // The full sample has 17 lines and each item takes two, so one item leaves 15. A larger count
    // would mean that a break from a field got through.
    EXPECT_EQ(lines.size(), 15);
    EXPECT_EQ(lines[3], QStringLiteral("      Cliente: Juan Perez"));
    EXPECT_EQ(lines[5], QStringLiteral("Queso crema"));
}

TEST(PrintLayout, PaperWidthSetting)
{
    struct Case {
        Json stored;
        PaperWidth paper;
        int columns;
    };
    // The narrow paper needs the exact text "58": the number 58 and the padded " 58" fall back to
    // 80 mm, as do null and unknown sizes.
    const std::vector<Case> cases = {
        {"58", PaperWidth::Mm58, 32}, {"80", PaperWidth::Mm80, 48}, {nullptr, PaperWidth::Mm80, 48},
        {"100", PaperWidth::Mm80, 48}, {"", PaperWidth::Mm80, 48},  {" 58", PaperWidth::Mm80, 48},
        {58, PaperWidth::Mm80, 48},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(paperWidthFromSetting(c.stored), c.paper) << c.stored.dump();
        EXPECT_EQ(charsPerLine(paperWidthFromSetting(c.stored)), c.columns) << c.stored.dump();
    }
    EXPECT_EQ(paperWidthName(PaperWidth::Mm58), "58");
    EXPECT_EQ(paperWidthName(PaperWidth::Mm80), "80");
}

// With a code page the printer carries, accents keep their letters, one byte each; what the page
// lacks falls back to the ASCII transliteration; ASCII stays exactly what it always printed.
TEST(PrintLayout, CodePagesKeepTheLettersThePrinterCarries)
{
    struct Case {
        QString in;
        QByteArray cp850, cp858;
    };
    // Both pages give the same bytes for the Spanish letters; the rows with the euro and the
    // dotless i are where they differ, since both characters compete for byte D5.
    const std::vector<Case> cases = {
        {QStringLiteral("Año Niño"), "A\xa4o Ni\xa4o", "A\xa4o Ni\xa4o"},
        {QStringLiteral("ÁÉÍÓÚÜÑ áéíóúüñ"), "\xb5\x90\xd6\xe0\xe9\x9a\xa5 \xa0\x82\xa1\xa2\xa3\x81\xa4",
         "\xb5\x90\xd6\xe0\xe9\x9a\xa5 \xa0\x82\xa1\xa2\xa3\x81\xa4"},
        {QStringLiteral("¿Qué? ¡Sí! 25°"), "\xa8Qu\x82? \xadS\xa1! 25\xf8", "\xa8Qu\x82? \xadS\xa1! 25\xf8"},
        // the euro only on 858, where it takes the dotless i's place
        {QStringLiteral("Q 10 · € 1"), "Q 10 \xfa ? 1", "Q 10 \xfa \xd5 1"},
        {QStringLiteral("ı"), "\xd5", "?"},
        // not in either page: the ASCII look-alikes, "?" for the rest
        {QStringLiteral("“Dulce” – 1 — 2 😀"), "\"Dulce\" - 1 - 2 ?", "\"Dulce\" - 1 - 2 ?"},
        {QStringLiteral("An\u0303o"), "A\xa4o", "A\xa4o"},  // decomposed tilde
        {QStringLiteral("x\x1b" "p\x1dV\x7f\u0085"), "x?p?V??", "x?p?V??"},  // no printer commands smuggled in
    };
    for (const Case &c : cases) {
        // Comparing as hex makes a failure show the bytes themselves, many of which are not
        // readable text.
        EXPECT_EQ(encodeForPrinter(c.in, CodePage::Cp850).toHex(' '), c.cp850.toHex(' ')) << c.in.toStdString();
        EXPECT_EQ(encodeForPrinter(c.in, CodePage::Cp858).toHex(' '), c.cp858.toHex(' ')) << c.in.toStdString();
        EXPECT_EQ(encodeForPrinter(c.in, CodePage::Ascii), asciify(c.in).toUtf8()) << c.in.toStdString();
        // one character, one byte: the layout's widths are the printed widths
        EXPECT_EQ(encodeForPrinter(c.in, CodePage::Cp850).size(), printableIn(c.in, CodePage::Cp850).size());
    }
}

// A ticket laid out in a code page has its columns where the ASCII ticket has them: transliterated
// back, it is the ASCII ticket, and every line is as many bytes as characters.
TEST(PrintLayout, CodePageTicketsKeepTheirColumns)
{
    // The euro is put in the name and in a payment label because one page has it and the other
    // does not, so both a centred line and a two-column row are tested with a replaced character.
    ReceiptData d = sampleReceipt();
    d.businessName = QStringLiteral("Panadería Señorial €");
    d.payments = {{QStringLiteral("Crédito · €"), 1000}};
    // The positional values follow the order business, location, date, customer and items.
    const PackingData p{d.businessName, QStringLiteral("Bodega Ñuñoa"), d.dateStr, d.customerName,
                        {{QStringLiteral("Jalapeños “El Niño” — frasco grande de 500 gramos"), 3, 0}}};
    for (int width : {32, 48}) {
        for (CodePage page : {CodePage::Cp850, CodePage::Cp858}) {
            const QString receipt = layoutReceipt(d, width, page);
            // Transliterating the finished ticket must equal laying it out in ASCII from the
            // start. This holds only if each character is replaced by exactly one before widths
            // are measured; a replacement of another length would move the columns.
            EXPECT_EQ(asciify(receipt), layoutReceipt(d, width)) << width;
            EXPECT_EQ(asciify(layoutPacking(p, width, page)), layoutPacking(p, width)) << width;
            EXPECT_TRUE(receipt.contains(QStringLiteral("Cliente: Año de Señor")));
            for (const QString &line : linesOf(receipt)) {
                // Layout counts characters but the printer advances by bytes, so the two counts
                // must agree on each line.
                EXPECT_EQ(encodeForPrinter(line, page).size(), line.size()) << line.toStdString();
                EXPECT_LE(line.size(), width) << line.toStdString();
            }
        }
    }
    // On 858 the euro survives, while on 850 the layout itself already contains the "?", before
    // any encoding takes place.
    EXPECT_TRUE(layoutReceipt(d, 48, CodePage::Cp858).contains(QStringLiteral("Panadería Señorial €")));
    EXPECT_TRUE(layoutReceipt(d, 48, CodePage::Cp850).contains(QStringLiteral("Panadería Señorial ?")));

    // The calibration ticket of a code page shows the accents to check; ASCII's is unchanged.
    EXPECT_TRUE(layoutCalibration(PaperWidth::Mm80, CodePage::Cp858).contains(QStringLiteral("Año Niño ¿Sí? ¡Ñandú! €")));
    // "Ano" is what the accent line would become in ASCII, so its absence shows that the line is
    // left out rather than transliterated.
    EXPECT_FALSE(layoutCalibration(PaperWidth::Mm80).contains(QStringLiteral("Ano")));
}

TEST(PrintLayout, CodePageAndDrawerSettings)
{
    struct Case {
        Json stored;
        CodePage page;
    };
    // Names match exactly, in lower case and as text; "CP850" and the number 850 fall back to
    // ASCII like a missing setting.
    const std::vector<Case> cases = {
        {"cp850", CodePage::Cp850}, {"cp858", CodePage::Cp858}, {"ascii", CodePage::Ascii}, {nullptr, CodePage::Ascii},
        {"CP850", CodePage::Ascii}, {850, CodePage::Ascii},        {"", CodePage::Ascii},
    };
    for (const Case &c : cases) EXPECT_EQ(codePageFromSetting(c.stored), c.page) << c.stored.dump();
    // Whatever name a page reports must select that same page when it is stored and read again.
    for (CodePage page : {CodePage::Ascii, CodePage::Cp850, CodePage::Cp858})
        EXPECT_EQ(codePageFromSetting(codePageName(page).toStdString()), page);
    // These are the table numbers sent after ESC t. ASCII has none, so no selection command is
    // sent for it.
    EXPECT_EQ(escPosCodeTable(CodePage::Cp850), 2);
    EXPECT_EQ(escPosCodeTable(CodePage::Cp858), 19);
    EXPECT_EQ(escPosCodeTable(CodePage::Ascii), std::nullopt);

    // The drawer is on unless it was turned off.
    for (const Json &on : {Json(nullptr), Json(true), Json("true"), Json(1), Json("")}) EXPECT_TRUE(cashDrawerFromSetting(on)) << on.dump();
    // Off has to be stated as false or 0, as a value or as text. A plain truthiness test would not
    // do: null and the empty string count as on above.
    for (const Json &off : {Json(false), Json("false"), Json(0), Json("0")}) EXPECT_FALSE(cashDrawerFromSetting(off)) << off.dump();
}
