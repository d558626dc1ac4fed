/*
 * Implements a filter chip that opens a searchable panel of options. Typing in the search field
 * filters the option model, and the list, the empty message and the create button are then brought
 * in line with it. Choosing a row stores its id, closes the panel and then tells the owner;
 * creating something new is just requested from the owner. While the panel is open, an
 * application-wide event filter watches for activity elsewhere and closes it. The panel is a child
 * of the window rather than of the picker, so the picker has to place, hide and delete it itself.
 */
#include "components/ui/form_label.h"
#include "components/ui/filter_picker.h"

#include "components/ui/filter_option_delegate.h"
#include "components/ui/icon.h"
#include "lib/search_fold.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace tdx {

namespace {
constexpr int kChipTextWidth = 180; // longer names are cut with an ellipsis
constexpr int kPanelWidth = 280;
constexpr int kListMaxHeight = 280;
constexpr int kGap = 6;

} // namespace

// Returns the trimmed search as the name of a new option, or nothing if it is blank or already
// taken. It checks the full option list, not just the matches. With "Bebidas" present, " Bebidas "
// gives nothing, while "Beb" is offered even though the list still shows a match.
std::optional<QString> FilterPicker::createCandidate(const std::vector<FilterOption> &options, const QString &search)
{
    const QString text = search.trimmed();
    if (text.isEmpty()) return std::nullopt;
    for (const FilterOption &o : options)
        if (sameSearchText(o.name.trimmed(), text)) return std::nullopt;
    return text;
}

FilterPicker::FilterPicker(const QString &label, QWidget *parent) : QWidget(parent), m_label(label)
{
    setObjectName(QStringLiteral("FilterPicker"));
    setAttribute(Qt::WA_StyledBackground);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    m_chip = new QPushButton(this);
    m_chip->setObjectName(QStringLiteral("FilterChip"));
    m_chip->setCursor(Qt::PointingHandCursor);
    m_chip->setIcon(materialIcon(QStringLiteral("filter_list"), 16, QColor(0x8a, 0x91, 0xa0)));
    m_chip->setIconSize(QSize(16, 16));
    connect(m_chip, &QPushButton::clicked, this, [this] { isOpen() ? closePanel() : openPanel(); });
    lay->addWidget(m_chip);

    m_clear = new QToolButton(this);
    m_clear->setObjectName(QStringLiteral("FilterClear"));
    m_clear->setIcon(materialIcon(QStringLiteral("close"), 14, QColor(0xc3, 0xbd, 0xff)));
    m_clear->setIconSize(QSize(14, 14));
    m_clear->setToolTip(QStringLiteral("Quitar filtro"));
    m_clear->setCursor(Qt::PointingHandCursor);
    // Clearing never opens the panel.
    connect(m_clear, &QToolButton::clicked, this, [this] {
        // setSelected() emits nothing, so the signal is sent here.
        setSelected(QVariant());
        emit selectionChanged(QVariant());
    });
    lay->addWidget(m_clear);

    // The panel floats over the window, so it is not clipped by the row that holds the chip.
    m_panel = new QWidget(nullptr);
    m_panel->setObjectName(QStringLiteral("FilterPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panel->setFixedWidth(kPanelWidth);
    auto *pl = new QVBoxLayout(m_panel);
    pl->setContentsMargins(8, 8, 8, 8);
    pl->setSpacing(6);
    m_search = new QLineEdit(m_panel);
    m_search->setObjectName(QStringLiteral("FilterSearch"));
    m_search->setClearButtonEnabled(false);
    m_search->addAction(materialIcon(QStringLiteral("search"), 16, QColor(0x8a, 0x91, 0xa0)), QLineEdit::LeadingPosition);
    // This filter stays on the search field for good, unlike the application-wide one, which is
    // installed only while the panel is open.
    m_search->installEventFilter(this);
    pl->addWidget(m_search);

    m_model = new FilterOptionModel(this);
    m_list = new QListView(m_panel);
    m_list->setObjectName(QStringLiteral("FilterList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new FilterOptionDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    // Keeps the keyboard focus in the search field when a row is clicked; the arrow keys reach the
    // list through eventFilter().
    m_list->setFocusPolicy(Qt::NoFocus);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &i) { choose(i.row()); });
    pl->addWidget(m_list);

    m_noResults = new QLabel(QStringLiteral("Sin resultados."), m_panel);
    m_noResults->setObjectName(QStringLiteral("Muted"));
    m_noResults->setContentsMargins(12, 6, 12, 6);
    pl->addWidget(m_noResults);

    m_create = new QPushButton(m_panel);
    m_create->setObjectName(QStringLiteral("FilterCreate"));
    m_create->setCursor(Qt::PointingHandCursor);
    m_create->setIcon(materialIcon(QStringLiteral("add"), 16, QColor(0xc3, 0xbd, 0xff)));
    m_create->setIconSize(QSize(16, 16));
    connect(m_create, &QPushButton::clicked, this, &FilterPicker::requestCreate);
    pl->addWidget(m_create);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_model->setSearch(text);
        refreshList();
    });
    m_panel->hide();

    // Both calls touch the chip, the panel and the model, so they wait until everything exists.
    refreshChip();
    refreshList();
}

FilterPicker::~FilterPicker()
{
    qApp->removeEventFilter(this);
    // The panel starts without a parent and later belongs to the window, so deleting the picker
    // would not normally take it along.
    delete m_panel.data();
}

void FilterPicker::setLabel(const QString &label)
{
    m_label = label;
    // The constructor's label reaches the placeholder through refreshChip(), which fills it in
    // only while it is empty; later labels have to replace it here.
    m_search->setPlaceholderText(QStringLiteral("Buscar %1…").arg(label.toLower()));
    refreshChip();
}

void FilterPicker::setOptions(std::vector<FilterOption> options)
{
    m_model->setOptions(std::move(options));
    // The chosen id may have gained, lost or changed its name with the new options.
    refreshChip();
    refreshList();
}

// Sets the choice silently, so an owner can call it without hearing its own change back. An
// invalid QVariant clears the choice.
void FilterPicker::setSelected(const QVariant &id)
{
    m_selected = id;
    m_model->setSelected(id);
    refreshChip();
}

void FilterPicker::setCreatable(bool creatable)
{
    m_creatable = creatable;
    refreshList();
}

void FilterPicker::setFocusAfterClose(QWidget *widget) { m_focusAfterClose = widget; }

void FilterPicker::setCreating(bool creating)
{
    m_creating = creating;
    refreshList();
}

bool FilterPicker::isOpen() const { return m_panel && m_panel->isVisible(); }

void FilterPicker::openPanel()
{
    if (isOpen()) return;
    QWidget *host = window();
    // The window is looked up on opening, because the picker may have been placed in another one
    // since. As a child widget of that window the panel can extend beyond the row holding the
    // chip.
    if (m_panel->parentWidget() != host) m_panel->setParent(host);
    // The list decides the panel's height, so it is refreshed before the panel is placed.
    refreshList();
    placePanel();
    m_panel->show();
    m_panel->raise();
    m_search->setFocus(Qt::PopupFocusReason);
    qApp->installEventFilter(this);
    m_chip->setProperty("open", true);
    // A style rule that depends on a property takes effect only when the widget is polished again.
    repolish(m_chip);
}

void FilterPicker::closePanel()
{
    // Removed first, so that focus moves caused by hiding the panel are not taken as another
    // reason to close it.
    qApp->removeEventFilter(this);
    if (!m_panel || !m_panel->isVisible()) return;
    // Must be read before hiding, which takes the focus away from the panel's children.
    const bool hadFocus = m_panel->isAncestorOf(QApplication::focusWidget());
    m_panel->hide();
    // Clearing the text also resets the model's search through textChanged, so the next opening
    // starts with the full list.
    m_search->clear();
    m_chip->setProperty("open", false);
    repolish(m_chip);
    // If the focus has already gone elsewhere, it is left there.
    if (!hadFocus) return;
    if (m_focusAfterClose && m_focusAfterClose->isVisible()) m_focusAfterClose->setFocus(Qt::PopupFocusReason);
    else if (m_chip->isVisible()) m_chip->setFocus(Qt::PopupFocusReason);
}

// Works in the window's coordinates. In a window 1000 px wide, a chip at x = 900 gets its panel at
// 1000 - 280 = 720.
void FilterPicker::placePanel()
{
    QWidget *host = m_panel->parentWidget();
    if (!host) return;
    m_panel->adjustSize();
    const QSize s = m_panel->sizeHint().expandedTo(QSize(kPanelWidth, 0));
    QPoint at = mapTo(host, QPoint(0, height() + kGap));
    // Kept inside the window: shifted left at the right edge, above the chip at the bottom.
    at.setX(std::max(0, std::min(at.x(), host->width() - s.width())));
    // With a window 600 px high, a chip 32 px high at y = 500 and a panel of 250 px, the place
    // below is 538 and would end at 788. The panel then goes to 500 - 6 - 250 = 244. If there is
    // no room above either, it stays below.
    if (at.y() + s.height() > host->height()) {
        const int above = mapTo(host, QPoint(0, 0)).y() - kGap - s.height();
        if (above >= 0) at.setY(above);
    }
    m_panel->setGeometry(QRect(at, QSize(kPanelWidth, s.height())));
}

// Finds the chosen id among the options. An id that is not there is kept but shown as not chosen,
// so its name appears once options containing it arrive.
void FilterPicker::refreshChip()
{
    int row = -1;
    const auto &options = m_model->options();
    for (int i = 0; i < int(options.size()); ++i)
        if (m_selected.isValid() && options[std::size_t(i)].id == m_selected) row = i;
    const bool chosen = row >= 0;
    const QString text = chosen ? options[std::size_t(row)].name : m_label;
    m_chip->setText(m_chip->fontMetrics().elidedText(text, Qt::ElideRight, kChipTextWidth));
    // The tooltip gives the full name only when the chip had to cut it.
    m_chip->setToolTip(chosen && text != m_chip->text() ? text : QString());
    m_clear->setVisible(chosen);
    // Polishing again is needed just when the chosen state flips, not for each new name.
    if (m_chip->property("chosen").toBool() != chosen) {
        m_chip->setProperty("chosen", chosen);
        setProperty("chosen", chosen);
        repolish(m_chip);
        repolish(this);
    }
    if (m_search->placeholderText().isEmpty()) m_search->setPlaceholderText(QStringLiteral("Buscar %1…").arg(m_label.toLower()));
}

// Brings the panel's contents in line with the model, the search text and the create flags.
// Callers change those first and then call this.
void FilterPicker::refreshList()
{
    const int rows = m_model->rowCount();
    const std::optional<QString> candidate =
        m_creatable ? createCandidate(m_model->options(), m_search->text()) : std::nullopt;
    m_list->setVisible(rows > 0);
    if (rows > 0) {
        const int rowHeight = m_list->sizeHintForRow(0);
        // With rows of 32 px, five rows give 162 px; nine would need 290, so the list stops at 280
        // and scrolls.
        m_list->setFixedHeight(std::min(kListMaxHeight, rows * rowHeight + 2));
        // The first match becomes current, so Enter can choose it without an arrow key.
        m_list->setCurrentIndex(m_model->index(0, 0));
    }
    // A creatable picker leaves this message out, since its create button appears for a search
    // that matches nothing.
    m_noResults->setVisible(rows == 0 && !m_creatable);
    m_create->setVisible(candidate.has_value());
    if (candidate) m_create->setText(QStringLiteral("Crear \"%1\"").arg(*candidate));
    m_create->setEnabled(!m_creating);
    // The number of rows changes the height, which can also move a panel that sits above the chip.
    if (isOpen()) placePanel();
}

void FilterPicker::choose(int row)
{
    if (row < 0 || row >= m_model->rowCount()) return;
    // Read before closing: closePanel() clears the search, after which the same row can stand for
    // a different option.
    const QVariant id = m_model->optionAt(row).id;
    setSelected(id);
    closePanel();
    // Sent last, so a handler finds the picker closed and already holding the new choice.
    emit selectionChanged(id);
}

void FilterPicker::requestCreate()
{
    const std::optional<QString> candidate = createCandidate(m_model->options(), m_search->text());
    // Checked here as well as in the button's state, so a second request cannot go out while one
    // is marked as running.
    if (!m_creatable || m_creating || !candidate) return;
    // The candidate is a copy of the text, so it survives clearing the field. The panel stays
    // open.
    m_search->clear();
    emit createRequested(*candidate);
}

// The panel needs its own test because it hangs from the window, not from the picker. The chip
// counts as inside, so pressing it leaves the panel open for the click to close; otherwise the
// press would close it and the click open it again.
bool FilterPicker::isInside(QWidget *widget) const
{
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (w == this || w == m_panel) return true;
    return false;
}

bool FilterPicker::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (isOpen() && (type == QEvent::MouseButtonPress || type == QEvent::Wheel || type == QEvent::FocusIn)) {
        // A press, a scroll or the focus going anywhere else closes the panel: it is placed
        // under the chip once and would not follow it. Window-level copies of events (QWindow)
        // are not widgets and are let through.
        if (auto *w = qobject_cast<QWidget *>(watched); w && !isInside(w)) closePanel();
    }
    if (watched == m_search && event->type() == QEvent::ShortcutOverride) {
        // Escape belongs to the picker while it is open, not to a dialog around it.
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) event->accept();
    }
    // While the panel is open, the search field's events come here twice, first through the
    // application and then through the field itself. Returning true ends the first pass, so one
    // press of Down moves one row rather than two.
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Escape: closePanel(); return true;
        case Qt::Key_Down:
        case Qt::Key_Up: {
            const int rows = m_model->rowCount();
            if (rows == 0) return true;
            int row = m_list->currentIndex().isValid() ? m_list->currentIndex().row() : 0;
            // The ends do not wrap: with three rows, Down on row 2 stays on row 2.
            row = std::clamp(row + (key->key() == Qt::Key_Down ? 1 : -1), 0, rows - 1);
            m_list->setCurrentIndex(m_model->index(row, 0));
            return true;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter only chooses. A scanner types a code and Enter: with no match that must not
            // create a brand or category named after a barcode; creating takes "Crear …".
            if (m_model->rowCount() > 0 && m_list->currentIndex().isValid()) choose(m_list->currentIndex().row());
            else if (!m_search->text().trimmed().isEmpty()) emit searchSubmitted(m_search->text().trimmed());
            return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FilterPicker::hideEvent(QHideEvent *event)
{
    // Hiding the picker does not hide the panel, which is a child of the window.
    closePanel();
    QWidget::hideEvent(event);
}

void FilterPicker::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The panel's place is computed from the picker's height, so an open panel is placed again.
    if (isOpen()) placePanel();
}

} // namespace tdx
