// The contacts screen and the contact editor against erp-sim: cards searched among the tab's first
// page, the account view, and the editor's prefill, NIT lookup, payloads and refusals, with what
// was sent read from the sim's request log.
#include "ui/sim_context.h"
#include "components/records/contact_detail_modal.h"
#include "components/records/nit_entry.h"
#include "components/records/phone_entry.h"
#include "components/ui/button.h"
#include "components/ui/error_state.h"
#include "components/ui/input.h"
#include "components/ui/money_input.h"
#include "components/ui/select.h"
#include "core/app_context.h"
#include "features/contacts/contact_card_model.h"
#include "features/contacts/contact_form.h"
#include "features/contacts/contacts_screen.h"
#include "lib/query_client.h"
#include "lib/query_keys.h"
#include "sim/erp_sim.h"
#include "sim/fault.h"
#include "sim/seed.h"
#include "support/wait.h"
#include "ui/themed.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace tdx;

namespace {

// Anchored at both ends: +502 and exactly eight digits. A typed number such as "5555 1234" or
// "44556677" does not match, so a match tells a generated mobile from one that was entered.
const QRegularExpression kSynthesisedMobile(QStringLiteral("^\\+502[0-9]{8}$"));

// Members go in reverse order of declaration, so the screen is destroyed before the theme, and
// both before what the base class holds. Keep `screen` after `theme`.
struct ContactsScreenTest : test::SimAppTest {
    ThemedApp theme;
    std::unique_ptr<ContactsScreen> screen;

    void SetUp() override { SimAppTest::SetUp(); }

    // Logs in (after `prepare` changed the sim) and shows the screen with its cards.
    void open(const std::function<void(sim::State &)> &prepare = {})
    {
        // The sim is changed before the login, so that the login and the first list read already
        // see the change. An empty function tests false and is skipped; calling it would throw.
        if (prepare) sim.withState(prepare);
        blockOn(ctx->auth->login(QString::fromLatin1(sim::demo::kAdminUser), QString::fromLatin1(sim::demo::kPassword)));
        // The screen is built only once the session holds its FEL settings, which decide whether
        // the editor offers the NIT lookup.
        WAIT_TRUE(ctx->session->fel().has_value());
        screen = std::make_unique<ContactsScreen>(*ctx);
        screen->resize(1100, 760);
        screen->show();
        // Reaching Cards needs at least one customer in the sim; a `prepare` that removed them all
        // would make this wait fail.
        WAIT_TRUE(screen->state() == ContactsScreen::State::Cards);
        // Forgets the requests of the login and the first read, so that lastBody and requestedWith
        // answer for what the test itself causes.
        sim.clearRequests();
    }

    // The screen owns the editor and opens the same one again, so a pointer taken here outlives
    // closing and reopening the form, but not `screen.reset()`.
    ContactForm *form() const { return screen->editor(); }

    // Read from the model in its own order, so a search or a change of tab shows here as soon as
    // the model has it, without painting the view.
    QStringList titles() const
    {
        QStringList out;
        for (const Contact &c : screen->cardModel()->contacts()) out << contactCardTitle(c);
        return out;
    }

    // The row of the first card with that title, or -1 when the tab or the search leaves none.
    // Waits compare it with zero for that reason.
    int rowOf(const QString &title) const { return int(titles().indexOf(title)); }

    // Turns the visible contact code into the numeric id that request paths use. Gives 0 when no
    // contact has the code.
    int contactIdOf(const std::string &code)
    {
        int id = 0;
        sim.withState([&](sim::State &s) {
            // The code can be null or absent, and get<std::string> throws on anything but a
            // string, so the type is tested first and && stops there.
            for (const auto &c : s.contacts)
                if (c.record.value("contact_id", Json()).is_string() && c.record["contact_id"].get<std::string>() == code) id = c.id;
        });
        return id;
    }

    // The body of the last request of `method` to a path starting with `prefix`.
    Json lastBody(const std::string &method, const std::string &prefix) const
    {
        // Starts as JSON null and stays null when nothing matches, which is how a test proves that
        // no such request was sent.
        Json body;
        // Each match overwrites the one before, so the latest request wins. rfind with position 0
        // only tests the start of the path, so the list's prefix also matches the path of a single
        // contact.
        for (const auto &r : sim.requests())
            if (r.method == method && r.path.rfind(prefix, 0) == 0) body = r.json();
        return body;
    }

    // Looks anywhere in the path, and the logged path includes the query string, so a fragment
    // such as "name=" finds a query parameter too.
    bool requestedWith(const std::string &fragment) const
    {
        for (const auto &r : sim.requests())
            if (r.path.find(fragment) != std::string::npos) return true;
        return false;
    }

    void waitForFields()
    {
        // One option is not enough: a case picks customer group 1, which has to be in the list
        // before setValue can choose it. Tests also call this before they look at the custom
        // fields.
        WAIT_TRUE(form()->groupSelect()->count() > 1);
    }

    // Presses the save button and waits until the write is over.
    void saveAndWait()
    {
        // Clicking a disabled button does nothing and isSaving() would already be false, so
        // without this check the wait below would pass with nothing sent. A failed ASSERT leaves
        // only this helper, not the calling test.
        ASSERT_TRUE(form()->saveButton()->isEnabled());
        form()->saveButton()->click();
        // Ends the same way for an accepted and a refused write, so callers look at isOpen() and
        // errorText() to learn which it was.
        WAIT_TRUE(!form()->isSaving());
    }

    // Presses the card of `title`, as a person would.
    void pressCard(const QString &title)
    {
        const int row = rowOf(title);
        // With row -1 the index would be invalid and its rectangle empty, and the click would land
        // on no card.
        ASSERT_GE(row, 0) << title.toStdString();
        QListView *cards = screen->cards();
        // Lets the view lay out its items first, since visualRect depends on that layout.
        QCoreApplication::processEvents();
        // visualRect is in viewport coordinates and the viewport is the widget that takes an item
        // view's mouse events, so the click goes there and not to the list itself.
        QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, cards->visualRect(screen->cardModel()->index(row)).center());
    }
};

// A button that lacks the property gives an invalid QVariant, which reads as false, the same as
// not chosen.
bool chosen(const QPushButton *b) { return b->property("chosen").toBool(); }

} // namespace

TEST_F(ContactsScreenTest, SixPlaceholdersWhileLoadingThenCardsPerTab)
{
    // Logs in by hand instead of through open(), which returns only after the cards are there and
    // would miss the loading state.
    blockOn(ctx->auth->login(QString::fromLatin1(sim::demo::kAdminUser), QString::fromLatin1(sim::demo::kPassword)));
    // Set after the login and before the screen exists, so the list's first answer is late and the
    // placeholders are still up when they are counted.
    sim.addFault(sim::Fault::delay("/connector/api/contactapi", 300, 1));
    ContactsScreen s(*ctx);
    s.resize(1100, 760);
    s.show();
    EXPECT_EQ(s.state(), ContactsScreen::State::Loading);
    int skeletonCards = 0;
    // Direct children only, so a widget named "Card" deeper inside a placeholder is not counted as
    // another one. isVisibleTo leaves out those that are hidden within the screen.
    for (QWidget *w : s.placeholders()->findChildren<QWidget *>(QStringLiteral("Card"), Qt::FindDirectChildrenOnly)) {
        if (w->isVisibleTo(&s)) ++skeletonCards;
    }
    EXPECT_EQ(skeletonCards, ContactsScreen::kPlaceholderCards);
    WAIT_TRUE(s.state() == ContactsScreen::State::Cards);
    EXPECT_EQ(s.newButton()->text(), QStringLiteral("Nuevo cliente"));
    bool askedForAPage = false;
    // Comparing with 0 pins the start of the request: the type first, then the page size. More
    // parameters may follow without failing the test.
    for (const auto &r : sim.requests())
        if (r.path.find("/connector/api/contactapi?type=customer&per_page=100") == 0) askedForAPage = true;
    EXPECT_TRUE(askedForAPage);

    s.suppliersTab()->click();
    WAIT_TRUE(s.state() == ContactsScreen::State::Cards);
    EXPECT_EQ(s.newButton()->text(), QStringLiteral("Nuevo proveedor"));
    QStringList suppliers;
    for (const Contact &c : s.cardModel()->contacts()) suppliers << contactCardTitle(c);
    // Comparing whole lists checks the order of the cards too, and that no customer is left among
    // the suppliers.
    EXPECT_EQ(suppliers, (QStringList{QStringLiteral("Molinos Modernos, S.A."), QStringLiteral("Lácteos del Valle")}));
}

TEST_F(ContactsScreenTest, SearchFiltersTheCardsWithoutAskingTheServer)
{
    open();
    shoot(*screen, QStringLiteral("contacts-list"));
    struct Case {
        const char *typed;
        QStringList expected;
    };
    // One row for each thing the search looks at. "maria jose" finds "María José" because both
    // accents and letter case are ignored, and "zzz" matches nothing, to reach the empty state.
    const Case cases[] = {
        {"MARÍA", {QStringLiteral("María José García López")}},                // name, letter case ignored
        {"maria jose", {QStringLiteral("María José García López")}},           // and accents, as at the counter
        {"quetzal", {QStringLiteral("Distribuidora El Quetzal, S.A.")}},       // business name
        {"7845126", {QStringLiteral("Carlos Ramírez")}},                       // contact code
        {"5551", {QStringLiteral("María José García López")}},                 // mobile
        {"zzz", {}},
    };
    for (const Case &c : cases) {
        // Without this the new text would be appended to that of the previous case.
        screen->searchField()->clear();
        QTest::keyClicks(screen->searchField(), QString::fromUtf8(c.typed));
        // Read straight after the last key, with no wait: the filter has to work at once on the
        // contacts already loaded.
        EXPECT_EQ(titles(), c.expected) << c.typed;
        if (c.expected.isEmpty()) {
            EXPECT_EQ(screen->state(), ContactsScreen::State::Empty);
            EXPECT_EQ(screen->emptyLabel()->text(), QStringLiteral("No hay clientes que coincidan."));
        }
    }
    // open() cleared the log, so a "name=" here could only come from the typing above.
    EXPECT_FALSE(requestedWith("name=")) << "the search stays on the screen";
    // The last case left "zzz" in the search field. The text outlives the change of tab, so the
    // suppliers load and still show the empty state, with their own wording.
    screen->suppliersTab()->click();
    WAIT_TRUE(screen->state() == ContactsScreen::State::Empty);
    EXPECT_EQ(screen->emptyLabel()->text(), QStringLiteral("No hay proveedores que coincidan."));
    screen->searchField()->clear();
    // No wait is needed: the suppliers are already loaded and only the filter was hiding them.
    EXPECT_EQ(screen->state(), ContactsScreen::State::Cards);
}

TEST_F(ContactsScreenTest, AFailedListShowsTheErrorPanelAndItsRetry)
{
    blockOn(ctx->auth->login(QString::fromLatin1(sim::demo::kAdminUser), QString::fromLatin1(sim::demo::kPassword)));
    // Added after the login, so that only the screen's list read meets the 500. The panel's text
    // is built from both the status and the "message" of this body.
    sim.addFault(sim::Fault::reply("/connector/api/contactapi", 500, R"({"message":"Server Error"})"));
    ContactsScreen s(*ctx);
    s.show();
    WAIT_TRUE(s.state() == ContactsScreen::State::Error);
    EXPECT_EQ(s.errorState()->text(), QStringLiteral("Error del servidor (HTTP 500: Server Error)."));
    // Cleared before the retry, so the second read gets the sim's own answer.
    sim.clearFaults();
    s.errorState()->retryButton()->click();
    WAIT_TRUE(s.state() == ContactsScreen::State::Cards);
}

// Several forms and what each sends.
TEST_F(ContactsScreenTest, NewContactsSendWhatTheFormHolds)
{
    // María José holds the code 1234567 in the demo; here she goes by another, so a new
    // customer with that NIT is not refused as a repeated code.
    open([](sim::State &s) {
        for (auto &c : s.contacts)
            if (c.record.value("contact_id", Json()) == "1234567") c.record["contact_id"] = "MJ-1234567";
    });
    // A row fills a freshly opened form and lists what the POST must hold and must not hold.
    // `expected` is a subset: members named in neither list are not checked.
    struct Case {
        const char *name;
        ContactsScreen::Tab tab;
        bool startsAsBusiness;
        std::function<void(ContactForm &)> fill;
        Json expected;                  // members sent with these values
        std::vector<std::string> absent;  // members not sent
        bool synthesisedMobile;
    };
    const std::vector<Case> cases = {
        {"a supplier is a business named by its business name", ContactsScreen::Tab::Suppliers, true,
         [](ContactForm &f) {
             // The surrounding spaces must be trimmed, and the same trimmed name goes out as both
             // first_name and supplier_business_name.
             f.input(QStringLiteral("supplier_business_name"))->setText(QStringLiteral("  Harinas del Sur  "));
             // Person names entered in a business form must not leak: first_name is replaced by
             // the business name and last_name is left out.
             f.input(QStringLiteral("first_name"))->setText(QStringLiteral("no se envía"));
             f.input(QStringLiteral("last_name"))->setText(QStringLiteral("tampoco"));
         },
         {{"type", "supplier"}, {"contact_type", "business"}, {"first_name", "Harinas del Sur"},
          {"supplier_business_name", "Harinas del Sur"}, {"contact_status", "active"}},
         {"middle_name", "last_name", "tax_number", "contact_id", "pay_term_number", "pay_term_type", "opening_balance"},
         true},
        {"a NIT with K and no code gives its digits as the code", ContactsScreen::Tab::Customers, false,
         [](ContactForm &f) {
             f.input(QStringLiteral("first_name"))->setText(QStringLiteral(" Rosa "));
             f.input(QStringLiteral("middle_name"))->setText(QStringLiteral("Elena"));
             f.input(QStringLiteral("last_name"))->setText(QStringLiteral("  Juárez  "));
             // Only spaces counts as blank: the member is left out of the body instead of being
             // sent empty.
             f.input(QStringLiteral("email"))->setText(QStringLiteral("   "));
             // Seven digits and then the K button give tax_number "7654321K", while contact_id
             // takes the digits alone, "7654321".
             QTest::keyClicks(f.nit()->field(), QStringLiteral("7654321"));
             f.nit()->kButton()->click();
         },
         {{"type", "customer"}, {"contact_type", "individual"}, {"first_name", "Rosa"}, {"middle_name", "Elena"},
          {"last_name", "Juárez"}, {"tax_number", "7654321K"}, {"contact_id", "7654321"}},
         {"supplier_business_name", "email", "pay_term_number", "pay_term_type", "credit_limit"},
         true},
        {"a NIT typed with hyphen and K keeps them, the code its digits", ContactsScreen::Tab::Customers, false,
         [](ContactForm &f) {
             f.input(QStringLiteral("first_name"))->setText(QStringLiteral("Luis"));
             // The hyphen stays in tax_number, "1234567-K", but not in the code derived from it,
             // "1234567". That code is free only because of the renaming at the top of the test.
             QTest::keyClicks(f.nit()->field(), QStringLiteral("1234567"));
             f.nit()->dashButton()->click();
             f.nit()->kButton()->click();
         },
         {{"tax_number", "1234567-K"}, {"contact_id", "1234567"}},
         {},
         true},
        {"credit terms, group, opening balance, code, typed mobile and custom field", ContactsScreen::Tab::Customers, false,
         [](ContactForm &f) {
             f.input(QStringLiteral("first_name"))->setText(QStringLiteral("Tienda Don Beto"));
             // A code that was entered wins over the NIT: "CLI-77" is sent, trimmed, and not
             // 99887766.
             f.input(QStringLiteral("contact_id"))->setText(QStringLiteral(" CLI-77 "));
             QTest::keyClicks(f.nit()->field(), QStringLiteral("99887766"));
             // Only the outer spaces go; the one in the middle is kept, so "5555 1234" is sent as
             // typed and no mobile is generated.
             f.phone()->phoneField()->setText(QStringLiteral(" 5555 1234 "));
             // Goes out as the number 2. JSON comparison tells 2 from "2", so sending text here
             // would fail the case.
             f.input(QStringLiteral("pay_term_number"))->setText(QStringLiteral("2"));
             f.payTermTypeSelect()->setValue(QStringLiteral("months"));
             f.groupSelect()->setValue(QVariant::fromValue<qlonglong>(1));
             // Commas are thousands separators: "12,500.50" becomes 12500.5, and "1,500" in the
             // opening balance becomes 1500.
             f.input(QStringLiteral("credit_limit"))->setText(QStringLiteral("12,500.50"));
             f.input(QStringLiteral("opening_balance"))->setText(QStringLiteral("1,500"));
             f.input(QStringLiteral("custom_field1"))->setText(QStringLiteral(" Zona 5 "));
             f.dobField()->setDate(QDate(1985, 3, 9));
         },
         {{"contact_id", "CLI-77"}, {"tax_number", "99887766"}, {"mobile", "5555 1234"}, {"pay_term_number", 2},
          {"pay_term_type", "months"}, {"customer_group_id", 1}, {"credit_limit", 12500.5}, {"opening_balance", 1500},
          {"custom_field1", "Zona 5"}, {"dob", "1985-03-09"}},
         {"custom_field2"},
         false},
        {"the no-phone box wins over a typed number; a blank term sends no unit", ContactsScreen::Tab::Customers, false,
         [](ContactForm &f) {
             f.input(QStringLiteral("first_name"))->setText(QStringLiteral("Sin Teléfono"));
             f.phone()->phoneField()->setText(QStringLiteral("44556677"));
             // Ticked after the number was entered, so the case shows that the box decides and
             // 44556677 is not sent.
             f.phone()->noPhoneBox()->setChecked(true);
             // A unit with no number beside it means nothing, so pay_term_number and pay_term_type
             // both stay out of the body.
             f.payTermTypeSelect()->setValue(QStringLiteral("months"));
         },
         {{"first_name", "Sin Teléfono"}},
         {"pay_term_number", "pay_term_type", "dob"},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The tab comes first because it decides what the new button creates: the title, the type
        // that is sent and whether the form starts as a business.
        screen->setTab(c.tab);
        screen->newButton()->click();
        ContactForm *f = form();
        ASSERT_TRUE(f->isOpen());
        EXPECT_EQ(f->title(), c.tab == ContactsScreen::Tab::Suppliers ? QStringLiteral("Nuevo proveedor") : QStringLiteral("Nuevo cliente"));
        EXPECT_EQ(f->saveButton()->text(), QStringLiteral("Crear"));
        // The same editor serves all the cases, so this also shows that the choice left by the
        // previous contact does not carry over.
        EXPECT_EQ(chosen(f->businessButton()), c.startsAsBusiness);
        EXPECT_EQ(chosen(f->individualButton()), !c.startsAsBusiness);
        EXPECT_EQ(f->section(), ContactForm::Section::General);
        // On the credit section: the opening balance only when creating, the state only when editing.
        EXPECT_FALSE(f->fieldBox(QStringLiteral("opening_balance"))->isHidden());
        EXPECT_TRUE(f->fieldBox(QStringLiteral("contact_status"))->isHidden());
        waitForFields();
        c.fill(*f);
        if (c.startsAsBusiness) shoot(*screen, QStringLiteral("contacts-editor-general"));
        // Cleared just before saving, so the body read below belongs to this case and not to an
        // earlier one.
        sim.clearRequests();
        saveAndWait();
        ASSERT_FALSE(f->isOpen()) << f->errorText().toStdString();
        const Json body = lastBody("POST", "/connector/api/contactapi");
        // Guards the checks below: a null body contains no key, so the `absent` list would pass
        // for nothing, and value() throws on a body that is not an object.
        ASSERT_TRUE(body.is_object());
        // A member that was not sent reads as null and so fails against its expected value, with
        // the key in the message.
        for (const auto &[key, value] : c.expected.items()) EXPECT_EQ(body.value(key, Json()), value) << key;
        for (const std::string &key : c.absent) EXPECT_FALSE(body.contains(key)) << key;
        const QString mobile = QString::fromStdString(body.value("mobile", std::string()));
        if (c.synthesisedMobile) EXPECT_TRUE(kSynthesisedMobile.match(mobile).hasMatch()) << mobile.toStdString();
    }
    // The list was marked stale and read again: the new supplier has its card.
    screen->setTab(ContactsScreen::Tab::Suppliers);
    // The list is read again in the background after a save, so the new card has to be waited for.
    WAIT_TRUE(rowOf(QStringLiteral("Harinas del Sur")) >= 0);
}

TEST_F(ContactsScreenTest, SaveNeedsTheNameOfTheKindOfContact)
{
    open();
    screen->newButton()->click();
    ContactForm *f = form();
    struct Case {
        bool business;
        const char *firstName;
        const char *businessName;
        bool canSave;
    };
    // Only the name that fits the kind counts. With "   " and "Algo S.A." a person cannot be
    // saved, since spaces are no name and the business name does not stand in; with "Rosa" alone a
    // business cannot either.
    const Case cases[] = {
        {false, "", "", false},          {false, "   ", "Algo S.A.", false}, {false, "Rosa", "", true},
        {true, "Rosa", "", false},       {true, "", "  ", false},          {true, "", "Algo S.A.", true},
    };
    for (const Case &c : cases) {
        (c.business ? f->businessButton() : f->individualButton())->click();
        f->input(QStringLiteral("first_name"))->setText(QString::fromUtf8(c.firstName));
        f->input(QStringLiteral("supplier_business_name"))->setText(QString::fromUtf8(c.businessName));
        EXPECT_EQ(f->saveButton()->isEnabled(), c.canSave) << c.business << " '" << c.firstName << "' '" << c.businessName << "'";
        // The form swaps its name fields with the kind: the business name for a business, first
        // name and position for a person.
        EXPECT_EQ(f->fieldBox(QStringLiteral("supplier_business_name"))->isVisibleTo(f), c.business);
        EXPECT_EQ(f->fieldBox(QStringLiteral("first_name"))->isVisibleTo(f), !c.business);
        EXPECT_EQ(f->fieldBox(QStringLiteral("position"))->isVisibleTo(f), !c.business);
    }
    // An amount whose comma could be a decimal comma is refused in its field, with the reason,
    // and keeps the contact from being saved.
    f->individualButton()->click();
    f->input(QStringLiteral("first_name"))->setText(QStringLiteral("Rosa"));
    for (const char *key : {"credit_limit", "opening_balance"}) {
        // input() returns the general field type; the cast proves that the amount fields are
        // MoneyInput, whose reason is checked below.
        auto *money = qobject_cast<MoneyInput *>(f->input(QString::fromLatin1(key)));
        ASSERT_NE(money, nullptr) << key;
        // In a thousands reading three digits follow each comma and at most three come before the
        // first. "1500,50", "1,5" and "1,50,0" break that, while "1,500" further down keeps it and
        // is accepted.
        for (const char *ambiguous : {"1500,50", "1,5", "1,50,0"}) {
            money->setText(QString::fromLatin1(ambiguous));
            EXPECT_FALSE(f->saveButton()->isEnabled()) << key << " " << ambiguous;
            EXPECT_FALSE(money->reason().isEmpty()) << key << " " << ambiguous;
            // Asked relative to the field's own box, because the credit section is not the open
            // one and the label would not count as visible on the window.
            EXPECT_TRUE(money->reasonLabel()->isVisibleTo(f->fieldBox(QString::fromLatin1(key)))) << key;
        }
        money->setText(QStringLiteral("1,500"));
        EXPECT_TRUE(f->saveButton()->isEnabled()) << key;
        EXPECT_FALSE(money->reasonLabel()->isVisibleTo(f->fieldBox(QString::fromLatin1(key)))) << key;
        // Leaves the field empty, so that the opening balance is judged with no amount in the
        // credit limit.
        money->clear();
    }
    // Pressing a disabled save sends nothing.
    f->input(QStringLiteral("first_name"))->clear();
    // Calls save() directly, because a click on a disabled button would never reach it. This tests
    // the check inside save() itself.
    f->save();
    EXPECT_TRUE(lastBody("POST", "/connector/api/contactapi").is_null());
}

TEST_F(ContactsScreenTest, ACardOpensTheAccountWhoseEditPrefillsTheEditorAndSavesWithoutOpeningBalance)
{
    // Carlos has no mobile: saving him gives him one.
    open([](sim::State &s) {
        for (auto &c : s.contacts)
            if (c.record.value("contact_id", Json()) == "7845126") c.record["mobile"] = nullptr;
    });
    const int carlos = contactIdOf("7845126");
    // Goes through a real mouse press on the card, so the path from the view to the account is
    // covered too.
    pressCard(QStringLiteral("Carlos Ramírez"));
    ContactDetailModal *account = screen->account();
    ASSERT_TRUE(account->isOpen());
    ASSERT_TRUE(account->editButton()->isVisible());
    account->editButton()->click();
    ContactForm *f = form();
    ASSERT_TRUE(f->isOpen());
    // Edit replaces the account view with the editor; the two must not be open together.
    EXPECT_FALSE(account->isOpen());
    EXPECT_EQ(f->title(), QStringLiteral("Editar cliente"));
    EXPECT_EQ(f->saveButton()->text(), QStringLiteral("Guardar cambios"));
    EXPECT_EQ(f->editedId(), carlos);
    EXPECT_EQ(f->input(QStringLiteral("first_name"))->text(), QStringLiteral("Carlos"));
    EXPECT_EQ(f->input(QStringLiteral("last_name"))->text(), QStringLiteral("Ramírez"));
    // The NIT is prefilled with its hyphen and K as stored, and the PUT below must return it
    // unchanged.
    EXPECT_EQ(f->nit()->text(), QStringLiteral("7845126-K"));
    EXPECT_EQ(f->input(QStringLiteral("contact_id"))->text(), QStringLiteral("7845126"));
    EXPECT_EQ(f->input(QStringLiteral("pay_term_number"))->text(), QStringLiteral("30"));
    // Prefilled as a plain number without a thousands comma.
    EXPECT_EQ(f->input(QStringLiteral("credit_limit"))->text(), QStringLiteral("5000"));
    // The opening balance is neither shown nor filled when editing, and the PUT must not carry it.
    EXPECT_EQ(f->input(QStringLiteral("opening_balance"))->text(), QString());
    EXPECT_TRUE(f->fieldBox(QStringLiteral("opening_balance"))->isHidden());
    EXPECT_FALSE(f->fieldBox(QStringLiteral("contact_status"))->isHidden());
    EXPECT_EQ(chosen(f->individualButton()), true);
    EXPECT_EQ(f->phone()->phoneField()->text(), QString());
    // The business's own fields, read by the account view or by the editor.
    WAIT_TRUE(f->sectionButton(ContactForm::Section::Custom)->isVisibleTo(f));

    // Fields can be set while their section is closed, and the save still collects them.
    f->input(QStringLiteral("city"))->setText(QStringLiteral("Mixco"));
    f->sectionButton(ContactForm::Section::Credit)->click();
    f->statusSelect()->setValue(QStringLiteral("inactive"));
    shoot(*screen, QStringLiteral("contacts-editor-credit"));
    saveAndWait();
    ASSERT_FALSE(f->isOpen()) << f->errorText().toStdString();
    // An edit is a PUT to the contact's own path, so the id is part of the prefix.
    const Json body = lastBody("PUT", "/connector/api/contactapi/" + std::to_string(carlos));
    ASSERT_TRUE(body.is_object());
    EXPECT_FALSE(body.contains("opening_balance"));
    // Nobody ticked the no-phone box: an empty phone is enough for a mobile to be generated on
    // saving.
    EXPECT_TRUE(kSynthesisedMobile.match(QString::fromStdString(body.value("mobile", std::string()))).hasMatch()) << body.dump();
    EXPECT_EQ(body.value("city", Json()), "Mixco");
    EXPECT_EQ(body.value("contact_status", Json()), "inactive");
    // Not touched in this test: the values that were prefilled are sent back, the term as the
    // number 30 and not as text.
    EXPECT_EQ(body.value("pay_term_number", Json()), 30);
    EXPECT_EQ(body.value("pay_term_type", Json()), "days");
    EXPECT_EQ(body.value("contact_id", Json()), "7845126");
    EXPECT_EQ(body.value("tax_number", Json()), "7845126-K");
}

// Without the server the customers are the last list read, so a cashier still finds one.
TEST_F(ContactsScreenTest, OfflineTheCardsAreTheLastCopyRead)
{
    open();  // read once, online: the copy is kept
    const QStringList online = titles();
    // An empty list would make the offline comparison below pass without proving anything.
    ASSERT_FALSE(online.isEmpty());
    // The screen goes before the query cache is cleared, so no live screen is there to react to
    // the clearing.
    screen.reset();
    ctx->queryClient->clear();  // as after a restart: nothing in memory
    sim.addFault(sim::Fault::drop("/connector/api/contactapi"));
    screen = std::make_unique<ContactsScreen>(*ctx);
    screen->resize(1100, 760);
    screen->show();
    // Waits for any outcome and asserts which one afterwards, so an Error shows as a wrong state
    // and not as a timeout.
    WAIT_TRUE(screen->state() != ContactsScreen::State::Loading);
    ASSERT_EQ(screen->state(), ContactsScreen::State::Cards);
    EXPECT_EQ(titles(), online);
    shoot(*screen, QStringLiteral("contacts-offline"));

    // The suppliers were never read: nothing to show, and the failure names the server.
    screen->setTab(ContactsScreen::Tab::Suppliers);
    // Without a kept copy the dropped request ends in the error panel instead of an empty list.
    WAIT_TRUE(screen->state() == ContactsScreen::State::Error);
    EXPECT_EQ(screen->errorState()->text(), QStringLiteral("No se pudo conectar con el servidor."));
}

// "Más comprados" names the products the customer bought most, not their ids.
TEST_F(ContactsScreenTest, TheAccountNamesTheProductsBoughtMost)
{
    // Filled by reference inside the function that open() runs before it returns, so the name is
    // ready for the comparison below.
    std::string productName;
    open([&productName](sim::State &s) {
        int carlos = 0;
        for (const auto &c : s.contacts)
            if (c.record.value("contact_id", Json()) == "7845126") carlos = c.id;
        const sim::SimProduct &product = s.products.front();
        productName = product.name;
        sim::SimSale sale;
        // Takes the next id from the sim's own counter, so that the sale does not clash with a
        // seeded one.
        sale.id = s.nextSaleId++;
        sale.invoiceNo = "FAC-MAS";
        sale.locationId = sim::demo::kCentralLocationId;
        sale.contactId = carlos;
        sale.transactionDate = sim::daysAgoAt(1, "10:00:00");
        sale.status = "final";
        // The quantity 3 is what the account must show after the product's name, as " · 3 u".
        sale.lines.push_back({product.id, product.variations.front().id, 3, 10});
        s.sales.push_back(sale);
    });
    pressCard(QStringLiteral("Carlos Ramírez"));
    ContactDetailModal *account = screen->account();
    ASSERT_TRUE(account->isOpen());
    const QString expected = QString::fromStdString(productName) + QStringLiteral(" · 3 u");
    // Waited for, because the account can open before the sales and the product names have been
    // read.
    WAIT_TRUE(account->mostBoughtText().contains(expected));
    // A '#' would mean that a product is still shown by its id.
    EXPECT_FALSE(account->mostBoughtText().contains(QLatin1Char('#'))) << account->mostBoughtText().toStdString();
    shoot(*screen, QStringLiteral("contacts-account"));
}

// A supplier's account owes what the payment lines of its purchases leave, not the whole of a
// purchase that is partly paid.
TEST_F(ContactsScreenTest, ASupplierAccountOwesWhatThePaymentLinesLeave)
{
    open([](sim::State &s) {
        int molinos = 0;
        for (const auto &c : s.contacts)
            if (c.record.value("contact_id", Json()) == "5478963") molinos = c.id;
        // Removes the supplier's seeded purchases, so that what is owed comes from the single
        // purchase added below.
        std::erase_if(s.purchases, [molinos](const sim::SimPurchase &p) { return p.contactId == molinos; });
        const sim::SimProduct &product = s.products.front();
        sim::SimPurchase pu;
        pu.id = s.nextSaleId++;
        pu.refNo = "OC-PARCIAL";
        pu.locationId = sim::demo::kCentralLocationId;
        pu.contactId = molinos;
        pu.transactionDate = sim::daysAgoAt(1, "10:00:00");
        pu.status = "received";
        // Two units at 100 make a purchase of 200. The payment line below covers 50, so the
        // account has to show 150 as due.
        pu.lines.push_back({product.id, product.variations.front().id, 2, 100, 0, "", ""});
        pu.payments.push_back({s.nextPaymentId++, 50, "cash", std::nullopt, pu.transactionDate, ""});
        s.purchases.push_back(pu);
    });
    screen->setTab(ContactsScreen::Tab::Suppliers);
    // open() only read the customers; the suppliers are read on this change of tab, and the card
    // cannot be pressed before it exists.
    WAIT_TRUE(rowOf(QStringLiteral("Molinos Modernos, S.A.")) >= 0);
    pressCard(QStringLiteral("Molinos Modernos, S.A."));
    ContactDetailModal *account = screen->account();
    ASSERT_TRUE(account->isOpen());
    WAIT_EQ(account->dueText(), QStringLiteral("Q 150.00"));
}

// The full record fills the editor when it has one; an empty answer keeps the list record.
TEST_F(ContactsScreenTest, TheFullRecordRefillsTheEditorUnlessItIsEmpty)
{
    open();
    const int carlos = contactIdOf("7845126");
    const std::string path = "/connector/api/contactapi/" + std::to_string(carlos);
    // `answer` holds %1 where the contact's id goes, since the id is known only at run time. `dob`
    // is what the form must report, empty when it has none.
    struct Case {
        const char *answer;
        const char *firstName;
        const char *dob;
    };
    const Case cases[] = {
        {R"({"data":[{"id":%1,"name":"Carlos Alberto Ramírez","type":"customer","first_name":"Carlos Alberto",)"
         R"("last_name":"Ramírez","dob":"1980-02-29 00:00:00","customer_group":"Mayoristas","customer_group_id":1}]})",
         "Carlos Alberto", "1980-02-29"},
        {R"({"data":[]})", "Carlos", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        // Marks the cached full record as stale, so the second case asks the server again instead
        // of reusing the first case's answer.
        ctx->queryClient->invalidate(keys::contactFull(carlos));
        // The previous case's reply is for the same path, so it goes before the new one is added.
        sim.clearFaults();
        sim.addFault(sim::Fault::reply(path, 200, QString::fromUtf8(c.answer).replace(QStringLiteral("%1"), QString::number(carlos)).toStdString()));
        sim.clearRequests();
        // Opens from the list record, as the fallback needs. The list itself is not changed by the
        // full record, so "Carlos Ramírez" is found again in the second case.
        screen->openEditor(screen->cardModel()->contacts()[std::size_t(rowOf(QStringLiteral("Carlos Ramírez")))]);
        WAIT_TRUE(requestedWith(path));
        // The request being logged only shows that it was sent; the cache entry must also have
        // stopped fetching before the form can hold the answer.
        WAIT_TRUE(ctx->queryClient->find(keys::contactFull(carlos)) &&
                  !ctx->queryClient->find(keys::contactFull(carlos))->isFetching());
        // Runs what is still queued, so the form has taken in the result before its fields are
        // read.
        QCoreApplication::processEvents();
        EXPECT_EQ(form()->input(QStringLiteral("first_name"))->text(), QString::fromUtf8(c.firstName));
        // The time is cut from the stored date: "1980-02-29 00:00:00" is reported as "1980-02-29".
        EXPECT_EQ(form()->values().value(QStringLiteral("dob")), QString::fromUtf8(c.dob));
        form()->close();
    }
}

TEST_F(ContactsScreenTest, ConsultarFillsFromTheTaxAuthorityOrSaysWhyNot)
{
    open();
    struct Case {
        const char *typed;
        bool pressK;
        bool failing;
        const char *message;
        const char *firstName, *lastName, *businessName, *email, *code;
    };
    // A person's name is split at the comma, so "HERNÁNDEZ PÉREZ, JUAN CARLOS" gives surnames and
    // first names. "TIENDA LA BENDICIÓN, SOCIEDAD ANÓNIMA" has a comma too but is a company: it
    // goes whole into the first name and the business name, and the last name stays "Antes".
    const Case cases[] = {
        {"9876543", false, false, "SAT: HERNÁNDEZ PÉREZ, JUAN CARLOS", "JUAN CARLOS", "HERNÁNDEZ PÉREZ", "", "jc.hernandez@correo.gt",
         "9876543"},
        {"2719384", true, false, "SAT: TIENDA LA BENDICIÓN, SOCIEDAD ANÓNIMA", "TIENDA LA BENDICIÓN, SOCIEDAD ANÓNIMA", "Antes",
         "TIENDA LA BENDICIÓN, SOCIEDAD ANÓNIMA", "ventas@labendicion.gt", "2719384"},
        {"1111111", false, false, "NIT no encontrado. Escribe los datos manualmente.", "Antes", "Antes", "", "", ""},
        {"9876543", false, true, "No se pudo consultar el NIT.", "Antes", "Antes", "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        sim.clearFaults();
        if (c.failing) sim.addFault(sim::Fault::reply("/api/pos/fel/nit", 500, R"({"message":"FEL caído"})"));
        screen->newButton()->click();
        ContactForm *f = form();
        // "Antes" marks the fields, so that what the lookup replaced can be told from what it left
        // alone. A NIT that is not found or a failed lookup must leave both names.
        f->input(QStringLiteral("first_name"))->setText(QStringLiteral("Antes"));
        f->input(QStringLiteral("last_name"))->setText(QStringLiteral("Antes"));
        f->sectionButton(ContactForm::Section::Fiscal)->click();
        EXPECT_EQ(f->section(), ContactForm::Section::Fiscal);
        ASSERT_TRUE(f->lookupButton()->isVisibleTo(f));
        EXPECT_FALSE(f->lookupButton()->isEnabled()) << "nothing to look up yet";
        QTest::keyClicks(f->nit()->field(), QString::fromLatin1(c.typed));
        if (c.pressK) f->nit()->kButton()->click();
        ASSERT_TRUE(f->lookupButton()->isEnabled());
        f->lookupButton()->click();
        WAIT_TRUE(!f->isLookingUp());
        EXPECT_EQ(f->nitMessage(), QString::fromUtf8(c.message));
        EXPECT_EQ(f->input(QStringLiteral("first_name"))->text(), QString::fromUtf8(c.firstName));
        EXPECT_EQ(f->input(QStringLiteral("last_name"))->text(), QString::fromUtf8(c.lastName));
        EXPECT_EQ(f->input(QStringLiteral("supplier_business_name"))->text(), QString::fromUtf8(c.businessName));
        EXPECT_EQ(f->input(QStringLiteral("email"))->text(), QString::fromUtf8(c.email));
        // A lookup that succeeds fills the code with the digits only, "2719384" for a NIT entered
        // with K; one that fails leaves it empty.
        EXPECT_EQ(f->input(QStringLiteral("contact_id"))->text(), QString::fromUtf8(c.code));
        if (!c.failing && c.pressK) shoot(*screen, QStringLiteral("contacts-editor-fiscal"));
        f->close();
    }
    // The field keeps only what a NIT can hold, typed or pasted.
    screen->newButton()->click();
    // The space and the "a" are dropped and the "k" is raised to a capital, which leaves "12345K".
    QTest::keyClicks(form()->nit()->field(), QStringLiteral("12 34a5k"));
    EXPECT_EQ(form()->nit()->text(), QStringLiteral("12345K"));
    // Opening again starts clean: no message from the last lookup.
    EXPECT_EQ(form()->nitMessage(), QString());
    form()->close();
}

TEST_F(ContactsScreenTest, WithLookupSwitchedOffThereIsNoConsultarAndTheNitIsStillSaved)
{
    // Set before the login, because the session reads this setting then.
    open([](sim::State &s) { s.business.nitLookupEnabled = false; });
    // Makes sure the setting reached the session, so that a missing button below is due to it.
    ASSERT_FALSE(nitLookupEnabled(ctx->session->fel()));
    screen->newButton()->click();
    ContactForm *f = form();
    // Opens the section that holds the button; otherwise it would be out of sight whatever the
    // setting.
    f->sectionButton(ContactForm::Section::Fiscal)->click();
    EXPECT_FALSE(f->lookupButton()->isVisibleTo(f));
    f->input(QStringLiteral("first_name"))->setText(QStringLiteral("Irma"));
    QTest::keyClicks(f->nit()->field(), QStringLiteral("4455667"));
    saveAndWait();
    ASSERT_FALSE(f->isOpen());
    EXPECT_FALSE(requestedWith("/api/pos/fel/nit"));
    const Json body = lastBody("POST", "/connector/api/contactapi");
    EXPECT_EQ(body.value("tax_number", Json()), "4455667");
    // Deriving the code from the NIT does not depend on the lookup: the digits are copied when
    // saving.
    EXPECT_EQ(body.value("contact_id", Json()), "4455667");
}

TEST_F(ContactsScreenTest, ARefusedSaveShowsWhyAndKeepsEverythingTyped)
{
    open();
    struct Case {
        const char *name;
        // Run just before the form is opened. The first case needs no fault, as the sim's own data
        // causes the refusal.
        std::function<void()> fault;
        const char *code;
        const char *error;
    };
    const std::vector<Case> cases = {
        // María José already holds this code: the ERP's own duplicate check refuses it.
        {"a code taken", [] {}, "1234567", "El ID de contacto ya existe, por favor elige otro."},
        {"no answer",
         [this] {
             sim::Fault drop = sim::Fault::drop("/connector/api/contactapi");
             // Limited to POST, so reads of the contact list under the same path still get through
             // and only the save goes unanswered.
             drop.method = "POST";
             sim.addFault(std::move(drop));
         },
         "5550001", "No se pudo guardar."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.fault();
        screen->newButton()->click();
        ContactForm *f = form();
        f->input(QStringLiteral("first_name"))->setText(QStringLiteral("Repetida"));
        f->input(QStringLiteral("contact_id"))->setText(QString::fromLatin1(c.code));
        f->phone()->phoneField()->setText(QStringLiteral("55550000"));
        // Leaves a section other than the first one open, so the check below can tell that a
        // refusal does not send the user back to General.
        f->sectionButton(ContactForm::Section::Address)->click();
        f->input(QStringLiteral("city"))->setText(QStringLiteral("Antigua"));
        saveAndWait();
        EXPECT_TRUE(f->isOpen());
        EXPECT_EQ(f->errorText(), QString::fromUtf8(c.error));
        EXPECT_EQ(f->input(QStringLiteral("first_name"))->text(), QStringLiteral("Repetida"));
        EXPECT_EQ(f->input(QStringLiteral("city"))->text(), QStringLiteral("Antigua"));
        EXPECT_EQ(f->phone()->phoneField()->text(), QStringLiteral("55550000"));
        EXPECT_EQ(f->section(), ContactForm::Section::Address);
        if (QString::fromLatin1(c.code) == QStringLiteral("1234567")) shoot(*screen, QStringLiteral("contacts-editor-refused"));
        // Without this the second save of the "no answer" case could be dropped again.
        sim.clearFaults();
        // Fixed and sent again, it goes through and the error goes away.
        f->input(QStringLiteral("contact_id"))->setText(QString::fromLatin1(c.code) + QStringLiteral("-9"));
        saveAndWait();
        EXPECT_FALSE(f->isOpen()) << f->errorText().toStdString();
    }
}

TEST_F(ContactsScreenTest, CustomFieldsShowUnderTheBusinessLabels)
{
    open();
    screen->newButton()->click();
    ContactForm *f = form();
    waitForFields();
    EXPECT_TRUE(f->sectionButton(ContactForm::Section::Custom)->isVisibleTo(f));
    f->sectionButton(ContactForm::Section::Custom)->click();
    QStringList shown;
    // The form has boxes for ten custom fields, but only those the business gave a label may show.
    // Collecting the labels in order checks both which ones appear and their wording.
    for (int i = 1; i <= 10; ++i) {
        QWidget *box = f->fieldBox(QStringLiteral("custom_field%1").arg(i));
        if (box->isVisibleTo(f)) shown << box->findChild<QLabel *>()->text();
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Zona de entrega"), QStringLiteral("Horario de atención")}));
    f->sectionButton(ContactForm::Section::Contact)->click();
    EXPECT_EQ(f->phone()->noPhoneBox()->text(), QStringLiteral("Sin teléfono — generar uno con +502"));
    f->phone()->noPhoneBox()->setChecked(true);
    EXPECT_FALSE(f->phone()->phoneField()->isEnabled());
    shoot(*screen, QStringLiteral("contacts-editor-contact"));
    f->close();
    // Opening again clears the no-phone box.
    screen->newButton()->click();
    // The same editor opens again, so both the box and the open section have to be reset on
    // opening.
    EXPECT_FALSE(f->phone()->noPhoneBox()->isChecked());
    EXPECT_EQ(f->section(), ContactForm::Section::General);
}
