/*
 * Shows one contact's account in a modal, fed by three cached queries: the full contact record,
 * the custom field definitions and the transaction history. openFor creates an observer for each.
 * Changes to the first two run refresh, which redraws the title and profile; changes to the
 * history run refreshHistory, which recomputes the summary and from it the figures, the most
 * bought products and the movement rows. The observers live only between openFor and close, so the
 * drawing code tests their pointers first. Rows with an open balance lead to the payment modal,
 * whose paid signal invalidates the history keys.
 */
#include "components/records/contact_detail_modal.h"

#include "components/records/add_payment_modal.h"
#include "components/records/contact_reads.h"
#include "components/records/product_lookup.h"
#include "components/ui/button.h"
#include "components/ui/skeleton.h"
#include "lib/dates.h"
#include "lib/error_text.h"
#include "lib/money_format.h"
#include "lib/query_client.h"
#include "lib/query_keys.h"
#include "lib/services.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace tdx {

namespace {

// Runs inside the query cache, so it takes the client and clock as plain arguments and never
// touches the modal, which may be gone before the reply. The result is an array of Purchase or
// Sell records, and refreshHistory must decode it with the same supplier flag.
QCoro::Task<Json> fetchHistory(ErpClient *api, const Clock *clock, bool supplier, std::int64_t id)
{
    Json out = Json::array();
    if (supplier) {
        // Purchases are asked for without dates, so only the page size of 500 bounds them; sales
        // below are bounded by date as well.
        PurchaseQuery query;
        query.contact_id = id;
        query.per_page = 500;
        const std::vector<Purchase> purchases = co_await listPurchases(*api, std::move(query));
        for (const Purchase &p : purchases) out.push_back(Json(p));
    } else {
        const QDate today = localDate(*clock);
        SellQuery query;
        query.contact_id = id;
        // The window is 730 days back from the local date of the given clock: with today at
        // 2024-12-31 it starts on 2023-01-01.
        query.start_date = iso(addDays(today, -730));
        query.end_date = iso(today);
        query.per_page = 500;
        query.order_by_date = QStringLiteral("desc");
        const std::vector<Sell> sales = co_await listSells(*api, std::move(query));
        for (const Sell &s : sales) out.push_back(Json(s));
    }
    co_return out;
}

// An absent or unknown type gives an empty string, and the profile then leaves the row out.
QString typeLabel(const std::optional<QString> &type)
{
    if (!type) return {};
    if (*type == QLatin1String("both")) return QStringLiteral("Cliente y proveedor");
    if (*type == QLatin1String("supplier")) return QStringLiteral("Proveedor");
    if (*type == QLatin1String("customer")) return QStringLiteral("Cliente");
    return {};
}

// Whole values lose their decimals and others get two: 3 gives "3" and 2.5 gives "2.50".
QString numberText(double v) { return QString::number(v, 'f', v == std::floor(v) ? 0 : 2); }

} // namespace

ContactDetailModal::ContactDetailModal(QWidget *anchor, Services &services)
    : Modal(anchor, QString(), ModalSize::X3l), m_services(services)
{
    setObjectName(QStringLiteral("ContactDetailModal"));
    auto *content = new QWidget();
    auto *lay = new QVBoxLayout(content);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(12);

    auto *top = new QHBoxLayout();
    auto *left = new QVBoxLayout();
    m_contactLines = new QLabel(content);
    m_contactLines->setObjectName(QStringLiteral("Muted"));
    m_contactLines->setWordWrap(true);
    m_contactLines->setTextFormat(Qt::PlainText);
    left->addWidget(m_contactLines);
    m_edit = new Button(QStringLiteral("Editar"), Button::Variant::Outline, Button::Size::Sm, content);
    m_edit->setIconName(QStringLiteral("edit"));
    left->addWidget(m_edit, 0, Qt::AlignLeft);
    left->addStretch();
    top->addLayout(left, 1);
    m_dueBox = new QFrame(content);
    m_dueBox->setObjectName(QStringLiteral("DueBox"));
    auto *dueLay = new QVBoxLayout(m_dueBox);
    dueLay->setContentsMargins(16, 10, 16, 10);
    m_dueLabel = new QLabel(m_dueBox);
    m_dueLabel->setObjectName(QStringLiteral("DueLabel"));
    m_due = new QLabel(m_dueBox);
    m_due->setObjectName(QStringLiteral("DueAmount"));
    dueLay->addWidget(m_dueLabel);
    dueLay->addWidget(m_due);
    top->addWidget(m_dueBox, 0, Qt::AlignTop);
    lay->addLayout(top);

    auto *profileBox = new QFrame(content);
    profileBox->setObjectName(QStringLiteral("DetailSummary"));
    m_profileGrid = new QGridLayout(profileBox);
    m_profileGrid->setContentsMargins(12, 10, 12, 10);
    m_profileGrid->setHorizontalSpacing(16);
    m_profileGrid->setVerticalSpacing(4);
    lay->addWidget(profileBox);

    auto *figures = new QHBoxLayout();
    // Takes the two label pointers by reference because it creates the labels and hands them back
    // to the caller, which keeps them to change their text later.
    auto figure = [content, figures](QLabel *&label, QLabel *&value, const QString &text) {
        auto *box = new QFrame(content);
        box->setObjectName(QStringLiteral("DetailSummary"));
        auto *bl = new QVBoxLayout(box);
        bl->setContentsMargins(12, 8, 12, 8);
        label = new QLabel(text, box);
        label->setObjectName(QStringLiteral("Muted"));
        value = new QLabel(box);
        value->setObjectName(QStringLiteral("DetailStrong"));
        bl->addWidget(label);
        bl->addWidget(value);
        figures->addWidget(box, 1);
    };
    // This caption stays the same for customers and suppliers, so its pointer is not kept; the
    // count's caption starts empty and refreshHistory fills it in.
    QLabel *totalLabel = nullptr;
    figure(totalLabel, m_totalFigure, QStringLiteral("Total histórico"));
    figure(m_countLabel, m_countFigure, QString());
    lay->addLayout(figures);

    m_mostBought = new QWidget(content);
    auto *ml = new QVBoxLayout(m_mostBought);
    ml->setContentsMargins(0, 0, 0, 0);
    auto *mostTitle = new QLabel(QStringLiteral("Más comprados"), m_mostBought);
    mostTitle->setObjectName(QStringLiteral("FieldLabel"));
    m_mostBoughtText = new QLabel(m_mostBought);
    m_mostBoughtText->setObjectName(QStringLiteral("Muted"));
    m_mostBoughtText->setWordWrap(true);
    m_mostBoughtText->setTextFormat(Qt::PlainText);
    // Product names come one id at a time through the query cache; the chips say "#id" until then.
    m_products = new ProductLookup(m_services.queryClient.get(), m_services.api.get(), this);
    // Names can arrive after the history is drawn, so each change redraws the chips alone and
    // leaves the movement rows as they are.
    connect(m_products, &ProductLookup::changed, this, &ContactDetailModal::showMostBought);
    ml->addWidget(mostTitle);
    ml->addWidget(m_mostBoughtText);
    lay->addWidget(m_mostBought);

    auto *movementsTitle = new QLabel(QStringLiteral("Movimientos"), content);
    movementsTitle->setObjectName(QStringLiteral("FieldLabel"));
    lay->addWidget(movementsTitle);
    m_movements = new QVBoxLayout();
    m_movements->setSpacing(4);
    lay->addLayout(m_movements);
    lay->addStretch();
    setContent(content);

    m_payment = new AddPaymentModal(anchor, services);
    // A payment changes balances, so the history keys are invalidated as a family rather than only
    // the one for the contact on screen.
    connect(m_payment, &AddPaymentModal::paid, this, [this] {
        m_payment->setOpen(false);
        m_services.queryClient->invalidate(keys::contactTxAll());
    });
    // A close asked for by the modal itself must go through close() too, or the observers would
    // stay alive behind a hidden window.
    connect(this, &Modal::closeRequested, this, &ContactDetailModal::close);
    connect(m_edit, &QPushButton::clicked, this, [this] { emit editRequested(m_given); });
}

// May be called again while open: the previous contact's observers are deleted first, which also
// drops their connections, so a late reply for the old contact cannot redraw the new one.
void ContactDetailModal::openFor(Contact contact, bool supplier, bool editable)
{
    // The copy has to come before the move. m_given stays as the caller passed it, for
    // editRequested, while m_shown is replaced once the full record arrives.
    m_given = contact;
    m_shown = std::move(contact);
    m_supplier = supplier;
    m_edit->setVisible(editable);
    delete m_full;
    delete m_fields;
    delete m_history;
    // The fetch lambdas capture these pointers and the id by value instead of the modal, since a
    // fetch can finish after the modal is destroyed.
    ErpClient *api = m_services.api.get();
    const Clock *clock = m_services.clock.get();
    const std::int64_t id = m_given.id;
    QueryOptions options;
    // Retries are off for the contact and its history, so a failure shows at once; the field
    // definitions keep the default options.
    options.retry = 0;
    m_full = m_services.queryClient->observe(keys::contactFull(id), [api, id] { return readFullContact(api, id); }, this, options);
    m_fields = m_services.queryClient->observe(keys::contactFields(), [api] { return readContactFields(api); }, this);
    m_history = m_services.queryClient->observe(keys::contactTx(supplier, id),
                                                [api, clock, supplier, id] { return fetchHistory(api, clock, supplier, id); }, this, options);
    for (QueryObserver *q : {m_full, m_fields}) connect(q, &QueryObserver::changed, this, &ContactDetailModal::refresh);
    connect(m_history, &QueryObserver::changed, this, &ContactDetailModal::refreshHistory);
    // Draws straight away from the given contact and whatever the cache already holds, without
    // waiting for a change signal.
    refresh();
    refreshHistory();
    setOpen(true);
}

void ContactDetailModal::close()
{
    delete m_full;
    delete m_fields;
    delete m_history;
    // The pointers must be nulled, because openFor deletes them again and the drawing code reads a
    // null observer as nothing to show.
    m_full = m_fields = m_history = nullptr;
    m_products->setIds({});
    setOpen(false);
}

// True only while there is neither data nor an error. With no observer it is false, and so it is
// when a refetch runs over data already held.
bool ContactDetailModal::isLoadingHistory() const { return m_history && !m_history->hasData() && !m_history->isError(); }

QString ContactDetailModal::dueText() const { return m_due->text(); }

void ContactDetailModal::refresh()
{
    // A null result means the ERP had no record, so the contact already shown is kept. The same
    // happens when decoding throws, as the assignment is then never reached.
    if (m_full && m_full->hasData() && m_full->data().is_object()) {
        try {
            m_shown = m_full->data().get<Contact>();
        } catch (const std::exception &) {
        }
    }
    const Contact &c = m_shown;
    const QString currency = m_services.business().currencySymbol();
    setTitle(c.name.isEmpty() ? QStringLiteral("Contacto") : c.name);
    QStringList lines;
    if (c.mobile && !c.mobile->isEmpty()) lines << *c.mobile;
    if (c.email && !c.email->isEmpty()) lines << *c.email;
    QStringList address;
    // Blank parts are skipped before joining, so a city "Antigua" with an empty state and country
    // "Guatemala" reads "Antigua, Guatemala" with no stray comma.
    for (const auto &part : {c.address_line_1, c.city, c.state, c.country})
        if (part && !part->trimmed().isEmpty()) address << part->trimmed();
    if (!address.isEmpty()) lines << address.join(QStringLiteral(", "));
    if (c.contact_id && !c.contact_id->isEmpty()) lines << QStringLiteral("NIT/Código: ") + *c.contact_id;
    m_contactLines->setText(lines.join(QLatin1Char('\n')));

    // refresh runs again whenever the record or the field definitions change, so the rows are
    // rebuilt from empty; otherwise they would pile up.
    m_profile.clear();
    auto add = [this](const QString &label, const std::optional<QString> &value) {
        if (value && !value->trimmed().isEmpty()) m_profile.emplace_back(label, *value);
    };
    add(QStringLiteral("Tipo"), typeLabel(c.type));
    add(QStringLiteral("Grupo"), c.customer_group);
    add(QStringLiteral("NIT / fiscal"), c.tax_number);
    add(QStringLiteral("Puesto"), c.position);
    add(QStringLiteral("Tel. fijo"), c.landline);
    add(QStringLiteral("No. alterno"), c.alternate_number);
    // Only "months" is read as months; another type, or none, falls to days, so 30 with no type
    // shows "30 días".
    if (c.pay_term_number)
        add(QStringLiteral("Término de pago"), numberText(*c.pay_term_number) + (c.pay_term_type && *c.pay_term_type == QLatin1String("months")
                                                                                      ? QStringLiteral(" meses")
                                                                                      : QStringLiteral(" días")));
    if (c.credit_limit && *c.credit_limit > 0) add(QStringLiteral("Límite de crédito"), fmtMoney(*c.credit_limit, currency));
    if (c.opening_balance && *c.opening_balance > 0) add(QStringLiteral("Saldo inicial"), fmtMoney(*c.opening_balance, currency));
    if (c.contact_status && *c.contact_status == QLatin1String("inactive")) add(QStringLiteral("Estado"), QStringLiteral("Inactivo"));
    if (m_fields && m_fields->hasData()) {
        try {
            const ContactFields fields = m_fields->data().get<ContactFields>();
            for (const ContactFieldMeta &f : fields.custom_fields) {
                if (!f.enabled || !f.key.startsWith(QLatin1String("custom_field"))) continue;
                // "custom_field" is 12 characters long, so "custom_field3" leaves "3", which is
                // slot 2 of the zero-based array. A missing or non-numeric suffix converts to 0
                // and the range check below drops it.
                const int n = f.key.mid(12).toInt();
                if (n < 1 || n > int(c.custom_field.size())) continue;
                add(f.label && !f.label->isEmpty() ? *f.label : f.key, c.custom_field[std::size_t(n - 1)]);
            }
        } catch (const std::exception &) {
        }
    }
    // takeAt hands over the layout item but does not destroy its widget, so both are deleted here.
    while (QLayoutItem *item = m_profileGrid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (std::size_t i = 0; i < m_profile.size(); ++i) {
        auto *l = new QLabel(m_profile[i].first);
        l->setObjectName(QStringLiteral("Muted"));
        auto *v = new QLabel(m_profile[i].second);
        v->setTextFormat(Qt::PlainText);
        // Two label and value pairs share a grid row: entry 3 lands in row 1, with its label in
        // column 2 and its value in column 3.
        m_profileGrid->addWidget(l, int(i / 2), int(i % 2) * 2);
        m_profileGrid->addWidget(v, int(i / 2), int(i % 2) * 2 + 1);
    }
    m_profileGrid->parentWidget()->setVisible(!m_profile.empty());
    refit();
}

QString ContactDetailModal::mostBoughtText() const { return m_mostBoughtText->text(); }

// Reads m_summary, so refreshHistory must fill that in before calling it. It also runs when
// product names arrive.
void ContactDetailModal::showMostBought()
{
    QStringList chips;
    for (const auto &[id, qty] : m_summary.mostBought) {
        const Product *product = m_products->product(id);
        const QString name = product && !product->name.isEmpty() ? product->name : QStringLiteral("#%1").arg(id);
        // Both values go into one arg call, which substitutes them in a single pass, so a product
        // name containing "%2" is not taken for a placeholder.
        chips << QStringLiteral("%1 · %2 u").arg(name, numberText(qty));
    }
    m_mostBoughtText->setText(chips.join(QStringLiteral("   ")));
    m_mostBought->setVisible(!chips.isEmpty());
}

void ContactDetailModal::refreshHistory()
{
    const QString currency = m_services.business().currencySymbol();
    // Cleared first so that a contact still loading, or one that failed, never shows the previous
    // contact's figures.
    m_summary = {};
    const bool loading = isLoadingHistory();
    // A history that could not be read is no history: its figures show as unknown, never as 0.
    const bool failed = m_history && m_history->isError() && !m_history->hasData();
    if (m_history && m_history->hasData())
        m_summary = m_supplier ? supplierAccount(readableRecordsOf<Purchase>(m_history->data())) : customerAccount(readableRecordsOf<Sell>(m_history->data()));
    const auto money = [failed, &currency](double v) { return failed ? QStringLiteral("—") : fmtMoney(v, currency); };
    m_dueLabel->setText(m_supplier ? QStringLiteral("Le debes") : QStringLiteral("Te debe"));
    m_due->setText(money(m_summary.due));
    m_dueBox->setProperty("owed", m_summary.due > 0);
    // Qt does not re-evaluate style sheet rules when a dynamic property changes. Polishing again
    // applies the new "owed" value to the box and to the labels inside it.
    for (QWidget *w : {m_dueBox, static_cast<QWidget *>(m_due), static_cast<QWidget *>(m_dueLabel)}) {
        w->style()->unpolish(w);
        w->style()->polish(w);
    }
    m_totalFigure->setText(money(m_summary.total));
    m_countLabel->setText(m_supplier ? QStringLiteral("Pedidos") : QStringLiteral("Compras"));
    m_countFigure->setText(failed ? QStringLiteral("—") : QString::number(m_summary.movements.size()));
    std::vector<std::int64_t> ids;
    for (const auto &entry : m_summary.mostBought) ids.push_back(entry.first);
    m_products->setIds(ids);
    showMostBought();

    while (QLayoutItem *item = m_movements->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // deleteLater leaves the widget alive until control returns to the event loop, so it
            // is hidden now to keep it from showing among the new rows.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The loading and failed cases must be handled before the empty check: both leave the summary
    // without movements and would otherwise read as "Sin movimientos.".
    if (loading) {
        for (int i = 0; i < 4; ++i) m_movements->addWidget(new Skeleton(0, 28));
        refit();
        return;
    }
    if (failed) {
        auto *error = new QLabel(QStringLiteral("No se pudo cargar el historial. %1").arg(errorText(m_history->error())));
        error->setObjectName(QStringLiteral("ErrorText"));
        error->setWordWrap(true);
        error->setTextFormat(Qt::PlainText);
        m_movements->addWidget(error);
        refit();
        return;
    }
    if (m_summary.movements.empty()) {
        auto *none = new QLabel(QStringLiteral("Sin movimientos."));
        none->setObjectName(QStringLiteral("Muted"));
        m_movements->addWidget(none);
        refit();
        return;
    }
    for (const AccountMovement &m : m_summary.movements) {
        auto *row = new QFrame();
        row->setObjectName(QStringLiteral("DetailLine"));
        auto *rl = new QHBoxLayout(row);
        rl->setContentsMargins(10, 4, 6, 4);
        auto *title = new QLabel(m.title, row);
        title->setObjectName(QStringLiteral("DetailName"));
        auto *date = new QLabel(m.date, row);
        date->setObjectName(QStringLiteral("Muted"));
        rl->addWidget(title);
        rl->addWidget(date);
        rl->addStretch();
        rl->addWidget(new QLabel(fmtMoney(m.total, currency), row));
        // The tolerance keeps a tiny floating-point remainder from offering a payment: 0.00001
        // gets no button, while 0.01 does.
        if (m.open > 0.0001) {
            auto *pay = new Button(QStringLiteral("Abonar"), Button::Variant::Primary, Button::Size::Sm, row);
            pay->setObjectName(QStringLiteral("PayMovement"));
            // The id is copied because m refers into m_summary, which the next refreshHistory
            // replaces while the button may still exist.
            const std::int64_t id = m.id;
            // The explicit this-> is needed, since the local button named pay hides the method.
            connect(pay, &QPushButton::clicked, this, [this, id] { this->pay(id); });
            rl->addWidget(pay);
        }
        m_movements->addWidget(row);
    }
    refit();
}

// Opens the payment modal over this one by transaction id alone; the open balance is tested where
// the button is created, not here.
void ContactDetailModal::pay(std::int64_t transactionId) { m_payment->openFor(transactionId); }

} // namespace tdx
