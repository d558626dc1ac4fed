// The shared widgets: pager texts, the filter picker's search and create rules, table states and
// narrow-window columns, the dialog's closing paths, and loading buttons.
#include "components/ui/button.h"
#include "components/ui/data_table.h"
#include "components/ui/error_state.h"
#include "components/ui/filter_picker.h"
#include "components/ui/modal.h"
#include "components/ui/numeric_delegate.h"
#include "components/ui/paginator.h"
#include "components/ui/record_table_model.h"
#include "components/ui/select.h"
#include "components/ui/skeleton.h"
#include "lib/api.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace tdx {
namespace {

// A shown, active top-level window to hold the widget under test.
struct Host {
    // Held by value: when a Host goes, its window deletes the widgets that were added to it.
    QWidget window;
    QVBoxLayout *layout;

    explicit Host(QSize size = {1100, 800})
    {
        layout = new QVBoxLayout(&window);
        window.resize(size);
        window.show();
        window.activateWindow();
        // An ASSERT cannot be used in a constructor, because it returns from the function; a
        // failure here is recorded and the test goes on. The focus checks in this file depend on
        // the window being active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Children added to a shown window appear on the next turn of the event loop.
    template <typename W>
    W *add(W *widget, Qt::Alignment alignment = {})
    {
        // The layout makes the window the widget's parent, which is why callers can pass a bare
        // `new` and keep just the returned pointer.
        layout->addWidget(widget, 0, alignment);
        QCoreApplication::processEvents();
        return widget;
    }

    void resize(int width, int height = 800)
    {
        // The events are processed at once so that whatever reacts to the new size has done so
        // before the caller checks it.
        window.resize(width, height);
        QCoreApplication::processEvents();
    }
};

// --- Paginator ---------------------------------------------------------------------------------

// The focused button answers Enter (main or number pad) as it answers Space; a disabled one does not.
TEST(ButtonKeys, EnterPressesTheFocusedButton)
{
    const struct {
        const char *label;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool enabled;
        int clicks;
    } cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, true, 1},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, true, 1},
        {"Space", Qt::Key_Space, Qt::NoModifier, true, 1},
        {"Ctrl+Return is someone else's", Qt::Key_Return, Qt::ControlModifier, true, 0},
        {"disabled", Qt::Key_Return, Qt::NoModifier, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // A new window for each case keeps focus and click counts from carrying over; the button
        // is its child and goes with it.
        QWidget window;
        auto *button = new Button(QStringLiteral("Guardar"), Button::Variant::Primary, Button::Size::Md, &window);
        button->setEnabled(c.enabled);
        window.show();
        button->setFocus();
        int clicks = 0;
        QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
        QTest::keyClick(button, c.key, c.mods);
        EXPECT_EQ(clicks, c.clicks);
    }
}

TEST(Paginator, RangeAndPageTextsFollowTheMetadata)
{
    struct Case {
        const char *label;
        std::optional<PagerMeta> meta;
        qint64 page;
        bool loading;
        PagerView want;
    };
    // PagerMeta reads as page, rows per page, last page and total. For {3, 25, 3, 61} the range
    // starts at (3 - 1) * 25 + 1 = 51 and ends at 61, because the total cuts the full page's 75.
    // An empty `{}` expects a hidden pager with blank texts and both buttons off.
    const Case cases[] = {
        {"no metadata", std::nullopt, 1, false, {}},
        {"empty total", PagerMeta{1, 25, 1, 0}, 1, false, {}},
        {"last page, partly filled", PagerMeta{3, 25, 3, 61}, 3, false, {true, "51–61 de 61", "3 / 3", true, false}},
        {"first of many, grouped", PagerMeta{1, 25, 494, 12345}, 1, false, {true, "1–25 de 12,345", "1 / 494", false, true}},
        {"last of many", PagerMeta{494, 25, 494, 12345}, 494, false,
         {true, "12,326–12,345 de 12,345", "494 / 494", true, false}},
        {"middle page", PagerMeta{2, 25, 3, 61}, 2, false, {true, "26–50 de 61", "2 / 3", true, true}},
        {"loading disables both", PagerMeta{2, 25, 3, 61}, 2, true, {true, "26–50 de 61", "2 / 3", false, false}},
        // The owner may already be on the next page while its answer is loading.
        {"page ahead of the metadata", PagerMeta{2, 25, 3, 61}, 3, true, {true, "26–50 de 61", "3 / 3", false, false}},
        {"single page", PagerMeta{1, 25, 1, 7}, 1, false, {true, "1–7 de 7", "1 / 1", false, false}},
        {"a million", PagerMeta{1, 50, 20000, 1000000}, 1, false, {true, "1–50 de 1,000,000", "1 / 20000", false, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The range comes from the metadata but the page number from the page argument, so a page
        // of 3 over metadata for page 2 gives "26–50 de 61" beside "3 / 3".
        const PagerView got = Paginator::describe(c.meta, c.page, c.loading);
        EXPECT_EQ(got.visible, c.want.visible);
        EXPECT_EQ(got.range, c.want.range);
        EXPECT_EQ(got.pages, c.want.pages);
        EXPECT_EQ(got.previousEnabled, c.want.previousEnabled);
        EXPECT_EQ(got.nextEnabled, c.want.nextEnabled);
    }
}

TEST(Paginator, ButtonsAskForTheNeighbouringPagesAndHideWithoutData)
{
    Host host;
    auto *pager = host.add(new Paginator(&host.window));
    // Without metadata there is nothing to page through, so a new pager starts hidden.
    EXPECT_TRUE(pager->isHidden());

    pager->setMeta(PagerMeta{2, 25, 3, 61});
    pager->setPage(2);
    EXPECT_FALSE(pager->isHidden());
    EXPECT_EQ(pager->rangeText(), "26–50 de 61");
    EXPECT_EQ(pager->pagesText(), "2 / 3");
    EXPECT_EQ(pager->previousButton()->toolTip(), "Anterior");
    EXPECT_EQ(pager->nextButton()->toolTip(), "Siguiente");

    QSignalSpy spy(pager, &Paginator::pageRequested);
    // The pager asks for a page but does not move to it. It is still on page 2 at the second
    // click, so the two requests are 3 and 1, not 3 and 2.
    QTest::mouseClick(pager->nextButton(), Qt::LeftButton);
    QTest::mouseClick(pager->previousButton(), Qt::LeftButton);
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy[0][0].toLongLong(), 3);
    EXPECT_EQ(spy[1][0].toLongLong(), 1);

    // The count stays at 2 because loading turns the button off, although page 3 exists.
    pager->setLoading(true);
    QTest::mouseClick(pager->nextButton(), Qt::LeftButton);
    EXPECT_EQ(spy.size(), 2);

    // A total of 0 hides a pager that was already showing, just as missing metadata does.
    pager->setMeta(PagerMeta{1, 25, 1, 0});
    EXPECT_TRUE(pager->isHidden());
}

// --- FilterPicker ------------------------------------------------------------------------------

std::vector<FilterOption> drinks()
{
    // The three values are id, name and depth in the tree. The ids start at 1 while rows start at
    // 0, so a test that mixes the two up fails.
    return {{1, "Bebidas", 0}, {2, "Bebidas frías", 1}, {3, "Gaseosas", 2}, {4, "Limpieza", 0}};
}

TEST(FilterPicker, SearchAndCreateRules)
{
    const auto options = drinks();
    struct Case {
        const char *search;
        // Positions in the option list, not ids: {0, 1} stands for "Bebidas" and "Bebidas frías".
        std::vector<int> matches;
        std::optional<QString> create;
    };
    const Case cases[] = {
        {"", {0, 1, 2, 3}, std::nullopt},
        {"   ", {0, 1, 2, 3}, std::nullopt},
        {"bebidas", {0, 1}, std::nullopt},        // equals an option's name: nothing to create
        {"BEBIDAS FRÍAS", {1}, std::nullopt},     // letter case ignored, accents included
        {"beb", {0, 1}, QStringLiteral("beb")},   // only contained in names
        {"  beb  ", {0, 1}, QStringLiteral("beb")},
        {"frí", {1}, QStringLiteral("frí")},
        {"fria", {1}, QStringLiteral("fria")},        // accents ignored in the search
        {"bebidas frias", {1}, std::nullopt},         // and in "equals an option's name"
        {"Cereales", {}, QStringLiteral("Cereales")},
    };
    // Matching looks for the trimmed text inside a name, while creation is refused just when it
    // equals a whole name. So "fria" finds row 1 and can still be created, but "bebidas frias"
    // finds the same row and cannot.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(FilterOptionModel::matching(options, QString::fromUtf8(c.search)), c.matches);
        EXPECT_EQ(FilterPicker::createCandidate(options, QString::fromUtf8(c.search)), c.create);
    }
}

TEST(FilterPicker, IndentGrowsWithTheLevel)
{
    FilterOptionModel model;
    model.setOptions(drinks());
    // The indent is 12 plus 14 for each level: levels 0, 1 and 2 give 12, 26 and 40, and level 5
    // below gives 12 + 5 * 14 = 82.
    const int want[] = {12, 26, 40, 12};
    ASSERT_EQ(model.rowCount(), 4);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(model.index(r).data(FilterOptionModel::IndentRole).toInt(), want[r]) << r;
    EXPECT_EQ(FilterOptionModel::indentFor(5), 82);
}

struct PickerFixture : ::testing::Test {
    std::unique_ptr<Host> host;
    FilterPicker *picker = nullptr;
    QPushButton *elsewhere = nullptr;

    void SetUp() override
    {
        host = std::make_unique<Host>();
        picker = host->add(new FilterPicker(QStringLiteral("Categoría"), &host->window), Qt::AlignLeft);
        picker->setOptions(drinks());
        // Something outside the picker to click on, for the test that closes the panel from
        // elsewhere.
        elsewhere = host->add(new QPushButton(QStringLiteral("Otro"), &host->window));
        host->layout->addStretch();
    }

    void open()
    {
        QTest::mouseClick(picker->chip(), Qt::LeftButton);
        // An ASSERT in a helper leaves just the helper, so after a failure here the calling test
        // still runs its remaining lines.
        ASSERT_TRUE(picker->isOpen());
    }

    QStringList listed() const
    {
        QStringList out;
        // Reads the model behind the view, so the names come back as filtered by the current
        // search and in the order shown.
        auto *m = picker->optionList()->model();
        for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, 0).data().toString();
        return out;
    }
};

TEST_F(PickerFixture, OpensFocusedOnTheSearchAndChoosesAnOption)
{
    EXPECT_EQ(picker->chip()->text(), "Categoría");
    EXPECT_TRUE(picker->clearButton()->isHidden());
    open();
    EXPECT_EQ(picker->searchField()->placeholderText(), "Buscar categoría…");
    EXPECT_EQ(QApplication::focusWidget(), picker->searchField());

    QTest::keyClicks(picker->searchField(), QStringLiteral("FRÍ"));
    EXPECT_EQ(listed(), QStringList{"Bebidas frías"});
    // The position is taken after the search has narrowed the list. visualRect answers in viewport
    // coordinates, and an item view gets its mouse events through the viewport, so the click is
    // sent there.
    const QRect row = picker->optionList()->visualRect(picker->optionList()->model()->index(0, 0));
    QSignalSpy spy(picker, &FilterPicker::selectionChanged);
    QTest::mouseClick(picker->optionList()->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_EQ(spy.size(), 1);
    // The signal carries the option's id, 2, although the option was at row 0 of the filtered
    // list.
    EXPECT_EQ(spy[0][0].toInt(), 2);
    EXPECT_FALSE(picker->isOpen());
    EXPECT_TRUE(picker->searchField()->text().isEmpty());
    EXPECT_EQ(picker->chip()->text(), "Bebidas frías");
    EXPECT_FALSE(picker->clearButton()->isHidden());

    // The selected option carries the mark when the panel opens again.
    open();
    // Choosing emptied the search, so the list is whole again and "Bebidas frías" is back at row
    // 1.
    EXPECT_TRUE(picker->optionList()->model()->index(1, 0).data(FilterOptionModel::SelectedRole).toBool());
    EXPECT_FALSE(picker->optionList()->model()->index(0, 0).data(FilterOptionModel::SelectedRole).toBool());
}

TEST_F(PickerFixture, ClearMarkClearsWithoutOpening)
{
    picker->setSelected(4);
    EXPECT_EQ(picker->chip()->text(), "Limpieza");
    QSignalSpy spy(picker, &FilterPicker::selectionChanged);
    QTest::mouseClick(picker->clearButton(), Qt::LeftButton);
    ASSERT_EQ(spy.size(), 1);
    // No selection is sent as an invalid QVariant, so a receiver can tell it from an option whose
    // id is 0.
    EXPECT_FALSE(spy[0][0].isValid());
    EXPECT_FALSE(picker->isOpen());
    EXPECT_EQ(picker->chip()->text(), "Categoría");
    EXPECT_TRUE(picker->clearButton()->isHidden());
}

TEST_F(PickerFixture, OffersCreationOnlyForANewNameAndNotWhileCreating)
{
    picker->setCreatable(true);
    open();
    QSignalSpy spy(picker, &FilterPicker::createRequested);

    // The text equals an existing name, which rules out creation, and it has matches, which rules
    // out the "no results" line.
    QTest::keyClicks(picker->searchField(), QStringLiteral("bebidas"));
    EXPECT_TRUE(picker->createButton()->isHidden());
    EXPECT_TRUE(picker->noResultsLabel()->isHidden());

    // The surrounding spaces are dropped both from the button's text and from the name sent in
    // createRequested.
    picker->searchField()->setText(QStringLiteral(" beb "));
    ASSERT_FALSE(picker->createButton()->isHidden());
    EXPECT_EQ(picker->createButton()->text(), "Crear \"beb\"");
    EXPECT_EQ(listed(), (QStringList{"Bebidas", "Bebidas frías"}));

    // The button stays in view but disabled while a creation runs, so a second click cannot ask
    // for the same name twice.
    picker->setCreating(true);
    EXPECT_FALSE(picker->createButton()->isEnabled());
    QTest::mouseClick(picker->createButton(), Qt::LeftButton);
    EXPECT_EQ(spy.size(), 0);

    picker->setCreating(false);
    QTest::mouseClick(picker->createButton(), Qt::LeftButton);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][0].toString(), "beb");
    // Asking for a creation empties the search but leaves the panel open, whereas choosing an
    // option closes it.
    EXPECT_TRUE(picker->searchField()->text().isEmpty());
    EXPECT_TRUE(picker->isOpen());

    // With creation on, an empty list never says "Sin resultados."
    picker->searchField()->setText(QStringLiteral("zzz"));
    EXPECT_TRUE(picker->noResultsLabel()->isHidden());
    EXPECT_FALSE(picker->createButton()->isHidden());
}

TEST_F(PickerFixture, SaysNoResultsWithoutACreateAction)
{
    open();
    QTest::keyClicks(picker->searchField(), QStringLiteral("zzz"));
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_FALSE(picker->noResultsLabel()->isHidden());
    EXPECT_EQ(picker->noResultsLabel()->text(), "Sin resultados.");
    EXPECT_TRUE(picker->createButton()->isHidden());
}

TEST_F(PickerFixture, APressOutsideClosesThePanelAndOneInsideDoesNot)
{
    open();
    // The search field is part of the panel, so a press on it must not be taken for one outside.
    QTest::mouseClick(picker->searchField(), Qt::LeftButton);
    EXPECT_TRUE(picker->isOpen());
    QTest::mouseClick(elsewhere, Qt::LeftButton);
    EXPECT_FALSE(picker->isOpen());

    // The chip toggles.
    open();
    // One click has to leave the panel closed: closing on the press and opening again on the
    // release would fail here.
    QTest::mouseClick(picker->chip(), Qt::LeftButton);
    EXPECT_FALSE(picker->isOpen());
}

// --- DataTable ---------------------------------------------------------------------------------

std::unique_ptr<JsonTableModel> productModel()
{
    // The last argument gives a row its key, taken from "id", or 0 when the row has none. The
    // category is marked to hide below Sm and the SKU below Lg; name and price have no such mark.
    return std::make_unique<JsonTableModel>(
        std::vector<JsonTableModel::Column>{
            {.key = "name", .header = "Producto"},
            {.key = "category", .header = "Categoría", .hideBelow = HideBelow::Sm},
            {.key = "sku", .header = "SKU", .hideBelow = HideBelow::Lg},
            {.key = "price", .header = "Precio", .align = ColumnAlign::Right},
        },
        [](const Json &r) { return QVariant(r.value("id", 0)); });
}

std::vector<Json> productRows()
{
    // The rows differ on purpose: one price is text and the other a number, and one category is
    // null, so the cell tests cover these kinds of member.
    return {Json{{"id", 7}, {"name", "Agua"}, {"category", "Bebidas"}, {"sku", "A-1"}, {"price", "5.00"}},
            Json{{"id", 9}, {"name", "Frijol"}, {"category", nullptr}, {"sku", "F-2"}, {"price", 9.75}}};
}

TEST(DataTable, ShowsPlaceholderBarsEmptyLabelOrRows)
{
    Host host;
    auto model = productModel();
    auto *table = host.add(new DataTable(&host.window));
    // The table is given a plain pointer and the test keeps the model in its unique_ptr, so the
    // same model can be changed further down.
    table->setModel(model.get());

    EXPECT_EQ(table->state(), DataTable::State::Empty);
    EXPECT_TRUE(table->emptyPane()->isVisible());
    EXPECT_EQ(table->emptyLabel(), "Sin datos para mostrar.");
    table->setEmptyLabel(QStringLiteral("No hay ventas en este rango."));
    // The label is found by its object name, "Muted", so renaming it in the widget breaks this
    // lookup: findChild would return null.
    EXPECT_EQ(table->emptyPane()->findChild<QLabel *>(QStringLiteral("Muted"))->text(), "No hay ventas en este rango.");

    table->setLoading(true);
    EXPECT_EQ(table->state(), DataTable::State::Loading);
    EXPECT_TRUE(table->placeholder()->isVisible());
    EXPECT_EQ(table->placeholder()->findChildren<Skeleton *>().size(), 8);

    // Rows arriving while loading stay behind the bars until loading ends.
    model->setRows(productRows());
    EXPECT_EQ(table->state(), DataTable::State::Loading);
    table->setLoading(false);
    EXPECT_EQ(table->state(), DataTable::State::Rows);
    EXPECT_TRUE(table->view()->isVisible());
    EXPECT_EQ(table->view()->model()->rowCount(), 2);

    // Changing the model's rows is enough to switch the state; the table needs no call of its own.
    model->setRows({});
    EXPECT_EQ(table->state(), DataTable::State::Empty);
    EXPECT_TRUE(table->emptyPane()->isVisible());
}

TEST(DataTable, CellsReadJsonMembersAndKeys)
{
    auto model = productModel();
    model->setRows(productRows());
    EXPECT_EQ(model->index(0, 0).data().toString(), "Agua");
    EXPECT_EQ(model->index(1, 1).data().toString(), "");  // null member
    EXPECT_EQ(model->index(1, 3).data().toString(), "9.75");
    // Looks up by key, not by position: id 9 is in row 1, and a key that no row has gives -1.
    EXPECT_EQ(model->rowOfKey(9), 1);
    EXPECT_EQ(model->rowOfKey(8), -1);
    // The role holds the alignment flags as an int. They are turned back into flags so that the
    // horizontal part can be tested whatever the vertical part is.
    const auto align = [&](int col) { return Qt::Alignment(model->index(0, col).data(Qt::TextAlignmentRole).toInt()); };
    EXPECT_TRUE(align(3) & Qt::AlignRight);
    EXPECT_TRUE(align(0) & Qt::AlignLeft);
    EXPECT_TRUE(Qt::Alignment(model->headerData(3, Qt::Horizontal, Qt::TextAlignmentRole).toInt()) & Qt::AlignRight);
}

TEST(DataTable, NarrowWindowsHideTheMarkedColumns)
{
    Host host({1100, 800});
    auto model = productModel();
    model->setRows(productRows());
    auto *table = host.add(new DataTable(&host.window));
    table->setModel(model.get());

    struct Case {
        int width;
        bool categoryHidden, skuHidden;
    };
    // The pairs sit on both sides of each limit: the SKU shows at 1024 but not at 1023, and the
    // category at 640 but not at 639. The last two widths grow again, which proves that hidden
    // columns come back.
    for (const Case c : {Case{1100, false, false}, Case{1023, false, true}, Case{800, false, true},
                         Case{639, true, true}, Case{640, false, true}, Case{1024, false, false}}) {
        SCOPED_TRACE(c.width);
        host.resize(c.width);
        // The window could refuse a width smaller than its contents allow, and the column checks
        // would then be about another width, so the case stops here.
        ASSERT_EQ(host.window.width(), c.width);
        EXPECT_FALSE(table->view()->isColumnHidden(0));
        EXPECT_EQ(table->view()->isColumnHidden(1), c.categoryHidden);
        EXPECT_EQ(table->view()->isColumnHidden(2), c.skuHidden);
        EXPECT_FALSE(table->view()->isColumnHidden(3));
    }
    // Numeric columns are painted with figures of equal width.
    EXPECT_NE(qobject_cast<NumericDelegate *>(table->view()->itemDelegateForColumn(3)), nullptr);
}

TEST(DataTable, TabularFiguresTakeTheSameWidth)
{
    const QFont font = QApplication::font();
    const QFontMetrics fm(font);
    // Both texts have the same number of digits and the same separators, so their widths can
    // differ just through the digits themselves.
    EXPECT_EQ(tabularWidth(font, "Q 1,111.11"), tabularWidth(font, "Q 8,808.08"));
    EXPECT_EQ(tabularWidth(font, "111"), tabularWidth(font, "000"));
    // Giving narrow figures the room of wider ones can add width but not take it away, so the
    // plain text width is the lower bound.
    EXPECT_GE(tabularWidth(font, "111"), fm.horizontalAdvance("111"));
}

// --- Modal -------------------------------------------------------------------------------------

struct ModalFixture : ::testing::Test {
    std::unique_ptr<Host> host;
    QWidget *screen = nullptr;

    void SetUp() override
    {
        host = std::make_unique<Host>(QSize(1200, 800));
        screen = new QWidget(&host->window);
        auto *field = new QLineEdit(screen);
        host->add(screen);
        // Puts the focus in the screen behind, so a dialog that opens has to take it over for the
        // focus checks to pass.
        field->setFocus();
    }

    Modal *makeModal(const QString &title, QWidget *content = nullptr)
    {
        // The screen is the dialog's owner, and its life decides the dialog's. Without content of
        // its own the dialog gets a plain label, which holds nothing to type in.
        auto *m = new Modal(screen, title);
        m->setContent(content ? content : new QLabel(QStringLiteral("Contenido")));
        return m;
    }
};

TEST_F(ModalFixture, EscapeBackdropAndCloseButtonAskToClose)
{
    auto *input = new QLineEdit();
    Modal *modal = makeModal(QStringLiteral("Nuevo cliente"), input);
    QSignalSpy spy(modal, &Modal::closeRequested);
    modal->setOpen(true);
    ASSERT_TRUE(modal->isVisible());
    // The dialog was created for `screen` but sits directly on the window and covers it whole, so
    // its backdrop also lies over whatever is outside the screen.
    EXPECT_EQ(modal->parentWidget(), &host->window);
    EXPECT_EQ(modal->geometry(), host->window.rect());
    EXPECT_EQ(QApplication::focusWidget(), input);

    QTest::keyClick(input, Qt::Key_Escape);
    EXPECT_EQ(spy.size(), 1);
    // The owner keeps the flag: asking to close does not close.
    EXPECT_TRUE(modal->isVisible());

    // The point is on the backdrop: the panel is centred, and even a panel 768 wide in this window
    // of 1200 starts at x = 216. The two clicks after it land in the panel and must not add a
    // request.
    QTest::mouseClick(modal, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(spy.size(), 2);
    QTest::mouseClick(modal->panel(), Qt::LeftButton, {}, QPoint(30, 60));
    QTest::mouseClick(input, Qt::LeftButton);
    EXPECT_EQ(spy.size(), 2);

    QTest::mouseClick(modal->closeButton(), Qt::LeftButton);
    EXPECT_EQ(spy.size(), 3);

    modal->setOpen(false);
    EXPECT_FALSE(modal->isVisible());
    // A closed dialog must stop listening: Escape on the window leaves the count at 3.
    QTest::keyClick(&host->window, Qt::Key_Escape);
    EXPECT_EQ(spy.size(), 3);
}

TEST_F(ModalFixture, EscapeReachesOnlyTheTopOpenDialog)
{
    // This one is never opened. It is here to show that a dialog that merely exists does not
    // answer Escape.
    Modal *closed = makeModal(QStringLiteral("Cerrado"));
    Modal *lower = makeModal(QStringLiteral("Abajo"));
    QSignalSpy closedSpy(closed, &Modal::closeRequested);
    QSignalSpy lowerSpy(lower, &Modal::closeRequested);
    lower->setOpen(true);
    // The key goes to whatever has the focus, as a real key press would, so the test also depends
    // on the dialog having taken it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(lowerSpy.size(), 1);
    EXPECT_EQ(closedSpy.size(), 0);

    auto *field = new QLineEdit();
    Modal *upper = makeModal(QStringLiteral("Arriba"), field);
    QSignalSpy upperSpy(upper, &Modal::closeRequested);
    upper->setOpen(true);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(upperSpy.size(), 1);
    // Still 1 from the first Escape: the upper dialog used up the second one.
    EXPECT_EQ(lowerSpy.size(), 1);
}

TEST_F(ModalFixture, EscapeInAnOpenPickerClosesThePickerFirst)
{
    auto *content = new QWidget();
    auto *picker = new FilterPicker(QStringLiteral("Marca"), content);
    picker->setOptions(drinks());
    (new QVBoxLayout(content))->addWidget(picker);
    Modal *modal = makeModal(QStringLiteral("Con filtro"), content);
    QSignalSpy spy(modal, &Modal::closeRequested);
    modal->setOpen(true);

    QTest::mouseClick(picker->chip(), Qt::LeftButton);
    ASSERT_TRUE(picker->isOpen());
    // geometry() is relative to the parent, so comparing the two directly relies on both panels
    // having the same one. The overlap shows that the picker opened over the dialog.
    EXPECT_TRUE(picker->panel()->geometry().intersects(modal->panel()->geometry()));
    QTest::keyClick(picker->searchField(), Qt::Key_Escape);
    EXPECT_FALSE(picker->isOpen());
    EXPECT_EQ(spy.size(), 0);

    // With the picker closed, the next Escape reaches the dialog, wherever the first one left the
    // focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(spy.size(), 1);
}

TEST_F(ModalFixture, FooterOnlyWithActionsAndWidthBySize)
{
    Modal *modal = makeModal(QStringLiteral("Sin pie"));
    modal->setOpen(true);
    // The footer follows its contents: it appears with the first widget and goes away once
    // cleared, even while the dialog is open.
    EXPECT_FALSE(modal->footer()->isVisible());
    modal->addFooterWidget(new QPushButton(QStringLiteral("Guardar")));
    EXPECT_TRUE(modal->footer()->isVisible());
    modal->clearFooter();
    EXPECT_FALSE(modal->footer()->isVisible());

    const std::pair<ModalSize, int> widths[] = {
        {ModalSize::Md, 448}, {ModalSize::Lg, 512}, {ModalSize::Xl, 576}, {ModalSize::X2l, 672}, {ModalSize::X3l, 768}};
    for (const auto &[size, width] : widths) {
        modal->setModalSize(size);
        EXPECT_EQ(modal->panel()->width(), width);
        // Changing the size of an open dialog must also centre it again, not just widen it to one
        // side.
        EXPECT_EQ(modal->panel()->geometry().center().x(), modal->rect().center().x()) << width;
    }
    // A window narrower than the dialog keeps a margin on both sides.
    host->resize(600, 800);
    EXPECT_EQ(modal->width(), 600);
    // The last size set was 768, which does not fit in 600, so the panel takes 600 - 32 = 568,
    // that is 16 on each side.
    EXPECT_EQ(modal->panel()->width(), 600 - 32);
}

TEST_F(ModalFixture, TallContentScrollsWithinSeventyTwoPercentOfTheWindow)
{
    auto *tall = new QWidget();
    tall->setMinimumHeight(2000);
    Modal *modal = makeModal(QStringLiteral("Largo"), tall);
    modal->setOpen(true);
    // The content asks for 2000, but the area stops at 72% of the window's height: 800 * 0.72 =
    // 576. The rest is reached by scrolling.
    EXPECT_EQ(modal->scrollArea()->height(), int(800 * 0.72));
    EXPECT_LE(modal->panel()->height(), 800);

    auto *shortContent = new QLabel(QStringLiteral("Corto"));
    modal->setContent(shortContent);
    // Lets the layout settle on the new content before its height is read; the area must shrink
    // from 576 and not keep the old height.
    QCoreApplication::processEvents();
    EXPECT_LT(modal->scrollArea()->height(), 120);
    // Taller than the label alone, as the area also leaves some space around its content.
    EXPECT_GT(modal->scrollArea()->height(), shortContent->sizeHint().height());
}

TEST_F(ModalFixture, DiesWithItsOwnerEvenWhileOpen)
{
    Modal *modal = makeModal(QStringLiteral("Dueño"));
    modal->setOpen(true);
    QPointer<Modal> watch(modal);
    // The dialog is a child of the window, not of the screen, so Qt's parent rule does not delete
    // it here; it has to follow its owner by itself.
    delete screen;
    // deleteLater waits for the event loop, which a test does not enter by itself, so pending
    // deletions are carried out here before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
}

// --- Button, ErrorState, Select ----------------------------------------------------------------

TEST(Button, LoadingDisablesAndRestoresTheOwnersState)
{
    Host host;
    auto *button = host.add(new Button(QStringLiteral("Cobrar"), Button::Variant::Primary, Button::Size::Md, &host.window));
    QSignalSpy clicks(button, &QPushButton::clicked);
    // Measured before loading, to show that the spinner's room is added and later given back.
    const int idleWidth = button->sizeHint().width();

    button->setLoading(true);
    EXPECT_TRUE(button->isLoading());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), "Cobrar");
    EXPECT_GT(button->sizeHint().width(), idleWidth);  // room for the spinner before the label
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks.size(), 0);

    // Enabling mid-load waits for the load to end.
    button->setEnabled(true);
    // The request to enable is remembered, not applied: the button stays off until
    // setLoading(false), which then brings in the latest wish and not the state from before the
    // load.
    EXPECT_FALSE(button->isEnabled());
    button->setLoading(false);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->sizeHint().width(), idleWidth);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks.size(), 1);

    // A button disabled before loading stays disabled after.
    button->setEnabled(false);
    // Ending a load must restore the owner's choice; simply enabling the button would pass the
    // checks above but fail here.
    button->setLoading(true);
    button->setLoading(false);
    EXPECT_FALSE(button->isEnabled());
}

TEST(ErrorState, WordsTheErrorAndOffersRetryOnlyWithAnAction)
{
    int retries = 0;
    ErrorState withRetry(std::make_exception_ptr(ApiError(500, QStringLiteral("Server Error"), nullptr)), [&] { ++retries; });
    EXPECT_EQ(withRetry.text(), "Error del servidor (HTTP 500: Server Error).");
    // isHidden tells the button's own setting. isVisible would be false in both halves of this
    // test, because neither panel is ever shown.
    EXPECT_FALSE(withRetry.retryButton()->isHidden());
    EXPECT_EQ(withRetry.retryButton()->text(), "Reintentar");
    QTest::mouseClick(withRetry.retryButton(), Qt::LeftButton);
    EXPECT_EQ(retries, 1);

    // No action is passed, so there is nothing for a retry to run and the button stays hidden.
    ErrorState plain(std::make_exception_ptr(OfflineError()));
    EXPECT_EQ(plain.text(), "No se pudo conectar con el servidor.");
    EXPECT_TRUE(plain.retryButton()->isHidden());
}

TEST(Select, PlaceholderIsAFirstEntryWithAnEmptyValue)
{
    Select select;
    QSignalSpy spy(&select, &Select::valueChanged);
    select.setOptions({{10, "Centro"}, {20, "Zona 10"}}, QStringLiteral("Selecciona una sucursal"));
    // Two options and the placeholder make three entries, so the real options start at index 1.
    ASSERT_EQ(select.count(), 3);
    EXPECT_EQ(select.itemText(0), "Selecciona una sucursal");
    // The placeholder's value is an empty string and not an invalid QVariant, so code that
    // compares values has to expect the string.
    EXPECT_EQ(select.value(), QVariant(QString()));
    EXPECT_TRUE(select.value().toString().isEmpty());

    select.setValue(20);
    EXPECT_EQ(select.currentText(), "Zona 10");
    EXPECT_EQ(select.value().toInt(), 20);
    // Checks that there was a signal and looks at the last one, without fixing how many were sent,
    // since setOptions may have sent some too.
    ASSERT_FALSE(spy.isEmpty());
    EXPECT_EQ(spy.last()[0].toInt(), 20);

    // New options that still hold the value keep it.
    select.setOptions({{20, "Zona 10"}, {30, "Mixco"}}, QStringLiteral("Selecciona una sucursal"));
    EXPECT_EQ(select.value().toInt(), 20);
    // The value 20 is gone and there is no placeholder this time, so the selection falls to the
    // first option, 30.
    select.setOptions({{30, "Mixco"}});
    EXPECT_EQ(select.value().toInt(), 30);
}

} // namespace
} // namespace tdx
