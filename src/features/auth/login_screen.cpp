/*
 * Builds the sign-in screen and runs its three asynchronous jobs: password login, biometric unlock
 * and the choice of server. submit locks the form and hands over to runLogin, which unlocks it
 * again and shows the text errorText picks for a failure. offerBiometric loads the stored token
 * and server origin, decides whether to show the biometric button and then has refreshEnvironment
 * mark the server in use. Once the user has touched the server switch, m_envTouched keeps
 * refreshEnvironment from overriding it. Steps that must finish even if the screen goes away sit
 * in free coroutines that work on the store or the context, not on the screen.
 */
#include "components/ui/form_label.h"
#include "features/auth/login_screen.h"

#include "components/ui/icon.h"
#include "components/ui/spinner.h"
#include "core/app_context.h"
#include "host/async.h"
#include "host/host_error.h"
#include "lib/config.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tdx {

namespace {
// Compared with the width of the whole window: at 1023 the brand panel is hidden, at 1024 it
// shows.
constexpr int kBrandPanelMinWidth = 1024;

// The name becomes the Qt object name, by which style sheet rules can select the label.
QLabel *label(const QString &text, const char *name, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(true);
    return l;
}

} // namespace

QString LoginScreen::errorText(std::exception_ptr error)
{
    // Rethrowing lets the catch clauses sort the stored exception by type. The pointer must not be
    // null, so call this for a real failure only.
    try {
        std::rethrow_exception(error);
    } catch (const OfflineError &) {
        // Keep the word "conexión" in this text: setError looks for it to decide whether the
        // offline icon shows.
        return QStringLiteral("Sin conexión. Verifica tu internet e inténtalo de nuevo.");
    } catch (const ApiError &e) {
        // Both statuses are shown as wrong credentials; any other status, such as 500, shows the
        // message carried by the error.
        if (e.status == 401 || e.status == 422) return QStringLiteral("Usuario o contraseña incorrectos.");
        return e.message;
    } catch (const HostError &e) {
        // The settings file or the credential store refused the session: say where.
        return QStringLiteral("No se puede guardar la sesión en este equipo: %1").arg(e.text());
    } catch (...) {
        return QStringLiteral("Ocurrió un error inesperado.");
    }
}

LoginScreen::LoginScreen(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("LoginScreen"));
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Brand panel.
    m_brand = new QWidget(this);
    m_brand->setObjectName(QStringLiteral("BrandPanel"));
    m_brand->setAttribute(Qt::WA_StyledBackground);
    auto *bl = new QVBoxLayout(m_brand);
    bl->setContentsMargins(80, 64, 56, 40);
    auto *brandRow = new QHBoxLayout();
    auto *badge = new QLabel(APP.name.left(1), m_brand);
    badge->setObjectName(QStringLiteral("BrandBadge"));
    badge->setFixedSize(36, 36);
    badge->setAlignment(Qt::AlignCenter);
    brandRow->addWidget(badge);
    brandRow->addWidget(label(APP.name, "BrandName", m_brand));
    brandRow->addStretch();
    bl->addLayout(brandRow);
    bl->addStretch(2);
    bl->addWidget(label(QStringLiteral("Tu negocio, claro como nunca."), "BrandHeading", m_brand));
    bl->addSpacing(12);
    bl->addWidget(label(QStringLiteral("Reportes, inventario y ventas con la precisión de una herramienta de lujo. "
                                       "Funciona incluso sin conexión."),
                        "BrandText", m_brand));
    bl->addStretch(3);
    bl->addWidget(label(QStringLiteral("v%1 · %2").arg(APP.version, APP.name), "Muted", m_brand));
    // Stretch 5 here against 6 for the form: a window 1100 wide gives them about 500 and 600. When
    // hidden, the panel leaves its share to the form.
    root->addWidget(m_brand, 5);

    // Form panel.
    auto *formSide = new QWidget(this);
    formSide->setObjectName(QStringLiteral("FormPanel"));
    auto *fl = new QVBoxLayout(formSide);
    fl->setContentsMargins(24, 16, 24, 24);

    // Environment switch, top-right corner.
    m_envPanel = new QWidget(formSide);
    m_envPanel->setObjectName(QStringLiteral("EnvPanel"));
    auto *el = new QHBoxLayout(m_envPanel);
    el->setContentsMargins(0, 0, 0, 0);
    el->setSpacing(4);
    m_prodChoice = new QPushButton(QStringLiteral("Producción"), m_envPanel);
    m_devChoice = new QPushButton(QStringLiteral("Pruebas"), m_envPanel);
    for (auto *b : {m_prodChoice, m_devChoice}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setProperty("variant", QStringLiteral("ghost"));
        el->addWidget(b);
    }
    connect(m_prodChoice, &QPushButton::clicked, this, [this] { chooseEnvironment(APP.prodApiBase); });
    connect(m_devChoice, &QPushButton::clicked, this, [this] { chooseEnvironment(APP.devApiBase); });
    auto *topRow = new QHBoxLayout();
    topRow->addStretch();
    topRow->addWidget(m_envPanel);
    fl->addLayout(topRow);
    fl->addStretch(1);

    auto *form = new QWidget(formSide);
    form->setMaximumWidth(380);
    form->setMinimumWidth(320);
    auto *l = new QVBoxLayout(form);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(10);
    auto *heading = label(QStringLiteral("Bienvenido"), "LoginTitle", form);
    l->addWidget(heading);
    l->addWidget(label(QStringLiteral("Inicia sesión para continuar."), "Muted", form));
    l->addSpacing(8);

    m_expired = new QWidget(form);
    m_expired->setObjectName(QStringLiteral("WarningBox"));
    m_expired->setAttribute(Qt::WA_StyledBackground);
    auto *xl = new QHBoxLayout(m_expired);
    xl->setContentsMargins(12, 10, 12, 10);
    xl->addWidget(new IconLabel(QStringLiteral("schedule"), 18, m_expired), 0, Qt::AlignTop);
    xl->addWidget(label(QStringLiteral("Tu sesión se cerró (el token venció o alguien inició sesión con tu usuario en otro "
                                       "dispositivo). Vuelve a iniciar sesión."),
                        "WarningText", m_expired),
                  1);
    l->addWidget(m_expired);

    m_damaged = new QWidget(form);
    m_damaged->setObjectName(QStringLiteral("WarningBox"));
    m_damaged->setAttribute(Qt::WA_StyledBackground);
    auto *dl = new QHBoxLayout(m_damaged);
    dl->setContentsMargins(12, 10, 12, 10);
    dl->addWidget(new IconLabel(QStringLiteral("warning"), 18, m_damaged), 0, Qt::AlignTop);
    m_damagedText = label(QString(), "WarningText", m_damaged);
    // Lets the user select and copy the notice.
    m_damagedText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    dl->addWidget(m_damagedText, 1);
    l->addWidget(m_damaged);
    connect(m_ctx.secureStore.get(), &SecureStore::damageNoticeChanged, this, &LoginScreen::refreshDamageNotice);
    // The signal reports later changes; this call picks up a notice that was already there before
    // the screen was built.
    refreshDamageNotice();

    m_biometric = new QWidget(form);
    auto *bil = new QVBoxLayout(m_biometric);
    bil->setContentsMargins(0, 0, 0, 0);
    m_biometricButton = new QPushButton(m_biometric);
    m_biometricButton->setProperty("variant", QStringLiteral("primary"));
    m_biometricButton->setMinimumHeight(56);
    connect(m_biometricButton, &QPushButton::clicked, this, &LoginScreen::useBiometric);
    bil->addWidget(m_biometricButton);
    bil->addWidget(label(QStringLiteral("Más rápido y seguro"), "Muted", m_biometric), 0, Qt::AlignHCenter);
    bil->addWidget(label(QStringLiteral("o con tu contraseña"), "Muted", m_biometric), 0, Qt::AlignHCenter);
    // Stays hidden until offerBiometric has found both a usable device and a stored token.
    m_biometric->hide();
    l->addWidget(m_biometric);

    l->addWidget(label(QStringLiteral("Usuario"), "FieldLabel", form));
    m_user = new QLineEdit(form);
    m_user->setObjectName(QStringLiteral("username"));
    m_user->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    l->addWidget(m_user);
    l->addWidget(label(QStringLiteral("Contraseña"), "FieldLabel", form));
    m_password = new QLineEdit(form);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    l->addWidget(m_password);

    m_errorBox = new QWidget(form);
    m_errorBox->setObjectName(QStringLiteral("ErrorBox"));
    m_errorBox->setAttribute(Qt::WA_StyledBackground);
    auto *erl = new QHBoxLayout(m_errorBox);
    erl->setContentsMargins(12, 10, 12, 10);
    m_errorIcon = new IconLabel(QStringLiteral("wifi_off"), 18, m_errorBox);
    m_errorText = label(QString(), "ErrorText", m_errorBox);
    erl->addWidget(m_errorIcon, 0, Qt::AlignTop);
    erl->addWidget(m_errorText, 1);
    m_errorBox->hide();
    l->addWidget(m_errorBox);

    l->addSpacing(6);
    m_submit = new QPushButton(QStringLiteral("Iniciar sesión"), form);
    m_submit->setObjectName(QStringLiteral("submit"));
    m_submit->setProperty("variant", QStringLiteral("primary"));
    m_submit->setMinimumHeight(40);
    // A layout inside the button places the spinner at its left edge, while the button goes on
    // drawing its own text.
    auto *sl = new QHBoxLayout(m_submit);
    sl->setContentsMargins(12, 0, 12, 0);
    m_spinner = new Spinner(18, m_submit);
    m_spinner->hide();
    sl->addWidget(m_spinner);
    sl->addStretch();
    l->addWidget(m_submit);

    auto *centre = new QHBoxLayout();
    centre->addStretch();
    centre->addWidget(form);
    centre->addStretch();
    fl->addLayout(centre);
    fl->addStretch(2);
    root->addWidget(formSide, 6);

    connect(m_user, &QLineEdit::textChanged, this, &LoginScreen::updateSubmit);
    connect(m_password, &QLineEdit::textChanged, this, &LoginScreen::updateSubmit);
    // Enter calls submit directly, without passing through the button, so a disabled button does
    // not stop it; submit makes its own checks.
    connect(m_user, &QLineEdit::returnPressed, this, &LoginScreen::submit);
    connect(m_password, &QLineEdit::returnPressed, this, &LoginScreen::submit);
    connect(m_submit, &QPushButton::clicked, this, &LoginScreen::submit);

    m_expired->setVisible(m_ctx.session->sessionExpired());
    updateSubmit();
    // A first pass with whatever the store already has in memory. offerBiometric repeats it once
    // the stored origin has been loaded.
    refreshEnvironment();
    checkBiometric();
    // Focus given to the screen as a whole goes to the user name field.
    setFocusProxy(m_user);
    m_user->setFocus();
}

void LoginScreen::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Read again at each showing, since the session may have expired after the screen was built.
    m_expired->setVisible(m_ctx.session->sessionExpired());
    // Resizes are handled by the same rule in resizeEvent; this covers the width the window
    // already has when the screen appears.
    m_brand->setVisible(window()->width() >= kBrandPanelMinWidth);
    m_user->setFocus();
}

// isHidden tells whether the box itself was hidden, whereas isVisible would also be false while a
// parent is not on show. The getters below use it for the same reason.
QString LoginScreen::errorShown() const { return m_errorBox->isHidden() ? QString() : m_errorText->text(); }
bool LoginScreen::expiredNoticeShown() const { return !m_expired->isHidden(); }
QString LoginScreen::damageNoticeShown() const { return m_damaged->isHidden() ? QString() : m_damagedText->text(); }

void LoginScreen::refreshDamageNotice()
{
    const QString &notice = m_ctx.secureStore->damageNotice();
    m_damagedText->setText(notice);
    m_damaged->setVisible(!notice.isEmpty());
}
bool LoginScreen::environmentPanelShown() const { return !m_envPanel->isHidden(); }
bool LoginScreen::brandPanelShown() const { return !m_brand->isHidden(); }

// The one place that decides whether the button is enabled; call it after any change to m_busy or
// to either field.
void LoginScreen::updateSubmit() { m_submit->setEnabled(!m_busy && !m_user->text().isEmpty() && !m_password->text().isEmpty()); }

void LoginScreen::setError(const QString &text)
{
    m_errorText->setText(text);
    // The icon goes by the wording, so any message containing "conexión" gets it, whatever error
    // it came from.
    m_errorIcon->setVisible(text.contains(QStringLiteral("conexión")));
    // An empty text hides the box, which is how submit and useBiometric clear an old error.
    m_errorBox->setVisible(!text.isEmpty());
}

void LoginScreen::setBusy(bool busy)
{
    // Set before updateSubmit, which reads it.
    m_busy = busy;
    m_spinner->setVisible(busy);
    updateSubmit();
}

void LoginScreen::submit()
{
    // Repeats the button's conditions for the Enter key, and stops a second login while one is
    // running.
    if (m_busy || m_user->text().isEmpty() || m_password->text().isEmpty()) return;
    setError(QString());
    setBusy(true);
    // Spaces around the user name are dropped; the password goes as typed, since a space may
    // belong to it.
    runLogin(m_user->text().trimmed(), m_password->text());
}

// The texts are taken by value because the coroutine goes on after submit has returned and its
// temporaries are gone.
OwnedTask LoginScreen::runLogin(QString user, QString pass)
{
    Auth *auth = m_ctx.auth.get();
    std::exception_ptr failure;
    try {
        co_await auth->login(user, pass);
    } catch (...) {
        failure = std::current_exception();
    }
    // A successful login replaces this screen; only a failure comes back to it.
    setBusy(false);
    // The check also keeps a null pointer away from errorText, which rethrows what it is given.
    if (failure) setError(errorText(failure));
}

void LoginScreen::refreshEnvironment()
{
    if (m_envTouched) return;  // the user's own choice or key press stands
    const Json stored = m_ctx.secureStore->peek(STORE_KEYS.apiBase);
    // Anything but a non-empty stored string falls back to the default server.
    m_origin = stored.is_string() && !jsonText(stored).isEmpty() ? jsonText(stored) : APP.defaultApiBase;
    const bool notProduction = m_origin != APP.prodApiBase;
    // A server other than production reveals the switch unasked; on production the key combination
    // in keyPressEvent brings it up.
    m_envPanel->setVisible(m_envToggled || notProduction);
    // An origin that matches neither base leaves both buttons in the ghost style.
    m_prodChoice->setProperty("variant", m_origin == APP.prodApiBase ? QStringLiteral("primary") : QStringLiteral("ghost"));
    m_devChoice->setProperty("variant", m_origin == APP.devApiBase ? QStringLiteral("primary") : QStringLiteral("ghost"));
    repolish(m_prodChoice);
    repolish(m_devChoice);
}

namespace {

// Both writes run to their end even when the screen goes meanwhile: the token belongs to the
// server left behind.
QCoro::Task<> storeLoginOrigin(SecureStore *store, QString origin)
{
    // Store and origin come in as parameters, the origin as a copy, so nothing here needs the
    // screen after a suspension.
    co_await store->set(STORE_KEYS.apiBase, origin.toStdString());
    co_await store->remove(STORE_KEYS.token);
}

// Runs to its end whatever happens to the screen: a verified person is signed in.
QCoro::Task<bool> unlockWithBiometrics(AppContext *ctx)
{
    bool ok = false;
    const QString reason = QStringLiteral("Desbloquea Tiendix");
    try {
        ok = co_await ctx->host.biometrics->authenticate(reason);
    } catch (...) {
        // A command that fails counts as a refusal, so the session is left alone.
        ok = false;
    }
    if (ok) co_await ctx->auth->hydrate();
    // Tells whether the person was verified, not what hydrate found.
    co_return ok;
}

} // namespace

void LoginScreen::chooseEnvironment(const QString &origin)
{
    m_biometric->hide();  // the offer belonged to the other server's token
    // Set before the switch starts, so that an offerBiometric still running cannot redraw the
    // choice from the old stored origin.
    m_envTouched = true;
    m_envToggled = false;
    m_envPanel->hide();
    switchEnvironment(origin);
}

OwnedTask LoginScreen::switchEnvironment(QString origin)
{
    // m_origin and the buttons change after both writes are done, so they do not announce a server
    // that is not stored yet.
    co_await storeLoginOrigin(m_ctx.secureStore.get(), origin);
    m_origin = origin;
    // Styled here because refreshEnvironment returns early once m_envTouched is set.
    m_prodChoice->setProperty("variant", origin == APP.prodApiBase ? QStringLiteral("primary") : QStringLiteral("ghost"));
    m_devChoice->setProperty("variant", origin == APP.devApiBase ? QStringLiteral("primary") : QStringLiteral("ghost"));
    repolish(m_prodChoice);
    repolish(m_devChoice);
}

void LoginScreen::keyPressEvent(QKeyEvent *e)
{
    const auto mods = e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::ShiftModifier);
    // Shift+H together with Ctrl or Meta. On macOS, Qt reports the Command key as ControlModifier,
    // so Command+Shift+H works there too.
    const bool combo = e->key() == Qt::Key_H && (mods & Qt::ShiftModifier) && (mods & (Qt::ControlModifier | Qt::MetaModifier));
    if (combo) {
        m_envTouched = true;
        // Goes by what is on screen, so the first press hides a panel that refreshEnvironment had
        // revealed.
        m_envToggled = !m_envPanel->isVisible();
        m_envPanel->setVisible(m_envToggled);
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void LoginScreen::checkBiometric() { offerBiometric(); }

OwnedTask LoginScreen::offerBiometric()
{
    AppContext *ctx = &m_ctx;
    bool available = false;
    try {
        available = co_await ctx->host.biometrics->available();
    } catch (...) {
        available = false;  // a failed command counts as not available
    }
    // Reading the token needs no verification here; its presence merely decides whether the button
    // is offered.
    const Json token = co_await ctx->secureStore->get(STORE_KEYS.token);
    co_await ctx->secureStore->get(STORE_KEYS.apiBase);  // loaded for refreshEnvironment
    const bool hasToken = token.is_string() && !jsonText(token).isEmpty();
#ifdef Q_OS_MACOS
    const QString kind = QStringLiteral("Touch ID");
#else
    const QString kind = QStringLiteral("Windows Hello");
#endif
    m_biometricButton->setText(QStringLiteral("Entrar con %1").arg(kind));
    // Both are needed: without a stored token there is no session for a verified person to return
    // to.
    m_biometric->setVisible(available && hasToken);
    refreshEnvironment();
}

void LoginScreen::useBiometric()
{
    setError(QString());
    runBiometric();
}

OwnedTask LoginScreen::runBiometric()
{
    const bool ok = co_await unlockWithBiometrics(&m_ctx);
    // Success needs no step here, as unlockWithBiometrics has already called hydrate by then.
    if (!ok) setError(QStringLiteral("No se pudo verificar tu identidad."));
}

void LoginScreen::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    m_brand->setVisible(window()->width() >= kBrandPanelMinWidth);
}

} // namespace tdx
