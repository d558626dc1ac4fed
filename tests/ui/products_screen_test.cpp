// The products screen against erp-sim: the whole catalog as cards with their stock over the chosen
// branches, and the product dialog sending only what was filled, its photo, and what it keeps
// when the server refuses.
#include "ui/sim_context.h"
#include "components/ui/button.h"
#include "components/ui/error_state.h"
#include "components/ui/filter_picker.h"
#include "components/ui/input.h"
#include "components/ui/money_input.h"
#include "components/ui/select.h"
#include "core/app_context.h"
#include "features/products/product_dialog.h"
#include "features/products/product_list_model.h"
#include "features/products/products_screen.h"
#include "lib/pos/branch_catalog.h"
#include "lib/product_stock.h"
#include "sim/erp_sim.h"
#include "sim/fault.h"
#include "sim/seed.h"
#include "support/fake_host.h"
#include "ui/themed.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace tdx;

namespace {

// Products added to the demo shop with known stock: (name, stock at Central, stock at Zona 10).
// A missing figure is no stock row at that branch.
struct Stocked {
    // Each row becomes one product with a single variation in SetUp(). An empty optional writes no
    // stock row at all, which is not the same as a row holding 0.
    const char *name;
    std::optional<double> central, zona10;
    // Copied to enableStock. It defaults to true, so only the row that passes a fourth value is
    // untracked.
    bool tracked = true;
};
// Order matters: SetUp() numbers the SKUs by position, so "Chip Siete" is CHIP-1 and "Chip Seis"
// is CHIP-3, and tests rely on both. The figures 5 and 6 sit on either side of the step from Low
// to Normal.
const std::vector<Stocked> kStocked = {
    {"Chip Siete", 3, 4},
    {"Chip Cinco", 5, std::nullopt},
    {"Chip Seis", 6, std::nullopt},
    {"Chip Cero", 0, std::nullopt},
    {"Chip Negativo", std::nullopt, -3},
    {"Chip Servicio", std::nullopt, std::nullopt, false},  // untracked: no rows anywhere
};

// Gives each test a simulated server that already holds the kStocked products, a logged-in admin
// and a fake file chooser. The screen is not built here: most tests call open(), while one builds
// it by hand because its fault must be in place before the first read.
struct ProductsScreenTest : test::SimAppTest {
    ThemedApp theme;
    // Borrowed pointer: ctx->host.fileChooser owns the object. Tests set its answer to decide
    // which file the dialog receives.
    test::FakeFileChooser *chooser = nullptr;
    // Null until a test builds it. Declared after the theme, so it is destroyed before the theme
    // is.
    std::unique_ptr<ProductsScreen> screen;
    test::TempDir files;

    void SetUp() override
    {
        // Must run first, since the lines below use ctx and sim.
        SimAppTest::SetUp();
        auto fake = std::make_unique<test::FakeFileChooser>();
        // Take the raw pointer before the move, because afterwards the local unique_ptr is null.
        chooser = fake.get();
        ctx->host.fileChooser = std::move(fake);
        // Products go in before any screen exists, so the very first catalog read already includes
        // them.
        sim.withState([](sim::State &s) {
            int n = 0;
            for (const Stocked &p : kStocked) {
                sim::SimProduct product;
                product.name = p.name;
                product.sku = "CHIP-" + std::to_string(++n);
                // Borrows the unit of the first seeded product, so the demo shop must hold at
                // least one.
                product.unitId = s.products.front().unitId;
                product.enableStock = p.tracked;
                sim::SimVariation v;
                // This price comes back in the edit test, as "12.50" in the field and 12.5 in the
                // request.
                v.sellPrice = v.sellPriceIncTax = 12.5;
                v.purchasePrice = 8;
                product.variations.push_back(v);
                // The local product has been moved from, so the variation id that keys the stock
                // rows is read from the stored one.
                const sim::SimProduct &stored = s.addProduct(std::move(product));
                const int variation = stored.variations.front().id;
                // Tests whether a figure is present, not its value: "Chip Cero" gets a row with 0
                // at Central, while "Chip Negativo" gets none there and so disappears when only
                // Central is chosen.
                if (p.central) s.stock[{variation, sim::demo::kCentralLocationId}] = *p.central;
                if (p.zona10) s.stock[{variation, sim::demo::kZona10LocationId}] = *p.zona10;
            }
        });
        blockOn(ctx->auth->login(QString::fromLatin1(sim::demo::kAdminUser), QString::fromLatin1(sim::demo::kPassword)));
    }

    // Returns void because the ASSERT macros need it. Call it after logging in as the user under
    // test and after any change the first read should see.
    void open()
    {
        screen = std::make_unique<ProductsScreen>(*ctx);
        screen->resize(1280, 860);
        screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        // Stock comes from its own query, so a settled catalog alone could still leave the cards
        // without figures. Leaving Loading does not mean success, which is why tests check the
        // state themselves.
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->catalog()->settledNow() && screen->state() != ProductsScreen::State::Loading && screen->stockQuery()->hasData(); }, 20000));
    }

    // Name → chip text ("" without a chip) of the cards shown.
    std::map<QString, QString> chips() const
    {
        // Keyed by name, so comparisons ignore the order of the cards; two cards with the same
        // name would collapse into one entry.
        std::map<QString, QString> out;
        ProductListModel *m = screen->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            const QModelIndex i = m->index(r);
            out[i.data(ProductListModel::NameRole).toString()] = i.data(ProductListModel::StockTextRole).toString();
        }
        return out;
    }

    // Gives -1 when no card has exactly this name; the rename test polls on that until the list
    // has been read again.
    int rowOf(const QString &name) const
    {
        for (int r = 0; r < screen->model()->rowCount(); ++r)
            if (screen->model()->index(r).data(ProductListModel::NameRole).toString() == name) return r;
        return -1;
    }

    std::vector<sim::LoggedRequest> writes(const std::string &method, const std::string &path) const
    {
        std::vector<sim::LoggedRequest> out;
        // Matches the start of the path, so "/connector/api/product" also picks up longer paths
        // below it. Tests narrow the result with the method and by clearing the log just before
        // the save.
        for (const auto &r : sim.requests())
            if (r.method == method && r.path.find(path) == 0) out.push_back(r);
        return out;
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = files.path() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // The QFile closes as it goes out of scope, so the bytes are flushed before the caller
        // uses the path.
        return path;
    }

    QString writePicture(const QString &name, int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(0x2f, 0x80, 0x60));
        const QString path = files.path() + QLatin1Char('/') + name;
        // Qt picks the image format from the file's suffix, so the name passed in decides the
        // encoding.
        EXPECT_TRUE(image.save(path));
        return path;
    }
};

// Only the top-level names of a JSON object. Comparing them as a set makes a test fail on an
// unexpected extra field as well as on a missing one.
std::set<std::string> members(const Json &body)
{
    std::set<std::string> out;
    for (const auto &[k, v] : body.items()) out.insert(k);
    return out;
}

} // namespace

TEST_F(ProductsScreenTest, ListsTheCatalogWithTheStockOfTheChosenBranches)
{
    open();
    ASSERT_EQ(screen->state(), ProductsScreen::State::List);
    // The whole catalog, every branch: the demo's products and the ones added here.
    const std::size_t seeded = sim.withState([](sim::State &s) { return s.products.size(); });
    // Compared with the simulator's own count, so adding demo products does not break the test.
    EXPECT_EQ(std::size_t(screen->model()->rowCount()), seeded);
    EXPECT_TRUE(screen->categoryPicker()->isVisible());
    EXPECT_TRUE(screen->brandPicker()->isVisible());
    ASSERT_EQ(screen->locationChips().size(), 2u);
    // Nothing is chosen yet, so there is no choice to reset and the "Todas" chip stays hidden.
    EXPECT_FALSE(screen->allLocationsChip()->isVisible());
    shoot(*screen, QStringLiteral("products-list"));

    // Narrows the cards to the six added products. The checks follow without a wait, so the filter
    // has to apply as the text changes.
    QTest::keyClicks(screen->searchInput(), QStringLiteral("chip "));
    struct Step {
        const char *label;
        // Presses toggle and carry over from one step to the next; a step does not start from a
        // clean choice.
        std::vector<int> press;  // chips pressed before looking (0 Central, 1 Zona 10, -1 "Todas")
        std::map<QString, QString> expected;
    };
    // The choice goes from none to Central, then both, then Zona 10 once Central is pressed again,
    // then none. "Chip Siete" therefore reads 3+4=7, 3, 7, 4 and 7. "Chip Servicio" has no rows,
    // so it shows only while no branch is chosen, and without a chip.
    const std::vector<Step> steps = {
        {"every branch",
         {},
         {{"Chip Siete", "7"}, {"Chip Cinco", "5"}, {"Chip Seis", "6"}, {"Chip Cero", "Agotado"}, {"Chip Negativo", "Agotado"},
          {"Chip Servicio", ""}}},
        // Only Central: what is not stocked there is hidden.
        {"Central", {0}, {{"Chip Siete", "3"}, {"Chip Cinco", "5"}, {"Chip Seis", "6"}, {"Chip Cero", "Agotado"}}},
        {"Central and Zona 10",
         {1},
         {{"Chip Siete", "7"}, {"Chip Cinco", "5"}, {"Chip Seis", "6"}, {"Chip Cero", "Agotado"}, {"Chip Negativo", "Agotado"}}},
        {"Zona 10 alone", {0}, {{"Chip Siete", "4"}, {"Chip Negativo", "Agotado"}}},
        {"back to all", {-1},
         {{"Chip Siete", "7"}, {"Chip Cinco", "5"}, {"Chip Seis", "6"}, {"Chip Cero", "Agotado"}, {"Chip Negativo", "Agotado"},
          {"Chip Servicio", ""}}},
    };
    for (const Step &s : steps) {
        for (int chip : s.press) (chip < 0 ? screen->allLocationsChip() : screen->locationChips()[std::size_t(chip)])->click();
        std::map<QString, QString> expected;
        for (const auto &[k, v] : s.expected) expected[k] = v;
        EXPECT_EQ(chips(), expected) << s.label;
        EXPECT_EQ(screen->allLocationsChip()->isVisible(), !screen->chosenLocations().empty()) << s.label;
    }
    // The chip's colour follows the figure.
    const auto levelOf = [&](const char *name) { return screen->model()->index(rowOf(QString::fromUtf8(name))).data(ProductListModel::StockLevelRole); };
    // No branch is chosen after the last step, so the levels are judged on totals: 5 is still Low,
    // 6 is Normal, and -3 counts as Out.
    EXPECT_EQ(levelOf("Chip Cinco").toInt(), int(StockLevel::Low));
    EXPECT_EQ(levelOf("Chip Seis").toInt(), int(StockLevel::Normal));
    EXPECT_EQ(levelOf("Chip Negativo").toInt(), int(StockLevel::Out));
    // An untracked product has no level at all. Validity is checked because toInt() on an invalid
    // value would give 0, which looks like a real figure.
    EXPECT_FALSE(levelOf("Chip Servicio").isValid());
    // Central stays chosen for the searches below.
    screen->locationChips()[0]->click();
    shoot(*screen, QStringLiteral("products-branch"));

    // By SKU, and a search that matches nothing.
    screen->searchInput()->setText(QStringLiteral("chip-3"));
    // Lower case finds CHIP-3, the third row of kStocked, whose 6 units are all at Central.
    EXPECT_EQ(chips(), (std::map<QString, QString>{{QStringLiteral("Chip Seis"), QStringLiteral("6")}}));
    screen->searchInput()->setText(QStringLiteral("no existe tal cosa"));
    EXPECT_EQ(screen->state(), ProductsScreen::State::Empty);
    EXPECT_TRUE(screen->emptyLabel()->isVisible());
    EXPECT_EQ(screen->emptyLabel()->text(), QStringLiteral("Sin productos que coincidan."));
}

TEST_F(ProductsScreenTest, AFailedCatalogReadShowsTheErrorAndRetries)
{
    // The fault is set before the screen is built so that it hits the first read. open() is not
    // used because it also waits for stock data and would run past the loading state checked
    // below.
    sim.addFault(sim::Fault::reply("/connector/api/product", 404, R"({"message":"No encontrado"})"));
    screen = std::make_unique<ProductsScreen>(*ctx);
    screen->resize(1280, 860);
    screen->show();
    // Nine grey cards while the first read is on its way.
    EXPECT_EQ(screen->state(), ProductsScreen::State::Loading);
    EXPECT_EQ(screen->model()->rowCount(), ProductsScreen::kPlaceholderCards);
    EXPECT_TRUE(screen->model()->placeholders());
    shoot(*screen, QStringLiteral("products-loading"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->state() == ProductsScreen::State::Error; }, 20000));
    EXPECT_EQ(screen->errorState()->text(), QStringLiteral("Recurso no encontrado en el servidor (HTTP 404)."));

    // Clear the fault before pressing retry, so that the second read cannot meet it.
    sim.clearFaults();
    screen->errorState()->retryButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->state() == ProductsScreen::State::List; }, 20000));
}

TEST_F(ProductsScreenTest, EditingOnlyTheNameSendsItWithThePrefilledPrice)
{
    open();
    screen->searchInput()->setText(QStringLiteral("Chip Siete"));
    // With a single card left, row 0 is certain to be the product to edit.
    ASSERT_EQ(screen->model()->rowCount(), 1);
    // Kept now because the PUT path is built from it after the save.
    const long long id = screen->model()->index(0).data(ProductListModel::ProductIdRole).toLongLong();
    QListView *list = screen->list();
    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // list widget.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(screen->model()->index(0)).center());
    ProductDialog *dialog = screen->dialog();
    ASSERT_TRUE(dialog->isOpen());
    EXPECT_EQ(dialog->title(), QStringLiteral("Editar producto"));
    EXPECT_EQ(dialog->saveButton()->text(), QStringLiteral("Guardar cambios"));
    EXPECT_EQ(dialog->nameInput()->text(), QStringLiteral("Chip Siete"));
    EXPECT_EQ(dialog->skuInput()->text(), QStringLiteral("CHIP-1"));
    EXPECT_EQ(dialog->sellingPriceInput()->text(), QStringLiteral("12.50"));
    // The product does have a cost of 8, but the form leaves it blank, and a blank field is not
    // sent.
    EXPECT_TRUE(dialog->purchasePriceInput()->text().isEmpty());
    EXPECT_FALSE(dialog->skuInput()->isVisible());  // neither SKU nor alert are offered on an edit
    EXPECT_FALSE(dialog->alertInput()->isVisible());
    // Units arrive asynchronously. Entry 0 is the prompt, so a count above 1 means that real units
    // are in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->unitSelect()->count() > 1; }));
    EXPECT_EQ(dialog->unitSelect()->itemText(0), QStringLiteral("Unidad (sin cambio)"));
    EXPECT_TRUE(dialog->saveButton()->isEnabled());  // no unit needed to edit
    shoot(*screen, QStringLiteral("products-edit"));

    dialog->nameInput()->setText(QStringLiteral("Chip Siete Renombrado"));
    sim.clearRequests();
    dialog->saveButton()->click();
    // The dialog closes once the save succeeds, so by then the request is in the log.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isOpen(); }));
    const auto sent = writes("PUT", "/connector/api/product/" + std::to_string(id));
    ASSERT_EQ(sent.size(), 1u);
    const Json body = sent[0].json();
    // Only two fields travel: the price because it was prefilled, and no SKU although its hidden
    // field holds text. Unit and category, left alone, stay out too.
    EXPECT_EQ(members(body), (std::set<std::string>{"name", "single_dsp_inc_tax"}));
    EXPECT_EQ(body.at("name"), "Chip Siete Renombrado");
    EXPECT_EQ(body.at("single_dsp_inc_tax"), 12.5);
    // The list is read again and shows the new name.
    screen->searchInput()->setText(QStringLiteral("renombrado"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowOf(QStringLiteral("Chip Siete Renombrado")) >= 0; }, 20000));
}

TEST_F(ProductsScreenTest, CreatesAProductWithItsPhotoAndKeepsTheFormWhenRefused)
{
    open();
    screen->newProductButton()->click();
    ProductDialog *dialog = screen->dialog();
    ASSERT_TRUE(dialog->isOpen());
    EXPECT_EQ(dialog->title(), QStringLiteral("Nuevo producto"));
    EXPECT_EQ(dialog->saveButton()->text(), QStringLiteral("Crear producto"));
    EXPECT_TRUE(dialog->nameInput()->text().isEmpty());
    // Both lists must be loaded, because index 1 of each is selected further down.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->unitSelect()->count() > 1 && dialog->categorySelect()->count() > 1; }));
    EXPECT_EQ(dialog->unitSelect()->itemText(0), QStringLiteral("Unidad *"));
    // No photo yet: the camera picture, not the icon's name spelt out.
    EXPECT_FALSE(dialog->photoShown());
    EXPECT_TRUE(dialog->photoPreviewText().isEmpty()) << dialog->photoPreviewText().toStdString();

    // A file that is no picture says so and sets no photo.
    chooser->answer = writeFile(QStringLiteral("notas.jpg"), "precio: 12.50\n");
    blockOn(dialog->choosePhoto());
    EXPECT_EQ(dialog->errorText(), QStringLiteral("No se pudo procesar la imagen."));
    EXPECT_FALSE(dialog->hasNewPhoto());
    // A large photo becomes the preview.
    chooser->answer = writePicture(QStringLiteral("foto.png"), 3000, 2000);
    blockOn(dialog->choosePhoto());
    // A good pick also clears the message left by the bad one.
    EXPECT_TRUE(dialog->errorText().isEmpty());
    EXPECT_TRUE(dialog->hasNewPhoto());
    EXPECT_TRUE(dialog->photoShown());

    // The name alone is not enough for a new product: it needs a unit.
    dialog->nameInput()->setText(QStringLiteral("  Café de altura 1 lb  "));
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    // Index 0 is the "Unidad *" prompt, so 1 is the first real unit.
    dialog->unitSelect()->setCurrentIndex(1);
    EXPECT_TRUE(dialog->saveButton()->isEnabled());
    const long long unit = dialog->unitSelect()->value().toLongLong();
    dialog->categorySelect()->setCurrentIndex(1);
    const long long category = dialog->categorySelect()->value().toLongLong();
    // Amounts are typed with a comma for thousands: a decimal comma is refused in the field
    // instead of sending a price a hundred times smaller.
    for (const char *ambiguous : {"45,50", "1,5", "1,50,0"}) {
        dialog->sellingPriceInput()->setText(QString::fromLatin1(ambiguous));
        EXPECT_FALSE(dialog->saveButton()->isEnabled()) << ambiguous;
        EXPECT_EQ(dialog->sellingPriceInput()->reason(), QStringLiteral("Usa coma para miles y punto para decimales: 1,500.50.")) << ambiguous;
        EXPECT_TRUE(dialog->sellingPriceInput()->reasonLabel()->isVisibleTo(dialog)) << ambiguous;
    }
    // Here the comma does separate a group of three, so the text is accepted and later sent as
    // 1245.5.
    dialog->sellingPriceInput()->setText(QStringLiteral("1,245.50"));
    EXPECT_TRUE(dialog->saveButton()->isEnabled());
    EXPECT_FALSE(dialog->sellingPriceInput()->reasonLabel()->isVisibleTo(dialog));
    dialog->purchasePriceInput()->setText(QStringLiteral("1,000.1255"));
    dialog->skuInput()->setText(QStringLiteral(" CAFE-ALT "));
    dialog->alertInput()->setText(QStringLiteral("4"));
    shoot(*screen, QStringLiteral("products-new"));

    // Refused: the server's words, and nothing typed is lost.
    sim.addFault([] {
        sim::Fault f = sim::Fault::reply("/connector/api/product", 422, R"({"message":"El SKU ya está en uso."})");
        // Limited to POST because the catalog is read from the same path, and to one use so that
        // the next submit meets only its own fault.
        f.method = "POST";
        f.times = 1;
        return f;
    }());
    dialog->submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->errorText().isEmpty(); }));
    EXPECT_EQ(dialog->errorText(), QStringLiteral("El SKU ya está en uso."));
    EXPECT_TRUE(dialog->isOpen());
    // No answer: the dialog's own sentence.
    sim.addFault([] {
        sim::Fault f = sim::Fault::drop("/connector/api/product");
        f.method = "POST";
        f.times = 1;
        return f;
    }());
    dialog->submit();
    // Waits for the exact sentence: the SKU message from the previous attempt may still be
    // showing, so "not empty" could pass too early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->errorText() == QStringLiteral("No se pudo guardar el producto."); }));
    EXPECT_EQ(dialog->nameInput()->text(), QStringLiteral("  Café de altura 1 lb  "));
    EXPECT_EQ(dialog->unitSelect()->value().toLongLong(), unit);
    EXPECT_EQ(dialog->skuInput()->text(), QStringLiteral(" CAFE-ALT "));
    EXPECT_TRUE(dialog->hasNewPhoto());

    // Drops the two failed attempts from the log, so that exactly one POST is expected below.
    sim.clearRequests();
    dialog->submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isOpen(); }));
    const auto sent = writes("POST", "/connector/api/product");
    ASSERT_EQ(sent.size(), 1u);
    const Json body = sent[0].json();
    EXPECT_EQ(members(body), (std::set<std::string>{"name", "unit_id", "category_id", "single_dpp", "single_dsp_inc_tax", "alert_quantity", "sku", "image"}));
    EXPECT_EQ(body.at("name"), "Café de altura 1 lb");
    EXPECT_EQ(body.at("unit_id"), unit);
    EXPECT_EQ(body.at("category_id"), category);
    EXPECT_EQ(body.at("single_dsp_inc_tax"), 1245.5);
    EXPECT_EQ(body.at("single_dpp"), 1000.1255);  // a cost keeps the decimals typed
    EXPECT_EQ(body.at("alert_quantity"), 4);
    EXPECT_EQ(body.at("sku"), "CAFE-ALT");
    const std::string image = body.at("image").get<std::string>();
    const std::string prefix = "data:image/jpeg;base64,";
    // rfind() from position 0 tests only the start of the string. It is an ASSERT because the
    // substr() below relies on the prefix being there.
    ASSERT_EQ(image.rfind(prefix, 0), 0u);
    const QImage sentPicture = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(image.substr(prefix.size()))), "JPEG");
    // The longer side is reduced to 1024 and the shape is kept: 2000 × 1024 / 3000 = 682.67,
    // rounded to 683.
    EXPECT_EQ(sentPicture.size(), QSize(1024, 683));

    // The new product shows once the catalog is read again; the dialog opens empty next time.
    screen->searchInput()->setText(QStringLiteral("cafe de altura"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->model()->rowCount() == 1; }, 20000));
    // The same dialog object is opened again, so the earlier pointer still holds and the form must
    // have been reset.
    screen->newProductButton()->click();
    EXPECT_TRUE(dialog->nameInput()->text().isEmpty());
    EXPECT_FALSE(dialog->hasNewPhoto());
    EXPECT_TRUE(dialog->errorText().isEmpty());
}

TEST_F(ProductsScreenTest, OneBranchOffersNoBranchChoice)
{
    // The cashier works at Sucursal Central only.
    blockOn(ctx->auth->login(QString::fromLatin1(sim::demo::kCashierUser), QString::fromLatin1(sim::demo::kPassword)));
    // Guards the premise: with more than one branch, the checks below would say nothing about this
    // case.
    ASSERT_EQ(ctx->business().locations().size(), 1);
    open();
    EXPECT_FALSE(screen->locationBar()->isVisible());
    EXPECT_TRUE(screen->locationChips().empty());
    EXPECT_EQ(screen->state(), ProductsScreen::State::List);
}
