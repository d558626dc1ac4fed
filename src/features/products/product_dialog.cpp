/*
 * Runs the form that creates a product or changes an existing one. Opening it sets or empties
 * m_editing, which decides the wording, the fields shown, what is required and which request is
 * sent. The same step clears the form and switches on the queries that fill the four selects;
 * closing switches them off. On saving, the typed texts are gathered as they are, turned into a
 * NewProduct or a ProductChanges, and parked in the m_sending members, from which the mutation
 * takes them. A photo chosen on this machine is kept as a data URL in m_image, apart from the URL
 * of the photo the product already has.
 */
#include "components/ui/form_label.h"
#include "features/products/product_dialog.h"

#include "components/page/form_write.h"
#include "components/ui/button.h"
#include "components/ui/icon.h"
#include "components/ui/input.h"
#include "components/ui/money_input.h"
#include "components/ui/photo_cache.h"
#include "components/ui/select.h"
#include "core/app_context.h"
#include "features/products/product_reads.h"
#include "host/async.h"
#include "host/printing/blocking_task.h"
#include "lib/erp/catalog.h"
#include "lib/error_text.h"
#include "lib/image_data_url.h"
#include "lib/num.h"
#include "lib/query_client.h"
#include "lib/query_keys.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace tdx {

namespace {

// Half an hour, 1,800,000 ms: reopening the dialog within that time can use the lists already
// read.
constexpr std::int64_t kDialogTaxonomyStaleMs = 30 * 60 * 1000;
constexpr int kPreviewSide = 60;

// The id decides: with one the changes are sent and `created` is ignored, without one the other
// way round. The arguments are taken by value so that they live in the coroutine while it waits;
// `api` is only a pointer and must outlive the request.
QCoro::Task<Json> saveProduct(ErpClient *api, std::optional<long long> id, NewProduct created, ProductChanges changes)
{
    if (id) co_return Json(co_await updateProduct(*api, *id, std::move(changes)));
    co_return Json(co_await createProduct(*api, std::move(created)));
}

// A label above its field, as one cell of the form's grid.
QWidget *field(const QString &label, QWidget *input, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    l->addWidget(fieldLabel(label, w));
    l->addWidget(input);
    // A price field brings its own label for the reason a text is refused, placed in the same cell
    // right under the field.
    if (auto *money = qobject_cast<MoneyInput *>(input)) l->addWidget(money->reasonLabel());
    return w;
}

// The pattern takes up to nine digits, then one separator with up to four decimals, and each part
// may be missing. "12,5" and an empty field pass, a tenth digit does not.
Input *numberInput(const QString &placeholder, QWidget *parent)
{
    auto *i = new Input(parent);
    i->setPlaceholderText(placeholder);
    // A positive amount; a comma is read as the decimal point.
    i->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d{0,9}([.,]\\d{0,4})?$")), i));
    return i;
}

// A price as typed: "1,500" is fifteen hundred (see readTypedAmount).
std::optional<double> priceOf(const QString &text) { return readTypedAmount(text).value; }

// Unlike in priceOf, a comma is always a decimal point here: "2,5" becomes "2.5", and "1,500"
// would be one and a half. An empty text is no number, not 0.
std::optional<double> numberOf(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return toNum(t);
}

// A selected value that is not a number, or not above 0, counts as nothing chosen.
std::optional<long long> idOf(const Select *select)
{
    bool ok = false;
    const qlonglong id = select->value().toLongLong(&ok);
    return ok && id > 0 ? std::optional<long long>(id) : std::nullopt;
}

// A query with no answer yet gives an empty list, so the selects can be filled at any moment.
template <class T>
std::vector<T> recordsOf(const QueryObserver *q)
{
    return q->hasData() ? readableRecordsOf<T>(q->data()) : std::vector<T>{};
}

// The price as the form shows it: no trailing zeros, empty for 0.
QString priceText(double price)
{
    if (price == 0) return {};
    QString text = QString::number(price, 'f', 2);
    // Only a full ".00" is cut: 1500 gives "1500", but 12.5 gives "12.50".
    if (text.endsWith(QStringLiteral(".00"))) text.chop(3);
    return text;
}

} // namespace

NewProduct newProductOf(const ProductFormValues &form)
{
    NewProduct p;
    p.name = form.name.trimmed();
    // The 0 is only a fallback: canSave() does not let a new product through without a unit.
    p.unit_id = form.unitId.value_or(0);
    p.category_id = form.categoryId;
    p.brand_id = form.brandId;
    p.tax = form.taxId;
    p.single_dpp = priceOf(form.purchasePrice);
    p.single_dsp_inc_tax = priceOf(form.sellingPrice);
    p.alert_quantity = numberOf(form.alertQuantity);
    // A blank SKU is left unset instead of being sent as an empty text.
    if (!form.sku.trimmed().isEmpty()) p.sku = form.sku.trimmed();
    p.image = form.image;
    return p;
}

// Carries neither the SKU nor the alert quantity, in step with openEdit(), which hides both
// fields. A unit that was not chosen stays empty, which the select words as no change.
ProductChanges productChangesOf(const ProductFormValues &form)
{
    ProductChanges c;
    c.name = form.name.trimmed();
    c.unit_id = form.unitId;
    c.category_id = form.categoryId;
    c.brand_id = form.brandId;
    c.tax = form.taxId;
    c.single_dpp = priceOf(form.purchasePrice);
    c.single_dsp_inc_tax = priceOf(form.sellingPrice);
    c.image = form.image;
    return c;
}

ProductDialog::ProductDialog(QWidget *anchor, AppContext &ctx, PhotoCache *photos)
    : Modal(anchor, QStringLiteral("Nuevo producto"), ModalSize::Lg), m_ctx(ctx), m_photos(photos)
{
    setObjectName(QStringLiteral("ProductDialog"));
    // One thread, so photos chosen in quick succession are processed one after the other.
    m_pictures.setMaxThreadCount(1);
    auto *content = new QWidget();
    auto *lay = new QVBoxLayout(content);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(8);

    // The photo: a button holding the preview and its two lines of text.
    m_photoButton = new QPushButton(content);
    m_photoButton->setObjectName(QStringLiteral("PhotoButton"));
    m_photoButton->setAccessibleName(QStringLiteral("Foto del producto"));
    m_photoButton->setMinimumHeight(kPreviewSide + 16);
    m_photoButton->setCursor(Qt::PointingHandCursor);
    auto *pl = new QHBoxLayout(m_photoButton);
    pl->setContentsMargins(8, 8, 8, 8);
    pl->setSpacing(14);
    m_preview = new QLabel(m_photoButton);
    m_preview->setObjectName(QStringLiteral("PhotoPreview"));
    m_preview->setFixedSize(kPreviewSide, kPreviewSide);
    m_preview->setAlignment(Qt::AlignCenter);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto *photoTitle = new QLabel(QStringLiteral("Foto del producto"), m_photoButton);
    photoTitle->setObjectName(QStringLiteral("DetailStrong"));
    auto *photoHint = new QLabel(QStringLiteral("Opcional · se ajusta automáticamente."), m_photoButton);
    photoHint->setObjectName(QStringLiteral("Muted"));
    texts->addStretch();
    texts->addWidget(photoTitle);
    texts->addWidget(photoHint);
    texts->addStretch();
    pl->addWidget(m_preview);
    pl->addLayout(texts, 1);
    // The labels lie on top of the button; this lets the mouse through to it, so the whole area
    // works as one button.
    for (QWidget *w : {static_cast<QWidget *>(m_preview), static_cast<QWidget *>(photoTitle), static_cast<QWidget *>(photoHint)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    lay->addWidget(m_photoButton);

    m_name = new Input(content);
    m_name->setObjectName(QStringLiteral("ProductName"));
    m_name->setMaxLength(255);
    lay->addWidget(field(QStringLiteral("Nombre del producto *"), m_name, content));

    m_unit = new Select(content);
    m_unit->setObjectName(QStringLiteral("ProductUnit"));
    m_unit->setAccessibleName(QStringLiteral("Unidad"));
    m_category = new Select(content);
    m_category->setObjectName(QStringLiteral("ProductCategory"));
    m_category->setAccessibleName(QStringLiteral("Categoría"));
    m_brand = new Select(content);
    m_brand->setObjectName(QStringLiteral("ProductBrand"));
    m_brand->setAccessibleName(QStringLiteral("Marca"));
    m_tax = new Select(content);
    m_tax->setObjectName(QStringLiteral("ProductTax"));
    m_tax->setAccessibleName(QStringLiteral("Impuesto"));
    for (Select *s : {m_unit, m_category, m_brand, m_tax}) {
        // The width follows a fixed count of characters rather than the longest option, so a long
        // category or brand name cannot stretch the dialog.
        s->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        s->setMinimumContentsLength(10);
    }
    m_purchase = new MoneyInput(content);
    m_purchase->setPlaceholderText(QStringLiteral("0.00"));
    m_purchase->setObjectName(QStringLiteral("ProductPurchasePrice"));
    m_selling = new MoneyInput(content);
    m_selling->setPlaceholderText(QStringLiteral("0.00"));
    m_selling->setObjectName(QStringLiteral("ProductSellingPrice"));
    m_sku = new Input(content);
    m_sku->setObjectName(QStringLiteral("ProductSku"));
    m_sku->setMaxLength(64);
    m_alert = numberInput(QStringLiteral("0"), content);
    m_alert->setObjectName(QStringLiteral("ProductAlert"));

    auto *grid = new QGridLayout();
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->addWidget(m_unit, 0, 0);
    grid->addWidget(m_category, 0, 1);
    grid->addWidget(m_brand, 1, 0);
    grid->addWidget(m_tax, 1, 1);
    grid->addWidget(field(QStringLiteral("Precio compra"), m_purchase, content), 2, 0);
    grid->addWidget(field(QStringLiteral("Precio venta (c/imp.)"), m_selling, content), 2, 1);
    // These two cells are kept as members because openEdit() hides them whole, label included.
    m_skuField = field(QStringLiteral("SKU (opcional)"), m_sku, content);
    m_alertField = field(QStringLiteral("Alerta stock bajo"), m_alert, content);
    grid->addWidget(m_skuField, 3, 0);
    grid->addWidget(m_alertField, 3, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    lay->addLayout(grid);

    m_error = new ErrorLine(content);
    lay->addWidget(m_error);
    setContent(content);

    m_cancel = new Button(QStringLiteral("Cancelar"), Button::Variant::Ghost);
    m_save = new Button(QStringLiteral("Crear producto"), Button::Variant::Primary);
    m_save->setObjectName(QStringLiteral("ProductSave"));
    addFooterWidget(m_cancel);
    addFooterWidget(m_save);

    // The four lists are read only while the dialog is open.
    ErpClient *api = ctx.api.get();
    QueryOptions options;
    // The observers start switched off; setReading() turns them on and off with the dialog.
    options.enabled = false;
    options.staleTimeMs = kDialogTaxonomyStaleMs;
    QueryClient &qc = *ctx.queryClient;
    m_units = qc.observe(keys::units(), [api] { return fetchUnitsJson(api); }, this, options);
    m_categories = qc.observe(keys::categories(), [api] { return fetchCategoriesJson(api); }, this, options);
    m_brands = qc.observe(keys::brands(), [api] { return fetchBrandsJson(api); }, this, options);
    m_taxes = qc.observe(keys::taxes(), [api] { return fetchTaxesJson(api); }, this, options);
    for (QueryObserver *q : {m_units, m_categories, m_brands, m_taxes})
        connect(q, &QueryObserver::changed, this, &ProductDialog::refreshOptions);

    // The Json argument is not used: what to send is copied from the m_sending members when the
    // mutation runs, so submit() must fill them first.
    m_mutation = new Mutation([this, api](Json) { return saveProduct(api, m_sendingId, m_sendingNew, m_sendingChanges); }, this);
    // Saving a product makes the cached stock answers out of date, so they are tied to this
    // mutation.
    m_mutation->setInvalidates(ctx.queryClient.get(), {keys::stockAll()});
    connect(m_mutation, &Mutation::pendingChanged, m_save, &Button::setLoading);

    if (m_photos) connect(m_photos, &PhotoCache::photoReady, this, [this](const QString &url) {
            // The cache reports other products' photos too, so the URL is compared. A photo chosen
            // in the meantime wins over one that arrives late.
            if (url == m_remotePhoto && !m_image) showRemotePreview();
        });
    connect(m_photoButton, &QPushButton::clicked, this, [this] { spawn(choosePhoto()); });
    connect(m_name, &QLineEdit::textChanged, this, &ProductDialog::refreshButton);
    connect(m_purchase, &QLineEdit::textChanged, this, &ProductDialog::refreshButton);
    connect(m_selling, &QLineEdit::textChanged, this, &ProductDialog::refreshButton);
    connect(m_unit, &Select::valueChanged, this, &ProductDialog::refreshButton);
    connect(m_save, &QPushButton::clicked, this, &ProductDialog::submit);
    // Cancelling goes through setReading(), so the queries stop as well. The typed values stay
    // until the next opening clears them.
    connect(m_cancel, &QPushButton::clicked, this, [this] { setReading(false); });
    connect(this, &Modal::closeRequested, this, [this] { setReading(false); });
    // Comes last because it touches the fields, the preview, the error line and the save button,
    // which must all exist by then.
    clear();
}

void ProductDialog::openNew()
{
    // Before clear() and refreshOptions(): both end in canSave(), and the unit's wording also
    // depends on whether a product is being edited.
    m_editing.reset();
    clear();
    setTitle(QStringLiteral("Nuevo producto"));
    m_save->setText(QStringLiteral("Crear producto"));
    m_skuField->show();
    m_alertField->show();
    refreshOptions();
    setReading(true);
}

void ProductDialog::openEdit(const Product &product)
{
    m_editing = product.id;
    // Has to come before the fields are filled, since it empties them and m_remotePhoto. Purchase
    // price, unit, category, brand and tax are not filled in afterwards and start empty.
    clear();
    setTitle(QStringLiteral("Editar producto"));
    m_save->setText(QStringLiteral("Guardar cambios"));
    m_skuField->hide();
    m_alertField->hide();
    m_name->setText(product.name);
    m_sku->setText(product.sku.value_or(QString()));
    m_selling->setText(priceText(productPrice(product)));
    m_remotePhoto = product.image_url.value_or(QString());
    showRemotePreview();
    refreshOptions();
    setReading(true);
}

void ProductDialog::setReading(bool open)
{
    for (QueryObserver *q : {m_units, m_categories, m_brands, m_taxes}) q->setEnabled(open);
    setOpen(open);
    if (open) {
        // Done once the dialog is open, when the callers have already shown or hidden the SKU and
        // alert cells.
        refit();
        m_name->setFocus();
    }
}

// Empties the form but leaves m_editing alone: the callers set or reset it beforehand, so the
// button is judged for the right mode.
void ProductDialog::clear()
{
    for (Input *i : {m_name, static_cast<Input *>(m_purchase), static_cast<Input *>(m_selling), m_sku, m_alert}) i->clear();
    for (Select *s : {m_unit, m_category, m_brand, m_tax}) s->setCurrentIndex(0);
    m_image.reset();
    m_remotePhoto.clear();
    showPreview({});
    m_error->setError({});
    refreshButton();
}

// Runs on opening and again whenever one of the four lists changes, and rebuilds all of them each
// time. Records without a positive id are left out, as idOf() would read them as no choice.
void ProductDialog::refreshOptions()
{
    std::vector<SelectOption> units, categories, brands, taxes;
    for (const Unit &u : recordsOf<Unit>(m_units))
        if (u.id > 0) units.push_back({QVariant::fromValue<qlonglong>(u.id), u.actual_name});
    // Root categories only: the taxonomy answer lists them with their sub-categories nested.
    for (const Category &c : recordsOf<Category>(m_categories))
        if (c.id > 0) categories.push_back({QVariant::fromValue<qlonglong>(c.id), c.name});
    for (const Brand &b : recordsOf<Brand>(m_brands))
        if (b.id > 0) brands.push_back({QVariant::fromValue<qlonglong>(b.id), b.name});
    for (const Tax &t : recordsOf<Tax>(m_taxes))
        if (t.id > 0) taxes.push_back({QVariant::fromValue<qlonglong>(t.id), t.name});
    {
        // Only this select's valueChanged is connected to refreshButton(). Silencing it during the
        // rebuild leaves the one call at the end, with all lists in place.
        const QSignalBlocker quiet(m_unit);
        m_unit->setOptions(units, isEditing() ? QStringLiteral("Unidad (sin cambio)") : QStringLiteral("Unidad *"));
    }
    m_category->setOptions(categories, QStringLiteral("Categoría"));
    m_brand->setOptions(brands, QStringLiteral("Marca"));
    m_tax->setOptions(taxes, QStringLiteral("Impuesto"));
    refreshButton();
}

// The texts are taken as typed; trimming and reading numbers is left to newProductOf() and
// productChangesOf(). The image is only one chosen here, so an edit that keeps the existing photo
// carries none.
ProductFormValues ProductDialog::values() const
{
    ProductFormValues v;
    v.name = m_name->text();
    v.sku = m_sku->text();
    v.purchasePrice = m_purchase->text();
    v.sellingPrice = m_selling->text();
    v.alertQuantity = m_alert->text();
    v.unitId = idOf(m_unit);
    v.categoryId = idOf(m_category);
    v.brandId = idOf(m_brand);
    v.taxId = idOf(m_tax);
    v.image = m_image;
    return v;
}

// A name of spaces counts as empty, and a price the field refuses blocks saving. The unit is
// required only for a new product.
bool ProductDialog::canSave() const
{
    if (m_name->text().trimmed().isEmpty()) return false;
    if (m_purchase->refused() || m_selling->refused()) return false;
    return isEditing() || idOf(m_unit).has_value();
}

void ProductDialog::refreshButton() { m_save->setEnabled(canSave()); }

// isHidden() asks about the line itself, so the text can be read even while the dialog around it
// is not on screen.
QString ProductDialog::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }

// Relies on the "empty" property that showPreview() sets on each call; the constructor's clear()
// makes the first one.
bool ProductDialog::photoShown() const { return !m_preview->property("empty").toBool(); }

QString ProductDialog::photoPreviewText() const { return m_preview->text(); }

// A null pixmap means no photo and brings the camera icon. A real one is scaled to fit the square:
// 1200 x 800 becomes 60 x 40.
void ProductDialog::showPreview(const QPixmap &pixmap)
{
    m_preview->setText({});
    if (pixmap.isNull()) {
        // The camera is drawn as a picture: as text, the theme's label font would spell out the
        // icon's name instead.
        const QColor ink = m_preview->palette().color(QPalette::WindowText);
        m_preview->setPixmap(materialIcon(QStringLiteral("add_a_photo"), 30, ink).pixmap(30, 30));
        m_preview->setProperty("empty", true);
    } else {
        m_preview->setPixmap(pixmap.scaled(m_preview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        m_preview->setProperty("empty", false);
    }
}

void ProductDialog::showRemotePreview()
{
    if (m_remotePhoto.isEmpty() || !m_photos) {
        showPreview({});
        return;
    }
    // Shared with the cards: a photo already painted shows at once, else when it arrives.
    showPreview(m_photos->photo(m_remotePhoto));
}

// The dialog may be gone after each wait, so `self` is checked before a member is touched again.
// Cancelling the chooser, or a picture that fails, leaves the earlier photo and its preview as
// they were.
QCoro::Task<> ProductDialog::choosePhoto()
{
    QPointer<ProductDialog> self(this);
    FileChooser *chooser = m_ctx.host.fileChooser.get();
    if (!chooser) co_return;
    const QString title = QStringLiteral("Foto del producto");
    const QString filter = QStringLiteral("Imágenes (*.png *.jpg *.jpeg *.webp *.bmp *.gif)");
    const std::optional<QString> path = co_await chooser->chooseFile(title, filter);
    if (!self || !path) co_return;
    // Decoding and shrinking a phone photo takes a moment: off the interface thread.
    // The data URL, or the reason it could not be made.
    std::function<std::pair<QString, QString>()> work = [file = *path]() -> std::pair<QString, QString> {
        // Runs on the worker thread and uses nothing of the dialog, only its own copy of the path.
        // An ImageError is turned into the second half of the pair, so the reason comes back as
        // plain data.
        try {
            return {imageToDataUrl(file), QString()};
        } catch (const ImageError &e) {
            return {QString(), e.name()};
        }
    };
    QCoro::Task<std::pair<QString, QString>> job = runBlocking<std::pair<QString, QString>>(m_pictures, std::move(work));
    const std::pair<QString, QString> made = co_await std::move(job);
    if (!self) co_return;
    const QString &dataUrl = made.first;
    // Only this reason has a message of its own. Others leave the data URL empty and end in the
    // general message below.
    if (made.second == QLatin1String("too-large")) {
        m_error->setError(QStringLiteral("La imagen pesa más de %1 MB: elige una más liviana.").arg(kMaxPictureFileBytes / (1024 * 1024)));
        co_return;
    }
    const int comma = dataUrl.indexOf(QLatin1Char(','));
    QPixmap preview;
    // The preview is decoded from the base64 part after the comma, so it shows the very picture
    // that will be sent. Without a comma, or with data that is not a JPEG, it stays null and
    // counts as a failure.
    if (comma > 0) preview.loadFromData(QByteArray::fromBase64(dataUrl.mid(comma + 1).toLatin1()), "JPEG");
    if (dataUrl.isEmpty() || preview.isNull()) {
        m_error->setError(QStringLiteral("No se pudo procesar la imagen."));
        co_return;
    }
    // From here on the chosen photo takes precedence: photoReady no longer replaces the preview.
    m_image = dataUrl;
    m_error->setError({});
    showPreview(preview);
}

void ProductDialog::submit()
{
    // Checked again here besides the button's state; a second call while a save is on its way does
    // nothing.
    if (!canSave() || m_mutation->isPending()) return;
    m_error->setError({});
    const ProductFormValues form = values();
    // A copy taken at this moment, so the request does not depend on m_editing afterwards. Only
    // the matching one of the two payloads is renewed; the other may hold old values, which
    // saveProduct() ignores.
    m_sendingId = m_editing;
    if (m_editing) m_sendingChanges = productChangesOf(form);
    else m_sendingNew = newProductOf(form);
    runFormWrite(*m_mutation, *m_error, QStringLiteral("No se pudo guardar el producto."), [this](const Json &) {
        // Emptied before clear(), so the form goes back to the state of a new product. The signal
        // goes out last, when the dialog is already closed and can be opened again by whoever
        // listens.
        m_editing.reset();
        clear();
        setReading(false);
        emit saved();
    });
}

} // namespace tdx
