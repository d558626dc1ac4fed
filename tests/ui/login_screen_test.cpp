// The login screen and the session's road through the root view, against erp-sim.
#include "app/root_view.h"
#include "core/app_context.h"
#include "features/auth/login_screen.h"
#include "lib/config.h"
#include "lib/schemas.h"
#include "sim/erp_sim.h"
#include "sim/seed.h"
#include "support/temp_dir.h"
#include "ui/sim_context.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "support/wait.h"

using namespace tdx;

namespace {

struct LoginFlow : test::SimAppTest {
    // Takes the place of the base SetUp() instead of extending it. The origin passed here is the
    // one the environment test switches to.
    void SetUp() override { start({APP.prodApiBase}); }

    // Sends real key presses, so the form reacts as it does to a person. The field is cleared
    // first because keyClicks() inserts into the text already there.
    static void type(QLineEdit *field, const QString &text)
    {
        field->clear();
        QTest::keyClicks(field, text);
    }
};

} // namespace

TEST(LoginErrors, AreWordedForTheCashier)
{
    // The generic parameter keeps each error's concrete type inside the exception_ptr. A common
    // base type would slice it, and errorText() could not tell the cases apart.
    auto text = [](auto error) { return LoginScreen::errorText(std::make_exception_ptr(error)); };
    EXPECT_EQ(text(OfflineError()), "Sin conexión. Verifica tu internet e inténtalo de nuevo.");
    EXPECT_EQ(text(ApiError(401, "Unauthenticated.", nullptr)), "Usuario o contraseña incorrectos.");
    EXPECT_EQ(text(ApiError(422, "El usuario es obligatorio", nullptr)), "Usuario o contraseña incorrectos.");
    // Unlike 401 and 422, which share one fixed sentence, a 503 shows the server's own message.
    EXPECT_EQ(text(ApiError(503, "Mantenimiento programado", nullptr)), "Mantenimiento programado");
    EXPECT_EQ(text(ValidationError("login", {})), "Ocurrió un error inesperado.");
    // The exception's own text, "x", must not reach the cashier.
    EXPECT_EQ(text(std::runtime_error("x")), "Ocurrió un error inesperado.");
}

TEST_F(LoginFlow, WrongPasswordShowsTheErrorAndTheRightOneOpensTheShell)
{
    RootView root(*ctx);
    root.resize(1280, 832);
    root.show();
    // The screen may exist before it is the current widget, so both are waited for.
    WAIT_TRUE(root.loginScreen() && root.currentWidget() == root.loginScreen());
    auto *login = qobject_cast<LoginScreen *>(root.loginScreen());
    ASSERT_NE(login, nullptr);
    EXPECT_TRUE(login->brandPanelShown());
    EXPECT_FALSE(login->submitButton()->isEnabled());
    type(login->userField(), "  admin ");
    EXPECT_FALSE(login->submitButton()->isEnabled());
    type(login->passwordField(), "equivocada");
    EXPECT_TRUE(login->submitButton()->isEnabled());
    // Return in the password field submits the form; the second attempt below uses the button, so
    // both ways are covered.
    QTest::keyClick(login->passwordField(), Qt::Key_Return);
    WAIT_EQ(login->errorShown(), QString("Usuario o contraseña incorrectos."));
    EXPECT_EQ(ctx->session->status(), SessionStatus::Guest);

    type(login->passwordField(), sim::demo::kPassword);
    QTest::mouseClick(login->submitButton(), Qt::LeftButton);
    WAIT_TRUE(root.shell() && root.currentWidget() == root.shell());
    EXPECT_EQ(ctx->router->path(), "/dashboard");
    // The user name was sent trimmed.
    bool sawLogin = false;
    // One matching request is enough. Both attempts read the same user field, typed as "  admin ",
    // so an untrimmed name would match in neither.
    for (const auto &r : sim.requests())
        if (r.path == "/api/pos/auth/login" && r.json()["username"] == "admin") sawLogin = true;
    EXPECT_TRUE(sawLogin);
}

TEST_F(LoginFlow, ASecondLoginElsewhereEndsThisSessionWithTheNotice)
{
    RootView root(*ctx);
    root.show();
    WAIT_TRUE(root.loginScreen());
    // Signs in through the service and not the form: the root view has to follow the session
    // whoever changed it.
    blockOn(ctx->auth->login("cajero", sim::demo::kPassword));
    WAIT_TRUE(root.shell() && root.currentWidget() == root.shell());
    // Leaves the default "/dashboard", so the return to "/contacts" at the end can only come from
    // the remembered path.
    ctx->router->navigate("/contacts");

    sim.issueToken(sim::demo::kCashierUser);  // the same user logs in on another device
    // Issuing the other token does not reach this session by itself. It takes a request, refused
    // with an ApiError, to bring the login screen back.
    EXPECT_THROW(blockOn(ctx->api->get("connector/api/business-details")), ApiError);
    WAIT_TRUE(root.loginScreen() && root.currentWidget() == root.loginScreen());
    auto *login = qobject_cast<LoginScreen *>(root.loginScreen());
    EXPECT_TRUE(login->expiredNoticeShown());
    // The refused token is also gone from the store, not just from the running session.
    EXPECT_TRUE(blockOn(ctx->secureStore->get(STORE_KEYS.token)).is_null());

    // An unauthorized event at the login screen changes nothing.
    emit ctx->events->unauthorized();
    EXPECT_EQ(ctx->session->status(), SessionStatus::Guest);

    // The next login clears the notice and returns to where the cashier was.
    blockOn(ctx->auth->login("cajero", sim::demo::kPassword));
    EXPECT_FALSE(ctx->session->sessionExpired());
    WAIT_TRUE(root.shell() && root.currentWidget() == root.shell());
    EXPECT_EQ(ctx->router->path(), "/contacts");
}

// Another user signing in after a sign-out starts at home, not on the screen the previous user
// left (which the new one may not be allowed to see).
TEST_F(LoginFlow, AnotherUserSigningInLandsAtHome)
{
    RootView root(*ctx);
    root.show();
    WAIT_TRUE(root.loginScreen());
    blockOn(ctx->auth->login("admin", sim::demo::kPassword));
    WAIT_TRUE(root.shell() && root.currentWidget() == root.shell());
    ctx->router->navigate("/reports");
    // A deliberate sign-out, unlike the expiry in the test before. There the same cashier returns
    // to "/contacts"; here "/reports" must not be handed to the next user.
    blockOn(ctx->auth->logout());
    WAIT_TRUE(root.loginScreen() && root.currentWidget() == root.loginScreen());

    blockOn(ctx->auth->login("cajero", sim::demo::kPassword));
    WAIT_TRUE(root.shell() && root.currentWidget() == root.shell());
    EXPECT_EQ(ctx->router->path(), "/dashboard");
}

TEST_F(LoginFlow, TheEnvironmentSwitchStoresTheOriginAndDropsTheToken)
{
    // Stored beforehand so that finding null later proves the switch removed it, not that it was
    // missing all along.
    blockOn(ctx->secureStore->set(STORE_KEYS.token, "stale"));
    LoginScreen login(*ctx);
    login.resize(1040, 680);
    login.show();
    EXPECT_TRUE(login.brandPanelShown());
    // The brand panel depends on the width: shown at 1040, hidden at 900.
    login.resize(900, 680);
    EXPECT_FALSE(login.brandPanelShown());
    // The origin is the local testing server, not production: the panel shows by itself.
    WAIT_TRUE(login.environmentPanelShown());

    login.chooseEnvironment(APP.prodApiBase);
    // The switch finishes in its own time, so the token is polled. The origin is then read without
    // a wait, which requires it to be stored by the time the token is gone.
    WAIT_TRUE(blockOn(ctx->secureStore->get(STORE_KEYS.token)).is_null());
    EXPECT_EQ(blockOn(ctx->secureStore->get(STORE_KEYS.apiBase)), APP.prodApiBase.toStdString());
    EXPECT_FALSE(login.environmentPanelShown());

    // Ctrl+Shift+H toggles the panel, also with the production origin chosen, where it is
    // otherwise hidden.
    QTest::keyClick(&login, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(login.environmentPanelShown());
    QTest::keyClick(&login, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(login.environmentPanelShown());
}

TEST_F(LoginFlow, NoServerIsWordedAsNoConnection)
{
    // Stopped before the form is sent, so the login request finds nobody listening.
    sim.stop();
    LoginScreen login(*ctx);
    login.show();
    type(login.userField(), "admin");
    type(login.passwordField(), "x");
    login.submit();
    WAIT_EQ(login.errorShown(), QString("Sin conexión. Verifica tu internet e inténtalo de nuevo."));
    // The button comes back after the failure, so the cashier can retry without retyping.
    EXPECT_TRUE(login.submitButton()->isEnabled());
}
