/*
 * Shows a model's rows in a table view, or a loading or empty pane in its place. The state is
 * worked out afresh from the loading flag and the model's row count, and a refresh then shows the
 * matching pane. Model signals drive that refresh together with the column rules and widths.
 * Column hiding follows the width of the top-level window, which the table watches through an
 * event filter. Measuring columns needs a visible view, so a fit that comes too early is marked
 * pending and done later.
 */
#include "components/ui/data_table.h"

#include "components/ui/icon.h"
#include "components/ui/numeric_delegate.h"
#include "components/ui/skeleton.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace tdx {

namespace {
// Both heights are forced on the view in the constructor and used again by sizeHint(), which
// relies on rows and header having exactly these sizes.
constexpr int kRowHeight = 40;
constexpr int kHeaderHeight = 38;
} // namespace

DataTable::DataTable(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DataTable"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    // One of three panes shows at a time. Hidden panes take no room, so an empty table is as
    // short as its message rather than as tall as its loading bars.
    m_placeholder = new QWidget(this);
    m_placeholder->setObjectName(QStringLiteral("TablePlaceholder"));
    auto *pl = new QVBoxLayout(m_placeholder);
    pl->setContentsMargins(16, 16, 16, 16);
    pl->setSpacing(14);
    for (int i = 0; i < kPlaceholderBars; ++i) pl->addWidget(new Skeleton(0, 16, m_placeholder));
    pl->addStretch();
    lay->addWidget(m_placeholder);

    m_empty = new QWidget(this);
    m_empty->setObjectName(QStringLiteral("TableEmpty"));
    auto *el = new QVBoxLayout(m_empty);
    el->setContentsMargins(16, 40, 16, 40);
    el->setSpacing(8);
    auto *box = new IconLabel(QStringLiteral("inbox"), 36, m_empty);
    el->addWidget(box, 0, Qt::AlignHCenter);
    m_emptyLabel = new QLabel(QStringLiteral("Sin datos para mostrar."), m_empty);
    m_emptyLabel->setObjectName(QStringLiteral("Muted"));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setWordWrap(true);
    el->addWidget(m_emptyLabel);
    el->addStretch();
    lay->addWidget(m_empty);

    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("DataTableView"));
    m_view->setShowGrid(false);
    m_view->setWordWrap(false);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_view->horizontalHeader()->setFixedHeight(kHeaderHeight);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->horizontalHeader()->setMinimumSectionSize(64);
    m_view->setMouseTracking(true);
    connect(m_view, &QTableView::clicked, this, [this](const QModelIndex &i) { emit rowClicked(i.row()); });
    connect(m_view, &QTableView::activated, this, [this](const QModelIndex &i) { emit rowActivated(i.row()); });
    lay->addWidget(m_view);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Runs last because it touches the three panes; without a model yet, it shows the empty one.
    refreshState();
}

void DataTable::setModel(DataTableModel *model)
{
    // Drops the links to the previous model, which would otherwise go on refreshing this table. It
    // also keeps the handlers from running twice when the same model is set again.
    for (const auto &c : m_modelConnections) disconnect(c);
    m_modelConnections.clear();
    m_model = model;
    m_view->setModel(model);
    if (model) {
        // The state comes first here: the view must be showing before its columns can be measured.
        auto changed = [this] {
            refreshState();
            applyColumnRules();
            fitColumns();
        };
        // When the model is destroyed, its QPointer is already null by the time the signal
        // arrives, so the refresh falls back to the empty pane.
        m_modelConnections << connect(model, &QAbstractItemModel::modelReset, this, changed)
                           << connect(model, &QAbstractItemModel::rowsInserted, this, changed)
                           << connect(model, &QAbstractItemModel::rowsRemoved, this, changed)
                           << connect(model, &QAbstractItemModel::layoutChanged, this, changed)
                           << connect(model, &QObject::destroyed, this, [this] { refreshState(); });
    }
    applyColumnRules();
    // If the view is still hidden this just marks the fit as pending, and the refresh below
    // carries it out once the view shows.
    fitColumns();
    refreshState();
}

void DataTable::setLoading(bool loading)
{
    if (loading == m_loading) return;
    m_loading = loading;
    refreshState();
}

void DataTable::setEmptyLabel(const QString &text) { m_emptyLabel->setText(text); }

QString DataTable::emptyLabel() const { return m_emptyLabel->text(); }

// Loading wins over existing rows, so a reload hides the old records until it ends. Rows implies a
// live model, which sizeHint() relies on.
DataTable::State DataTable::state() const
{
    if (m_loading) return State::Loading;
    if (!m_model || m_model->rowCount() == 0) return State::Empty;
    return State::Rows;
}

void DataTable::refreshState()
{
    const State s = state();
    m_placeholder->setVisible(s == State::Loading);
    m_empty->setVisible(s == State::Empty);
    m_view->setVisible(s == State::Rows);
    // Catches up on a fit that was asked for while another pane was showing.
    if (s == State::Rows && m_fitPending) fitColumns();
    // The size hint depends on the state and the row count, so the parent layout has to ask for it
    // again.
    updateGeometry();
}

void DataTable::applyColumnRules()
{
    if (!m_model) return;
    // The rule looks at the whole window, not at this table, so a narrow table in a wide window
    // keeps its columns.
    const int windowWidth = window()->width();
    for (int c = 0; c < m_model->columnTotal(); ++c) {
        const DataColumn col = m_model->column(c);
        m_view->setColumnHidden(c, columnHiddenAt(col.hideBelow, windowWidth));
        if (col.align == ColumnAlign::Right) {
            // This runs on each resize of the window, so a new delegate is made only where the
            // column has none of this kind yet. The view is its parent and deletes it.
            if (!qobject_cast<NumericDelegate *>(m_view->itemDelegateForColumn(c)))
                m_view->setItemDelegateForColumn(c, new NumericDelegate(m_view));
        }
    }
}

void DataTable::fitColumns()
{
    // Widths depend on the fonts and paddings of the theme, known only once the table shows.
    if (!m_model || m_model->rowCount() == 0 || !m_view->isVisible()) {
        m_fitPending = true;
        return;
    }
    m_fitPending = false;
    // Columns as wide as their content; the last one takes what is left, and a sum wider than
    // the table scrolls sideways.
    QHeaderView *header = m_view->horizontalHeader();
    // This pass sets plain content widths again, so the padding added below does not pile up over
    // repeated fits.
    header->resizeSections(QHeaderView::ResizeToContents);
    // Breathing room beside the content; the stretched last column has its own.
    const int last = header->logicalIndex(header->count() - 1);
    // A column whose content needs 100 px ends up 124 px wide.
    for (int c = 0; c < m_model->columnTotal(); ++c)
        if (c != last) header->resizeSection(c, header->sectionSize(c) + 24);
}

// Moves the event filter to the current top-level window. It is called on show and on a change of
// parent, since either can put the table in a different window.
void DataTable::watchWindow()
{
    QWidget *w = window();
    if (w == m_window) return;
    if (m_window) m_window->removeEventFilter(this);
    m_window = w;
    // A table that is its own window needs no filter, as event() handles its resizes directly.
    if (w && w != this) w->installEventFilter(this);
}

bool DataTable::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize) applyColumnRules();
    return QWidget::eventFilter(watched, event);
}

bool DataTable::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::ParentChange:
        watchWindow();
        applyColumnRules();
        // The flag is tested again inside the queued call, because a refresh may have done the fit
        // in the meantime.
        if (m_fitPending && event->type() == QEvent::Show) {
            // Children become visible after this event; measure once they are.
            QMetaObject::invokeMethod(this, [this] { if (m_fitPending) fitColumns(); }, Qt::QueuedConnection);
        }
        break;
    case QEvent::Resize:
        // A table that is its own window follows its own width.
        if (window() == this) applyColumnRules();
        break;
    default: break;
    }
    return QWidget::event(event);
}

QSize DataTable::sizeHint() const
{
    // Tall enough for every row, so a table on a scrolling page needs no scroll of its own.
    QSize s = QWidget::sizeHint();
    if (state() == State::Rows) {
        // Three rows give 38 + 3 * 40 + 2 = 160 px, plus the height of the horizontal scroll bar
        // while that is showing.
        int h = kHeaderHeight + m_model->rowCount() * kRowHeight + 2;
        if (m_view->horizontalScrollBar()->isVisible()) h += m_view->horizontalScrollBar()->sizeHint().height();
        s.setHeight(h);
    }
    return s;
}

} // namespace tdx
