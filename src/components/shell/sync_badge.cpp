/*
 * Turns the server status and the queue counts into a text, an icon, a style state and a press
 * signal. Callers push a complete snapshot through setState, which derives everything from it and
 * keeps only the pressable flag and the spinner for later events. Refused items are taken out of
 * the pending count first, so the main text speaks of waiting work alone and a second label
 * carries the rest.
 */
#include "components/shell/sync_badge.h"

#include "components/ui/icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace tdx {

SyncBadge::SyncBadge(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SyncBadge"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(26);
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(10, 3, 12, 3);
    lay->setSpacing(6);
    m_icon = new IconLabel(QStringLiteral("wifi"), 15, this);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("SyncBadgeText"));
    m_refused = new QLabel(this);
    m_refused->setObjectName(QStringLiteral("SyncBadgeRefused"));
    m_refused->hide();
    lay->addWidget(m_icon);
    lay->addWidget(m_text);
    lay->addWidget(m_refused);
    m_spin = new QTimer(this);
    m_spin->setInterval(350);
    // The icon font has no rotation, so a turning refresh is shown by cycling arrows.
    connect(m_spin, &QTimer::timeout, this, [this] {
        static const char *frames[] = {"sync", "autorenew", "cached"};
        // The step goes up before it is used, so the first tick ever shows "autorenew", following
        // the "sync" that setState has already set.
        m_icon->setText(QString::fromLatin1(frames[++m_spinStep % 3]));
    });
    // Must stay last, as it uses the labels and the timer created above. Only Offline counts as no
    // server, so the badge starts out reading "En línea".
    setState(ServerStatus::Unknown, 0, false);
}

// Syncing wins over offline, and offline over a plain queue: offline with 3 pending gives "Sin
// servidor · 3 en cola", but the same while syncing gives "Sincronizando…".
QString SyncBadge::textFor(ServerStatus server, int pending, bool syncing)
{
    const bool offline = server == ServerStatus::Offline;
    if (!offline && pending == 0 && !syncing) return QStringLiteral("En línea");
    if (syncing) return QStringLiteral("Sincronizando…");
    if (offline && pending > 0) return QStringLiteral("Sin servidor · %1 en cola").arg(pending);
    if (offline) return QStringLiteral("Sin servidor · modo offline");
    return QStringLiteral("%1 por sincronizar").arg(pending);
}

void SyncBadge::setState(ServerStatus server, int pending, bool syncing, int refused, bool queueReadable)
{
    const bool offline = server == ServerStatus::Offline;
    if (!queueReadable) refused = 0;  // a count of the unreadable queue would be a guess
    // Refused items are part of pending, so they can't exceed it: 5 pending with 2 refused leaves
    // 3 waiting, and 7 refused of 5 is cut to 5, leaving 0.
    refused = std::clamp(refused, 0, std::max(pending, 0));
    const int waiting = pending - refused;
    // Uses pending, not waiting: with 2 pending and both refused the badge looks online but can
    // still be pressed.
    m_pressable = offline || pending > 0 || syncing || !queueReadable;
    m_text->setText(!queueReadable && !syncing ? QStringLiteral("No se puede leer la cola") : textFor(server, waiting, syncing));
    m_refused->setText(refused == 0   ? QString()
                       : refused == 1 ? QStringLiteral("· 1 rechazado")
                                      : QStringLiteral("· %1 rechazados").arg(refused));
    m_refused->setVisible(refused > 0);
    const bool waitingWork = offline || waiting > 0 || syncing || !queueReadable;
    const char *state = !waitingWork ? "online" : offline ? "offline" : "pending";
    setProperty("state", QString::fromLatin1(state));
    setToolTip(m_pressable ? QStringLiteral("Estado del servidor y operaciones pendientes") : QString());
    setCursor(m_pressable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (syncing) {
        // Starting a running timer would restart its interval, so frequent updates could hold back
        // the next frame.
        if (!m_spin->isActive()) m_spin->start();
        m_icon->setText(QStringLiteral("sync"));
    } else {
        m_spin->stop();
        m_icon->setText(!waitingWork ? QStringLiteral("wifi") : offline ? QStringLiteral("dns") : QStringLiteral("cloud_off"));
    }
    // The stylesheet doesn't reread a changed property by itself; polishing again applies the new
    // state.
    style()->unpolish(this);
    style()->polish(this);
}

QString SyncBadge::text() const { return m_text->text(); }

QString SyncBadge::refusedText() const { return m_refused->text(); }

// Asks whether the label was hidden explicitly, so the answer holds even while the badge itself is
// not on screen.
bool SyncBadge::refusedShown() const { return !m_refused->isHidden(); }

void SyncBadge::mousePressEvent(QMouseEvent *e)
{
    if (m_pressable && e->button() == Qt::LeftButton) emit pressed();
    QWidget::mousePressEvent(e);
}

} // namespace tdx
