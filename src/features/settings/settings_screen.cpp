/*
 * Builds the settings page as a column of cards and keeps this device's point-of-sale preferences
 * in step with the secure store. The constructor creates the widgets, connectPreferences wires
 * them while they are disabled, and loadPreferences then reads the stored values, puts them on the
 * controls and enables them, so those three steps must stay in that order. From then on each
 * change by the user goes straight to store(), with no save button for these preferences. The
 * m_applying flag is shared by the loaders and the change handlers, and tells a value set by code
 * from one chosen by the user. Printers are listed last, and a test print reports its result in a
 * label beside its button.
 */
#include "components/ui/form_label.h"
#include "features/settings/settings_screen.h"

#include "components/ui/button.h"
#include "components/ui/card.h"
#include "components/ui/card_body.h"
#include "components/ui/card_header.h"
#include "components/ui/select.h"
#include "core/app_context.h"
#include "features/settings/flow_layout.h"
#include "features/settings/store_origin_card.h"
#include "host/host_error.h"
#include "lib/config.h"
#include "lib/print.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tdx {

namespace {

// These strings are both the option values of the paper drop-down and what is written under
// STORE_KEYS.paperWidth. Changing one changes the stored format as well, so paperWidthFromSetting
// would have to understand the new text and the old.
const QString kPaper80 = QStringLiteral("80");
const QString kPaper58 = QStringLiteral("58");

// The stored flag: true only when it says so.
bool flagOf(const Json &value)
{
    // The type is tested before each get, because asking Json for the wrong type throws. The
    // boolean true, the number 1 and the strings "true" and "1" count as on. The number 2, the
    // string "TRUE" and a null left by a failed read all count as off.
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() == 1;
    if (value.is_string()) return value.get<std::string>() == "true" || value.get<std::string>() == "1";
    return false;
}

// Gives a widget another object name and makes the theme apply to it again. Qt matches "#Name"
// style rules when a widget is polished, so without the unpolish and polish pair a label renamed
// from "Muted" to "ErrorText" could keep its old look.
void restyle(QWidget *w, const char *objectName)
{
    w->setObjectName(QString::fromLatin1(objectName));
    w->style()->unpolish(w);
    w->style()->polish(w);
}

} // namespace

// The printer service is handed plain pointers taken from the context, so the context has to
// outlive both this screen and any coroutine that still holds the service.
SettingsScreen::SettingsScreen(AppContext &ctx, QWidget *parent)
    : QWidget(parent), m_ctx(ctx),
      m_printerService(std::make_shared<ReceiptPrinter>(ctx.secureStore.get(), ctx.host.printer.get(), ctx.logger.get()))
{
    setObjectName(QStringLiteral("SettingsScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The shell's scroll area scrolls the screen: no second one here.
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("SettingsPage"));  // the theme's "#SettingsPage" rules
    outer->addWidget(page);
    auto *lay = new QVBoxLayout(page);
    lay->setContentsMargins(32, 28, 32, 28);
    lay->setSpacing(6);

    auto *heading = new QLabel(QStringLiteral("Configuraciones"), page);
    heading->setObjectName(QStringLiteral("Title"));
    auto *lead = new QLabel(QStringLiteral("Tu negocio y el entorno de conexión."), page);
    lead->setObjectName(QStringLiteral("Muted"));
    lay->addWidget(heading);
    lay->addWidget(lead);
    lay->addSpacing(14);
    lay->addWidget(buildBusinessCard(page));
    lay->addSpacing(12);
    lay->addWidget(buildBranchCard(page));
    lay->addSpacing(12);
    lay->addWidget(buildPosCard(page));
    lay->addSpacing(12);
    lay->addWidget(new StoreOriginCard(ctx, page));
    lay->addStretch(1);

    // Both calls use the controls created by buildPosCard, so they come after the cards.
    // Connecting before loading also lets the display checkbox's handler run while the stored
    // values are applied.
    connectPreferences();
    loadPreferences();
}

// "Negocio": what the session says about the business.
Card *SettingsScreen::buildBusinessCard(QWidget *page)
{
    // The values are read once, while the card is built. A later change in the session does not
    // reach these labels unless the screen is created again.
    AppContext &ctx = m_ctx;
    const BusinessRef business = ctx.business();
    auto *businessCard = new Card(page);
    businessCard->addHeader(QStringLiteral("Negocio"));
    CardBody *businessBody = businessCard->addBody();
    auto *grid = new QGridLayout();
    grid->setHorizontalSpacing(28);
    grid->setVerticalSpacing(4);
    const QString name = business.businessName();
    const std::optional<QString> &tenant = ctx.session->tenant();
    // Each pair is a caption and its value. A missing tenant and an empty one are treated alike,
    // and both show a dash, as an empty business name does. The captions also serve as the keys
    // for businessValue, so rewording one changes what its callers must pass.
    const std::pair<QString, QString> facts[] = {
        {QStringLiteral("Nombre"), name.isEmpty() ? QStringLiteral("—") : name},
        {QStringLiteral("Moneda"), business.currencySymbol()},
        {QStringLiteral("Empresa (servidor)"), tenant && !tenant->isEmpty() ? *tenant : QStringLiteral("—")},
        {QStringLiteral("Versión de la app"), QStringLiteral("v") + APP.version},
    };
    int column = 0;
    // Each fact takes one column, with the caption in row 0 and the value in row 1. The equal
    // stretch shares the width evenly, so a further fact needs only another entry in the array.
    for (const auto &[label, value] : facts) {
        auto *l = new QLabel(label, businessBody);
        l->setObjectName(QStringLiteral("Muted"));
        auto *v = new QLabel(value, businessBody);
        // Names come from outside the program, and a QLabel guesses the format by default. Plain
        // text makes a name such as "<b>Sol</b>" appear exactly as written.
        v->setTextFormat(Qt::PlainText);
        v->setObjectName(QStringLiteral("BusinessValue"));
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(l, 0, column);
        grid->addWidget(v, 1, column);
        grid->setColumnStretch(column, 1);
        m_businessValues[label] = v;
        ++column;
    }
    businessBody->body()->addLayout(grid);
    return businessCard;
}

// "Sucursales": one chip per branch, each opening its dialog.
Card *SettingsScreen::buildBranchCard(QWidget *page)
{
    const BusinessRef business = m_ctx.business();
    const QVector<AuthLocation> locations = business.locations();
    auto *branchCard = new Card(page);
    branchCard->addHeader(QStringLiteral("Sucursales (%1)").arg(locations.size()),
                          QStringLiteral("Haz clic en una para editar sus datos y el formato de factura."));
    CardBody *branchBody = branchCard->addBody();
    auto *chips = new QWidget(branchBody);
    auto *flow = new FlowLayout(chips, 8);
    for (const AuthLocation &location : locations) {
        auto *chip = new QPushButton(location.name, chips);
        chip->setObjectName(QStringLiteral("BranchChip"));
        chip->setCursor(Qt::PointingHandCursor);
        // The id is copied because the click handler runs long after this function has returned,
        // when the local list and the loop's reference into it are gone.
        const long long id = location.id;
        connect(chip, &QPushButton::clicked, this, [this, id] { openBranch(id); });
        flow->addWidget(chip);
        m_chips << chip;
    }
    branchBody->addWidget(chips);
    return branchCard;
}

// "Punto de venta": this device's printing, drawer and customer display.
Card *SettingsScreen::buildPosCard(QWidget *page)
{
    auto *posCard = new Card(page);
    posCard->addHeader(QStringLiteral("Punto de venta"));
    CardBody *pos = posCard->addBody();
    pos->body()->setSpacing(6);
    m_autoPrint = new QCheckBox(QStringLiteral("Imprimir recibo automáticamente al cobrar"), pos);
    m_autoPrint->setCursor(Qt::PointingHandCursor);
    pos->addWidget(m_autoPrint);
    auto *explain = new QLabel(QStringLiteral("Envía el recibo a la impresora de abajo apenas se cobra, sin preguntar."), pos);
    explain->setObjectName(QStringLiteral("Muted"));
    explain->setWordWrap(true);
    explain->setContentsMargins(26, 0, 0, 0);
    pos->addWidget(explain);
    pos->body()->addSpacing(8);

    m_printerRow = new QWidget(pos);
    auto *printerLay = new QVBoxLayout(m_printerRow);
    printerLay->setContentsMargins(0, 0, 0, 0);
    printerLay->setSpacing(6);
    m_printer = new Select(m_printerRow);
    m_printer->setMaximumWidth(420);
    // The drop-down and the note below it both start hidden, since nothing is known about the
    // printers yet. showPrinters later shows exactly one of them, and until then the row has only
    // its caption.
    m_printer->hide();
    m_noPrinter = new QLabel(
        QStringLiteral("No se detectaron impresoras instaladas (se usará la predeterminada del sistema)."), m_printerRow);
    m_noPrinter->setObjectName(QStringLiteral("Muted"));
    m_noPrinter->setWordWrap(true);
    m_noPrinter->hide();
    auto *printerLabel = fieldLabel(QStringLiteral("Impresora"), m_printerRow);
    printerLabel->setBuddy(m_printer);
    printerLay->addWidget(printerLabel);
    printerLay->addWidget(m_printer);
    printerLay->addWidget(m_noPrinter);
    pos->addWidget(m_printerRow);

    m_paper = new Select(pos);
    m_paper->setMaximumWidth(420);
    m_paper->setOptions({{kPaper80, QStringLiteral("80 mm (48 columnas)")}, {kPaper58, QStringLiteral("58 mm (32 columnas)")}});
    auto *paperLabel = fieldLabel(QStringLiteral("Formato de papel"), pos);
    paperLabel->setBuddy(m_paper);
    pos->addWidget(paperLabel);
    pos->addWidget(m_paper);

    m_codePage = new Select(pos);
    m_codePage->setMaximumWidth(420);
    // The option values come from codePageName, the same function loadPreferences uses to select
    // the stored page. Hand-written values here could stop matching what it sets.
    m_codePage->setOptions({{codePageName(CodePage::Ascii), QStringLiteral("ASCII (sin tildes)")},
                            {codePageName(CodePage::Cp850), QStringLiteral("CP850 (tildes y ñ)")},
                            {codePageName(CodePage::Cp858), QStringLiteral("CP858 (tildes, ñ y €)")}});
    auto *codePageLabel = fieldLabel(QStringLiteral("Página de códigos"), pos);
    codePageLabel->setBuddy(m_codePage);
    pos->addWidget(codePageLabel);
    pos->addWidget(m_codePage);
    auto *codePageNote = new QLabel(QStringLiteral("Elige la que tu impresora trae para imprimir «Año» y «Niño» con sus "
                                                   "letras; la prueba de impresión muestra si la reconoce."),
                                    pos);
    codePageNote->setObjectName(QStringLiteral("Muted"));
    codePageNote->setWordWrap(true);
    pos->addWidget(codePageNote);
    pos->body()->addSpacing(8);

    m_drawer = new QCheckBox(QStringLiteral("Abrir el cajón de dinero al cobrar en efectivo"), pos);
    m_drawer->setCursor(Qt::PointingHandCursor);
    pos->addWidget(m_drawer);
    auto *drawerNote = new QLabel(QStringLiteral("El cajón conectado a la impresora se abre tras cada venta con efectivo "
                                                 "y con el botón «Abrir cajón» de la caja."),
                                  pos);
    drawerNote->setObjectName(QStringLiteral("Muted"));
    drawerNote->setWordWrap(true);
    drawerNote->setContentsMargins(26, 0, 0, 0);
    pos->addWidget(drawerNote);
    pos->body()->addSpacing(8);

    m_display = new QCheckBox(QStringLiteral("Pantalla del cliente"), pos);
    m_display->setCursor(Qt::PointingHandCursor);
    pos->addWidget(m_display);
    auto *displayNote = new QLabel(QStringLiteral("Una segunda ventana muestra al cliente los productos, el total y su "
                                                  "cambio mientras cobras. Elige la pantalla que mira hacia el cliente."),
                                   pos);
    displayNote->setObjectName(QStringLiteral("Muted"));
    displayNote->setWordWrap(true);
    displayNote->setContentsMargins(26, 0, 0, 0);
    pos->addWidget(displayNote);
    m_displayScreen = new Select(pos);
    m_displayScreen->setMaximumWidth(420);
    m_displayScreen->setAccessibleName(QStringLiteral("Pantalla"));
    // The screen's name is the value that gets stored, and the size is only there to help the user
    // tell screens apart: one named "HDMI-1" reads "HDMI-1 (1920×1080)" but is stored as "HDMI-1".
    // The list is taken once, so a screen plugged in later is not offered until the page is
    // rebuilt.
    std::vector<SelectOption> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.push_back({screen->name(), QStringLiteral("%1 (%2×%3)")
                                               .arg(screen->name())
                                               .arg(screen->geometry().width())
                                               .arg(screen->geometry().height())});
    m_displayScreen->setOptions(screens);
    pos->addWidget(m_displayScreen);
    pos->body()->addSpacing(10);

    auto *testRow = new QHBoxLayout();
    testRow->setSpacing(12);
    m_test = new Button(QStringLiteral("Imprimir prueba"), Button::Variant::Outline);
    m_test->setIconName(QStringLiteral("print"));
    m_testStatus = new QLabel(pos);
    m_testStatus->setObjectName(QStringLiteral("Muted"));
    m_testStatus->setWordWrap(true);
    testRow->addWidget(m_test);
    testRow->addWidget(m_testStatus, 1);
    pos->body()->addLayout(testRow);
    return posCard;
}

// Each choice is stored as it is made, once the stored values have been applied.
void SettingsScreen::connectPreferences()
{
    // The stored values are applied before these can fire for the user.
    m_autoPrint->setEnabled(false);
    m_paper->setEnabled(false);
    m_codePage->setEnabled(false);
    m_drawer->setEnabled(false);
    m_display->setEnabled(false);
    m_displayScreen->setEnabled(false);
    // setChecked emits toggled whenever the state changes, including when loadPreferences calls
    // it. Without the m_applying test, showing a stored true would immediately write it back, and
    // showing a default after a failed read could replace the user's real setting.
    connect(m_autoPrint, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_applying) store(STORE_KEYS.autoPrint, Json(on));
    });
    // The printer drop-down is not disabled above because it stays hidden until showPrinters has
    // filled it.
    connect(m_printer, &Select::valueChanged, this, [this](const QVariant &v) {
        if (m_applying) return;
        // The member is updated along with the store, so that showPrinters, which selects from
        // m_storedPrinter, works with the latest choice and not the one read at start.
        m_storedPrinter = v.toString();
        store(STORE_KEYS.printerName, Json(m_storedPrinter.toStdString()));
    });
    connect(m_paper, &Select::valueChanged, this, [this](const QVariant &v) {
        if (!m_applying) store(STORE_KEYS.paperWidth, Json(v.toString().toStdString()));
    });
    connect(m_codePage, &Select::valueChanged, this, [this](const QVariant &v) {
        if (!m_applying) store(STORE_KEYS.printerCodePage, Json(v.toString().toStdString()));
    });
    connect(m_drawer, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_applying) store(STORE_KEYS.cashDrawer, Json(on));
    });
    connect(m_display, &QCheckBox::toggled, this, [this](bool on) {
        // This sits outside the m_applying test on purpose: the screen drop-down must follow the
        // checkbox whether the user or the loader changed it, while only the user's change is
        // stored.
        m_displayScreen->setVisible(on);
        if (!m_applying) store(STORE_KEYS.customerDisplay, Json(on));
    });
    connect(m_displayScreen, &Select::valueChanged, this, [this](const QVariant &v) {
        if (!m_applying) store(STORE_KEYS.customerDisplayScreen, Json(v.toString().toStdString()));
    });
    connect(m_test, &QPushButton::clicked, this, &SettingsScreen::printTest);
}

SettingsScreen::~SettingsScreen() = default;

QLabel *SettingsScreen::businessValue(const QString &label) const
{
    // The key is the caption exactly as displayed, for example "Moneda". An unknown caption gives
    // nullptr, so callers must check the result.
    const auto it = m_businessValues.find(label);
    return it == m_businessValues.end() ? nullptr : it->second;
}

OwnedTask SettingsScreen::loadPreferences()
{
    SecureStore *store = m_ctx.secureStore.get();
    // These start as null and are filled in order. If the third read throws, autoPrint and printer
    // keep what was read, while paper and the rest stay null and go through the same conversions
    // below as a setting that was never stored.
    Json autoPrint, printer, paper, codePage, drawer, display, displayScreen;
    try {
        autoPrint = co_await store->get(STORE_KEYS.autoPrint);
        printer = co_await store->get(STORE_KEYS.printerName);
        paper = co_await store->get(STORE_KEYS.paperWidth);
        codePage = co_await store->get(STORE_KEYS.printerCodePage);
        drawer = co_await store->get(STORE_KEYS.cashDrawer);
        display = co_await store->get(STORE_KEYS.customerDisplay);
        displayScreen = co_await store->get(STORE_KEYS.customerDisplayScreen);
    } catch (...) {
        // Unreadable settings show the defaults; nothing is written back until the user chooses.
    }
    // From here to the reset below there is no co_await, so no user event can slip in while the
    // flag is up and have its change go unsaved.
    m_applying = true;
    m_autoPrint->setChecked(flagOf(autoPrint));
    m_storedPrinter = printer.is_string() ? QString::fromStdString(printer.get<std::string>()) : QString();
    // Going through the PaperWidth value means the drop-down is only ever given one of its two
    // options. Whatever is not read as 58 mm selects "80".
    m_paper->setValue(paperWidthFromSetting(paper) == PaperWidth::Mm58 ? kPaper58 : kPaper80);
    m_codePage->setValue(codePageName(codePageFromSetting(codePage)));
    m_drawer->setChecked(cashDrawerFromSetting(drawer));
    m_display->setChecked(flagOf(display));
    // Set directly as well as through the toggled handler: a new checkbox is already off, so
    // setChecked(false) emits nothing and the drop-down would remain visible.
    m_displayScreen->setVisible(flagOf(display));
    // No screen chosen yet: the last one, usually the one added for the customer.
    const QList<QScreen *> screens = QGuiApplication::screens();
    m_displayScreen->setValue(displayScreen.is_string() ? QString::fromStdString(displayScreen.get<std::string>())
                                    : screens.isEmpty()      ? QString()
                                                             : screens.back()->name());
    m_applying = false;
    m_autoPrint->setEnabled(true);
    m_paper->setEnabled(true);
    m_codePage->setEnabled(true);
    m_drawer->setEnabled(true);
    m_display->setEnabled(true);
    m_displayScreen->setEnabled(true);
    // The flag is raised before the signal, so a slot that asks preferencesLoaded() gets true. The
    // printers are still unlisted at this point and have their own flag and signal, which keeps a
    // slow listing from holding back the other controls.
    m_prefsLoaded = true;
    emit preferencesReady();
    // Never throws: a failed listing is an empty one (and is logged by the printer).
    const std::shared_ptr<ReceiptPrinter> printerService = m_printerService;
    const QStringList names = co_await printerService->listPrinters();
    showPrinters(names);
}

void SettingsScreen::showPrinters(const QStringList &names)
{
    // Filling the drop-down and selecting a value can both raise valueChanged, which without this
    // flag would be stored as if the user had picked a printer.
    m_applying = true;
    if (names.isEmpty()) {
        // printer_name keeps whatever it holds.
        m_printer->hide();
        m_noPrinter->show();
    } else {
        std::vector<SelectOption> options;
        for (const QString &n : names) options.push_back({n, n});
        // A stored printer that is not installed now stays visible as the choice in force,
        // rather than the list pretending the default printer is used.
        if (!m_storedPrinter.isEmpty() && !names.contains(m_storedPrinter))
            options.push_back({m_storedPrinter, m_storedPrinter});
        // The options go in before the value, so that the stored name, including one added just
        // above, is already in the list when it is selected.
        m_printer->setOptions(options, QStringLiteral("Predeterminada del sistema"));
        m_printer->setValue(m_storedPrinter);
        m_noPrinter->hide();
        m_printer->show();
    }
    m_applying = false;
    m_printersLoaded = true;
    emit printersReady();
}

void SettingsScreen::store(const QString &key, Json value)
{
    // The write is not waited for, so the failure handler captures the logger and a copy of the
    // key instead of the screen, which may be gone by then. A failed write is only logged: the
    // control goes on showing the user's choice, although the store does not hold it.
    Logger *logger = m_ctx.logger.get();
    spawn(m_ctx.secureStore->set(key, std::move(value)), [logger, key](std::exception_ptr) {
        logger->error(QStringLiteral("settings"), QStringLiteral("No se pudo guardar %1").arg(key));
    });
}

void SettingsScreen::printTest()
{
    // runTest puts the button in its loading state until the print call ends, so this test ignores
    // a second request while one is in progress, including one made by calling printTest directly.
    if (m_test->isLoading()) return;
    runTest();
}

OwnedTask SettingsScreen::runTest()
{
    const std::shared_ptr<ReceiptPrinter> printer = m_printerService;
    m_test->setLoading(true);
    m_testStatus->setText(QStringLiteral("Enviando prueba…"));
    restyle(m_testStatus, "Muted");
    QString failure;
    bool failed = false;
    try {
        co_await printer->printTest();
    } catch (const HostError &e) {
        failed = true;
        failure = e.text();
    } catch (const std::exception &e) {
        failed = true;
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failed = true;
    }
    // Each exception has been caught above, so this point is reached after success and failure
    // alike, and the button cannot be left loading by a failed print.
    m_test->setLoading(false);
    if (failed) {
        m_testStatus->setText(QStringLiteral("No se pudo imprimir: %1").arg(failure));
        restyle(m_testStatus, "ErrorText");
    } else {
        // The absence of an exception only shows that the print call finished, which is why the
        // message says the test was sent and asks the user to look at the paper.
        m_testStatus->setText(QStringLiteral("Prueba enviada. Revisa el ticket."));
        restyle(m_testStatus, "SuccessText");
    }
}

void SettingsScreen::openBranch(long long locationId)
{
    // One dialog at a time: while one is open, a request for another branch is ignored. A closed
    // dialog is replaced and not reused, because the branch id is given at construction.
    // deleteLater leaves the old one to the event loop, and m_dialog already points to the new one
    // when that happens.
    if (m_dialog && m_dialog->isOpen()) return;
    if (m_dialog) m_dialog->deleteLater();
    m_dialog = new BranchDialog(this, m_ctx.api.get(), m_ctx.queryClient.get(), locationId);
    m_dialog->openDialog();
}

QWidget *makeSettingsScreen(AppContext &ctx, QWidget *parent) { return new SettingsScreen(ctx, parent); }

} // namespace tdx
