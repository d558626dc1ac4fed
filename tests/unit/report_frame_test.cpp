// The report frame without widgets: the query string of a report, the range presets and the
// filter state, the cache scopes, the payment-method labels, the figures the financial reports
// compute, and the CSV every report exports.
#include "lib/erp/reports.h"
#include "lib/report_export.h"
#include "lib/report_frame.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <gtest/gtest.h>

namespace tdx {

// GoogleTest finds this printer through the namespace of its argument, so it has to stay in `tdx`
// beside DateRange. Without it a failed comparison would show the range's raw bytes in place of
// its dates.
[[maybe_unused]] static void PrintTo(const DateRange &r, std::ostream *os)
{
    *os << r.start.toStdString() << " → " << r.end.toStdString();
}

namespace {

TEST(ReportQs, FieldsInOrderEmptyOnesDroppedExtrasLast)
{
    // Only the dates and the page are set; the members left out must not appear in the text, not
    // even as empty parameters.
    ReportQuery q{.start_date = QStringLiteral("2024-05-01"), .end_date = QStringLiteral("2024-05-31"), .page = 2};
    EXPECT_EQ(reportQs(q), QStringLiteral("?start_date=2024-05-01&end_date=2024-05-31&page=2"));
    EXPECT_EQ(reportQs(q, Json{{"limit", 25}}), QStringLiteral("?start_date=2024-05-01&end_date=2024-05-31&page=2&limit=25"));
    // A branch goes between the dates and the page; a page size after it; empty extras are dropped.
    q.location_id = 4;
    q.per_page = 50;
    // The branch and the page size were assigned after the page, yet the branch comes out before
    // it: the order belongs to the function, not to the caller. `q` is dropped because its value
    // is empty.
    EXPECT_EQ(reportQs(q, Json{{"q", ""}, {"sort", "qty"}}),
              QStringLiteral("?start_date=2024-05-01&end_date=2024-05-31&location_id=4&page=2&per_page=50&sort=qty"));
    // With nothing to send there is no lone "?", so the result can be appended to a path as it is.
    EXPECT_EQ(reportQs(ReportQuery{}), QString());
}

TEST(RangePresets, ResolveOnTheDayTheScreenOpened)
{
    // A day in mid-January makes the presets that look back a month or more cross into the
    // previous year.
    const QDate today(2025, 1, 15);
    struct Case {
        const char *id;
        DateRange range;
    };
    // Day presets count today: the 9th to the 15th is seven days. Month presets go back by
    // calendar month and keep the day number, so last1m starts on 15 December, while lastMonth
    // covers December from its first day to its last.
    const Case cases[] = {
        {"today", {"2025-01-15", "2025-01-15"}},     {"yesterday", {"2025-01-14", "2025-01-14"}},
        {"last7", {"2025-01-09", "2025-01-15"}},     {"last15", {"2025-01-01", "2025-01-15"}},
        {"thisMonth", {"2025-01-01", "2025-01-15"}}, {"lastMonth", {"2024-12-01", "2024-12-31"}},
        {"last1m", {"2024-12-15", "2025-01-15"}},    {"last2m", {"2024-11-15", "2025-01-15"}},
        {"last3m", {"2024-10-15", "2025-01-15"}},    {"last6m", {"2024-07-15", "2025-01-15"}},
        {"last12m", {"2024-01-15", "2025-01-15"}},   {"thisYear", {"2025-01-01", "2025-01-15"}},
        {"lastYear", {"2024-01-01", "2024-12-31"}},
    };
    // The extra preset is the custom one, which has no range of its own to list. Stopping here on
    // a mismatch also keeps the loop below from indexing past the end.
    ASSERT_EQ(RANGE_PRESETS.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].id);
        EXPECT_EQ(RANGE_PRESETS[i].id, QString::fromLatin1(cases[i].id)) << "listed narrowest first";
        // The two empty texts are the custom dates, which these presets do not use.
        EXPECT_EQ(resolveRange(RANGE_PRESETS[i].id, {}, {}, today), cases[i].range);
    }
    EXPECT_EQ(RANGE_PRESETS.back().label, QStringLiteral("Personalizado"));
    EXPECT_EQ(presetById(QStringLiteral("last12m"))->label, QStringLiteral("Último año"));
    // The calendar month and the month up to today, side by side, say how they differ.
    EXPECT_EQ(presetById(QStringLiteral("lastMonth"))->label, QStringLiteral("Mes anterior completo"));
    EXPECT_EQ(presetById(QStringLiteral("last1m"))->label, QStringLiteral("Último mes hasta hoy"));
    // An unknown id gives a null pointer, so a caller has to check before reading the label.
    EXPECT_EQ(presetById(QStringLiteral("nope")), nullptr);
    EXPECT_EQ(DEFAULT_PRESET, QStringLiteral("thisMonth"));
    // Custom takes the two dates; an unknown id falls back to month to date.
    EXPECT_EQ(resolveRange(QStringLiteral("custom"), "2024-02-03", "2024-02-09", today), (DateRange{"2024-02-03", "2024-02-09"}));
    // The fallback is the same range that the default preset gives.
    EXPECT_EQ(resolveRange(QStringLiteral("fortnight"), {}, {}, today), (DateRange{"2025-01-01", "2025-01-15"}));
}

TEST(ReportFiltersState, CustomStartsAtMonthToDateAndTheDatesNeverCross)
{
    ReportFiltersState state(QDate(2024, 5, 20));
    EXPECT_EQ(state.preset(), QStringLiteral("thisMonth"));
    EXPECT_FALSE(state.locationId());
    EXPECT_EQ(state.range(), (DateRange{"2024-05-01", "2024-05-20"}));
    // The spy starts after the first checks, so it counts only what the setters below cause.
    QSignalSpy changed(&state, &ReportFiltersState::changed);

    // Switching to custom copies the range that was showing into the two dates, so the report does
    // not jump or go blank.
    state.setPreset(QStringLiteral("custom"));
    EXPECT_EQ(state.customStart(), QStringLiteral("2024-05-01"));
    EXPECT_EQ(state.customEnd(), QStringLiteral("2024-05-20"));
    EXPECT_EQ(state.range(), (DateRange{"2024-05-01", "2024-05-20"}));
    // The 25th lies after the end date, so the start becomes the 20th. That still differs from the
    // 1st, and so it counts as a change.
    state.setCustomStart(QStringLiteral("2024-05-25"));
    EXPECT_EQ(state.customStart(), QStringLiteral("2024-05-20")) << "held at the end date";
    // The end is held at the 20th, which it already was, so nothing is announced. The start moves
    // back only in the next step; in the opposite order this end date would still be before the
    // start.
    state.setCustomEnd(QStringLiteral("2024-04-01"));
    EXPECT_EQ(state.customEnd(), QStringLiteral("2024-05-20")) << "held at the start date";
    state.setCustomStart(QStringLiteral("2024-04-10"));
    EXPECT_EQ(state.range(), (DateRange{"2024-04-10", "2024-05-20"}));
    state.setLocationId(2);
    state.setLocationId(2);
    // One signal each for the preset, the start held at the 20th, the start on 10 April and the
    // first branch 2. The held end and the second branch 2 leave the state as it was.
    EXPECT_EQ(changed.count(), 4) << "preset, held start, start, branch; nothing for repeats";
}

TEST(ReportScopes, NameRangeBranchAndPage)
{
    // A scope names a cached answer, so each filter that changes the answer has to be part of it.
    // Otherwise one branch or page could be shown the snapshot of another.
    const DateRange may{"2024-05-01", "2024-05-31"};
    EXPECT_EQ(pagedReportScope(QStringLiteral("product-sell"), may, std::nullopt, 1),
              QStringLiteral("product-sell-2024-05-01-2024-05-31-all-p1"));
    EXPECT_EQ(reportScope(QStringLiteral("pl"), may, 2), QStringLiteral("pl-2024-05-01-2024-05-31-2"));
    // No branch is written as "all", which cannot be mistaken for a numeric branch id. This form
    // has no dates, for reports that show the present state.
    EXPECT_EQ(branchReportScope(QStringLiteral("stock-report"), std::nullopt), QStringLiteral("stock-report-all"));
    EXPECT_EQ(branchReportScope(QStringLiteral("articles"), 3), QStringLiteral("articles-3"));
}

TEST(PaymentMethodLabel, KnownKeysCustomSlotsAndTheRest)
{
    // Custom slots run from 1 to 7. Slot 8 is past the end, and slot 10 shows that matching the
    // start "custom_pay_1" is not enough. An unknown key is shown as it came, so a new method is
    // still readable, and an empty key becomes a dash.
    const std::pair<const char *, const char *> cases[] = {
        {"cash", "Efectivo"},        {"card", "Tarjeta"},      {"cheque", "Cheque"},
        {"bank_transfer", "Transferencia"}, {"other", "Otro"}, {"advance", "Anticipo"},
        {"custom_pay_1", "Pago personalizado 1"}, {"custom_pay_7", "Pago personalizado 7"},
        {"custom_pay_8", "custom_pay_8"}, {"custom_pay_10", "custom_pay_10"}, {"", "—"}, {"bitcoin", "bitcoin"},
    };
    for (const auto &[key, label] : cases) EXPECT_EQ(paymentMethodLabel(QString::fromUtf8(key)), QString::fromUtf8(label)) << key;
}

TEST(FinancialFigures, EstimatedCostAndExpenseShares)
{
    EXPECT_DOUBLE_EQ(estimatedCostOfSales(1000, 400), 600);
    // The cost is sales less gross profit: 1000 - 400 = 600 above, but 1000 - 1200 = -200 here,
    // which is raised to 0.
    EXPECT_DOUBLE_EQ(estimatedCostOfSales(1000, 1200), 0) << "a gross profit above sales is no negative cost";
    EXPECT_EQ(expenseShareText(300, 400), QStringLiteral("75.0%"));
    EXPECT_EQ(expenseShareText(100, 400), QStringLiteral("25.0%"));
    EXPECT_EQ(expenseShareText(1, 3), QStringLiteral("33.3%"));
    // A total of zero or less has no meaningful share, so a dash replaces the percentage and
    // nothing is divided by zero.
    EXPECT_EQ(expenseShareText(100, 0), QStringLiteral("—"));
    EXPECT_EQ(expenseShareText(0, -5), QStringLiteral("—"));
    EXPECT_EQ(expenseCategoryName(std::nullopt), QStringLiteral("Otros"));
    EXPECT_EQ(expenseCategoryName(QStringLiteral("Alquiler")), QStringLiteral("Alquiler"));
}

TEST(ReportRecords, NumbersAsTextMissingMembersAndThePageEnvelope)
{
    // Amounts may arrive as numbers or as text, and a null amount reads as 0 instead of failing
    // the whole report.
    const ProfitLoss pl = Json{{"total_sell", "1500.50"}, {"gross_profit", 200}, {"net_profit", nullptr}}.get<ProfitLoss>();
    EXPECT_DOUBLE_EQ(pl.total_sell, 1500.5);
    EXPECT_DOUBLE_EQ(pl.gross_profit, 200);
    EXPECT_DOUBLE_EQ(pl.net_profit, 0);
    const PurchaseSell ps = Json{{"purchase", {{"total_purchase_inc_tax", "10"}}}, {"difference", {{"due", "-4.5"}}}}.get<PurchaseSell>();
    EXPECT_DOUBLE_EQ(ps.purchase.total_purchase_inc_tax, 10);
    EXPECT_DOUBLE_EQ(ps.difference.due, -4.5);
    // The answer has no `sell` member at all, and its figures still read as 0.
    EXPECT_DOUBLE_EQ(ps.sell.total_sell_inc_tax, 0);
    // The list holds one object and a stray 7. The 7 is skipped and the object kept, with its null
    // name left empty.
    const TaxReport tax = Json{{"tax_diff", "-50"}, {"input_tax_details", {{{"tax_name", nullptr}, {"tax_amount", "12"}}, 7}}}.get<TaxReport>();
    EXPECT_DOUBLE_EQ(tax.tax_diff, -50);
    ASSERT_EQ(tax.input_tax_details.size(), 1u);
    EXPECT_FALSE(tax.input_tax_details[0].tax_name);
    const ExpenseReport ex = Json{{"data", {{{"category", nullptr}, {"total_expense", "100"}}}}, {"total", 100}}.get<ExpenseReport>();
    ASSERT_EQ(ex.data.size(), 1u);
    EXPECT_FALSE(ex.data[0].category);

    // The current page comes as text and the rest as numbers. The figures agree: 61 rows at 25 a
    // page make 3 pages.
    const Json answer{{"data", Json::array({{{"id", 1}}, {{"id", 2}}})},
                      {"meta", {{"current_page", "3"}, {"last_page", 3}, {"per_page", 25}, {"total", 61}}}};
    const PageMeta meta = answer.at("meta").get<PageMeta>();
    EXPECT_EQ(meta, (PageMeta{3, 3, 25, 61}));
}

TEST(ReportCsv, BomQuotingPlainNumbersAndSections)
{
    ReportDocument doc;
    doc.title = QStringLiteral("Informe de gastos");
    doc.rangeText = QStringLiteral("2024-05-01 → 2024-05-31");
    doc.branchText = QStringLiteral("Sucursal Zona 10");
    // The flag on the second column marks it as numeric.
    ReportSection s{QStringLiteral("Gastos por categoría"), {{"Categoría"}, {"Total", true}}, {}, {}};
    // A figure carries its number beside the text on screen, and the file gets the number:
    // 1234.50, without the currency sign or the thousands comma. The label is quoted because of
    // its own commas.
    s.rows.push_back({ReportCell::of(QStringLiteral("Servicios (luz, agua, internet)")), ReportCell::figure(1234.5, "Q 1,234.50")});
    // Rounded to two places this is zero, and the minus sign goes with it: 0.00, not -0.00. Quotes
    // inside a text are doubled.
    s.rows.push_back({ReportCell::of(QStringLiteral("Dijo \"urgente\"")), ReportCell::figure(-0.001, "Q -0.00")});
    // The last argument is the number of decimals, so 75 is written as 75.0 without the percent
    // sign. The label gets an apostrophe first and is then quoted.
    s.rows.push_back({ReportCell::of(QStringLiteral("=HYPERLINK(\"x\")")), ReportCell::figure(75, "75.0%", 1)});
    s.rows.push_back({ReportCell::of(QStringLiteral("Línea\nnueva")), ReportCell::of(QStringLiteral("—"))});
    // Binary halves are rounded as the screen rounds them: 2.675 shows "Q 2.68" and exports 2.68.
    s.rows.push_back({ReportCell::of(QStringLiteral("Mitad")), ReportCell::figure(2.675, "Q 2.68")});
    // The nearest binary value to 1.005 is slightly below it, so plain rounding would give -1.00.
    // The expected -1.01 goes away from zero.
    s.rows.push_back({ReportCell::of(QStringLiteral("Mitad negativa")), ReportCell::figure(-1.005, "Q -1.01")});
    // 12.25 is exact in binary and a true tie at one decimal; rounding to even would give 12.2.
    s.rows.push_back({ReportCell::of(QStringLiteral("Porcentaje")), ReportCell::figure(12.25, "12.3%", 1)});
    doc.sections.push_back(s);

    const QByteArray csv = reportCsv(doc);
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    // Skips the three bytes of the byte order mark, which lets a spreadsheet recognise the file as
    // UTF-8.
    const QString text = QString::fromUtf8(csv.mid(3));
    // Rows end in CR LF, while the line break inside a quoted label stays a bare LF. The figure
    // -1.01 has no apostrophe although it starts with a minus: that guard is for texts, and on a
    // figure it would turn the number into text.
    const QString expected = QStringLiteral(
        "Informe de gastos\r\n"
        "Rango,2024-05-01 → 2024-05-31\r\n"
        "Ubicación,Sucursal Zona 10\r\n"
        "\r\n"
        "Gastos por categoría\r\n"
        "Categoría,Total\r\n"
        "\"Servicios (luz, agua, internet)\",1234.50\r\n"
        "\"Dijo \"\"urgente\"\"\",0.00\r\n"
        "\"'=HYPERLINK(\"\"x\"\")\",75.0\r\n"
        "\"Línea\nnueva\",—\r\n"
        "Mitad,2.68\r\n"
        "Mitad negativa,-1.01\r\n"
        "Porcentaje,12.3\r\n");
    EXPECT_EQ(text, expected);
}

// Every start a spreadsheet reads as a formula is neutralised, a leading tab or carriage return
// included; control characters never reach the file.
TEST(ReportCsv, FormulaStartsAreNeutralisedAndControlCharactersDropped)
{
    struct Case {
        QString text;
        QString field;
    };
    // Control characters have to go before the first character is examined. With the steps
    // reversed, a leading NUL would hide the "=", which would then become the start of the field.
    // Tabs are kept, and a carriage return also forces quotes.
    const Case cases[] = {
        {QStringLiteral("=1+1"), QStringLiteral("'=1+1")},
        {QStringLiteral("+502 5555"), QStringLiteral("'+502 5555")},
        {QStringLiteral("-2"), QStringLiteral("'-2")},
        {QStringLiteral("@SUM(A1)"), QStringLiteral("'@SUM(A1)")},
        {QStringLiteral("\t=1+1"), QStringLiteral("'\t=1+1")},
        {QStringLiteral("\r=1+1"), QStringLiteral("\"'\r=1+1\"")},
        {QString(QChar(0)) + QStringLiteral("=1+1"), QStringLiteral("'=1+1")},
        {QStringLiteral("Arroz") + QChar(0) + QStringLiteral(" 1 lb") + QChar(0x1b), QStringLiteral("Arroz 1 lb")},
        {QStringLiteral("a\tb"), QStringLiteral("a\tb")},
        {QStringLiteral("Café"), QStringLiteral("Café")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(csvField(c.text), c.field) << c.text.toStdString();
        EXPECT_FALSE(csvField(c.text).contains(QChar(0)));
    }
    // The same text goes through a whole document, so the cleaning is shown to reach cells and not
    // just direct calls to csvField.
    ReportDocument doc;
    doc.title = QStringLiteral("T");
    ReportSection s{QString(), {{"Nombre"}}, {}, {}};
    s.rows.push_back({ReportCell::of(QString(QChar(0)) + QStringLiteral("=cmd"))});
    doc.sections.push_back(s);
    EXPECT_FALSE(reportCsv(doc).contains('\0'));
}

TEST(ReportCsv, SectionFromAnyModelKeepsShownTextsAndTheNumbersBehindThem)
{
    QStandardItemModel model(2, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("Producto"), QStringLiteral("Venta")});
    model.setHeaderData(1, Qt::Horizontal, QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)), Qt::TextAlignmentRole);
    model.setData(model.index(0, 0), QStringLiteral("Café"));
    model.setData(model.index(0, 1), QStringLiteral("Q 1,000.00"));
    // The same cell holds a second value under its own role: the view shows the text, and the
    // export takes 1000.0 from here without parsing "Q 1,000.00".
    model.setData(model.index(0, 1), 1000.0, kExportValueRole);
    model.setData(model.index(1, 0), QStringLiteral("Azúcar"));
    model.setData(model.index(1, 1), QStringLiteral("—"));
    const ReportSection s = sectionFromModel(model, QStringLiteral("Ventas"));
    ASSERT_EQ(s.columns.size(), 2u);
    EXPECT_FALSE(s.columns[0].numeric);
    EXPECT_TRUE(s.columns[1].numeric);
    ASSERT_EQ(s.rows.size(), 2u);
    EXPECT_EQ(s.rows[0][1].text, QStringLiteral("Q 1,000.00"));
    EXPECT_EQ(s.rows[0][1].number, 1000.0);
    // No number was stored behind the dash, so the cell stays plain text instead of becoming a 0.
    EXPECT_FALSE(s.rows[1][1].number);
    // With a column filter, one of the model's two columns comes through.
    EXPECT_EQ(sectionFromModel(model, {}, [](int c) { return c == 1; }).columns.size(), 1u);
}

TEST(ReportFiles, SlugsAndAFolderThatCannotBeWritten)
{
    // Accents are reduced to plain letters, and the run " / " becomes a single hyphen.
    EXPECT_EQ(fileSlug(QStringLiteral("Ganancias / pérdidas")), QStringLiteral("ganancias-perdidas"));
    EXPECT_EQ(fileSlug(QStringLiteral("Informe de compra del producto")), QStringLiteral("informe-de-compra-del-producto"));
    // Nothing usable is left of this title, so a fixed name keeps the file name from being empty.
    EXPECT_EQ(fileSlug(QStringLiteral("¿?")), QStringLiteral("reporte"));
    // The folder does not exist, so the write fails. The failure comes back as text for the user,
    // naming only the file and not its folder.
    const std::optional<QString> problem = writeWholeFile(QStringLiteral("/nonexistent-dir-tdx/x.csv"), "a");
    ASSERT_TRUE(problem);
    EXPECT_TRUE(problem->startsWith(QStringLiteral("No se pudo guardar «x.csv»"))) << problem->toStdString();
}

} // namespace
} // namespace tdx
