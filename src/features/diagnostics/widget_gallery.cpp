/*
 * Builds a single page of sample widgets from fixed data, with no request to a server. The
 * constructor lays out a two-column grid, and each card method creates one group of widgets and
 * returns it for placing. A few widgets are kept in members because later steps or the accessors
 * need them; the rest are left to their Qt parents. The dialog comes last, since its wiring uses
 * the button that the fields card creates.
 */
#include "features/diagnostics/widget_gallery.h"

#include "components/ui/button.h"
#include "components/ui/card.h"
#include "components/ui/card_body.h"
#include "components/ui/card_header.h"
#include "components/ui/data_table.h"
#include "components/ui/error_state.h"
#include "components/ui/filter_picker.h"
#include "components/ui/input.h"
#include "components/ui/modal.h"
#include "components/ui/paginator.h"
#include "components/ui/record_table_model.h"
#include "components/ui/select.h"
#include "components/ui/skeleton.h"
#include "lib/api.h"
#include "lib/money_format.h"
#include "lib/num.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tdx {

namespace {

// The object name, not the text, is what a style sheet can select on, so every caption made here
// can be styled by the same rule.
QLabel *galleryCaption(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("Muted"));
    return l;
}

// Built anew on each call, so the creation handler in pickersCard() can extend its own copy. The
// ids run from 1 to 8, which leaves 100 free for a created option.
std::vector<FilterOption> categoryOptions()
{
    return {
        {1, QStringLiteral("Bebidas"), 0},         {2, QStringLiteral("Bebidas frías"), 1},
        {3, QStringLiteral("Bebidas calientes"), 1}, {4, QStringLiteral("Gaseosas de dos litros retornables"), 2},
        {5, QStringLiteral("Abarrotes"), 0},       {6, QStringLiteral("Granos básicos"), 1},
        {7, QStringLiteral("Limpieza"), 0},        {8, QStringLiteral("Lácteos"), 0},
    };
}

// Stock and price are strings while the id is a number, so the columns in tableCard() convert the
// first two with toNum() before formatting. The rows cover a long name, a zero stock and a price
// above a thousand.
Json sampleProducts()
{
    return Json::parse(R"([
      {"id": 101, "sku": "BEB-0001", "name": "Agua pura 600 ml", "category": "Bebidas", "stock": "148", "price": "5.00"},
      {"id": 102, "sku": "BEB-0002", "name": "Gaseosa cola 2 L", "category": "Bebidas frías", "stock": "36", "price": "18.50"},
      {"id": 103, "sku": "ABA-0107", "name": "Frijol negro 1 lb", "category": "Granos básicos", "stock": "1204", "price": "9.75"},
      {"id": 104, "sku": "LIM-0033", "name": "Detergente en polvo 1 kg con aroma a limón", "category": "Limpieza", "stock": "7", "price": "32.00"},
      {"id": 105, "sku": "LAC-0011", "name": "Queso fresco", "category": "Lácteos", "stock": "0", "price": "1111.10"}
    ])");
}

} // namespace

WidgetGallery::WidgetGallery(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WidgetGallery"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(28, 24, 28, 28);
    root->setSpacing(16);
    auto *title = new QLabel(QStringLiteral("Componentes de la interfaz"), this);
    title->setObjectName(QStringLiteral("Title"));
    root->addWidget(title);

    auto *grid = new QGridLayout();
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(16);
    grid->addWidget(buttonsCard(), 0, 0);
    grid->addWidget(fieldsCard(), 0, 1);
    // The table takes both columns of its row; the other cards share theirs in pairs.
    grid->addWidget(tableCard(), 1, 0, 1, 2);
    grid->addWidget(statesCard(), 2, 0);
    grid->addWidget(pickersCard(), 2, 1);
    grid->addWidget(pagerCard(), 3, 0);
    grid->addWidget(errorsCard(), 3, 1);
    // Equal stretch factors share spare width evenly between the two columns.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    root->addLayout(grid);
    root->addStretch();
    // Must follow fieldsCard(): it connects to m_openModal, which is still null until that card
    // has been built.
    buildModal();
}

QWidget *WidgetGallery::buttonsCard()
{
    auto *card = new Card(this);
    card->addHeader(QStringLiteral("Botones"), QStringLiteral("Variantes, tamaños y estado de carga"));
    auto *body = card->addBody();
    auto *grid = new QGridLayout();
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    // One grid row per variant: columns 0 to 2 hold the three sizes and column 3 the loading copy,
    // always in the medium size. A variant added here gets its row without further changes.
    const std::pair<Button::Variant, QString> variants[] = {
        {Button::Variant::Primary, QStringLiteral("Cobrar")},   {Button::Variant::Accent, QStringLiteral("Destacar")},
        {Button::Variant::Ghost, QStringLiteral("Cancelar")},   {Button::Variant::Outline, QStringLiteral("Exportar")},
        {Button::Variant::Danger, QStringLiteral("Eliminar")},
    };
    const Button::Size sizes[] = {Button::Size::Sm, Button::Size::Md, Button::Size::Lg};
    int row = 0;
    for (const auto &[variant, text] : variants) {
        int col = 0;
        for (Button::Size size : sizes) grid->addWidget(new Button(text, variant, size, card), row, col++, Qt::AlignLeft);
        auto *loading = new Button(text, variant, Button::Size::Md, card);
        loading->setLoading(true);
        grid->addWidget(loading, row, col++, Qt::AlignLeft);
        ++row;
    }
    auto *withIcon = new Button(QStringLiteral("Nuevo producto"), Button::Variant::Primary, Button::Size::Md, card);
    withIcon->setIconName(QStringLiteral("add"));
    // After the five variants row is 5, so this button lands below them. It spans columns 0 and 1,
    // and the disabled one spans 2 and 3, which fills the same four columns.
    grid->addWidget(withIcon, row, 0, 1, 2, Qt::AlignLeft);
    auto *disabled = new Button(QStringLiteral("Sin permiso"), Button::Variant::Outline, Button::Size::Md, card);
    disabled->setEnabled(false);
    grid->addWidget(disabled, row, 2, 1, 2, Qt::AlignLeft);
    // Widgets go in through the body's addWidget(); a nested layout has to be added to the layout
    // that body() returns.
    body->body()->addLayout(grid);
    return card;
}

QWidget *WidgetGallery::fieldsCard()
{
    auto *card = new Card(this);
    card->addHeader(QStringLiteral("Campos"));
    auto *body = card->addBody();
    body->addWidget(galleryCaption(QStringLiteral("Entrada con icono"), card));
    body->addWidget(new Input(QStringLiteral("search"), QStringLiteral("Buscar producto, SKU o código de barras…"), card));
    body->addWidget(galleryCaption(QStringLiteral("Entrada simple"), card));
    auto *nit = new Input(card);
    nit->setText(QStringLiteral("1234567-8"));
    body->addWidget(nit);
    body->addWidget(galleryCaption(QStringLiteral("Lista con texto guía"), card));
    const std::vector<SelectOption> branches = {{1, QStringLiteral("Sucursal Centro")}, {2, QStringLiteral("Sucursal Zona 10")}};
    auto *empty = new Select(card);
    // No value is set on this list, so it stands for the state before a choice; the next one has
    // the same options with branch 2 chosen.
    empty->setOptions(branches, QStringLiteral("Selecciona una sucursal"));
    body->addWidget(empty);
    body->addWidget(galleryCaption(QStringLiteral("Lista con valor"), card));
    auto *chosen = new Select(card);
    chosen->setOptions(branches, QStringLiteral("Selecciona una sucursal"));
    chosen->setValue(2);
    body->addWidget(chosen);
    auto *openRow = new QHBoxLayout();
    // Kept in a member because the dialog it opens does not exist yet; buildModal() connects the
    // click later.
    m_openModal = new Button(QStringLiteral("Abrir diálogo"), Button::Variant::Outline, Button::Size::Md, card);
    m_openModal->setIconName(QStringLiteral("open_in_new"));
    openRow->addWidget(m_openModal);
    openRow->addStretch();
    body->body()->addLayout(openRow);
    body->body()->addStretch();
    return card;
}

QWidget *WidgetGallery::pickersCard()
{
    auto *card = new Card(this);
    card->addHeader(QStringLiteral("Filtros"), QStringLiteral("Sin selección, con selección y con creación"));
    auto *body = card->addBody();
    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    m_category = new FilterPicker(QStringLiteral("Categoría"), card);
    m_category->setOptions(categoryOptions());
    m_category->setCreatable(true);
    // The picker is captured by value and is also the receiver, so the connection ends with it and
    // the pointer cannot outlive the widget.
    connect(m_category, &FilterPicker::createRequested, m_category, [picker = m_category](const QString &name) {
        // A real screen asks the ERP; here the new option is added and chosen at once.
        std::vector<FilterOption> options = categoryOptions();
        // The list starts again from the eight fixed categories, so creating a second name
        // replaces the first instead of adding a duplicate id 100. The options are set before the
        // selection so that id 100 exists when it is chosen.
        options.push_back({100, name, 0});
        picker->setOptions(options);
        picker->setSelected(100);
    });
    row->addWidget(m_category);
    auto *brand = new FilterPicker(QStringLiteral("Marca"), card);
    brand->setOptions({{1, QStringLiteral("Embotelladora del Atlántico, S.A.")}, {2, QStringLiteral("Lácteos del Valle")}});
    // Starts with a long name selected, to show how the picker copes with it beside the short
    // branch name.
    brand->setSelected(1);
    row->addWidget(brand);
    auto *branch = new FilterPicker(QStringLiteral("Sucursal"), card);
    branch->setOptions({{1, QStringLiteral("Centro")}, {2, QStringLiteral("Zona 10")}});
    branch->setSelected(2);
    row->addWidget(branch);
    row->addStretch();
    body->body()->addLayout(row);
    body->body()->addStretch();
    return card;
}

QWidget *WidgetGallery::tableCard()
{
    auto *card = new Card(this);
    auto *header = card->addHeader(QStringLiteral("Tabla"), QStringLiteral("Columnas numéricas a la derecha; SKU y categoría ceden en ventanas angostas"));
    auto *body = card->addBody();
    body->setFlush(true);
    // The key of each column is the field name in the sample JSON. Columns without a text function
    // rely on the model's own reading of that field; stock and price bring one because they need
    // number formatting.
    auto *model = new JsonTableModel(
        {
            {.key = "sku", .header = QStringLiteral("SKU"), .hideBelow = HideBelow::Lg},
            {.key = "name", .header = QStringLiteral("Producto")},
            {.key = "category", .header = QStringLiteral("Categoría"), .hideBelow = HideBelow::Sm},
            {.key = "stock", .header = QStringLiteral("Existencia"), .align = ColumnAlign::Right,
             .text = [](const Json &r) { return QString::number(toNum(r, "stock")); }},
            {.key = "price", .header = QStringLiteral("Precio"), .align = ColumnAlign::Right,
             .text = [](const Json &r) { return fmtMoney(toNum(r, "price")); }},
        },
        [](const Json &r) { return QVariant::fromValue(r.value("id", 0)); }, this);
    std::vector<Json> rows;
    // The parsed array is copied element by element, since the model takes a vector of rows and
    // not a JSON array.
    for (const Json &r : sampleProducts()) rows.push_back(r);
    model->setRows(std::move(rows));
    m_rows = new DataTable(card);
    m_rows->setModel(model);
    body->addWidget(m_rows);
    auto *pager = new Paginator(card);
    pager->setContentsMargins(12, 0, 12, 0);
    // The numbers agree with each other: 61 at 25 each needs 3 pages, with 11 left for the last
    // one. setPage() is given the same page as the meta, so the pager is at rest.
    pager->setMeta(PagerMeta{3, 25, 3, 61});
    pager->setPage(3);
    body->addWidget(pager);
    Q_UNUSED(header);
    return card;
}

QWidget *WidgetGallery::statesCard()
{
    auto *card = new Card(this);
    card->addHeader(QStringLiteral("Tabla cargando y tabla vacía"));
    auto *body = card->addBody();
    body->setFlush(true);
    // Both tables share this model, which never receives rows. The loading flag alone makes the
    // difference: the first table shows loading and the second the empty state. The row key
    // function is left empty as there is no row to identify.
    auto *model = new JsonTableModel({{.key = "name", .header = QStringLiteral("Producto")}}, {}, this);
    auto *loading = new DataTable(card);
    loading->setModel(model);
    loading->setLoading(true);
    body->addWidget(loading);
    auto *empty = new DataTable(card);
    empty->setModel(model);
    body->addWidget(empty);
    auto *skeletons = new QWidget(card);
    auto *sl = new QHBoxLayout(skeletons);
    sl->setContentsMargins(16, 4, 16, 16);
    sl->addWidget(new Skeleton(40, 40, skeletons));
    auto *lines = new QVBoxLayout();
    lines->addWidget(new Skeleton(180, 12, skeletons));
    lines->addWidget(new Skeleton(0, 12, skeletons));
    // The stretch factor gives the two lines the width left beside the 40 by 40 block.
    sl->addLayout(lines, 1);
    body->addWidget(skeletons);
    return card;
}

QWidget *WidgetGallery::pagerCard()
{
    auto *card = new Card(this);
    card->addHeader(QStringLiteral("Paginación"));
    auto *body = card->addBody();
    body->addWidget(galleryCaption(QStringLiteral("Primera página de muchas"), card));
    auto *first = new Paginator(card);
    // 12345 at 25 each is 493.8, rounded up to 494 pages, which gives the pager large numbers to
    // lay out.
    first->setMeta(PagerMeta{1, 25, 494, 12345});
    first->setPage(1);
    body->addWidget(first);
    body->addWidget(galleryCaption(QStringLiteral("Cargando la página siguiente"), card));
    auto *loading = new Paginator(card);
    loading->setMeta(PagerMeta{2, 25, 494, 12345});
    // The page runs ahead of the meta on purpose: the user has asked for page 3 while the last
    // answer still describes page 2. AddStoreProductsDialog::render() puts its pager in the same
    // state during a load.
    loading->setPage(3);
    loading->setLoading(true);
    body->addWidget(loading);
    body->body()->addStretch();
    return card;
}

// Returns a plain holder instead of a Card, with its margins at zero so that the two error panels
// line up with the neighbouring cards.
QWidget *WidgetGallery::errorsCard()
{
    auto *holder = new QWidget(this);
    auto *lay = new QHBoxLayout(holder);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(16);
    // make_exception_ptr wraps the error without a throw. This panel gets a callback that does
    // nothing, while the next one gets an empty function, so both forms of the argument are on
    // show.
    lay->addWidget(new ErrorState(std::make_exception_ptr(OfflineError()), [] {}, holder));
    lay->addWidget(new ErrorState(std::make_exception_ptr(ApiError(500, QStringLiteral("Server Error"), nullptr)), {}, holder));
    return holder;
}

void WidgetGallery::buildModal()
{
    m_modal = new Modal(this, QStringLiteral("Nuevo cliente"), ModalSize::Lg);
    // Created without a parent and handed over by setContent() once it is filled; the fields
    // inside are children of the form.
    auto *form = new QWidget();
    auto *fl = new QVBoxLayout(form);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(8);
    const QString fields[] = {QStringLiteral("Nombre"), QStringLiteral("NIT"), QStringLiteral("Teléfono"),
                              QStringLiteral("Correo"), QStringLiteral("Dirección")};
    for (const QString &f : fields) {
        auto *label = new QLabel(f, form);
        label->setObjectName(QStringLiteral("FieldLabel"));
        fl->addWidget(label);
        fl->addWidget(new Input(form));
    }
    auto *groups = new Select(form);
    groups->setOptions({{1, QStringLiteral("Mayoristas")}, {2, QStringLiteral("Minoristas")}}, QStringLiteral("Grupo de precios"));
    fl->addWidget(groups);
    m_modal->setContent(form);
    auto *cancel = new Button(QStringLiteral("Cancelar"), Button::Variant::Ghost);
    auto *save = new Button(QStringLiteral("Guardar"), Button::Variant::Primary);
    save->setIconName(QStringLiteral("check"));
    m_modal->addFooterWidget(cancel);
    m_modal->addFooterWidget(save);
    // The dialog's own close request and the cancel button both end in setOpen(false), and the
    // opener in setOpen(true), so visibility has a single switch. The dialog is the receiver, so
    // these connections end with it.
    connect(m_modal, &Modal::closeRequested, m_modal, [this] { m_modal->setOpen(false); });
    connect(cancel, &QPushButton::clicked, m_modal, [this] { m_modal->setOpen(false); });
    // Nothing is stored; the click only puts the button into its loading state.
    connect(save, &QPushButton::clicked, save, [save] { save->setLoading(true); });
    connect(m_openModal, &QPushButton::clicked, m_modal, [this] { m_modal->setOpen(true); });
}

} // namespace tdx
