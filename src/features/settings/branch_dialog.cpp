/*
 * Edits a branch's contact data and invoice format in a modal form. openDialog() enables two
 * queries, for the branch and for the formats, which may answer in either order; fillFromBranch()
 * writes the fields and applyFormats() fills the drop-downs. The chosen formats live in m_schemeId
 * and m_layoutId, so a choice survives when the options are rebuilt. save() gathers the form with
 * changes() and sends it as JSON through m_mutation; on success the dialog closes first and then
 * emits saved().
 */
#include "features/settings/branch_dialog.h"

#include "components/ui/button.h"
#include "components/ui/input.h"
#include "components/ui/select.h"
#include "lib/api.h"
#include "lib/erp/catalog.h"
#include "lib/error_text.h"
#include "lib/query_client.h"
#include "lib/erp/business_admin.h"
#include "lib/query_keys.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tdx {

namespace {

// The placeholder entry of both drop-downs (value "").
const QString kNoChoice = QStringLiteral("—");

// Fetchers run outside the dialog: the cache owns them and they may outlive it.
QCoro::Task<Json> fetchBranch(ErpClient *api, long long id)
{
    const LocationDetail detail = co_await getLocation(*api, id);
    co_return Json(detail);
}

QCoro::Task<Json> fetchFormats(ErpClient *api)
{
    const InvoiceFormats formats = co_await getInvoiceFormats(*api);
    co_return Json(formats);
}

QCoro::Task<Json> putBranch(ErpClient *api, long long id, LocationEdit edit)
{
    const std::optional<LocationDetail> updated = co_await updateLocation(*api, id, std::move(edit));
    // An update that returns no branch becomes JSON null, not an error; save() does not use the
    // answer in either case.
    co_return updated ? Json(*updated) : Json(nullptr);
}

std::optional<QString> trimmedOrNone(const QString &text)
{
    // A text of only spaces counts as empty: "  " gives nothing, " Lima " gives "Lima".
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

// No id and id 0 both become the empty text, which is the value of the placeholder entry.
QString idText(const std::optional<long long> &id) { return id && *id != 0 ? QString::number(*id) : QString(); }

// The way back from idText(): "7" gives 7, while "" does not parse and gives no id, as "0" does.
std::optional<long long> idOf(const QString &text)
{
    bool ok = false;
    const long long id = text.toLongLong(&ok);
    if (!ok || id == 0) return std::nullopt;
    return id;
}

// Rebuilds the edit that save() turned into JSON, because the mutation carries its input in that
// form. A field added to changes() must be read here too, or it is lost before the request.
LocationEdit editOf(const Json &j)
{
    LocationEdit e;
    const auto text = [&j](const char *m) { return wire::optText(j, m); };
    e.name = text("name");
    e.mobile = text("mobile");
    e.email = text("email");
    e.city = text("city");
    e.website = text("website");
    // The ids are read only when their key is present; otherwise the field keeps its default.
    if (j.contains("invoice_scheme_id")) e.invoice_scheme_id = wire::optId(j, "invoice_scheme_id");
    if (j.contains("invoice_layout_id")) e.invoice_layout_id = wire::optId(j, "invoice_layout_id");
    return e;
}

} // namespace

BranchDialog::BranchDialog(QWidget *anchor, ErpClient *api, QueryClient *queries, long long locationId)
    : Modal(anchor, QStringLiteral("Editar sucursal")), m_locationId(locationId)
{
    setObjectName(QStringLiteral("BranchDialog"));
    auto *form = new QWidget();
    auto *lay = new QVBoxLayout(form);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(6);
    // Adds a caption and, below it, its field, so the order of the calls is the order on the form.
    auto label = [form, lay](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, form);
        l->setObjectName(QStringLiteral("FieldLabel"));
        l->setBuddy(buddy);
        lay->addWidget(l);
        lay->addWidget(buddy);
    };
    m_name = new Input(form);
    m_mobile = new Input(form);
    m_city = new Input(form);
    m_email = new Input(form);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_website = new Input(form);
    m_website->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    label(QStringLiteral("Nombre de la sucursal *"), m_name);
    label(QStringLiteral("Teléfono"), m_mobile);
    label(QStringLiteral("Ciudad"), m_city);
    label(QStringLiteral("Correo"), m_email);
    label(QStringLiteral("Sitio web"), m_website);

    lay->addSpacing(10);
    auto *caption = new QLabel(QStringLiteral("Formato de factura"), form);
    caption->setObjectName(QStringLiteral("CardTitle"));
    lay->addWidget(caption);
    m_scheme = new Select(form);
    m_layout = new Select(form);
    // Until applyFormats() runs, both drop-downs offer only the placeholder.
    m_scheme->setOptions({}, kNoChoice);
    m_layout->setOptions({}, kNoChoice);
    label(QStringLiteral("Esquema (numeración)"), m_scheme);
    label(QStringLiteral("Diseño / layout"), m_layout);
    auto *note = new QLabel(QStringLiteral("El logo y el contenido detallado del layout se diseñan en Tiendix web; aquí "
                                           "eliges cuál usa esta sucursal."),
                            form);
    note->setObjectName(QStringLiteral("Muted"));
    note->setWordWrap(true);
    lay->addSpacing(2);
    lay->addWidget(note);

    m_error = new ErrorLine(form);
    lay->addWidget(m_error);
    setContent(form);

    m_cancel = new Button(QStringLiteral("Cancelar"), Button::Variant::Ghost);
    m_save = new Button(QStringLiteral("Guardar"), Button::Variant::Primary);
    addFooterWidget(m_cancel);
    addFooterWidget(m_save);
    // Called once by hand, after m_save exists: the name starts empty and no textChanged has
    // fired, so "Guardar" would otherwise begin enabled.
    refreshSaveEnabled();

    // Nothing loads until the dialog opens.
    QueryOptions options;
    options.enabled = false;
    m_branchQuery = queries->observe(keys::location(locationId),
                                     [api, locationId] { return fetchBranch(api, locationId); }, this, options);
    m_formatsQuery = queries->observe(keys::invoiceFormats(), [api] { return fetchFormats(api); }, this, options);
    connect(m_branchQuery, &QueryObserver::changed, this, &BranchDialog::fillFromBranch);
    connect(m_formatsQuery, &QueryObserver::changed, this, &BranchDialog::applyFormats);

    m_mutation = new Mutation([api, locationId](Json input) { return putBranch(api, locationId, editOf(input)); }, this);
    // A save makes the cached branch out of date, so its key is invalidated and the old values are
    // not taken as current.
    m_mutation->setInvalidates(queries, {keys::location(locationId)});
    connect(m_mutation, &Mutation::pendingChanged, m_save, &Button::setLoading);

    connect(m_name, &QLineEdit::textChanged, this, &BranchDialog::refreshSaveEnabled);
    // Only a choice by the user may change the stored id. applyFormats() also moves the selection
    // while it replaces the options, and without the flag that could overwrite the id it is about
    // to select.
    connect(m_scheme, &Select::valueChanged, this, [this](const QVariant &v) {
        if (!m_applying) m_schemeId = v.toString();
    });
    connect(m_layout, &Select::valueChanged, this, [this](const QVariant &v) {
        if (!m_applying) m_layoutId = v.toString();
    });
    // The modal's own close request and "Cancelar" share one path, so both also switch the queries
    // off.
    connect(this, &Modal::closeRequested, this, &BranchDialog::closeDialog);
    connect(m_cancel, &QPushButton::clicked, this, &BranchDialog::closeDialog);
    connect(m_save, &QPushButton::clicked, this, &BranchDialog::save);
}

void BranchDialog::openDialog()
{
    setOpen(true);
    m_branchQuery->setEnabled(true);
    m_formatsQuery->setEnabled(true);
    // Cached answers are there at once.
    fillFromBranch();
    // Called here as well, because fillFromBranch() returns early when the branch has not arrived
    // or was already filled in, and the formats may be ready by then.
    applyFormats();
}

void BranchDialog::closeDialog()
{
    m_branchQuery->setEnabled(false);
    m_formatsQuery->setEnabled(false);
    // closed() is emitted only when the dialog was open, so a repeated call does not announce it
    // twice.
    if (!isOpen()) return;
    setOpen(false);
    emit closed();
}

void BranchDialog::fillFromBranch()
{
    // Once: a later refetch must not overwrite what the user is typing. While a fetch runs the
    // cached copy may predate a save, so the answer is awaited (and the copy used if it fails).
    if (m_filled || m_branchQuery->isFetching() || !m_branchQuery->hasData() || !m_branchQuery->data().is_object())
        return;
    const LocationDetail b = m_branchQuery->data().get<LocationDetail>();
    m_filled = true;
    // Setting the text fires textChanged, so a loaded name also enables "Guardar" through
    // refreshSaveEnabled().
    m_name->setText(b.name);
    m_mobile->setText(b.mobile.value_or(QString()));
    m_email->setText(b.email.value_or(QString()));
    m_city->setText(b.city.value_or(QString()));
    m_website->setText(b.website.value_or(QString()));
    // Stored before applyFormats(), which selects by these ids. If the formats are still on their
    // way, the ids wait here and are applied when that query answers.
    m_schemeId = idText(b.invoice_scheme_id);
    m_layoutId = idText(b.invoice_layout_id);
    applyFormats();
}

void BranchDialog::applyFormats()
{
    // Stays empty without an answer, which leaves only the placeholder to choose.
    InvoiceFormats formats;
    if (m_formatsQuery->hasData()) formats = m_formatsQuery->data().get<InvoiceFormats>();
    std::vector<SelectOption> schemes;
    // Option values are ids as text, the form idText() gives the stored ids, so the two can match:
    // scheme 7 is "7" in both.
    for (const InvoiceScheme &s : formats.schemes) schemes.push_back({QString::number(s.id), s.name});
    std::vector<SelectOption> layouts;
    for (const InvoiceLayout &l : formats.layouts) layouts.push_back({QString::number(l.id), l.name});
    // Covers the option changes as well as the selection. The values are set after the options, so
    // that the entry to select is already there.
    m_applying = true;
    m_scheme->setOptions(schemes, kNoChoice);
    m_layout->setOptions(layouts, kNoChoice);
    m_scheme->setValue(m_schemeId);
    m_layout->setValue(m_layoutId);
    m_applying = false;
}

void BranchDialog::refreshSaveEnabled() { m_save->setEnabled(!m_name->text().trimmed().isEmpty()); }

// Takes the whole form, not just the fields that differ from the loaded branch.
LocationEdit BranchDialog::changes() const
{
    LocationEdit e;
    e.name = m_name->text().trimmed();
    // Empty contact fields are left out rather than sent empty.
    e.mobile = trimmedOrNone(m_mobile->text());
    e.email = trimmedOrNone(m_email->text());
    e.city = trimmedOrNone(m_city->text());
    e.website = trimmedOrNone(m_website->text());
    // Read from the stored ids, not from the drop-downs: if the branch came with scheme 7 and the
    // formats did not load, 7 is still sent. The placeholder gives no id.
    e.invoice_scheme_id = idOf(m_schemeId);
    e.invoice_layout_id = idOf(m_layoutId);
    return e;
}

void BranchDialog::save()
{
    // A save already under way blocks another, so a second click cannot send the edit twice. The
    // name is checked again because it is the one required field.
    if (m_mutation->isPending() || m_name->text().trimmed().isEmpty()) return;
    m_error->setError({});
    // One copy serves both the request and saved(), so receivers get what was sent even if a field
    // changes in the meantime.
    const LocationEdit edit = changes();
    // On failure the dialog stays open with the fields as they are and shows the reason, so the
    // user can correct them and save again.
    m_mutation->mutate(
        Json(edit),
        [this, edit](const Json &) {
            closeDialog();
            emit saved(edit);
        },
        [this](std::exception_ptr error) { m_error->setError(saveErrorText(error)); });
}

QString BranchDialog::saveErrorText(std::exception_ptr error)
{
    return writeFailureText(error, QStringLiteral("No se pudo guardar."));
}

} // namespace tdx
