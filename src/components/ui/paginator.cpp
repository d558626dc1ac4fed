/*
 * Turns paging metadata, the owner's page and a loading flag into the labels and button states of
 * a pager row. Each setter stores its value and calls refresh(), which has describe() work out the
 * whole view from all three and copies it into the widgets. A click moves nothing here: it emits
 * the page wanted, and the shown page changes only when setPage() is called.
 */
#include "components/ui/paginator.h"

#include "components/ui/icon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include <algorithm>

namespace tdx {

PagerView Paginator::describe(const std::optional<PagerMeta> &meta, qint64 page, bool loading)
{
    PagerView v;
    // The default view is hidden, with blank labels and both buttons off, so the division into
    // pages never has to deal with an empty list.
    if (!meta || meta->total == 0) return v;
    // Page 3 of 61 records at 25 per page gives from = 2 * 25 + 1 = 51, and to = min(75, 61) = 61
    // because the last page is short.
    const qint64 from = (meta->current_page - 1) * meta->per_page + 1;
    const qint64 to = std::min(meta->current_page * meta->per_page, meta->total);
    v.visible = true;
    v.range = QStringLiteral("%1–%2 de %3").arg(groupDigits(from), groupDigits(to), groupDigits(meta->total));
    v.pages = QStringLiteral("%1 / %2").arg(page).arg(meta->last_page);
    // The limits test the owner's page rather than the metadata's, which may still describe the
    // page before. Loading turns both buttons off, so no further page can be clicked for
    // meanwhile.
    v.previousEnabled = page > 1 && !loading;
    v.nextEnabled = page < meta->last_page && !loading;
    return v;
}

QString Paginator::groupDigits(qint64 value)
{
    // The sign comes off before grouping, or it would count as a digit and -123456 would come out
    // as "-,123,456".
    const QString digits = QString::number(value < 0 ? -value : value);
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits remains: in 12345 that is at i = 2,
        // with 3 left. The i > 0 test keeps 123456 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += QLatin1Char(',');
        out += digits[i];
    }
    return value < 0 ? QLatin1Char('-') + out : out;
}

Paginator::Paginator(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Paginator"));
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(4, 8, 4, 8);
    lay->setSpacing(6);
    m_range = new QLabel(this);
    m_range->setObjectName(QStringLiteral("Muted"));
    lay->addWidget(m_range);
    lay->addStretch();

    const QColor iconColour(0xe6, 0xe8, 0xee);
    m_previous = new QToolButton(this);
    m_previous->setObjectName(QStringLiteral("PagerButton"));
    m_previous->setIcon(materialIcon(QStringLiteral("chevron_left"), 20, iconColour));
    m_previous->setIconSize(QSize(20, 20));
    m_previous->setToolTip(QStringLiteral("Anterior"));
    m_previous->setCursor(Qt::PointingHandCursor);
    // m_page is read at the time of the click, so the connection stays right as pages change.
    // Nothing checks the range here; the disabled button does that at the first and last page.
    connect(m_previous, &QToolButton::clicked, this, [this] { emit pageRequested(m_page - 1); });
    lay->addWidget(m_previous);

    m_pages = new QLabel(this);
    m_pages->setObjectName(QStringLiteral("PagerPages"));
    m_pages->setAlignment(Qt::AlignCenter);
    lay->addWidget(m_pages);

    m_next = new QToolButton(this);
    m_next->setObjectName(QStringLiteral("PagerButton"));
    m_next->setIcon(materialIcon(QStringLiteral("chevron_right"), 20, iconColour));
    m_next->setIconSize(QSize(20, 20));
    m_next->setToolTip(QStringLiteral("Siguiente"));
    m_next->setCursor(Qt::PointingHandCursor);
    connect(m_next, &QToolButton::clicked, this, [this] { emit pageRequested(m_page + 1); });
    lay->addWidget(m_next);

    // Runs last because it writes to all four child widgets. With no metadata yet, the pager
    // starts hidden.
    refresh();
}

void Paginator::setMeta(const std::optional<PagerMeta> &meta)
{
    m_meta = meta;
    refresh();
}

void Paginator::setPage(qint64 page)
{
    m_page = page;
    refresh();
}

void Paginator::setLoading(bool loading)
{
    m_loading = loading;
    refresh();
}

QString Paginator::rangeText() const { return m_range->text(); }

QString Paginator::pagesText() const { return m_pages->text(); }

void Paginator::refresh()
{
    const PagerView v = describe(m_meta, m_page, m_loading);
    m_range->setText(v.range);
    m_pages->setText(v.pages);
    m_previous->setEnabled(v.previousEnabled);
    m_next->setEnabled(v.nextEnabled);
    // A pager without a parent yet must not pop up as a window of its own.
    if (parentWidget() || !v.visible) setVisible(v.visible);
}

bool Paginator::event(QEvent *event)
{
    // refresh() does not show a pager that has no parent, and Qt hides a widget when its parent
    // changes, so visibility has to be worked out again here.
    if (event->type() == QEvent::ParentChange) refresh();
    return QWidget::event(event);
}

} // namespace tdx
