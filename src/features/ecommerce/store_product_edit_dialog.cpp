/*
 * Edits one store product in a modal form and sends the result to the server. openFor fills the
 * form from a copy of the product and shows it at once, while fetchMeta asks for the server's
 * price types and groups and refills the selects when they arrive. save checks the form, input()
 * turns it into the request body, and runSave sends it, then either closes the dialog and emits
 * saved or shows the error in place. Both coroutines hold the dialog through a QPointer and test
 * it after their wait, because the dialog may be destroyed in the meantime.
 */
#include "features/ecommerce/store_product_edit_dialog.h"

#include "components/page/error_line.h"
#include "components/ui/button.h"
#include "components/ui/input.h"
#include "components/ui/money_input.h"
#include "components/ui/select.h"
#include "core/app_context.h"
#include "host/async.h"
#include "lib/ecommerce/ecommerce_api.h"
#include "lib/error_text.h"
#include "lib/money_format.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace tdx {

using namespace ecommerce;

namespace {

QLabel *editFieldLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("FieldLabel"));
    return l;
}

// The three kinds of store price while the server's own list is unknown.
std::vector<SelectOption> defaultPriceTypes()
{
    // The values "group" and "custom" are the ones refreshFields and input() compare against, so a
    // change here has to be made there too.
    return {{QStringLiteral("default"), QStringLiteral("Precio de venta")},
            {QStringLiteral("group"), QStringLiteral("Grupo de precios")},
            {QStringLiteral("custom"), QStringLiteral("Precio personalizado")}};
}

} // namespace

StoreProductEditDialog::StoreProductEditDialog(QWidget *anchor, AppContext &ctx)
    : Modal(anchor, QStringLiteral("Editar producto"), ModalSize::Md), m_ctx(ctx)
{
    setObjectName(QStringLiteral("StoreProductEditDialog"));
    auto *body = new QWidget();
    auto *lay = new QVBoxLayout(body);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(6);

    lay->addWidget(editFieldLabel(QStringLiteral("Nombre en la tienda"), body));
    m_name = new Input(body);
    m_name->setAccessibleName(QStringLiteral("Nombre en la tienda"));
    lay->addWidget(m_name);

    lay->addSpacing(6);
    lay->addWidget(editFieldLabel(QStringLiteral("Tipo de precio"), body));
    m_priceType = new Select(body);
    m_priceType->setAccessibleName(QStringLiteral("Tipo de precio"));
    m_priceType->setOptions(defaultPriceTypes());
    lay->addWidget(m_priceType);

    // Label, field and refusal text share one container, so a single setVisible hides them
    // together when the price type is not "custom".
    m_customRow = new QWidget(body);
    auto *cl = new QVBoxLayout(m_customRow);
    cl->setContentsMargins(0, 6, 0, 0);
    cl->setSpacing(4);
    cl->addWidget(editFieldLabel(QStringLiteral("Precio personalizado"), m_customRow));
    m_customPrice = new MoneyInput(m_customRow);
    m_customPrice->setAccessibleName(QStringLiteral("Precio personalizado"));
    cl->addWidget(m_customPrice);
    cl->addWidget(m_customPrice->reasonLabel());
    lay->addWidget(m_customRow);

    m_groupRow = new QWidget(body);
    auto *gl = new QVBoxLayout(m_groupRow);
    gl->setContentsMargins(0, 6, 0, 0);
    gl->setSpacing(4);
    gl->addWidget(editFieldLabel(QStringLiteral("Grupo de precios"), m_groupRow));
    m_group = new Select(m_groupRow);
    m_group->setAccessibleName(QStringLiteral("Grupo de precios"));
    gl->addWidget(m_group);
    lay->addWidget(m_groupRow);

    lay->addSpacing(6);
    m_showStock = new QCheckBox(QStringLiteral("Mostrar stock disponible en la tienda"), body);
    lay->addWidget(m_showStock);

    m_errorLabel = new ErrorLine(body);
    lay->addWidget(m_errorLabel);
    setContent(body);

    auto *cancel = new Button(QStringLiteral("Cancelar"), Button::Variant::Ghost);
    m_save = new Button(QStringLiteral("Guardar"), Button::Variant::Primary);
    addFooterWidget(cancel);
    addFooterWidget(m_save);

    connect(cancel, &QPushButton::clicked, this, [this] { setOpen(false); });
    connect(this, &Modal::closeRequested, this, [this] { setOpen(false); });
    // Connected once both optional rows exist, since refreshFields shows and hides them.
    connect(m_priceType, &Select::valueChanged, this, [this] { refreshFields(); });
    connect(m_save, &QPushButton::clicked, this, &StoreProductEditDialog::save);
}

void StoreProductEditDialog::openFor(const StoreProduct &product)
{
    // The id and the product copy are set before fillChoices, which reads the product's price type
    // and group from that copy.
    m_id = product.id;
    m_product = product;
    m_saving = false;
    m_errorLabel->setError({});
    m_name->setText(product.display_name);
    fillChoices();
    // A product without a custom price gets an empty field, which also clears what was typed for
    // the product before it.
    m_customPrice->setText(product.custom_price ? decimalText(*product.custom_price, 2) : QString());
    m_showStock->setChecked(product.show_stock);
    m_save->setLoading(false);
    refreshFields();
    setOpen(true);
    // The form is already usable while this runs. Raising the serial makes the answer to an
    // earlier opening stale, so it cannot touch this product's choices.
    spawn(fetchMeta(QPointer(this), &m_ctx, ++m_serial));
}

void StoreProductEditDialog::fillChoices()
{
    // Builds both lists from the metadata when there is some, then selects what the product has
    // stored. Metadata with an empty type list counts as none for the types, so that select is not
    // left without entries.
    std::vector<SelectOption> types;
    if (m_meta && !m_meta->price_types.empty())
        for (const ValueLabel &t : m_meta->price_types) types.push_back({t.value, t.label});
    else
        types = defaultPriceTypes();
    // Picked before setOptions replaces the entries, and applied again afterwards.
    const QVariant keepType = m_product ? QVariant(m_product->price_type) : m_priceType->value();
    m_priceType->setOptions(types);
    m_priceType->setValue(keepType);

    std::vector<SelectOption> groups;
    // Ids are wrapped as qint64 both here and in the setValue below. std::int64_t can be a
    // different type from qint64 on some platforms, and one type on both sides keeps the values
    // comparable.
    if (m_meta)
        for (const IdName &g : m_meta->price_groups) groups.push_back({QVariant::fromValue(qint64(g.id)), g.name});
    m_group->setOptions(groups, QStringLiteral("Elige grupo…"));
    if (m_product && m_product->selling_price_group_id) m_group->setValue(QVariant::fromValue(qint64(*m_product->selling_price_group_id)));
}

QCoro::Task<> StoreProductEditDialog::fetchMeta(QPointer<StoreProductEditDialog> self, AppContext *ctx, int serial)
{
    EcommerceApi api(*ctx->api);
    std::optional<EcommerceMeta> meta;
    try {
        meta = co_await api.meta();
    } catch (...) {
        // Without metadata the dialog offers the three price types and no groups.
    }
    // Opening product A and then B leaves two requests running. A's answer finds a newer serial
    // and ends here, without a signal.
    if (!self || self->m_serial != serial) co_return;
    if (meta) {
        self->m_meta = std::move(meta);
        // Keep what the person chose meanwhile.
        const QVariant type = self->m_priceType->value();
        // Type and group are read before fillChoices, which would put the product's stored ones
        // back over them. An empty group is not restored, so the stored one selected by
        // fillChoices stands.
        const QVariant group = self->m_group->value();
        self->fillChoices();
        self->m_priceType->setValue(type);
        if (group.isValid() && !group.toString().isEmpty()) self->m_group->setValue(group);
        self->refreshFields();
    }
    // Emitted after a failed request as well: it tells that the wait is over, not that metadata
    // arrived.
    emit self->metaSettled();
}

void StoreProductEditDialog::refreshFields()
{
    // Shows the one extra row that the price type needs, or neither for "default". refit comes
    // last because the height of the content has just changed.
    const QString type = m_priceType->value().toString();
    m_customRow->setVisible(type == QLatin1String("custom"));
    m_groupRow->setVisible(type == QLatin1String("group"));
    refit();
}

ProductUpdateInput StoreProductEditDialog::input() const
{
    // Price and group start out empty and are filled only for their own type, so a value left in a
    // hidden row is not sent. With type "group", group 7 and an old price of 12.50 in the hidden
    // field, the body carries group 7 and an empty custom price.
    ProductUpdateInput in;
    const QString name = m_name->text().trimmed();
    // An emptied field leaves the name as it is.
    if (!name.isEmpty()) in.custom_name = name;
    const QString type = m_priceType->value().toString();
    in.price_type = type;
    in.custom_price = std::optional<double>();
    if (type == QLatin1String("custom")) in.custom_price = m_customPrice->amount();
    in.selling_price_group_id = std::optional<std::int64_t>();
    const QVariant group = m_group->value();
    if (type == QLatin1String("group") && group.isValid() && !group.toString().isEmpty())
        in.selling_price_group_id = std::optional<std::int64_t>(group.toLongLong());
    in.show_stock = m_showStock->isChecked();
    return in;
}

void StoreProductEditDialog::save()
{
    // Ignores a second press while a request runs, and any call before openFor has set an id.
    if (m_saving || !m_id) return;
    // The price field is checked only while its type is chosen; a refused amount in the hidden row
    // does not block saving.
    if (m_priceType->value().toString() == QLatin1String("custom") && m_customPrice->refused()) {
        m_errorLabel->setError(m_customPrice->reason());
        return;
    }
    m_saving = true;
    m_errorLabel->setError({});
    m_save->setLoading(true);
    // input() is evaluated here, so the request carries the form as it was at the press, whatever
    // is typed afterwards.
    spawn(runSave(QPointer(this), &m_ctx, m_id, input()));
}

QCoro::Task<> StoreProductEditDialog::runSave(QPointer<StoreProductEditDialog> self, AppContext *ctx, std::int64_t id,
                                              ProductUpdateInput input)
{
    EcommerceApi api(*ctx->api);
    std::exception_ptr error;
    try {
        co_await api.updateProduct(id, std::move(input));
    } catch (...) {
        // Kept for later, so that one check of self covers both outcomes before any widget is
        // touched.
        error = std::current_exception();
    }
    if (!self) co_return;
    self->m_saving = false;
    self->m_save->setLoading(false);
    // On failure the dialog stays open with the person's entries, and the button works again for
    // another try.
    if (error) {
        self->m_errorLabel->setError(writeFailureText(error, errorText(error)));
        co_return;
    }
    self->setOpen(false);
    emit self->saved();
}

} // namespace tdx
