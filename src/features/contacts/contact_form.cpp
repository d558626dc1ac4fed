/*
 * Builds a six-section dialog that creates or edits a contact. openNew() and openEdit() store the
 * id and call open(), which resets the state and fills the fields through setValues(); an edit
 * starts from the list record and is refilled by refreshFull() once the full record arrives. The
 * person's edits go through touched(), which rechecks the save button and stops later refills.
 * save() turns values() into a payload for m_mutation, and on success closes the dialog and emits
 * saved(). m_generation, raised by open() and close(), tells late answers that their opening is
 * over.
 */
#include "components/ui/form_label.h"
#include "features/contacts/contact_form.h"

#include "components/records/contact_reads.h"
#include "components/records/nit_entry.h"
#include "components/records/phone_entry.h"
#include "components/ui/button.h"
#include "components/ui/input.h"
#include "components/ui/money_input.h"
#include "components/ui/select.h"
#include "core/app_context.h"
#include "lib/api.h"
#include "lib/config.h"
#include "lib/connectivity.h"
#include "lib/error_text.h"
#include "lib/query_client.h"
#include "lib/query_keys.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace tdx {

namespace {

const QString kBusinessType = QStringLiteral("business");
const QString kIndividual = QStringLiteral("individual");
// Stands for no birth date: a QDateEdit can't be empty, so its minimum date means none, and
// values() turns it back into an empty text.
const QDate kNoDate(1900, 1, 1);

// The write runner may outlive the form: it captures the client only.
QCoro::Task<Json> saveContact(ErpClient *api, std::int64_t id, NewContact payload)
{
    // An id above 0 updates that contact, otherwise a new one is created. The parameters are by
    // value, so the coroutine keeps its own payload even if m_sending changes while it waits. No
    // contact in the answer becomes a JSON null, which save() tells apart with is_object().
    std::optional<Contact> saved;
    if (id > 0) saved = co_await updateContact(*api, id, std::move(payload));
    else saved = co_await createContact(*api, std::move(payload));
    co_return saved ? Json(*saved) : Json(nullptr);
}

QPushButton *chip(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QStringLiteral("TabChip"));
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::TabFocus);  // a click chooses; only the keyboard leaves a focus ring
    return b;
}

// Makes a page with a grid of two equal columns and adds it to the stack. The order of these calls
// sets each page's index, which showSection() takes from the Section value, so pages must be built
// in the enum's order.
QWidget *sectionPage(QStackedWidget *pages)
{
    auto *page = new QWidget(pages);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(0, 4, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    pages->addWidget(page);
    return page;
}

// Puts `w` on the next free cell of the page's two columns; `wide` takes a whole row.
void place(QWidget *page, QWidget *w, bool wide)
{
    auto *grid = static_cast<QGridLayout *>(page->layout());
    // The next free cell is kept on the page as properties; unset ones read as 0, so a new page
    // starts at row 0, column 0.
    int row = page->property("row").toInt();
    int col = page->property("col").toInt();
    // A wide field can't share a row, so a half-filled one is left as it is. After one narrow
    // field (row 0, next column 1), a wide one goes to row 1 and the next field starts at row 2,
    // column 0.
    if (wide && col == 1) {
        ++row;
        col = 0;
    }
    // Top-aligned, so the labels of a row line up whatever the height of their fields.
    grid->addWidget(w, row, col, 1, wide ? 2 : 1, Qt::AlignTop);
    if (wide || col == 1) {
        ++row;
        col = 0;
    } else {
        col = 1;
    }
    page->setProperty("row", row);
    page->setProperty("col", col);
}

// Gives the empty row after the last one all the stretch, so spare height gathers at the bottom
// instead of spreading the fields apart. Call it after the page's last place().
void finishPage(QWidget *page)
{
    auto *grid = static_cast<QGridLayout *>(page->layout());
    grid->setRowStretch(grid->rowCount(), 1);
}

} // namespace

ContactForm::ContactForm(QWidget *anchor, AppContext &ctx) : Modal(anchor, QString(), ModalSize::X2l), m_ctx(ctx)
{
    setObjectName(QStringLiteral("ContactForm"));
    auto *body = new QWidget();
    auto *lay = new QVBoxLayout(body);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(10);

    auto *sections = new QHBoxLayout();
    sections->setSpacing(6);
    const std::pair<Section, QString> names[] = {
        {Section::General, QStringLiteral("General")},     {Section::Contact, QStringLiteral("Contacto")},
        {Section::Fiscal, QStringLiteral("Fiscal")},       {Section::Address, QStringLiteral("Dirección")},
        {Section::Credit, QStringLiteral("Crédito")},      {Section::Custom, QStringLiteral("Personalizados")},
    };
    for (const auto &[section, name] : names) {
        QPushButton *b = chip(name, body);
        m_sectionButtons[section] = b;
        sections->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, section] { showSection(section); });
    }
    sections->addStretch();
    lay->addLayout(sections);

    m_error = new QLabel(body);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setObjectName(QStringLiteral("ErrorText"));
    m_error->setWordWrap(true);
    m_error->hide();
    lay->addWidget(m_error);

    m_pages = new QStackedWidget(body);
    lay->addWidget(m_pages);
    // Builds a labelled one-line field and registers it in m_inputs under its key. setValues() and
    // values() copy by that key, so a field added through here is filled, read and watched for
    // edits with no further code.
    auto text = [this](const QString &key, const QString &label, QWidget *page, bool wide = false, bool money = false) {
        Input *input = money ? new MoneyInput(page) : new Input(page);
        input->setObjectName(key);
        m_inputs[key] = input;
        place(page, addField(key, label, input, page), wide);
        return input;
    };

    // General.
    QWidget *general = sectionPage(m_pages);
    auto *entityRow = new QWidget(general);
    auto *el = new QHBoxLayout(entityRow);
    el->setContentsMargins(0, 0, 0, 0);
    el->setSpacing(6);
    m_individual = chip(QStringLiteral("Individual"), entityRow);
    m_business = chip(QStringLiteral("Empresa"), entityRow);
    el->addWidget(m_individual);
    el->addWidget(m_business);
    el->addStretch();
    place(general, entityRow, true);
    text(QStringLiteral("supplier_business_name"), QStringLiteral("Razón social / nombre del negocio *"), general, true);
    text(QStringLiteral("prefix"), QStringLiteral("Prefijo"), general);
    text(QStringLiteral("first_name"), QStringLiteral("Nombre *"), general);
    text(QStringLiteral("middle_name"), QStringLiteral("Segundo nombre"), general);
    text(QStringLiteral("last_name"), QStringLiteral("Apellidos"), general);
    text(QStringLiteral("position"), QStringLiteral("Puesto / cargo"), general);
    m_type = new Select(general);
    m_type->setObjectName(QStringLiteral("contactType"));
    m_type->setOptions({{QStringLiteral("customer"), QStringLiteral("Cliente")},
                        {QStringLiteral("supplier"), QStringLiteral("Proveedor")},
                        {QStringLiteral("both"), QStringLiteral("Ambos")}});
    place(general, addField(QStringLiteral("type"), QStringLiteral("Tipo de contacto"), m_type, general), true);
    finishPage(general);

    // Contacto.
    QWidget *contact = sectionPage(m_pages);
    m_phone = new PhoneEntry(contact);
    place(contact, addField(QStringLiteral("mobile"), QStringLiteral("Teléfono móvil"), m_phone, contact), true);
    text(QStringLiteral("landline"), QStringLiteral("Teléfono fijo"), contact);
    text(QStringLiteral("alternate_number"), QStringLiteral("Número alterno"), contact);
    Input *email = text(QStringLiteral("email"), QStringLiteral("Correo"), contact);
    email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_dob = new QDateEdit(contact);
    m_dob->setObjectName(QStringLiteral("dob"));
    m_dob->setCalendarPopup(true);
    m_dob->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // The earliest date stands for none, shown blank.
    m_dob->setMinimumDate(kNoDate);
    // A space, since Qt takes an empty special text as none and would show the minimum date.
    m_dob->setSpecialValueText(QStringLiteral(" "));
    m_dob->setDate(kNoDate);
    m_dob->setMinimumHeight(email->sizeHint().height());
    place(contact, addField(QStringLiteral("dob"), QStringLiteral("Fecha de nacimiento"), m_dob, contact), false);
    finishPage(contact);

    // Fiscal.
    QWidget *fiscal = sectionPage(m_pages);
    m_nit = new NitEntry(QString(), fiscal);
    m_lookup = new Button(QStringLiteral("Consultar"), Button::Variant::Primary, Button::Size::Md, m_nit);
    m_lookup->setObjectName(QStringLiteral("nitLookup"));
    m_lookup->setIconName(QStringLiteral("search"));
    m_nit->addAction(m_lookup);
    // Built by hand, not by addField(), since the label's buddy is the field inside NitEntry and a
    // message line goes below. It still registers in m_boxes, so fieldBox() finds it.
    auto *nitBox = new QWidget(fiscal);
    auto *nl = new QVBoxLayout(nitBox);
    nl->setContentsMargins(0, 0, 0, 0);
    nl->setSpacing(4);
    auto *nitLabel = new QLabel(QStringLiteral("NIT / número fiscal"), nitBox);
    nitLabel->setObjectName(QStringLiteral("FieldLabel"));
    nitLabel->setBuddy(m_nit->field());
    m_nitMessage = new QLabel(nitBox);
    m_nitMessage->setTextFormat(Qt::PlainText);
    m_nitMessage->setObjectName(QStringLiteral("Muted"));
    m_nitMessage->setWordWrap(true);
    m_nitMessage->hide();
    nl->addWidget(nitLabel);
    nl->addWidget(m_nit);
    nl->addWidget(m_nitMessage);
    m_boxes[QStringLiteral("tax_number")] = nitBox;
    place(fiscal, nitBox, true);
    text(QStringLiteral("contact_id"), QStringLiteral("Código de contacto (opcional)"), fiscal, true)
        ->setPlaceholderText(QStringLiteral("Se autogenera si se deja vacío"));
    finishPage(fiscal);

    // Dirección.
    QWidget *address = sectionPage(m_pages);
    text(QStringLiteral("address_line_1"), QStringLiteral("Dirección línea 1"), address);
    text(QStringLiteral("address_line_2"), QStringLiteral("Dirección línea 2"), address);
    text(QStringLiteral("city"), QStringLiteral("Ciudad"), address);
    text(QStringLiteral("state"), QStringLiteral("Departamento / estado"), address);
    text(QStringLiteral("country"), QStringLiteral("País"), address);
    text(QStringLiteral("zip_code"), QStringLiteral("Código postal"), address);
    text(QStringLiteral("land_mark"), QStringLiteral("Zona / referencia"), address);
    text(QStringLiteral("street_name"), QStringLiteral("Calle / avenida"), address);
    text(QStringLiteral("building_number"), QStringLiteral("No. de edificio"), address);
    text(QStringLiteral("additional_number"), QStringLiteral("No. adicional"), address);
    m_shipping = new QPlainTextEdit(address);
    m_shipping->setObjectName(QStringLiteral("shipping_address"));
    m_shipping->setTabChangesFocus(true);
    m_shipping->setFixedHeight(72);
    place(address, addField(QStringLiteral("shipping_address"), QStringLiteral("Dirección de envío"), m_shipping, address), true);
    finishPage(address);

    // Crédito.
    QWidget *credit = sectionPage(m_pages);
    m_group = new Select(credit);
    m_group->setObjectName(QStringLiteral("customerGroup"));
    m_group->setOptions({}, QStringLiteral("Sin grupo"));
    place(credit, addField(QStringLiteral("customer_group_id"), QStringLiteral("Grupo de cliente"), m_group, credit), true);
    // One box holds the length and its unit, so the length is put in m_inputs by hand; setValues()
    // and values() then treat it like the other inputs, while the unit has its own member.
    auto *term = new QWidget(credit);
    auto *tl = new QHBoxLayout(term);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(6);
    auto *termLength = new Input(term);
    termLength->setObjectName(QStringLiteral("pay_term_number"));
    termLength->setPlaceholderText(QStringLiteral("Cantidad"));
    termLength->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), termLength));
    m_inputs[QStringLiteral("pay_term_number")] = termLength;
    m_payTermType = new Select(term);
    m_payTermType->setObjectName(QStringLiteral("payTermType"));
    tl->addWidget(termLength, 1);
    tl->addWidget(m_payTermType, 1);
    place(credit, addField(QStringLiteral("pay_term_number"), QStringLiteral("Término de pago (crédito)"), term, credit), true);
    text(QStringLiteral("credit_limit"), QStringLiteral("Límite de crédito"), credit, false, true);
    text(QStringLiteral("opening_balance"), QStringLiteral("Saldo inicial"), credit, false, true);
    m_status = new Select(credit);
    m_status->setObjectName(QStringLiteral("contactStatus"));
    m_status->setOptions({{QStringLiteral("active"), QStringLiteral("Activo")}, {QStringLiteral("inactive"), QStringLiteral("Inactivo")}});
    place(credit, addField(QStringLiteral("contact_status"), QStringLiteral("Estado"), m_status, credit), false);
    finishPage(credit);

    // Personalizados: labelled and shown from the business's field metadata.
    QWidget *custom = sectionPage(m_pages);
    // The ten boxes are built once, captioned with their keys; refreshFields() later renames,
    // shows or hides them by the metadata.
    for (int i = 1; i <= 10; ++i) text(QStringLiteral("custom_field%1").arg(i), QStringLiteral("custom_field%1").arg(i), custom);
    finishPage(custom);

    setContent(body);

    m_cancel = new Button(QStringLiteral("Cancelar"), Button::Variant::Ghost);
    m_save = new Button(QString(), Button::Variant::Primary);
    m_save->setObjectName(QStringLiteral("contactSave"));
    addFooterWidget(m_cancel);
    addFooterWidget(m_save);

    ErpClient *api = ctx.api.get();
    QueryOptions fieldOptions;
    fieldOptions.enabled = false;  // read only while the editor is open
    m_fields = ctx.queryClient->observe(keys::contactFields(), [api] { return readContactFields(api); }, this, fieldOptions);
    connect(m_fields, &QueryObserver::changed, this, &ContactForm::refreshFields);

    // The Json argument isn't used: save() leaves the id and payload in m_sendingId and m_sending
    // before it calls mutate(), and they are read when the mutation runs.
    m_mutation = new Mutation([this, api](Json) { return saveContact(api, m_sendingId, m_sending); }, this);
    connect(m_mutation, &Mutation::pendingChanged, this, [this](bool pending) {
        m_save->setLoading(pending);
        refreshSave();
    });

    connect(m_individual, &QPushButton::clicked, this, [this] {
        setEntity(kIndividual);
        touched();
    });
    connect(m_business, &QPushButton::clicked, this, [this] {
        setEntity(kBusinessType);
        touched();
    });
    // Connected after the last page is built, since the loop covers just the inputs already in
    // m_inputs.
    for (const auto &[key, input] : m_inputs) connect(input, &QLineEdit::textChanged, this, &ContactForm::touched);
    for (Select *s : {m_type, m_group, m_payTermType, m_status}) connect(s, &Select::valueChanged, this, &ContactForm::touched);
    connect(m_dob, &QDateEdit::dateChanged, this, &ContactForm::touched);
    connect(m_shipping, &QPlainTextEdit::textChanged, this, &ContactForm::touched);
    connect(m_phone->phoneField(), &QLineEdit::textChanged, this, &ContactForm::touched);
    connect(m_nit, &NitEntry::nitChanged, this, [this] {
        touched();
        refreshLookup();
    });
    connect(m_lookup, &QPushButton::clicked, this, &ContactForm::lookupNit);
    connect(m_ctx.session.get(), &Session::changed, this, &ContactForm::refreshLookup);
    connect(m_save, &QPushButton::clicked, this, &ContactForm::save);
    connect(m_cancel, &QPushButton::clicked, this, &ContactForm::close);
    connect(this, &Modal::closeRequested, this, &ContactForm::close);

    // Runs before setValues() so that the pay-term list has its units, the built-in ones if there
    // is no metadata, when a value is chosen in it.
    refreshFields();
    setValues(newContactForm(m_tab));
}

// Wraps a field and its caption in one box, registered in m_boxes so the pair can be hidden
// together. The caption's buddy is the field's focus proxy if it has one, since a composite widget
// passes its focus on. A money field also gets its reason label below.
QWidget *ContactForm::addField(const QString &key, const QString &label, QWidget *field, QWidget *page)
{
    auto *box = new QWidget(page);
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    auto *caption = new QLabel(label, box);
    caption->setObjectName(QStringLiteral("FieldLabel"));
    caption->setBuddy(field->focusProxy() ? field->focusProxy() : field);
    field->setParent(box);
    l->addWidget(caption);
    l->addWidget(field);
    if (auto *money = qobject_cast<MoneyInput *>(field)) l->addWidget(money->reasonLabel());
    m_boxes[key] = box;
    return box;
}

Input *ContactForm::input(const QString &key) const
{
    // find() adds nothing for an unknown key, where [] would leave a null pointer in the map for
    // the loops over m_inputs to use.
    const auto it = m_inputs.find(key);
    return it == m_inputs.end() ? nullptr : it->second;
}

QWidget *ContactForm::fieldBox(const QString &key) const
{
    const auto it = m_boxes.find(key);
    return it == m_boxes.end() ? nullptr : it->second;
}

void ContactForm::openNew(const QString &tabType)
{
    // Set before open(), which picks the title, the button text and the visible boxes by
    // isEditing().
    m_editId = 0;
    open(newContactForm(tabType), tabType);
}

void ContactForm::openEdit(const Contact &contact, const QString &tabType)
{
    m_editId = contact.id;
    // Fills the form at once while the full record is read, and is kept for refreshFull() to fall
    // back on.
    m_listRecord = contact;
    open(contactForm(contact, tabType), tabType);
    ErpClient *api = m_ctx.api.get();
    const std::int64_t id = contact.id;
    QueryFetcher fetcher = [api, id] { return readFullContact(api, id); };
    // One observer serves the edits one after another: the first creates it, later ones point it
    // at the new id and enable it again, as close() and a new contact switch it off.
    if (m_full) {
        m_full->setQuery(keys::contactFull(id), std::move(fetcher));
        m_full->setEnabled(true);
    } else {
        QueryOptions options;
        // A failed read isn't tried again; the form goes on with the list record.
        options.retry = 0;
        m_full = m_ctx.queryClient->observe(keys::contactFull(id), std::move(fetcher), this, options);
        connect(m_full, &QueryObserver::changed, this, &ContactForm::refreshFull);
    }
    // A full record already in the cache may bring no change signal, so it is looked for directly.
    refreshFull();
}

void ContactForm::open(const ContactFormValues &values, const QString &tabType)
{
    // Marks this opening as new, so a look-up or save started in an earlier one no longer touches
    // the form.
    ++m_generation;
    m_tab = tabType;
    // runLookup() returns early for an older opening and leaves this flag alone, so it is cleared
    // here; otherwise further look-ups would stay blocked.
    m_lookingUp = false;
    m_lookup->setLoading(false);
    m_mutation->reset();
    setTitle((isEditing() ? QStringLiteral("Editar ") : QStringLiteral("Nuevo ")) +
             (tabType == QLatin1String("supplier") ? QStringLiteral("proveedor") : QStringLiteral("cliente")));
    m_save->setText(isEditing() ? QStringLiteral("Guardar cambios") : QStringLiteral("Crear"));
    // An opening balance is offered just for a new contact, the status just for an existing one.
    m_boxes[QStringLiteral("opening_balance")]->setVisible(!isEditing());
    m_boxes[QStringLiteral("contact_status")]->setVisible(isEditing());
    if (m_full && !isEditing()) m_full->setEnabled(false);
    setError({});
    setNitMessage({});
    m_phone->clear();
    m_phone->prefixField()->setText(APP.defaultDialPrefix);
    setValues(values);
    // Cleared after the phone was emptied, which can reach touched() outside m_filling. Left true,
    // it would keep refreshFull() from filling in the full record.
    m_touched = false;
    showSection(Section::General);
    m_fields->setEnabled(true);
    // Metadata another screen already read is fresh in the cache: no change will announce it.
    refreshFields();
    refreshLookup();
    setOpen(true);
    // Typing starts in the name, not on the section buttons.
    (m_entity == kBusinessType ? m_inputs[QStringLiteral("supplier_business_name")] : m_inputs[QStringLiteral("first_name")])
        ->setFocus(Qt::PopupFocusReason);
}

void ContactForm::close()
{
    // Answers still under way are for nobody now: the new generation stops them, and the observers
    // are switched off while the dialog is shut.
    ++m_generation;
    m_fields->setEnabled(false);
    if (m_full) m_full->setEnabled(false);
    setOpen(false);
}

// Writes a whole set of values into the widgets. m_filling makes touched() ignore the signals this
// causes, so a fill isn't taken for the person's edit; the save button is then set at the end,
// from the complete values.
void ContactForm::setValues(const ContactFormValues &v)
{
    m_filling = true;
    for (const auto &[key, input] : m_inputs) input->setText(v.value(key));
    m_type->setValue(v.type);
    m_payTermType->setValue(v.payTermType);
    m_status->setValue(v.contactStatus);
    const QString group = v.value(QStringLiteral("customer_group_id"));
    // The options hold ids as qlonglong, so the text is turned into the same type to match one:
    // "7" becomes 7. No group is an empty string.
    m_group->setValue(group.isEmpty() ? QVariant(QString()) : QVariant::fromValue<qlonglong>(group.toLongLong()));
    // Ten characters hold yyyy-MM-dd, so a time after it is cut off. A text that doesn't parse
    // leaves the field blank.
    const QDate dob = QDate::fromString(v.value(QStringLiteral("dob")).left(10), Qt::ISODate);
    m_dob->setDate(dob.isValid() ? dob : kNoDate);
    m_shipping->setPlainText(v.value(QStringLiteral("shipping_address")));
    m_phone->phoneField()->setText(v.value(QStringLiteral("mobile")));
    m_nit->setText(v.value(QStringLiteral("tax_number")));
    setEntity(v.entity);
    m_filling = false;
    refreshSave();
}

// Reads the widgets back under the keys that setValues() uses, so the two must be changed
// together. Hidden boxes are read as well: switching the entity keeps what was typed for the other
// one.
ContactFormValues ContactForm::values() const
{
    ContactFormValues v;
    v.entity = m_entity;
    v.type = m_type->value().toString();
    v.payTermType = m_payTermType->value().toString();
    v.contactStatus = m_status->value().toString();
    for (const auto &[key, input] : m_inputs) v.text[key] = input->text();
    const QVariant group = m_group->value();
    v.text[QStringLiteral("customer_group_id")] = group.toString();
    v.text[QStringLiteral("dob")] = m_dob->date() == kNoDate ? QString() : m_dob->date().toString(Qt::ISODate);
    v.text[QStringLiteral("shipping_address")] = m_shipping->toPlainText();
    v.text[QStringLiteral("mobile")] = m_phone->phoneField()->text();
    v.text[QStringLiteral("tax_number")] = m_nit->text();
    return v;
}

// Shows either the business name or the person's name fields; a text other than business counts as
// individual. It doesn't mark the form touched, since setValues() uses it as well, so the chips'
// click handlers call touched() themselves. The save button is checked again because the entity is
// part of values().
void ContactForm::setEntity(const QString &entity)
{
    m_entity = entity == kBusinessType ? kBusinessType : kIndividual;
    const bool business = m_entity == kBusinessType;
    setChosen(m_individual, !business);
    setChosen(m_business, business);
    m_boxes[QStringLiteral("supplier_business_name")]->setVisible(business);
    for (const char *key : {"prefix", "first_name", "middle_name", "last_name", "position"})
        m_boxes[QString::fromLatin1(key)]->setVisible(!business);
    refreshSave();
}

void ContactForm::showSection(Section section)
{
    m_section = section;
    m_pages->setCurrentIndex(int(section));
    // The dialog takes the height of the section shown, not of the tallest one.
    for (int i = 0; i < m_pages->count(); ++i) {
        const QSizePolicy::Policy p = i == int(section) ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        m_pages->widget(i)->setSizePolicy(p, p);
    }
    m_pages->adjustSize();
    for (const auto &[s, button] : m_sectionButtons) setChosen(button, s == section);
    if (isOpen()) refit();
}

// Records an edit by the person, after which refreshFull() leaves the form alone. During a fill it
// does nothing.
void ContactForm::touched()
{
    if (m_filling) return;
    m_touched = true;
    refreshSave();
}

bool ContactForm::isSaving() const { return m_mutation->isPending(); }

// Also false while a write is pending, so a second press can't send the same contact twice.
bool ContactForm::canSave() const { return contactFormCanSave(values()) && !m_mutation->isPending(); }

void ContactForm::refreshSave() { m_save->setEnabled(canSave()); }

// Refills the form from the full record. It holds back when the form is closed, is for a new
// contact or was edited, so a late answer can't overwrite typing. It may run more than once, for
// cached data and again for the fresh answer.
void ContactForm::refreshFull()
{
    if (!m_full || !isEditing() || !isOpen() || m_touched || !m_full->hasData()) return;
    const Json &data = m_full->data();
    if (!data.is_object()) {
        // The ERP answered an empty list: the list record stands (also over an older full record
        // the cache showed while asking again).
        if (!m_full->isFetching()) setValues(contactForm(m_listRecord, m_tab));
        return;
    }
    Contact full;
    try {
        full = data.get<Contact>();
    } catch (const std::exception &) {
        return;
    }
    // Guards against a record of another contact: its values must not land in this form.
    if (full.id != m_editId) return;
    setValues(contactForm(full, m_tab));
}

// Applies the field metadata: customer groups, pay-term units and custom fields. With none, or
// when it can't be read, there are no groups, the built-in units and no custom section.
void ContactForm::refreshFields()
{
    ContactFields fields;
    if (m_fields->hasData()) {
        try {
            fields = m_fields->data().get<ContactFields>();
        } catch (const std::exception &) {
            fields = {};
        }
    }
    // The old state is put back at the end rather than false, so a call made during a fill doesn't
    // end it early.
    const bool filling = m_filling;
    m_filling = true;  // new options are not the person's edits
    std::vector<SelectOption> groups;
    for (const CustomerGroupRef &g : fields.customer_groups) groups.push_back({QVariant::fromValue<qlonglong>(g.id), g.name});
    // setOptions() replaces the list, so the choice is read before and set again after.
    const QVariant group = m_group->value();
    m_group->setOptions(groups, QStringLiteral("Sin grupo"));
    m_group->setValue(group);
    std::vector<SelectOption> units;
    for (const ContactOption &o : fields.pay_term_types) units.push_back({o.value, o.label});
    if (units.empty()) units = {{QStringLiteral("days"), QStringLiteral("Días")}, {QStringLiteral("months"), QStringLiteral("Meses")}};
    // On the first call the list is empty and has no value to keep, so it starts at days.
    const QVariant unit = m_payTermType->count() ? m_payTermType->value() : QVariant(QStringLiteral("days"));
    m_payTermType->setOptions(units);
    m_payTermType->setValue(unit);
    m_filling = filling;

    bool anyCustom = false;
    for (int i = 1; i <= 10; ++i) {
        const QString key = QStringLiteral("custom_field%1").arg(i);
        const ContactFieldMeta *meta = nullptr;
        for (const ContactFieldMeta &m : fields.custom_fields)
            if (m.key == key) meta = &m;
        const bool shown = meta && meta->enabled;
        anyCustom = anyCustom || shown;
        QWidget *box = m_boxes[key];
        box->setVisible(shown);
        if (auto *caption = box->findChild<QLabel *>())
            caption->setText(meta && meta->label && !meta->label->trimmed().isEmpty() ? *meta->label : key);
    }
    m_sectionButtons[Section::Custom]->setVisible(anyCustom);
    if (!anyCustom && m_section == Section::Custom) showSection(Section::General);
}

void ContactForm::refreshLookup()
{
    m_lookup->setVisible(nitLookupEnabled(m_ctx.session->fel()));
    m_lookup->setEnabled(!m_nit->text().trimmed().isEmpty() && !m_lookingUp);
}

QString ContactForm::nitMessage() const { return m_nitMessage->text(); }

QString ContactForm::errorText() const { return m_error->text(); }

void ContactForm::setError(const QString &text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
    if (isOpen()) refit();
}

void ContactForm::setNitMessage(const QString &text)
{
    m_nitMessage->setText(text);
    m_nitMessage->setVisible(!text.isEmpty());
}

// Repeats the conditions that refreshLookup() sets on the button, so a direct call can't start an
// empty or a second look-up.
void ContactForm::lookupNit()
{
    const QString nit = m_nit->text().trimmed();
    if (nit.isEmpty() || m_lookingUp || !nitLookupEnabled(m_ctx.session->fel())) return;
    // Without the server the look-up would only wait through its retries to fail: at once, with
    // a probe in the background for the next press.
    if (m_ctx.connectivity->isServerOffline()) {
        spawn(m_ctx.connectivity->check().then([](bool) {}));
        setNitMessage(QStringLiteral("No se pudo consultar el NIT."));
        return;
    }
    m_lookingUp = true;
    m_lookup->setLoading(true);
    setNitMessage({});
    refreshLookup();
    runLookup(nit, m_generation);
}

// Takes the NIT by value so that it lives in the coroutine across the wait. An exception becomes
// an empty result, which finishLookup() reports as a failed look-up; a result whose found is false
// is the answer for an unknown NIT.
OwnedTask ContactForm::runLookup(QString nit, std::uint64_t generation)
{
    ErpClient *api = m_ctx.api.get();
    std::optional<NitResult> result;
    try {
        result = co_await nitLookup(*api, nit);
    } catch (...) {
        result.reset();
    }
    // Opened afresh meanwhile: the answer is for nobody.
    if (m_generation != generation) co_return;
    finishLookup(std::move(result));
}

// Puts the answer into the form. The values go in outside m_filling, so they count as edits and a
// full record arriving later doesn't overwrite them.
void ContactForm::finishLookup(std::optional<NitResult> result)
{
    m_lookingUp = false;
    m_lookup->setLoading(false);
    refreshLookup();
    if (!result) {
        setNitMessage(QStringLiteral("No se pudo consultar el NIT."));
        return;
    }
    if (!result->found) {
        setNitMessage(QStringLiteral("NIT no encontrado. Escribe los datos manualmente."));
        return;
    }
    const NitResult &r = *result;
    auto fill = [this](const char *key, const std::optional<QString> &v) {
        // What the answer lacks stays as typed.
        if (v && !v->isEmpty()) m_inputs[QString::fromLatin1(key)]->setText(*v);
    };
    fill("first_name", r.firstName ? r.firstName : r.taxName);
    QStringList last;
    if (r.middleName) last << *r.middleName;
    if (r.lastName) last << *r.lastName;
    if (!last.isEmpty()) m_inputs[QStringLiteral("last_name")]->setText(last.join(QLatin1Char(' ')));
    fill("supplier_business_name", r.businessName);
    fill("email", r.email);
    const QString digits = nitDigits(m_nit->text());
    if (!digits.isEmpty()) m_inputs[QStringLiteral("contact_id")]->setText(digits);
    // Shows the tax name, else the business name, else a plain word for found.
    setNitMessage(QStringLiteral("SAT: ") + r.taxName.value_or(r.businessName.value_or(QStringLiteral("encontrado"))));
}

// Sends the form. The id, payload and generation are taken now, so what is typed or opened during
// the write changes neither what is sent nor which opening the answer belongs to.
void ContactForm::save()
{
    if (!canSave()) return;
    setError({});
    const bool creating = !isEditing();
    m_sendingId = m_editId;
    m_sending = contactPayload(values(), creating, m_phone->mobileToSend());
    const std::uint64_t generation = m_generation;
    const std::int64_t id = m_editId;
    m_mutation->mutate(
        nullptr,
        [this, generation, id](const Json &result) {
            // The caches are marked stale before the generation check: the write happened, even if
            // the dialog was closed or opened afresh meanwhile.
            m_ctx.queryClient->invalidate(keys::contactsAll());
            if (id > 0) m_ctx.queryClient->invalidate(keys::contactFull(id));
            if (generation != m_generation) return;
            // Stays default-built when the answer holds no readable contact; saved is emitted all
            // the same, so receivers must not count on a filled one.
            Contact contact;
            if (result.is_object()) {
                try {
                    contact = result.get<Contact>();
                } catch (const std::exception &) {
                }
            }
            // Closed first, so whoever receives saved finds the dialog shut.
            close();
            emit saved(contact);
        },
        [this, generation](std::exception_ptr error) {
            // A failure leaves the dialog open with its values for another try; one from an
            // earlier opening isn't shown.
            if (generation == m_generation) setError(writeFailureText(error, QStringLiteral("No se pudo guardar.")));
        });
}

} // namespace tdx
