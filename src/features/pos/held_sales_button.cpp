/*
 * Shows how many sales are suspended at one branch and lets the cashier pick one to charge. The
 * list reaches showSales() by two routes: an observer that lives while the dialog is open, and a
 * single background read that refresh() starts for the badge. showSales() sets the count, the
 * model and the visible page together, so badge and list agree whichever route brought the data.
 * The delegate draws the rows and turns a click on the painted button into a row number, which
 * ends in chargeRow(), as Enter does. chargeRow() closes the dialog and hands the sale out through
 * retrieveRequested.
 */
#include "features/pos/held_sales_button.h"

#include "lib/error_text.h"
#include "components/ui/icon.h"
#include "components/ui/modal.h"
#include "components/ui/skeleton.h"
#include "core/app_context.h"
#include "host/async.h"
#include "lib/money_format.h"
#include "lib/pos/pos_keys.h"
#include "lib/query_keys.h"

#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace tdx {

namespace {

// A row that does not convert to a Sell is skipped, so one bad entry does not cost the rest of the
// list. Data that is not an array gives an empty list.
std::vector<Sell> heldSalesOf(const Json &data)
{
    std::vector<Sell> sales;
    if (data.is_array())
        for (const Json &row : data) {
            try {
                sales.push_back(row.get<Sell>());
            } catch (const std::exception &) {
            }
        }
    return sales;
}

} // namespace

// ---- model -------------------------------------------------------------------------------

void HeldSalesModel::setSales(std::vector<Sell> sales, QString currencySymbol)
{
    // The symbol changes inside the same reset as the sales, because TotalTextRole formats with
    // it: views read both again together.
    beginResetModel();
    m_sales = std::move(sales);
    m_symbol = std::move(currencySymbol);
    endResetModel();
}

int HeldSalesModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a sale, and sales have no children.
    return parent.isValid() ? 0 : int(m_sales.size());
}

QVariant HeldSalesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_sales.size())) return {};
    const Sell &s = m_sales[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole: {
        const QString name = s.contact && !s.contact->name.isEmpty() ? s.contact->name : QStringLiteral("Cliente");
        return name + QStringLiteral(" · #") + QString::number(s.id);
    }
    case DetailRole: {
        // The first 16 characters of YYYY-MM-DDTHH:MM:SS end at the minutes, and the T then
        // becomes a space. A sale that came without its lines counts as 0 products.
        QString date = s.transaction_date.left(16);
        date.replace(QLatin1Char('T'), QLatin1Char(' '));
        const int lines = s.sell_lines ? int(s.sell_lines->size()) : 0;
        return date + QStringLiteral(" · ") + QString::number(lines) + QStringLiteral(" productos");
    }
    case TotalTextRole: return fmtMoney(s.final_total, m_symbol);
    default: return {};
    }
}

// ---- delegate ----------------------------------------------------------------------------

QRect HeldSaleDelegate::chargeRect(const QRect &row)
{
    // Shared by paint() and editorEvent(), so the painted button and the clickable area stay the
    // same. In a row at x 0, 400 wide and 62 high, right() is 399, so the button starts at x 311
    // and 16 below the row's top.
    return {row.right() - 88, row.top() + (row.height() - 30) / 2, 80, 30};
}

QSize HeldSaleDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), kRowHeight};
}

void HeldSaleDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    // The keyboard's row: Enter charges it.
    if ((option.state & QStyle::State_HasFocus) || (option.state & QStyle::State_Selected))
        p->fillRect(r, QColor(0x6d, 0x5e, 0xfc, 40));
    p->setPen(QColor(0x2a, 0x31, 0x3f));
    p->drawLine(r.bottomLeft(), r.bottomRight());
    const QRect button = chargeRect(r);
    QFont tf = option.font;
    tf.setPixelSize(14);
    tf.setWeight(QFont::DemiBold);
    QFont df = option.font;
    df.setPixelSize(12);
    const QString total = index.data(HeldSalesModel::TotalTextRole).toString();
    const int totalW = QFontMetrics(tf).horizontalAdvance(total) + 16;
    // The title's box ends where the total's box begins. With the button at x 311 and a totalW of
    // 86, the text runs 209 pixels from x 8 and the total starts at 217. The 16 added to totalW
    // keep a gap between the two.
    const QRect text(r.left() + 8, r.top(), button.left() - totalW - r.left() - 16, r.height());
    p->setFont(tf);
    p->setPen(QColor(0xe6, 0xe8, 0xee));
    p->drawText(QRect(text.left(), r.top() + 10, text.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(tf).elidedText(index.data(HeldSalesModel::TitleRole).toString(), Qt::ElideRight, text.width()));
    p->setFont(df);
    p->setPen(QColor(0x8b, 0x93, 0xa3));
    p->drawText(QRect(text.left(), r.top() + 32, text.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
                index.data(HeldSalesModel::DetailRole).toString());
    p->setFont(tf);
    p->setPen(QColor(0x9d, 0x94, 0xff));
    p->drawText(QRect(button.left() - totalW - 8, r.top(), totalW, r.height()), Qt::AlignRight | Qt::AlignVCenter, total);
    QPainterPath path;
    path.addRoundedRect(QRectF(button), 8, 8);
    p->fillPath(path, QColor(0x6d, 0x5e, 0xfc));
    p->setPen(Qt::white);
    p->drawText(button, Qt::AlignCenter, QStringLiteral("Cobrar"));
    p->restore();
}

bool HeldSaleDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        // The button is only painted, so the hit test is done here against the rectangle paint()
        // used. Returning true marks the release as handled; other events go on to the base class.
        if (me->button() == Qt::LeftButton && chargeRect(option.rect).contains(me->position().toPoint())) {
            emit chargeClicked(index.row());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// ---- button and dialog -------------------------------------------------------------------

HeldSalesButton::HeldSalesButton(AppContext &ctx, long long locationId, QWidget *parent)
    : QToolButton(parent), m_ctx(ctx), m_locationId(locationId)
{
    setObjectName(QStringLiteral("PosHeaderButton"));
    setIcon(materialIcon(QStringLiteral("pending_actions"), 20, QColor(0xe6, 0xe8, 0xee)));
    setIconSize(QSize(20, 20));
    setToolTip(QStringLiteral("Ventas suspendidas (F9)"));
    setAccessibleName(QStringLiteral("Ventas suspendidas"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(36, 36);

    m_dialog = new Modal(parent ? parent : this, QStringLiteral("Ventas suspendidas"), ModalSize::Lg);
    auto *content = new QWidget();
    auto *lay = new QVBoxLayout(content);
    lay->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(content);
    // This page must stay the first one added: onListChanged() shows it as index 0.
    auto *loading = new QWidget(m_stack);
    auto *ll = new QVBoxLayout(loading);
    for (int i = 0; i < 3; ++i) ll->addWidget(new Skeleton(420, 46, loading));
    m_stack->addWidget(loading);
    m_empty = new QLabel(QStringLiteral("No hay ventas suspendidas en esta sucursal."), m_stack);
    m_empty->setObjectName(QStringLiteral("Muted"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMinimumHeight(80);
    m_stack->addWidget(m_empty);
    m_list = new QListView(m_stack);
    m_list->setObjectName(QStringLiteral("HeldSalesList"));
    m_model = new HeldSalesModel(m_list);
    m_list->setModel(m_model);
    auto *delegate = new HeldSaleDelegate(m_list);
    m_list->setItemDelegate(delegate);
    // Arrows choose a sale and Enter charges it, as the "Cobrar" button does.
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFocusPolicy(Qt::StrongFocus);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMinimumHeight(3 * HeldSaleDelegate::kRowHeight);
    m_stack->addWidget(m_list);
    lay->addWidget(m_stack);
    m_dialog->setContent(content);

    connect(this, &QToolButton::clicked, this, &HeldSalesButton::openDialog);
    connect(m_dialog, &Modal::closeRequested, this, &HeldSalesButton::closeDialog);
    connect(delegate, &HeldSaleDelegate::chargeClicked, this, &HeldSalesButton::chargeRow);
    // The view's own activation, such as Enter on the current row, takes the same path as the
    // painted button.
    connect(m_list, &QListView::activated, this, [this](const QModelIndex &index) { chargeRow(index.row()); });
}

void HeldSalesButton::chargeRow(int row)
{
    if (row < 0 || row >= int(m_model->sales().size())) return;
    // A copy, not a reference: a listener that calls saleCharged() or refresh() replaces the
    // model's vector while the signal is still being delivered.
    const Sell sale = m_model->sales()[std::size_t(row)];
    closeDialog();
    emit retrieveRequested(sale);
}

void HeldSalesButton::openDialog()
{
    ErpClient *api = m_ctx.api.get();
    const long long loc = m_locationId;
    QueryOptions o;
    o.fetchOnEveryObserve = true;  // a held sale may have been charged at another register
    o.staleTimeMs = 0;
    // Opening again while an observer exists replaces it, so two of them do not both feed
    // onListChanged().
    delete m_query;
    m_query = m_ctx.queryClient->observe(
        keys::heldSales(loc),
        [api, loc]() -> QCoro::Task<Json> { co_return Json(co_await listHeldSales(*api, loc)); }, this, o);
    connect(m_query, &QueryObserver::changed, this, &HeldSalesButton::onListChanged);
    // Open first, then show what the observer already has: showSales() gives the list the keyboard
    // only when the dialog is open.
    m_dialog->setOpen(true);
    onListChanged();
}

void HeldSalesButton::closeDialog()
{
    m_dialog->setOpen(false);
    // Read only while the dialog is open.
    delete m_query;
    m_query = nullptr;
}

void HeldSalesButton::onListChanged()
{
    // closeDialog() sets the observer to null, and from then on there is nothing to read.
    if (!m_query) return;
    // Data is checked before the error: an observer that still has a list keeps showing it even if
    // a later read failed. The error text appears only when there is nothing to list.
    if (!m_query->hasData()) {
        if (m_query->isError()) {
            m_empty->setText(errorText(m_query->error()));
            m_stack->setCurrentWidget(m_empty);
        } else {
            m_stack->setCurrentIndex(0);
        }
        return;
    }
    showSales(heldSalesOf(m_query->data()));
}

void HeldSalesButton::showSales(std::vector<Sell> sales)
{
    m_count = int(sales.size());
    // The badge is painted by paintEvent(), not held in a child widget, so a new count needs a
    // repaint.
    update();
    // onListChanged() may have left an error text in this label.
    m_empty->setText(QStringLiteral("No hay ventas suspendidas en esta sucursal."));
    // Taken before the model reset and the page switch, which can move the focus.
    const bool hadFocus = m_list->hasFocus();
    m_model->setSales(std::move(sales), m_ctx.business().currencySymbol());
    // The cast gives both branches one type; QListView and QLabel pointers have no common one by
    // themselves.
    m_stack->setCurrentWidget(m_count ? static_cast<QWidget *>(m_list) : m_empty);
    if (m_count && m_dialog->isOpen()) {
        // The keyboard lands on the first sale: Enter charges it, the arrows move.
        if (!m_list->currentIndex().isValid()) m_list->setCurrentIndex(m_model->index(0));
        if (!hadFocus) m_list->setFocus(Qt::OtherFocusReason);
    }
}

void HeldSalesButton::refresh() { readHeldSales(); }

OwnedTask HeldSalesButton::readHeldSales()
{
    QueryClient *queries = m_ctx.queryClient.get();
    ErpClient *api = m_ctx.api.get();
    const long long loc = m_locationId;
    Json data;
    try {
        QueryOptions o;
        // A stale time of 0 asks for a fresh list instead of settling for a cached one.
        o.staleTimeMs = 0;
        const Json key = keys::heldSales(loc);
        QueryFetcher fetcher = [api, loc]() -> QCoro::Task<Json> { co_return Json(co_await listHeldSales(*api, loc)); };
        data = co_await queries->fetchQuery(key, std::move(fetcher), o);
    } catch (...) {
        co_return;  // offline or refused: the badge keeps the last list it read
    }
    showSales(heldSalesOf(data));
}

void HeldSalesButton::saleCharged(std::int64_t saleId)
{
    // Works on a copy because showSales() replaces the model's list. With sales 12 and 15 held,
    // charging 12 takes the badge from 2 to 1 before the server answers. A sale that is not listed
    // changes nothing here, and the list is still read again.
    std::vector<Sell> sales = m_model->sales();
    const std::size_t before = sales.size();
    sales.erase(std::remove_if(sales.begin(), sales.end(), [saleId](const Sell &s) { return s.id == saleId; }),
                sales.end());
    if (sales.size() != before) showSales(std::move(sales));
    refresh();
}

void HeldSalesButton::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    if (m_count <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The top right corner: on the 36 pixel button the circle covers x 20 to 35. Two digits are
    // the most it shows, so 150 sales read "99".
    const QRect badge(width() - 16, 0, 16, 16);
    p.setBrush(QColor(0xf5, 0x9e, 0x0b));
    p.setPen(Qt::NoPen);
    p.drawEllipse(badge);
    QFont f = QWidget::font();
    f.setFamily(QStringLiteral("Inter"));
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0x11, 0x11, 0x11));
    p.drawText(badge, Qt::AlignCenter, m_count > 99 ? QStringLiteral("99") : QString::number(m_count));
}

} // namespace tdx
