// The sale screen's customer bar and its "Cliente" dialog against erp-sim: finding a customer by
// NIT, partial matches, the tax authority's answers, quick creation and the name search.
#include "ui/sim_context.h"
#include "components/ui/button.h"
#include "components/ui/input.h"
#include "core/app_context.h"
#include "features/pos/contact_pick_model.h"
#include "features/pos/customer_bar.h"
#include "features/pos/customer_dialog.h"
#include "host/async.h"
#include "lib/config.h"
#include "lib/connectivity.h"
#include "sim/fault.h"
#include "sim/erp_sim.h"
#include "sim/seed.h"
#include "support/qt_print.h"
#include "support/temp_dir.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocumentFragment>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "support/wait.h"

#include "ui/themed.h"

using namespace tdx;

namespace {

// Drives the customer bar and its dialog with simulated clicks and keys, then checks both what the
// widgets show and which requests the simulator recorded. Each test calls start() before it
// touches a widget, because bar and dialog are null until then; openDialog(), searchNit() and the
// click helpers build on that. The dialog is fetched once from the bar and the same pointer is
// used through later closings and reopenings, which is how the tests see what a reset clears and
// what it keeps. Contacts announced by the bar collect in picked, so a test can tell one pick from
// none or from two.
struct CustomerDialogTest : test::SimAppTest {
    // Owns the bar through Qt's parent-child tree, so the raw bar pointer must never be deleted on
    // its own.
    std::unique_ptr<QWidget> window;
    CustomerBar *bar = nullptr;
    CustomerDialog *dialog = nullptr;
    std::vector<Contact> picked;

    // Logs in, waits for the FEL settings, and shows a window holding the bar.
    void start()
    {
        blockOn(ctx->auth->login(QString::fromLatin1(sim::demo::kCashierUser), QString::fromLatin1(sim::demo::kPassword)));
        WAIT_TRUE(ctx->session->fel().has_value());
        window = std::make_unique<QWidget>();
        auto *lay = new QVBoxLayout(window.get());
        bar = new CustomerBar(*ctx, window.get());
        lay->addWidget(bar);
        lay->addStretch();
        window->resize(1000, 860);
        window->show();
        window->activateWindow();
        // Focus checks and typed keys depend on this: QApplication::focusWidget() gives a usable
        // answer only while one of the application's windows is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        dialog = bar->dialog();
        // The bar is also the context object, so the connection ends with it. The contact is
        // copied, which keeps picked valid after the signal returns.
        QObject::connect(bar, &CustomerBar::customerPicked, bar, [this](const Contact &c) { picked.push_back(c); });
        // Drops the traffic of login and start-up, so that requested() and the POST loops see only
        // what the dialog caused.
        sim.clearRequests();
    }
    void openDialog()
    {
        QTest::mouseClick(bar->button(), Qt::LeftButton);
        ASSERT_TRUE(dialog->isOpen());
        ASSERT_TRUE(dialog->isVisible());
    }
    // Runs one whole NIT search. The text must leave something to search for, since the button
    // stays disabled on an empty field and a click would then do nothing. On return only the
    // search itself is over; callers still wait for the box or label they expect.
    void searchNit(const char *typed)
    {
        // Without clearing, the keys would be added to the NIT left from an earlier search.
        dialog->nitField()->clear();
        QTest::keyClicks(dialog->nitField(), QString::fromUtf8(typed));
        QTest::mouseClick(dialog->searchButton(), Qt::LeftButton);
        WAIT_TRUE(!dialog->isSearching());
    }
    bool requested(const std::string &pathPrefix, const std::string &method = "GET") const
    {
        // rfind with position 0 can match only at the very start, so this is a prefix test:
        // "/api/pos/fel/nit/" matches "/api/pos/fel/nit/12345", but not a path that merely
        // contains it further on.
        for (const auto &r : sim.requests())
            if (r.method == method && r.path.rfind(pathPrefix, 0) == 0) return true;
        return false;
    }
    // Reads the display text row by row and keeps the model's order, so comparing the result also
    // checks the order of the matches.
    static QStringList names(const ContactPickModel &m)
    {
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r) out << m.index(r).data().toString();
        return out;
    }
    // Strips rich text markup such as the bold name, so a test can compare the sentence alone and
    // check the markup separately.
    static QString plain(const QLabel *label) { return QTextDocumentFragment::fromHtml(label->text()).toPlainText(); }
    static QStringList labels(QWidget *w)
    {
        QStringList out;
        // isVisibleTo(w) ignores whether w itself is on screen and asks only whether something
        // between the label and w hides it. Labels in a hidden box are therefore left out.
        for (auto *l : w->findChildren<QLabel *>())
            if (l->isVisibleTo(w) && !l->text().isEmpty()) out << l->text();
        return out;
    }
    // Clicks once the layout has placed a button that just appeared, as a person would.
    static void click(QAbstractButton *button)
    {
        QCoreApplication::processEvents();
        ASSERT_TRUE(button->isVisible());
        // An empty rectangle means the layout has not reached the button yet, and a click at its
        // centre would prove nothing.
        ASSERT_FALSE(button->rect().isEmpty());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Rows are painted on the viewport and visualRect() is in its coordinates, so the click has to
    // go there and not to the list. Pending events run first to let a list that was just filled
    // place its rows. The row must be within the visible part of the list.
    void clickRow(QListView *list, int row)
    {
        QCoreApplication::processEvents();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
    }
};

} // namespace

TEST_F(CustomerDialogTest, SevenDigitsAndKFindTheRegisteredCustomerAndUsingItFillsTheBar)
{
    ThemedApp theme;
    start();
    EXPECT_EQ(bar->button()->text(), "Sin cliente");
    // Seeds three cache entries to see what a pick invalidates: the ones under "contacts" and
    // "customer" must go stale, while "products" must not. They have to exist beforehand, as the
    // checks after the pick dereference what find() returns.
    ctx->queryClient->setData(Json::array({"contacts", "customer"}), Json::array());
    ctx->queryClient->setData(Json::array({"customer", 7}), Json::object());
    ctx->queryClient->setData(Json::array({"products"}), Json::array());

    openDialog();
    EXPECT_EQ(dialog->title(), "Cliente");
    EXPECT_EQ(QApplication::focusWidget(), dialog->nitField()) << "the NIT field is focused on opening";
    EXPECT_EQ(dialog->nitField()->placeholderText(), "Ingresa el NIT");
    EXPECT_TRUE(labels(dialog).contains("Factura con NIT"));
    EXPECT_TRUE(labels(dialog).contains("o busca por nombre"));
    EXPECT_EQ(dialog->nameSearchField()->placeholderText(), "Nombre del cliente…");
    EXPECT_EQ(dialog->kButton()->text(), "K");
    EXPECT_EQ(dialog->dashButton()->text(), "–");
    EXPECT_EQ(dialog->searchButton()->text(), "Buscar");
    EXPECT_FALSE(dialog->searchButton()->isEnabled()) << "nothing to search yet";
    EXPECT_FALSE(dialog->existingBox()->isVisible());
    EXPECT_FALSE(dialog->createBox()->isVisible());

    // Whatever is typed keeps only what a NIT can hold; the buttons add what a keypad cannot.
    QTest::keyClicks(dialog->nitField(), "78 45.12a6");
    // Of the ten characters typed, the space, the dot and the letter a are dropped, which leaves
    // the seven digits 7845126.
    EXPECT_EQ(dialog->nitField()->text(), "7845126");
    EXPECT_TRUE(dialog->searchButton()->isEnabled());
    QTest::mouseClick(dialog->dashButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->kButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->nitField()->text(), "7845126-K");
    // Both buttons append to the text and give the focus back, so the Return key that follows
    // reaches the NIT field.
    EXPECT_EQ(QApplication::focusWidget(), dialog->nitField());

    QTest::keyClick(dialog->nitField(), Qt::Key_Return);
    // Checked without waiting: Return starts the search at once, just as a press on the button
    // would.
    EXPECT_TRUE(dialog->searchButton()->isLoading());
    WAIT_TRUE(dialog->existingBox()->isVisible());
    EXPECT_EQ(dialog->existingName()->text(), "Carlos Ramírez");
    // The code on display is the digits alone, although 7845126-K was typed, so the dash and the K
    // do not stand in the way of an exact match.
    EXPECT_EQ(dialog->existingCode()->text(), "Cliente registrado · 7845126");
    EXPECT_EQ(dialog->useButton()->text(), "Usar");
    EXPECT_FALSE(dialog->partialBox()->isVisible());
    EXPECT_FALSE(dialog->createBox()->isVisible());
    EXPECT_FALSE(requested("/api/pos/fel/nit/")) << "an existing customer needs no SAT lookup";

    click(dialog->useButton());
    EXPECT_FALSE(dialog->isOpen());
    EXPECT_EQ(bar->button()->text(), "Carlos Ramírez");
    ASSERT_TRUE(bar->customer());
    EXPECT_EQ(bar->customer()->contact_id, QString("7845126"));
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].name, "Carlos Ramírez");
    EXPECT_TRUE(ctx->queryClient->find(Json::array({"contacts", "customer"}))->isInvalidated());
    EXPECT_TRUE(ctx->queryClient->find(Json::array({"customer", 7}))->isInvalidated());
    EXPECT_FALSE(ctx->queryClient->find(Json::array({"products"}))->isInvalidated());

    // Reopened, the dialog starts clean.
    openDialog();
    EXPECT_EQ(dialog->nitField()->text(), "");
    EXPECT_FALSE(dialog->existingBox()->isVisible());

    // The sale screen shows its default customer without it counting as a pick.
    bar->setCustomer(std::nullopt);
    EXPECT_EQ(bar->button()->text(), "Sin cliente");
    // Still one entry from the earlier use, so setCustomer() changed the button without emitting
    // customerPicked.
    EXPECT_EQ(picked.size(), 1u);
}

TEST_F(CustomerDialogTest, AnIncompleteNitListsPartialMatchesAndWarnsThatSatsAnswerIsNotExact)
{
    ThemedApp theme;
    start();
    openDialog();
    // 12345 is only the beginning of the second row's 12345678 and of the 1234567 that SAT answers
    // with. It equals neither, so there is no registered customer to offer and both answers appear
    // as approximate.
    searchNit("12345");
    WAIT_TRUE(dialog->partialBox()->isVisible());
    EXPECT_FALSE(dialog->existingBox()->isVisible());
    EXPECT_EQ(dialog->partialWarning()->text(), "Coincidencias parciales — ¿es alguno de estos?");
    EXPECT_EQ(names(*dialog->partialModel()), (QStringList{"María José García López", "Distribuidora El Quetzal, S.A."}));
    // In the NIT list the detail under a name is the customer's number; the name search shows a
    // phone there.
    EXPECT_EQ(dialog->partialModel()->index(1).data(ContactPickModel::DetailRole).toString(), "12345678");
    EXPECT_TRUE(requested("/api/pos/fel/nit/12345")) << "SAT is still asked";
    EXPECT_EQ(QApplication::focusWidget(), dialog->nitField()) << "the busy button hands the focus back to the NIT";

    ASSERT_TRUE(dialog->createBox()->isVisible());
    EXPECT_FALSE(dialog->satNote()->isVisible());
    ASSERT_TRUE(dialog->satWarning()->isVisible());
    EXPECT_EQ(plain(dialog->satWarning()),
              "NIT no exacto. El SAT devolvió GARCÍA LÓPEZ, MARÍA JOSÉ (NIT 1234567). Verifica el número antes de crear.");
    EXPECT_TRUE(dialog->satWarning()->text().contains("<b>GARCÍA LÓPEZ, MARÍA JOSÉ</b>")) << "the name stands out";
    // The form is prefilled from SAT all the same: the cashier checks before creating.
    EXPECT_EQ(dialog->firstNameField()->text(), "MARÍA JOSÉ");
    // SAT's single name is split at the comma: "GARCÍA LÓPEZ, MARÍA JOSÉ" gives the last name
    // before it and the first name after it.
    EXPECT_EQ(dialog->lastNameField()->text(), "GARCÍA LÓPEZ");
    EXPECT_EQ(dialog->phoneField()->text(), "");
    EXPECT_EQ(dialog->emailField()->text(), "mariajose.garcia@correo.gt");
    EXPECT_TRUE(dialog->createButton()->isEnabled());
    dialog->resize(dialog->parentWidget()->size());
    shoot(*dialog->window(), "customer_dialog");

    // Any change of the NIT discards the answer.
    QTest::keyClick(dialog->nitField(), Qt::Key_6);
    EXPECT_FALSE(dialog->partialBox()->isVisible());
    EXPECT_FALSE(dialog->createBox()->isVisible());
    QTest::keyClick(dialog->nitField(), Qt::Key_Backspace);

    // The edit above threw the answer away, and restoring the same digits does not bring it back,
    // so the search has to run again before a row can be clicked.
    searchNit("12345");
    WAIT_TRUE(dialog->partialBox()->isVisible());
    clickRow(dialog->partialList(), 1);
    WAIT_TRUE(!dialog->isOpen());
    ASSERT_EQ(picked.size(), 1u) << "one click picks once";
    EXPECT_EQ(picked[0].name, "Distribuidora El Quetzal, S.A.");
    EXPECT_EQ(bar->button()->text(), "Distribuidora El Quetzal, S.A.");
}

TEST_F(CustomerDialogTest, AnUnknownNitIsCreatedWithASynthesisedPhoneAndFoundExactlyNextTime)
{
    ThemedApp theme;
    start();
    openDialog();
    searchNit("5550009");
    WAIT_TRUE(dialog->createBox()->isVisible());
    EXPECT_TRUE(dialog->satNote()->isVisible());
    EXPECT_EQ(dialog->satNote()->text(), "No registrado ni en SAT. Crea el cliente:");
    // The note and the warning take turns: the note appears when SAT has no data or answers for
    // the NIT typed, the warning when SAT answers for a different NIT.
    EXPECT_FALSE(dialog->satWarning()->isVisible());
    EXPECT_FALSE(dialog->partialBox()->isVisible());
    EXPECT_TRUE(labels(dialog->createBox()).contains("Nombre *"));
    EXPECT_TRUE(labels(dialog->createBox()).contains("Apellido"));
    EXPECT_TRUE(labels(dialog->createBox()).contains("Teléfono"));
    EXPECT_TRUE(labels(dialog->createBox()).contains("Correo"));
    EXPECT_EQ(dialog->prefixField()->text(), "+502");
    EXPECT_EQ(dialog->noPhoneBox()->text(), "Sin teléfono — generar uno con +502");
    EXPECT_EQ(dialog->createButton()->text(), "Crear y usar");
    EXPECT_FALSE(dialog->createButton()->isEnabled()) << "a name is required";

    QTest::keyClicks(dialog->firstNameField(), "   ");
    // Spaces alone do not count as a name, so the button goes by the trimmed text.
    EXPECT_FALSE(dialog->createButton()->isEnabled());
    // Added after the three spaces, so the field now holds "   Pedro ". The field keeps it that
    // way, as the check after the refusal shows; only the request carries "Pedro".
    QTest::keyClicks(dialog->firstNameField(), "Pedro ");
    QTest::keyClicks(dialog->lastNameField(), " Alvarado ");
    EXPECT_TRUE(dialog->createButton()->isEnabled());
    QTest::keyClicks(dialog->phoneField(), "4444-0000");  // ticking the box overrides a typed phone
    // Clicks 8 pixels from the left edge at half height, on the box itself. A checkbox reacts only
    // over its indicator and text, and the centre of a wide one can lie outside both.
    QTest::mouseClick(dialog->noPhoneBox(), Qt::LeftButton, {}, QPoint(8, dialog->noPhoneBox()->height() / 2));
    ASSERT_TRUE(dialog->noPhoneBox()->isChecked());
    EXPECT_FALSE(dialog->phoneField()->isEnabled());

    // A refusal keeps the form as it is and shows the server's words.
    sim.addFault(sim::Fault::reply("/connector/api/contactapi", 200, R"({"success":false,"msg":"No se permiten más clientes."})"));
    click(dialog->createButton());
    WAIT_TRUE(dialog->errorLabel()->isVisible());
    // The refusal comes with status 200 and success set to false, so the dialog has to look into
    // the body to notice it and to find the message.
    EXPECT_EQ(dialog->errorLabel()->text(), "No se permiten más clientes.");
    EXPECT_TRUE(dialog->isOpen());
    EXPECT_EQ(dialog->firstNameField()->text(), "   Pedro ");
    EXPECT_TRUE(picked.empty());
    sim.clearFaults();

    // Forgets the refused attempt, so the loop below can only find the POST that went through.
    sim.clearRequests();
    click(dialog->createButton());
    WAIT_TRUE(!dialog->isOpen());
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(bar->button()->text(), "Pedro Alvarado");
    // Ends up holding the last POST. It stays null if there was none, which the is_object() check
    // turns into a clear failure before any field is read.
    Json body;
    for (const auto &r : sim.requests())
        if (r.method == "POST") body = r.json();
    ASSERT_TRUE(body.is_object());
    const QString mobile = QString::fromStdString(body.value("mobile", ""));
    // The generated number is not known in advance, so it is taken out and matched against a
    // pattern. The rest is compared as a whole, which means an extra key, such as an empty email,
    // would fail the test.
    body.erase("mobile");
    EXPECT_EQ(body, (Json{{"type", "customer"},
                          {"first_name", "Pedro"},
                          {"last_name", "Alvarado"},
                          {"tax_number", "5550009"},
                          {"contact_id", "5550009"}}))
        << "trimmed names, no e-mail, the NIT's digits as code and tax number";
    // Requires +502 and exactly eight digits. The typed 4444-0000 would not match, so this also
    // proves that the ticked box wins over it.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\+502\\d{8}$")).match(mobile).hasMatch()) << mobile.toStdString();
    std::string stored;
    // Looks the contact up by the id the dialog handed out, which ties the pick to the server's
    // own record. The number is copied out inside the callback, so nothing from the simulator's
    // state is used afterwards.
    sim.withState([&](sim::State &s) { stored = s.contactById(picked[0].id)->record.value("mobile", ""); });
    EXPECT_EQ(QString::fromStdString(stored), mobile) << "the server keeps the synthesised number";

    // The NIT now finds the new customer exactly.
    openDialog();
    // Works because creation stored these digits as both contact_id and tax number.
    searchNit("5550009");
    WAIT_TRUE(dialog->existingBox()->isVisible());
    EXPECT_EQ(dialog->existingName()->text(), "Pedro Alvarado");
}

TEST_F(CustomerDialogTest, SatDataPrefillsTheFormAndATypedPhoneIsSentAsTyped)
{
    start();
    openDialog();
    // A NIT that SAT knows but no registered customer has, so the form opens already filled in.
    searchNit("9876543");
    WAIT_TRUE(dialog->createBox()->isVisible());
    EXPECT_EQ(dialog->satNote()->text(), "Datos del SAT: HERNÁNDEZ PÉREZ, JUAN CARLOS");
    EXPECT_FALSE(dialog->satWarning()->isVisible());
    EXPECT_EQ(dialog->firstNameField()->text(), "JUAN CARLOS");
    EXPECT_EQ(dialog->lastNameField()->text(), "HERNÁNDEZ PÉREZ");
    EXPECT_EQ(dialog->emailField()->text(), "jc.hernandez@correo.gt");

    dialog->prefixField()->setText("+503");
    // The checkbox text follows the prefix field, so the cashier sees which prefix a generated
    // number would get.
    EXPECT_EQ(dialog->noPhoneBox()->text(), "Sin teléfono — generar uno con +503");
    QTest::keyClicks(dialog->phoneField(), " 5555-1234 ");
    click(dialog->createButton());
    WAIT_TRUE(!dialog->isOpen());
    Json body;
    for (const auto &r : sim.requests())
        if (r.method == "POST") body = r.json();
    // Of " 5555-1234 " only the outer spaces are removed; the dash stays, and neither +503 nor
    // +502 is added.
    EXPECT_EQ(body.value("mobile", ""), "5555-1234") << "no prefix is put before a typed phone";
    EXPECT_EQ(body.value("email", ""), "jc.hernandez@correo.gt");
    EXPECT_EQ(dialog->prefixField()->text(), "+503") << "the prefix survives the reset";
}

TEST_F(CustomerDialogTest, WithLookupSwitchedOffSatIsNotAskedAndFailuresAreWorded)
{
    // Changed before start() logs in and waits for the FEL settings, so the session never sees the
    // lookup switched on.
    sim.withState([](sim::State &s) { s.business.nitLookupEnabled = false; });
    start();
    openDialog();
    searchNit("9876543");
    WAIT_TRUE(dialog->createBox()->isVisible());
    EXPECT_EQ(dialog->satNote()->text(), "No registrado ni en SAT. Crea el cliente:");
    // With the lookup on, this same NIT fills in JUAN CARLOS, so an empty field shows that no SAT
    // data came in by another way.
    EXPECT_EQ(dialog->firstNameField()->text(), "");
    EXPECT_FALSE(requested("/api/pos/fel/nit/"));

    sim.addFault(sim::Fault::reply("/connector/api/contactapi", 500, R"({"message":"caído"})"));
    searchNit("7845126K");
    WAIT_TRUE(dialog->errorLabel()->isVisible());
    // A failed lookup gets the dialog's own wording and not the server's "caído", unlike a refused
    // creation, where the server's message is shown.
    EXPECT_EQ(dialog->errorLabel()->text(), "No se pudo consultar el NIT.");
    EXPECT_FALSE(dialog->existingBox()->isVisible());
    EXPECT_FALSE(dialog->createBox()->isVisible());
    sim.clearFaults();
    // Pressed directly and not through searchNit(), because the NIT must still be in the field
    // after a failure for a retry to take one click.
    QTest::mouseClick(dialog->searchButton(), Qt::LeftButton);
    WAIT_TRUE(dialog->existingBox()->isVisible());
    EXPECT_FALSE(dialog->errorLabel()->isVisible()) << "a retry clears the error";

    // Escape closes and forgets.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isOpen());
    EXPECT_TRUE(picked.empty());
    openDialog();
    EXPECT_EQ(dialog->nitField()->text(), "");
    EXPECT_FALSE(dialog->existingBox()->isVisible());
}

// The program already knows the server is down: the NIT search answers at once instead of waiting
// through its retries, and once the server is back the next press searches as usual.
TEST_F(CustomerDialogTest, WithTheServerKnownDownTheNitSearchAnswersAtOnce)
{
    start();
    openDialog();
    sim.addFault(sim::Fault::drop("/connector/api/contactapi"));
    // The health address must fail as well, or a probe could find the server up again and end the
    // offline state in the middle of the test.
    sim.addFault(sim::Fault::drop("/api/health"));
    ctx->connectivity->markDown();
    // Cleared after the server is marked down, so the later check that no contact request was made
    // covers the button press alone.
    sim.clearRequests();
    QTest::keyClicks(dialog->nitField(), QStringLiteral("7845126K"));
    QTest::mouseClick(dialog->searchButton(), Qt::LeftButton);
    // No waiting: the answer is there as the press returns.
    EXPECT_FALSE(dialog->isSearching());
    EXPECT_TRUE(dialog->errorLabel()->isVisible());
    EXPECT_EQ(dialog->errorLabel()->text(), "No se pudo consultar el NIT.");
    EXPECT_FALSE(requested("/connector/api/contactapi"));

    // Lifts both drops, but the connection still counts as down until a health probe succeeds.
    sim.clearFaults();
    // Probed until the background probe of the press, which met the dropped health, is over.
    WAIT_TRUE((blockOn(ctx->connectivity->check()), !ctx->connectivity->isServerOffline()));
    // The NIT is still in the field, so pressing again is enough to search.
    QTest::mouseClick(dialog->searchButton(), Qt::LeftButton);
    WAIT_TRUE(dialog->existingBox()->isVisible());
    EXPECT_FALSE(dialog->errorLabel()->isVisible());
}

TEST_F(CustomerDialogTest, NameSearchStartsAtTwoCharactersAndPicksAResult)
{
    start();
    openDialog();
    // Counts only contact requests with name= in their query, so other calls to the same address
    // do not disturb the count.
    auto nameRequests = [this] {
        int n = 0;
        for (const auto &r : sim.requests())
            if (r.path.find("/connector/api/contactapi?") == 0 && r.path.find("name=") != std::string::npos) ++n;
        return n;
    };
    QTest::keyClicks(dialog->nameSearchField(), " M");
    // Waits a little longer than the dialog's own delay, so a request that was going to be sent
    // would have been by now.
    QTest::qWait(CustomerDialog::kNameSearchDelayMs + 250);
    // " M" is two keystrokes but one character once trimmed, so the minimum of two is measured on
    // the trimmed text.
    EXPECT_EQ(nameRequests(), 0) << "one character makes no request";
    EXPECT_FALSE(dialog->nameResults()->isVisible());
    EXPECT_FALSE(dialog->nameEmptyLabel()->isVisible());

    QTest::keyClicks(dialog->nameSearchField(), "ar");
    WAIT_TRUE(dialog->nameModel()->rowCount() > 0);
    // The field now holds " Mar". The letters come faster than the delay, so "Ma" is never sent
    // and the single request is for "Mar", the trimmed text that also forms the cache key.
    EXPECT_EQ(nameRequests(), 1) << "the pause between keystrokes is waited out";
    EXPECT_TRUE(ctx->queryClient->find(Json::array({"customer-search", "Mar"}))) << "read through the query cache";
    EXPECT_EQ(names(*dialog->nameModel()), QStringList{"María José García López"});
    EXPECT_EQ(dialog->nameModel()->index(0).data(ContactPickModel::DetailRole).toString(), "+50255512345");
    EXPECT_TRUE(dialog->nameResults()->isVisible());

    dialog->nameSearchField()->setText("zzzz");
    WAIT_TRUE(dialog->nameEmptyLabel()->isVisible());
    EXPECT_EQ(dialog->nameEmptyLabel()->text(), "Sin coincidencias.");
    EXPECT_FALSE(dialog->nameResults()->isVisible());

    // The server compares names without case or accents.
    dialog->nameSearchField()->setText("ana lucia perez");
    WAIT_EQ(names(*dialog->nameModel()), QStringList{"Ana Lucía Pérez"});
    dialog->nameSearchField()->setText("RAMIREZ");
    // Waits for the name and not for a row count: the previous search also gave one row, so a
    // count of one would be true before the new answer arrived.
    WAIT_EQ(names(*dialog->nameModel()), QStringList{"Carlos Ramírez"});
    clickRow(dialog->nameResults(), 0);
    WAIT_TRUE(!dialog->isOpen());
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(bar->button()->text(), "Carlos Ramírez");
    EXPECT_EQ(dialog->nameSearchField()->text(), "") << "picking clears the search";
}
