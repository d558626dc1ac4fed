/*
 * Covers the host window with a dimming backdrop and centres a panel of header, scrolling body and
 * footer on it. Opening runs in a fixed order: remember the focus, move into the anchor's window,
 * show, measure, then focus the content; closing hides it and hands the focus back. Sizing happens
 * in relayout(), which the setters, resizes and the body's layout requests all reach and which
 * does nothing while closed. User actions only emit a signal, so the open flag changes in
 * setOpen() alone.
 */
#include "components/ui/modal.h"

#include "components/ui/icon.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tdx {

namespace {
constexpr double kContentShare = 0.72; // of the window height, before the content scrolls
constexpr int kWindowMargin = 16;      // kept free around the dialog on narrow windows
} // namespace

int modalMaxWidth(ModalSize size)
{
    switch (size) {
    case ModalSize::Md: return 448;
    case ModalSize::Lg: return 512;
    case ModalSize::Xl: return 576;
    case ModalSize::X2l: return 672;
    case ModalSize::X3l: return 768;
    }
    // Reached only by a value outside the enumerators, which gets the Md width.
    return 448;
}

Modal::Modal(QWidget *anchor, const QString &title, ModalSize size)
    : QWidget(anchor), m_anchor(anchor), m_size(size)
{
    setObjectName(QStringLiteral("ModalBackdrop"));
    // paintEvent() lays a translucent fill, so the window underneath has to show through.
    setAttribute(Qt::WA_NoSystemBackground);
    // Lets a click on the backdrop keep the keyboard inside the modal, where the Escape shortcut
    // works.
    setFocusPolicy(Qt::StrongFocus);
    hide();

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("ModalPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    // Clicks inside the dialog are not clicks on the backdrop.
    m_panel->setAttribute(Qt::WA_NoMousePropagation);
    auto *pl = new QVBoxLayout(m_panel);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->setSpacing(0);

    auto *header = new QWidget(m_panel);
    header->setObjectName(QStringLiteral("ModalHeader"));
    auto *hl = new QHBoxLayout(header);
    hl->setContentsMargins(20, 14, 12, 10);
    m_title = new QLabel(title, header);
    // Titles carry names from outside (a customer, a sale's number): never read as markup.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("ModalTitle"));
    m_title->setWordWrap(true);
    hl->addWidget(m_title, 1);
    m_close = new QToolButton(header);
    m_close->setObjectName(QStringLiteral("ModalClose"));
    m_close->setIcon(materialIcon(QStringLiteral("close"), 20, QColor(0xb8, 0xbe, 0xca)));
    m_close->setIconSize(QSize(20, 20));
    m_close->setToolTip(QStringLiteral("Cerrar"));
    m_close->setCursor(Qt::PointingHandCursor);
    connect(m_close, &QToolButton::clicked, this, &Modal::closeRequested);
    hl->addWidget(m_close, 0, Qt::AlignTop);
    pl->addWidget(header);

    m_scroll = new QScrollArea(m_panel);
    m_scroll->setObjectName(QStringLiteral("ModalScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // A click on something that takes no focus (a quick-amount button) must not move the keyboard
    // to the scroll area, where Enter and typing reach nothing.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_body = new QWidget();
    m_body->setObjectName(QStringLiteral("ModalBody"));
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(20, 4, 20, 18);
    // QScrollArea needs the layout in place before this call. The call also turns on the body's
    // background fill, so switching that off has to come afterwards.
    m_scroll->setWidget(m_body);
    // The dialog's own background shows through; the scroll area would paint the window colour.
    m_body->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Content that grows or shrinks posts a layout request to the body; eventFilter() answers it
    // by measuring again.
    m_body->installEventFilter(this);
    pl->addWidget(m_scroll);

    m_footer = new QWidget(m_panel);
    m_footer->setObjectName(QStringLiteral("ModalFooter"));
    m_footer->setAttribute(Qt::WA_StyledBackground);
    m_footerLayout = new QHBoxLayout(m_footer);
    m_footerLayout->setContentsMargins(20, 12, 20, 14);
    m_footerLayout->setSpacing(8);
    // This stretch stays at index 0: it pushes the actions to the right, and clearFooter() counts
    // on finding it there.
    m_footerLayout->addStretch();
    m_footer->hide();
    pl->addWidget(m_footer);

    // Escape reaches only the modal that holds the focus, so stacked modals close one at a time.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &Modal::closeRequested);

    // Reparented to the window while open, the modal must still go when its owner goes.
    if (anchor) connect(anchor, &QObject::destroyed, this, &QObject::deleteLater);
}

void Modal::setTitle(const QString &title) { m_title->setText(title); }

QString Modal::title() const { return m_title->text(); }

void Modal::setModalSize(ModalSize size)
{
    m_size = size;
    relayout();
}

void Modal::setContent(QWidget *content)
{
    // Setting the same widget again must stop here, or the content about to be shown would be
    // deleted. Null is allowed and leaves the body empty.
    if (m_content == content) return;
    if (m_content) {
        m_bodyLayout->removeWidget(m_content);
        // Deleted later, since the call may come from a signal of the old content itself.
        m_content->deleteLater();
    }
    m_content = content;
    if (content) m_bodyLayout->addWidget(content);
    relayout();
}

void Modal::addFooterWidget(QWidget *widget)
{
    m_footerLayout->addWidget(widget);
    m_footer->show();
    relayout();
}

void Modal::clearFooter()
{
    // Item 0 is the stretch and stays. takeAt() hands over the layout item but not its widget, so
    // each is disposed of separately; the widget goes later because its own click may have led
    // here.
    while (m_footerLayout->count() > 1) {
        QLayoutItem *item = m_footerLayout->takeAt(1);
        if (QWidget *w = item->widget()) w->deleteLater();
        delete item;
    }
    m_footer->hide();
    relayout();
}

void Modal::setOpen(bool open)
{
    // A repeated open must not overwrite the remembered focus with a widget inside the modal.
    if (open == m_open) return;
    // Set before the steps below because relayout() returns at once while this is false.
    m_open = open;
    if (open) {
        m_focusBefore = QApplication::focusWidget();
        // Comes before show() because changing the parent hides a widget.
        attachToWindow();
        show();
        raise();
        relayout();
        focusFirst();
    } else {
        hide();
        // The remembered widget may have been deleted, which nulls the pointer, or hidden in the
        // meantime; then the focus is left alone.
        if (m_focusBefore && m_focusBefore->isVisible()) m_focusBefore->setFocus(Qt::OtherFocusReason);
        m_focusBefore.clear();
    }
}

// The window is looked up at each opening, so an anchor that has moved to another window is
// followed. The event filter moves along with it, leaving just the current host's resizes to be
// tracked.
void Modal::attachToWindow()
{
    QWidget *host = m_anchor ? m_anchor->window() : QApplication::activeWindow();
    if (!host || host == this) return;
    if (m_host != host) {
        if (m_host) m_host->removeEventFilter(this);
        m_host = host;
        m_host->installEventFilter(this);
    }
    if (parentWidget() != host) setParent(host);
    setGeometry(host->rect());
}

void Modal::refit()
{
    // Works from the inside out: the content's layout settles first, then the body drops its
    // cached hints, so relayout() measures current sizes.
    if (m_content && m_content->layout()) m_content->layout()->activate();
    m_bodyLayout->invalidate();
    m_bodyLayout->activate();
    relayout();
}

// Width is settled before height because wrapped text gets taller as it narrows. In a 400 x 1000
// window an Md panel is min(448, 400 - 32) = 368 wide, starting at x = 16. A body wanting 900 is
// cut to 720 and scrolls; if header and footer add 116, the panel is 836 high and starts at y =
// 82.
void Modal::relayout()
{
    if (!m_open) return;
    const int w = width();
    const int h = height();
    const int panelWidth = std::max(0, std::min(modalMaxWidth(m_size), w - 2 * kWindowMargin));
    m_panel->setFixedWidth(panelWidth);

    const int bodyWidth = panelWidth;
    QLayout *bl = m_body->layout();
    const int wanted = bl->hasHeightForWidth() ? bl->totalHeightForWidth(bodyWidth) : bl->totalSizeHint().height();
    const int limit = int(h * kContentShare);
    m_scroll->setFixedHeight(std::max(0, std::min(wanted, limit)));
    m_scroll->setVerticalScrollBarPolicy(wanted > limit ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);

    QLayout *pl = m_panel->layout();
    // The scroll area's height has just changed, so the panel's cached hint is out of date.
    pl->invalidate();
    const int natural = pl->hasHeightForWidth() ? pl->totalHeightForWidth(panelWidth) : pl->totalSizeHint().height();
    const int panelHeight = std::max(0, std::min(natural, h - 2 * kWindowMargin));
    m_panel->setFixedHeight(panelHeight);
    m_panel->move((w - panelWidth) / 2, std::max(0, (h - panelHeight) / 2));
}

void Modal::focusFirst()
{
    // The first field of the content that takes focus, else the backdrop itself, so Escape works.
    if (m_content) {
        // The content itself leads the list, so a bare field used as content is found too.
        QList<QWidget *> candidates{m_content};
        candidates += m_content->findChildren<QWidget *>();
        for (QWidget *w : candidates) {
            // Visibility is judged relative to the modal. Widgets that take focus by click alone
            // fail the TabFocus test and are passed over.
            if (w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(Qt::PopupFocusReason);
                return;
            }
        }
    }
    setFocus(Qt::PopupFocusReason);
}

void Modal::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Alpha 170 of 255 darkens the window by about two thirds.
    p.fillRect(rect(), QColor(4, 6, 10, 170));
}

void Modal::mousePressEvent(QMouseEvent *event)
{
    if (!m_panel->geometry().contains(event->position().toPoint())) emit closeRequested();
    // Accepted wherever it lands, so the press does not travel on to the window underneath.
    event->accept();
}

void Modal::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool Modal::eventFilter(QObject *watched, QEvent *event)
{
    // Resizing the backdrop triggers resizeEvent(), which fits the panel. Neither event is
    // consumed, so the watched widgets still handle them.
    if (watched == m_host && event->type() == QEvent::Resize && m_open) setGeometry(m_host->rect());
    if (watched == m_body && event->type() == QEvent::LayoutRequest) relayout();
    return QWidget::eventFilter(watched, event);
}

// Child widgets pass Tab up to their parent, so it arrives here before the window can act on it.
bool Modal::focusNextPrevChild(bool next)
{
    // Tab cycles inside the dialog; the window underneath is out of reach while it is open.
    QWidget *start = QApplication::focusWidget();
    // With the focus elsewhere, the walk starts from the modal itself.
    if (!start || !isAncestorOf(start)) start = this;
    QWidget *w = start;
    for (;;) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        // Back at the start means there is no other widget to go to. Returning true still claims
        // the key, so the focus stays put.
        if (!w || w == start) return true;
        if (isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
}

} // namespace tdx
