// The users screen against erp-sim: the list and its states, the search, the edit dialog.
#include "ui/sim_context.h"
#include "components/ui/button.h"
#include "components/ui/error_state.h"
#include "components/ui/input.h"
#include "core/app_context.h"
#include "features/users/user_edit_dialog.h"
#include "features/users/user_list_model.h"
#include "features/users/users_screen.h"
#include "lib/config.h"
#include "sim/erp_sim.h"
#include "sim/seed.h"
#include "support/qt_print.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "support/wait.h"

#include "ui/themed.h"

using namespace tdx;

namespace {

// Adds a login and readers for the model, the labels and the request log to the base fixture,
// whose ctx and sim the tests share.
struct UsersScreenTest : test::SimAppTest {
    void login(const char *user = sim::demo::kAdminUser)
    {
        // Blocks until the login has finished, then empties the request log, so that a test finds
        // only its own traffic there.
        blockOn(ctx->auth->login(QString::fromLatin1(user), QString::fromLatin1(sim::demo::kPassword)));
        sim.clearRequests();
    }

    // Reads the model row by row, so the result follows the current filter and order, whatever the
    // view has painted.
    static QStringList names(const UserListModel &m)
    {
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r) out << m.index(r).data(UserListModel::NameRole).toString();
        return out;
    }
    // The search goes through all descendants, hidden ones included: a text found here exists in
    // the widget but need not be visible.
    static QStringList labels(QWidget &w)
    {
        QStringList out;
        for (auto *l : w.findChildren<QLabel *>())
            if (!l->text().isEmpty()) out << l->text();
        return out;
    }
    // Returns copies of the logged PUT requests in log order; reads such as the list's reload are
    // left out.
    std::vector<sim::LoggedRequest> puts() const
    {
        std::vector<sim::LoggedRequest> out;
        for (const auto &r : sim.requests())
            if (r.method == "PUT") out.push_back(r);
        return out;
    }
};

} // namespace

TEST(UserName, NamesFallBackToTheUserNameThenTheId)
{
    struct Case {
        ErpUser user;
        QString shown;
    };
    // The last name wins over the surname: user 2 has both and shows "Ana Pérez", while user 1 has
    // only the surname and gets "Ana López". An empty user name counts as none, so user 5 falls
    // through to the id.
    const Case cases[] = {
        {{.id = 1, .first_name = "Ana", .surname = "López"}, "Ana López"},
        {{.id = 2, .first_name = "Ana", .last_name = "Pérez", .surname = "Sra."}, "Ana Pérez"},
        {{.id = 3, .last_name = "Pérez"}, "Pérez"},
        {{.id = 4, .username = "caja1"}, "caja1"},
        {{.id = 5, .username = ""}, "Usuario 5"},
        {{.id = 6}, "Usuario 6"},
    };
    for (const Case &c : cases) EXPECT_EQ(userName(c.user), c.shown) << c.user.id;

    // Only 1 and true are active.
    for (const auto &[value, active] : std::vector<std::pair<Json, bool>>{
             {Json(1), true}, {Json(true), true}, {Json(0), false}, {Json(false), false}, {Json(), false}}) {
        // The null case leaves the key out altogether, so it checks that a user without is_active
        // reads as inactive.
        Json j{{"id", 1}};
        if (!value.is_null()) j["is_active"] = value;
        EXPECT_EQ(j.get<ErpUser>().is_active, active) << j.dump();
    }
}

TEST_F(UsersScreenTest, ShowsTheTeamAndFiltersIt)
{
    ThemedApp theme;
    login();
    // Registration has to come first: the lookup of "users" on the next line is dereferenced
    // without a check.
    registerCoreModules(*ctx->modules);
    // The component is made with a null parent, so the unique_ptr is its only owner.
    std::unique_ptr<QWidget> made(ctx->modules->getModule("users")->component(*ctx, nullptr));
    auto *screen = qobject_cast<UsersScreen *>(made.get());
    ASSERT_NE(screen, nullptr) << "the module opens the users screen";
    screen->resize(1100, 700);
    screen->show();

    // Checked before anything waits, while the list has yet to arrive; after the wait below the
    // placeholders can no longer be observed.
    EXPECT_EQ(screen->state(), UsersScreen::State::Loading);
    EXPECT_EQ(screen->loadingPage()->findChildren<QFrame *>("Card").size(), UsersScreen::kPlaceholderCards);
    EXPECT_TRUE(labels(*screen).contains("Gestión de usuarios"));
    EXPECT_TRUE(labels(*screen).contains("El equipo con acceso a tu negocio."));
    EXPECT_EQ(screen->searchField()->placeholderText(), "Buscar por nombre, usuario o correo…");

    WAIT_EQ(screen->state(), UsersScreen::State::List);
    // The search filters this same model in place, so the reference stays good for the whole test
    // and names(m) shows each result.
    UserListModel &m = *screen->model();
    EXPECT_EQ(names(m), (QStringList{"Andrea Morales", "Luis Pérez", "Marta Gómez", "caja2", "Jorge Castillo"}))
        << "the server's order";
    // Taken while the list is unfiltered, when row 1 is Luis Pérez. A filter changes which user a
    // row holds, so the index is not used after the searches.
    const QModelIndex cajero = m.index(1);
    EXPECT_EQ(cajero.data(UserListModel::UsernameRole).toString(), "@cajero");
    EXPECT_EQ(cajero.data(UserListModel::EmailRole).toString(), "caja1@laesperanza.gt");
    EXPECT_EQ(cajero.data(UserListModel::RoleNameRole).toString(), "Cajero");
    EXPECT_EQ(cajero.data(UserListModel::InitialRole).toString(), "L");
    EXPECT_EQ(cajero.data(UserListModel::StatusTextRole).toString(), "Activo");
    EXPECT_EQ(m.index(2).data(UserListModel::StatusTextRole).toString(), "Inactivo");
    // The user in row 3 has no e-mail, which reads as an empty string; the name shown for that row
    // is the user name, caja2.
    EXPECT_EQ(m.index(3).data(UserListModel::EmailRole).toString(), "");
    shoot(*screen, "users-list");

    struct Case {
        QString search;
        QStringList shown;
    };
    const Case cases[] = {
        {"PÉREZ", {"Luis Pérez"}},
        {"perez", {"Luis Pérez"}},  // accents do not count either
        {"GOMEZ", {"Marta Gómez"}},
        {"CAJA", {"Luis Pérez", "caja2"}},  // user name caja2, e-mail caja1@…
        {"ventas@", {"Jorge Castillo"}},
        {"", {"Andrea Morales", "Luis Pérez", "Marta Gómez", "caja2", "Jorge Castillo"}},
    };
    // The names are compared right after setText, with no wait, so filtering has to happen within
    // that call. The last case empties the field, which brings back all five users and leaves it
    // blank for the typing below.
    for (const Case &c : cases) {
        screen->searchField()->setText(c.search);
        EXPECT_EQ(names(m), c.shown) << c.search.toStdString();
        EXPECT_EQ(screen->state(), UsersScreen::State::List);
    }
    // Typed key by key into the field the last case emptied, so the search ends as "zzz", which
    // matches nobody.
    QTest::keyClicks(screen->searchField(), "zzz");
    EXPECT_EQ(screen->state(), UsersScreen::State::Empty);
    EXPECT_TRUE(screen->emptyPage()->isVisible());
    EXPECT_TRUE(labels(*screen->emptyPage()).contains("Sin usuarios que coincidan."));
    shoot(*screen, "users-empty");
}

TEST_F(UsersScreenTest, WithoutTheRightToListUsersTheErrorCardShows)
{
    login(sim::demo::kCashierUser);
    UsersScreen screen(*ctx);
    screen.show();
    // A refused list ends in the Error state, not in Empty: no right to look is not the same as no
    // users.
    WAIT_EQ(screen.state(), UsersScreen::State::Error);
    EXPECT_EQ(screen.errorState()->text(), "Tu usuario no tiene permiso para esta sección.");
    ASSERT_NE(screen.errorState()->retryButton(), nullptr);
    EXPECT_EQ(screen.errorState()->retryButton()->text(), "Reintentar");
    EXPECT_FALSE(screen.listView()->isVisible());

    // Once the ERP grants the right, "Reintentar" shows the list.
    sim.withState([](sim::State &s) { s.users[1].permissions.push_back("user.view"); });
    // The session stays the same: the right was added on the server's side, and the retry alone
    // has to ask again and leave the error state.
    screen.errorState()->retryButton()->click();
    WAIT_EQ(screen.state(), UsersScreen::State::List);
}

TEST_F(UsersScreenTest, EditingSendsTrimmedFieldsAndReloadsTheList)
{
    ThemedApp theme;
    login();
    UsersScreen screen(*ctx);
    screen.resize(1100, 700);
    screen.show();
    // The rows must be there before the click below, which aims at the rectangle of row 1.
    WAIT_EQ(screen.state(), UsersScreen::State::List);

    QListView *list = screen.listView();
    // An item view takes its mouse events on the viewport, and visualRect gives viewport
    // coordinates, so the click goes there and not to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(screen.model()->index(1)).center());
    UserEditDialog *dialog = screen.editor();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isOpen());
    EXPECT_EQ(dialog->title(), "Editar usuario");
    EXPECT_EQ(dialog->firstNameField()->text(), "Luis");
    EXPECT_EQ(dialog->lastNameField()->text(), "Pérez");
    EXPECT_EQ(dialog->emailField()->text(), "caja1@laesperanza.gt");
    EXPECT_TRUE(dialog->activeBox()->isChecked());
    EXPECT_EQ(dialog->activeBox()->text(), "Usuario activo");
    EXPECT_EQ(dialog->cancelButton()->text(), "Cancelar");
    EXPECT_EQ(dialog->saveButton()->text(), "Guardar");
    shoot(*screen.window(), "users-edit");

    // A refused save keeps the dialog open with the server's message.
    dialog->emailField()->setText("correo-malo");
    // The address has no @, and the refusal comes back asynchronously, hence the wait for the
    // label before its text is read.
    dialog->saveButton()->click();
    WAIT_TRUE(dialog->errorLabel()->isVisible());
    EXPECT_EQ(dialog->errorLabel()->text(), "El correo electrónico no es válido.");
    EXPECT_TRUE(dialog->isOpen());

    dialog->firstNameField()->setText("  Luis Fernando ");
    dialog->emailField()->clear();
    dialog->activeBox()->setChecked(false);
    // Drops what the refused attempt logged, so the count of one PUT below is about the second
    // save alone.
    sim.clearRequests();
    dialog->saveButton()->click();
    // Read straight after the click, before the events that bring the answer can run; by the time
    // the dialog closes this state may be over.
    EXPECT_TRUE(dialog->saveButton()->isLoading());
    WAIT_TRUE(!dialog->isOpen());
    EXPECT_FALSE(dialog->errorLabel()->isVisible());
    // An assert and not an expect, because the next lines index the first element.
    ASSERT_EQ(puts().size(), 1u);
    EXPECT_EQ(puts()[0].path, "/connector/api/user/3");
    // The spaces around "  Luis Fernando " are gone, the untouched last name is sent as well, and
    // the unticked box travels as the number 0, not as false. The path carries the user's id, 3,
    // not the row, 1.
    EXPECT_EQ(puts()[0].json(), (Json{{"first_name", "Luis Fernando"}, {"last_name", "Pérez"}, {"is_active", 0}}))
        << "an emptied e-mail is left out, so it is not cleared";

    // The dialog can close before the reloaded list arrives, so the new name is waited for. The
    // index is asked for afresh each time, as a reload may invalidate an older one.
    WAIT_EQ(screen.model()->index(1).data(UserListModel::NameRole).toString(), QString("Luis Fernando Pérez"));
    EXPECT_FALSE(screen.model()->index(1).data(UserListModel::ActiveRole).toBool());
    EXPECT_EQ(screen.model()->index(1).data(UserListModel::EmailRole).toString(), "caja1@laesperanza.gt");
}

TEST(UserEditDialogText, FailuresWithoutAServerMessage)
{
    // Being offline leaves no server answer to quote, so the general text is used; an ApiError's
    // own message is shown unchanged. The function is static, so neither a dialog nor the
    // simulator is needed.
    EXPECT_EQ(UserEditDialog::saveErrorText(std::make_exception_ptr(OfflineError())), "No se pudo actualizar.");
    EXPECT_EQ(UserEditDialog::saveErrorText(std::make_exception_ptr(ApiError(403, "Unauthorized action.", nullptr))),
              "Unauthorized action.");
}
