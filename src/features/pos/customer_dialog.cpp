/*
 * Builds the "Cliente" form and drives its three ways of choosing a contact: a NIT search, a quick
 * creation and a name search, all of which end in pick(). The NIT search is a coroutine whose
 * answer lands in m_outcome, and updateView() derives from that outcome which boxes show. Creation
 * goes through m_mutation, and the name search through an observer on the query cache.
 * m_generation ties asynchronous work to the state it started from: a NIT edit or a reset bumps
 * it, and a NIT answer, creation result or queued click carrying an older value is dropped.
 */
#include "components/ui/form_label.h"
#include "features/pos/customer_dialog.h"

#include "components/ui/button.h"
#include "components/ui/input.h"
#include "core/app_context.h"
#include "features/pos/contact_pick_delegate.h"
#include "features/pos/contact_pick_model.h"
#include "lib/api.h"
#include "lib/config.h"
#include "lib/connectivity.h"
#include "lib/error_text.h"
#include "lib/query_client.h"
#include "lib/pos/pos_keys.h"
#include "lib/query_keys.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QVBoxLayout>

#include <algorithm>

namespace tdx {

namespace {

constexpr int kMaxListRows = 5;  // a longer list scrolls inside itself

// Runs in the query cache, which may outlive the dialog: it captures the client only.
QCoro::Task<Json> fetchCustomersNamed(ErpClient *api, QString text)
{
    const QString type = QStringLiteral("customer");
    const std::vector<Contact> rows = co_await searchContacts(*api, type, text);
    co_return Json(rows);
}

// The creation payload travels through the write runner as JSON.
QCoro::Task<Json> createQuickCustomer(ErpClient *api, Json input)
{
    // value() with a default keeps a missing key from throwing, but it still needs `input` to be
    // an object, which createCustomer() guarantees by starting from Json::object().
    NewContact c;
    c.type = QStringLiteral("customer");
    c.first_name = jsonText(input.value("first_name", Json()));
    c.mobile = jsonText(input.value("mobile", Json()));
    // Turns a blank string into nullopt, so createCustomer() can send its fields without checking
    // them: an empty "Apellido" arrives as "" and leaves last_name unset. first_name and mobile do
    // not pass through here and go on as they come.
    auto optional = [&input](const char *key) -> std::optional<QString> {
        const QString v = jsonText(input.value(key, Json()));
        if (v.isEmpty()) return std::nullopt;
        return v;
    };
    c.last_name = optional("last_name");
    c.email = optional("email");
    c.tax_number = optional("tax_number");
    c.contact_id = optional("contact_id");
    const std::optional<Contact> created = co_await createContact(*api, std::move(c));
    // No created contact travels as JSON null; the success handler in createCustomer() sees that
    // it is not an object and picks nobody.
    co_return created ? Json(*created) : Json(nullptr);
}

// Decodes cached data leniently: anything but an array gives an empty list, and entries that are
// not objects are skipped, so an array of two objects and a null gives two contacts.
std::vector<Contact> contactsOf(const Json &data)
{
    std::vector<Contact> out;
    if (!data.is_array()) return out;
    for (const Json &row : data)
        if (row.is_object()) out.push_back(row.get<Contact>());
    return out;
}

// A one-pixel frame that takes the width its layout offers. Two of them with equal stretch stand
// around the divider text and so keep it centred.
QFrame *rule(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    line->setObjectName(QStringLiteral("DividerRule"));
    return line;
}

// Builds a list whose rows act as buttons: nothing is ever selected, and the choice comes from the
// clicked and activated signals. The view does not take ownership of the model or the delegate, so
// the delegate is parented to the list here and the caller parents the model. Uniform item sizes
// fit the fixed row height that fitList() counts with.
QListView *pickList(ContactPickModel *model, const QString &name, QWidget *parent)
{
    auto *list = new QListView(parent);
    list->setObjectName(name);
    list->setModel(model);
    list->setItemDelegate(new ContactPickDelegate(list));
    list->setUniformItemSizes(true);
    list->setMouseTracking(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->viewport()->setAutoFillBackground(false);
    list->viewport()->setCursor(Qt::PointingHandCursor);
    return list;
}

// Needed for m_satWarning, which renders rich text to put the name in bold: a name such as "A & B
// <C>" would otherwise be read as markup.
QString htmlEscaped(const QString &text) { return text.toHtmlEscaped(); }

} // namespace

// Builds every box once; afterwards updateView() only fills, shows and hides them. The widgets
// come first, then m_mutation and the connections, and resetState() last, because it uses nearly
// all of them.
CustomerDialog::CustomerDialog(QWidget *anchor, AppContext &ctx)
    : Modal(anchor, QStringLiteral("Cliente"), ModalSize::Lg), m_ctx(ctx)
{
    setObjectName(QStringLiteral("CustomerDialog"));
    auto *body = new QWidget();
    auto *lay = new QVBoxLayout(body);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(8);

    // The NIT field is the first focusable child, so the modal focuses it on opening.
    m_nit = new NitEntry(QStringLiteral("Ingresa el NIT"), body);
    lay->addWidget(fieldLabel(QStringLiteral("Factura con NIT"), body, m_nit->field()));
    m_search = new Button(QStringLiteral("Buscar"), Button::Variant::Primary, Button::Size::Md, m_nit);
    m_search->setObjectName(QStringLiteral("nitSearch"));
    m_search->setIconName(QStringLiteral("search"));
    m_nit->addAction(m_search);
    lay->addWidget(m_nit);

    // An existing customer with exactly this NIT.
    m_existingBox = new QFrame(body);
    m_existingBox->setObjectName(QStringLiteral("Card"));
    auto *exLay = new QHBoxLayout(m_existingBox);
    exLay->setContentsMargins(14, 10, 10, 10);
    auto *exText = new QVBoxLayout();
    exText->setSpacing(2);
    m_existingName = new QLabel(m_existingBox);
    // The name comes from contact data, so plain text shows any markup in it literally instead of
    // rendering it.
    m_existingName->setTextFormat(Qt::PlainText);
    m_existingName->setObjectName(QStringLiteral("CardTitle"));
    m_existingName->setWordWrap(true);
    m_existingCode = new QLabel(m_existingBox);
    m_existingCode->setTextFormat(Qt::PlainText);
    m_existingCode->setObjectName(QStringLiteral("Muted"));
    exText->addWidget(m_existingName);
    exText->addWidget(m_existingCode);
    exLay->addLayout(exText, 1);
    m_use = new Button(QStringLiteral("Usar"), Button::Variant::Primary, Button::Size::Md, m_existingBox);
    m_use->setObjectName(QStringLiteral("useExisting"));
    exLay->addWidget(m_use, 0, Qt::AlignVCenter);
    lay->addWidget(m_existingBox);

    // Customers whose code merely contains the digits: an incomplete NIT.
    m_partialBox = new QWidget(body);
    auto *paLay = new QVBoxLayout(m_partialBox);
    paLay->setContentsMargins(0, 0, 0, 0);
    paLay->setSpacing(4);
    auto *warnBox = new QFrame(m_partialBox);
    warnBox->setObjectName(QStringLiteral("WarningBox"));
    auto *warnLay = new QHBoxLayout(warnBox);
    warnLay->setContentsMargins(12, 8, 12, 8);
    m_partialWarning = new QLabel(QStringLiteral("Coincidencias parciales — ¿es alguno de estos?"), warnBox);
    m_partialWarning->setObjectName(QStringLiteral("WarningText"));
    m_partialWarning->setWordWrap(true);
    warnLay->addWidget(m_partialWarning);
    paLay->addWidget(warnBox);
    m_partialModel = new ContactPickModel(ContactPickModel::Detail::Code, this);
    m_partialList = pickList(m_partialModel, QStringLiteral("partialMatches"), m_partialBox);
    paLay->addWidget(m_partialList);
    lay->addWidget(m_partialBox);

    // Quick creation.
    m_createBox = new QFrame(body);
    m_createBox->setObjectName(QStringLiteral("Card"));
    auto *crLay = new QVBoxLayout(m_createBox);
    crLay->setContentsMargins(14, 12, 14, 14);
    crLay->setSpacing(6);
    m_satNote = new QLabel(m_createBox);
    m_satNote->setObjectName(QStringLiteral("satNote"));
    m_satNote->setWordWrap(true);
    m_satNote->setTextFormat(Qt::PlainText);
    crLay->addWidget(m_satNote);
    m_satWarningBox = new QFrame(m_createBox);
    m_satWarningBox->setObjectName(QStringLiteral("WarningBox"));
    auto *swLay = new QHBoxLayout(m_satWarningBox);
    swLay->setContentsMargins(12, 8, 12, 8);
    m_satWarning = new QLabel(m_satWarningBox);
    m_satWarning->setObjectName(QStringLiteral("WarningText"));
    m_satWarning->setWordWrap(true);
    m_satWarning->setTextFormat(Qt::RichText);
    swLay->addWidget(m_satWarning);
    crLay->addWidget(m_satWarningBox);

    m_firstName = new Input(m_createBox);
    m_firstName->setObjectName(QStringLiteral("firstName"));
    m_lastName = new Input(m_createBox);
    m_lastName->setObjectName(QStringLiteral("lastName"));
    auto *names = new QHBoxLayout();
    names->setSpacing(8);
    auto *firstCol = new QVBoxLayout();
    firstCol->setSpacing(4);
    firstCol->addWidget(fieldLabel(QStringLiteral("Nombre *"), m_createBox, m_firstName));
    firstCol->addWidget(m_firstName);
    auto *lastCol = new QVBoxLayout();
    lastCol->setSpacing(4);
    lastCol->addWidget(fieldLabel(QStringLiteral("Apellido"), m_createBox, m_lastName));
    lastCol->addWidget(m_lastName);
    names->addLayout(firstCol, 1);
    names->addLayout(lastCol, 1);
    crLay->addLayout(names);

    m_phone = new PhoneEntry(m_createBox);
    crLay->addWidget(fieldLabel(QStringLiteral("Teléfono"), m_createBox, m_phone->phoneField()));
    crLay->addWidget(m_phone);

    m_email = new Input(QStringLiteral("email"), QString(), m_createBox);
    m_email->setObjectName(QStringLiteral("email"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    crLay->addWidget(fieldLabel(QStringLiteral("Correo"), m_createBox, m_email));
    crLay->addWidget(m_email);
    m_create = new Button(QStringLiteral("Crear y usar"), Button::Variant::Primary, Button::Size::Md, m_createBox);
    m_create->setObjectName(QStringLiteral("createAndUse"));
    m_create->setIconName(QStringLiteral("person_add"));
    crLay->addSpacing(4);
    crLay->addWidget(m_create);
    lay->addWidget(m_createBox);

    m_error = new QLabel(body);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setObjectName(QStringLiteral("ErrorText"));
    m_error->setWordWrap(true);
    lay->addWidget(m_error);

    // Name search.
    auto *divider = new QHBoxLayout();
    divider->setSpacing(10);
    auto *dividerText = new QLabel(QStringLiteral("o busca por nombre"), body);
    dividerText->setObjectName(QStringLiteral("Muted"));
    divider->addWidget(rule(body), 1, Qt::AlignVCenter);
    divider->addWidget(dividerText);
    divider->addWidget(rule(body), 1, Qt::AlignVCenter);
    lay->addSpacing(6);
    lay->addLayout(divider);
    m_nameSearch = new Input(QStringLiteral("search"), QStringLiteral("Nombre del cliente…"), body);
    m_nameSearch->setObjectName(QStringLiteral("nameSearch"));
    m_nameSearch->setClearButtonEnabled(true);
    lay->addWidget(m_nameSearch);
    m_nameModel = new ContactPickModel(ContactPickModel::Detail::Phone, this);
    m_nameList = pickList(m_nameModel, QStringLiteral("nameResults"), body);
    lay->addWidget(m_nameList);
    m_nameEmpty = new QLabel(body);
    m_nameEmpty->setObjectName(QStringLiteral("Muted"));
    m_nameEmpty->setWordWrap(true);
    lay->addWidget(m_nameEmpty);
    setContent(body);

    // Starting a running timer again restarts its interval, so typing "ana" without a pause leads
    // to one read for "ana" and none for "an".
    m_nameTimer.setSingleShot(true);
    m_nameTimer.setInterval(kNameSearchDelayMs);

    // The write captures the client pointer and not the dialog, so it touches no dialog member
    // while it runs; only the callbacks given to mutate() do.
    ErpClient *api = ctx.api.get();
    m_mutation = new Mutation([api](Json input) { return createQuickCustomer(api, std::move(input)); }, this);
    connect(m_mutation, &Mutation::pendingChanged, m_create, &Button::setLoading);

    connect(m_nit, &NitEntry::nitChanged, this, &CustomerDialog::onNitChanged);
    connect(m_nit, &NitEntry::returnPressed, this, &CustomerDialog::startNitSearch);
    connect(m_search, &QPushButton::clicked, this, &CustomerDialog::startNitSearch);
    connect(m_use, &QPushButton::clicked, this, [this] {
        if (m_outcome && m_outcome->existing) pick(*m_outcome->existing);
    });
    // Picking clears the lists, so it waits until the view has finished with the click; a click
    // that also activates the row picks once.
    auto pickFrom = [this](ContactPickModel *model) {
        return [this, model](const QModelIndex &index) {
            if (!index.isValid() || index.row() >= model->rowCount()) return;
            // Copied now, because the model's rows may be replaced before the queued call runs.
            const Contact chosen = model->contactAt(index.row());
            // A click and an activation queue two calls with the same generation, say 7. The first
            // pick() resets the state and moves the number on, so the second call finds a
            // different one and does nothing. A NIT edited in between cancels the pick in the same
            // way.
            const std::uint64_t generation = m_generation;
            QMetaObject::invokeMethod(this, [this, chosen, generation] {
                if (generation == m_generation) pick(chosen);
            }, Qt::QueuedConnection);
        };
    };
    connect(m_partialList, &QListView::clicked, this, pickFrom(m_partialModel));
    connect(m_partialList, &QListView::activated, this, pickFrom(m_partialModel));
    connect(m_nameList, &QListView::clicked, this, pickFrom(m_nameModel));
    connect(m_nameList, &QListView::activated, this, pickFrom(m_nameModel));

    connect(m_firstName, &QLineEdit::textChanged, this, &CustomerDialog::updateCreateEnabled);
    connect(m_create, &QPushButton::clicked, this, &CustomerDialog::createCustomer);

    connect(m_nameSearch, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Too short a text hides the results at once; a long enough one waits for the pause.
        if (text.trimmed().size() < 2) runNameSearch();
        else m_nameTimer.start();
    });
    connect(&m_nameTimer, &QTimer::timeout, this, &CustomerDialog::runNameSearch);

    // Closing without a choice emits no picked(). The reset also bumps the generation, so a search
    // still under way reports nothing into the closed dialog.
    connect(this, &Modal::closeRequested, this, [this] {
        resetState();
        setOpen(false);
    });

    resetState();
}

// The reset runs before setOpen(), so the dialog appears already empty even if its last use left
// something behind.
void CustomerDialog::open()
{
    resetState();
    setOpen(true);
    m_nit->field()->setFocus(Qt::PopupFocusReason);
}

QString CustomerDialog::dialPrefix() const { return m_phone->dialPrefix(); }

QString CustomerDialog::phoneForCreation() const { return m_phone->mobileToSend(); }

// Makes everything learned about the previous NIT void. The running search is not stopped: its
// coroutine finds a newer generation and leaves, which is why the searching state is cleared here
// and not there. The outcome has to go before updateView(), which then hides the three result
// boxes. The creation fields keep their text until an answer without an existing customer clears
// them.
void CustomerDialog::onNitChanged()
{
    ++m_generation;
    setSearching(false);
    m_outcome.reset();
    setError({});
    updateView();
}

void CustomerDialog::startNitSearch()
{
    const QString nit = m_nit->text();
    // Enter in the NIT field comes here without passing through the button, so m_searching is what
    // keeps a second search from starting beside the first.
    if (nit.trimmed().isEmpty() || m_searching) return;
    setError({});
    // The button is disabled while the search runs; its focus goes back to the NIT, not down the form.
    if (m_search->hasFocus()) m_nit->field()->setFocus(Qt::OtherFocusReason);
    // Without the server the search would only wait through its retries to fail: say so at once,
    // and probe in the background so that the next press finds the server once it is back.
    if (m_ctx.connectivity->isServerOffline()) {
        spawn(m_ctx.connectivity->check().then([](bool) {}));
        finishNitSearch(std::nullopt);
        return;
    }
    setSearching(true);
    // Decided at the press and handed over by value with the NIT and the generation, so the
    // coroutine works with what held when it started.
    const bool lookup = nitLookupEnabled(m_ctx.session->fel());
    runNitSearch(nit, lookup, m_generation);
}

// Parameters are taken by value because they must outlast the caller while the coroutine waits.
// Any exception becomes an empty outcome, which gives finishNitSearch() a single failure path,
// shared with the offline case. For example, a search starts at generation 4 and the cashier
// corrects a digit, making it 5: the answer finds 5 instead of 4 and returns without touching
// m_searching, which may by then belong to a newer search.
OwnedTask CustomerDialog::runNitSearch(QString nit, bool lookup, std::uint64_t generation)
{
    ErpClient *api = m_ctx.api.get();
    std::optional<NitOutcome> outcome;
    try {
        outcome = co_await tdx::searchNit(*api, nit, lookup);
    } catch (...) {
        outcome.reset();
    }
    // The NIT changed or the dialog was cleared meanwhile: this answer is for nobody.
    if (m_generation != generation) co_return;
    finishNitSearch(std::move(outcome));
}

// Ends a search whose answer still counts. An empty outcome only shows the error: m_outcome and
// its boxes stay as they were, and they can only belong to the same NIT, since an edit would have
// cleared them.
void CustomerDialog::finishNitSearch(std::optional<NitOutcome> outcome)
{
    setSearching(false);
    if (!outcome) {
        setError(QStringLiteral("No se pudo consultar el NIT."));
        return;
    }
    m_outcome = std::move(outcome);
    if (!m_outcome->existing) {
        // A new answer replaces what an earlier one prefilled.
        clearForm();
        if (m_outcome->sat && m_outcome->sat->found) {
            const NitResult &sat = *m_outcome->sat;
            // Without a first name the whole tax name goes into "Nombre". The middle name joins
            // the surname field: "Ana", "María", "López" gives "Ana" and "María López", and a
            // missing part leaves no stray space because only present parts are joined. Setting
            // the text also re-evaluates the create button through textChanged.
            m_firstName->setText(sat.firstName ? *sat.firstName : sat.taxName.value_or(QString()));
            QStringList last;
            if (sat.middleName) last << *sat.middleName;
            if (sat.lastName) last << *sat.lastName;
            m_lastName->setText(last.join(QLatin1Char(' ')));
            m_email->setText(sat.email.value_or(QString()));
        }
    }
    updateView();
}

void CustomerDialog::createCustomer()
{
    // The method is public, so it checks for a pending write and a blank name itself instead of
    // relying on the state of the button.
    if (m_mutation->isPending()) return;
    const QString first = m_firstName->text().trimmed();
    if (first.isEmpty()) return;
    setError({});
    Json input = Json::object();
    input["first_name"] = toStd(first);
    input["last_name"] = toStd(m_lastName->text().trimmed());
    input["mobile"] = toStd(phoneForCreation());
    input["email"] = toStd(m_email->text().trimmed());
    // The NIT as the contact code lets the ERP's duplicate check catch a repeated customer, and
    // the next search by NIT finds it exactly.
    const QString digits = nitDigits(m_nit->text());
    // The field still holds the NIT that was searched, since an edit clears the outcome and hides
    // the creation box. Should there be no digits, createQuickCustomer() leaves both fields unset.
    input["tax_number"] = toStd(digits);
    input["contact_id"] = toStd(digits);
    const std::uint64_t generation = m_generation;
    m_mutation->mutate(
        std::move(input),
        [this, generation](const Json &result) {
            // A changed generation skips only the hand-over: an object here means that the contact
            // has already been created, even though the dialog has moved on and does not pick it.
            if (generation != m_generation || !result.is_object()) return;
            pick(result.get<Contact>());
        },
        [this, generation](std::exception_ptr error) {
            if (generation == m_generation) setError(writeFailureText(error, QStringLiteral("No se pudo guardar.")));
        });
}

void CustomerDialog::pick(const Contact &contact)
{
    const Contact chosen = contact;  // `contact` may live in the outcome the reset clears
    // picked() goes out last, so its receivers run with the dialog already cleared and closed.
    resetState();
    setOpen(false);
    emit picked(chosen);
}

void CustomerDialog::setSearching(bool searching)
{
    m_searching = searching;
    m_search->setLoading(searching);
}

void CustomerDialog::setError(const QString &text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

// Empties the text fields only. The dial prefix and the no-phone box keep their values from one
// NIT answer to the next; resetState() unticks the box separately.
void CustomerDialog::clearForm()
{
    m_firstName->clear();
    m_lastName->clear();
    m_phone->phoneField()->clear();
    m_email->clear();
}

// Returns the dialog to its opening state; the constructor, open(), pick() and closing all rely on
// it. The generation is bumped first, so work already queued or under way no longer matches, and
// updateView() comes last because it reads the cleared field and outcome.
void CustomerDialog::resetState()
{
    ++m_generation;
    m_nameTimer.stop();
    // The NIT field's own change handler would bump the generation again; harmless.
    m_nit->clear();
    setSearching(false);
    m_outcome.reset();
    clearForm();
    m_phone->noPhoneBox()->setChecked(false);
    setError({});
    m_nameSearch->clear();
    // clear() emits textChanged only when there was text, so this call covers the field that was
    // already empty. Running twice does no harm: the second run finds no observer left to drop.
    runNameSearch();
    m_mutation->reset();
    updateView();
}

// Redraws the NIT part from the field's text and m_outcome, so it must be called after either
// changes. No outcome hides all three boxes. An existing customer shows only its own box;
// otherwise the creation box shows, with the partial matches above it if there are some.
void CustomerDialog::updateView()
{
    m_search->setEnabled(!m_nit->text().trimmed().isEmpty());

    const bool existing = m_outcome && m_outcome->existing;
    m_existingBox->setVisible(existing);
    if (existing) {
        const Contact &c = *m_outcome->existing;
        m_existingName->setText(c.name);
        // A contact without a code, or with an empty one, shows the digits typed in the field
        // instead.
        const QString code = c.contact_id && !c.contact_id->isEmpty() ? *c.contact_id : nitDigits(m_nit->text());
        m_existingCode->setText(QStringLiteral("Cliente registrado · ") + code);
    }

    const bool partials = m_outcome && !existing && !m_outcome->partials.empty();
    // The model is emptied whenever the box is hidden, so rows of an earlier answer do not linger
    // in it.
    m_partialModel->setContacts(partials ? m_outcome->partials : std::vector<Contact>{});
    m_partialBox->setVisible(partials);
    fitList(m_partialList, m_partialModel->rowCount());

    const bool creating = m_outcome && !existing;
    m_createBox->setVisible(creating);
    if (creating) {
        const std::optional<NitResult> &sat = m_outcome->sat;
        const bool found = sat && sat->found;
        // Each branch shows one heading and hides the other. Both values below go in through a
        // single two-argument arg() call, so a "%2" inside the tax name is not taken for the next
        // placeholder.
        if (found && !m_outcome->satExact) {
            // The lookup matches by prefix: an incomplete NIT can bring back someone else.
            m_satWarning->setText(
                QStringLiteral("NIT no exacto. El SAT devolvió <b>%1</b> (NIT %2). Verifica el número antes de crear.")
                    .arg(htmlEscaped(sat->taxName.value_or(QString())), htmlEscaped(sat->taxCode.value_or(QString()))));
            m_satWarningBox->show();
            m_satNote->hide();
        } else {
            m_satNote->setText(found ? QStringLiteral("Datos del SAT: ") + sat->taxName.value_or(QString())
                                     : QStringLiteral("No registrado ni en SAT. Crea el cliente:"));
            m_satNote->show();
            m_satWarningBox->hide();
        }
    }
    updateCreateEnabled();
}

// Runs on each edit of the first name and at the end of updateView(). A name made only of spaces
// counts as empty, as it does in createCustomer().
void CustomerDialog::updateCreateEnabled() { m_create->setEnabled(!m_firstName->text().trimmed().isEmpty()); }

// Points the observer at the current text. It is reached from the timer, directly when the text
// becomes too short, and from resetState(), so it stops the timer first: shortening "an" to "a"
// must not leave a pending timeout behind.
void CustomerDialog::runNameSearch()
{
    m_nameTimer.stop();
    const QString text = m_nameSearch->text().trimmed();
    if (text.size() < 2) {
        // Too short to search: no read at all.
        if (m_nameQuery) {
            // The pointer is nulled at once while the object lives on until the event loop deletes
            // it. updateNameResults() reads only the pointer, so a late changed() from the old
            // observer cannot bring its rows back.
            m_nameQuery->deleteLater();
            m_nameQuery = nullptr;
        }
        updateNameResults();
        return;
    }
    ErpClient *api = m_ctx.api.get();
    const Json key = keys::customerSearch(text);
    QueryFetcher fetcher = [api, text] { return fetchCustomersNamed(api, text); };
    // An existing observer is moved to the new key, so changed() is connected once per observer
    // and not once per search. The key uses the trimmed text, which makes "ana" and "ana " the
    // same query.
    if (m_nameQuery) {
        m_nameQuery->setQuery(key, std::move(fetcher));
    } else {
        QueryOptions options;
        options.retry = 0;  // the client already retries reads that got no answer
        m_nameQuery = m_ctx.queryClient->observe(key, std::move(fetcher), this, options);
        connect(m_nameQuery, &QueryObserver::changed, this, &CustomerDialog::updateNameResults);
    }
    updateNameResults();
}

// Shows whatever the observer holds at this moment; no observer means an empty, hidden list and no
// note. Rows depend on hasData() alone, while a note needs the read to have ended, so "Sin
// coincidencias." does not flash up while an answer is still awaited.
void CustomerDialog::updateNameResults()
{
    QueryObserver *q = m_nameQuery;
    std::vector<Contact> rows;
    if (q && q->hasData()) rows = contactsOf(q->data());
    m_nameModel->setContacts(std::move(rows));
    m_nameList->setVisible(m_nameModel->rowCount() > 0);
    fitList(m_nameList, m_nameModel->rowCount());

    QString note;
    if (q && q->isError() && !q->isFetching()) note = errorText(q->error());
    else if (q && q->isSuccess() && !q->isFetching() && m_nameModel->rowCount() == 0) note = QStringLiteral("Sin coincidencias.");
    m_nameEmpty->setText(note);
    m_nameEmpty->setVisible(!note.isEmpty());
}

// Sizes the list to its rows, up to the limit: 3 rows give three row heights plus 2 and no scroll
// bar, while 8 rows give five row heights plus 2 and a bar to reach the rest.
void CustomerDialog::fitList(QListView *list, int rows)
{
    const int shown = std::min(rows, kMaxListRows);
    list->setFixedHeight(shown * ContactPickDelegate::kRowHeight + 2);
    list->setVerticalScrollBarPolicy(rows > kMaxListRows ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

} // namespace tdx
