/*
 * Turns the router's path into a visible page beside a rail of buttons. A click merely asks the
 * router to navigate; the page changes when the router reports the new path and follow() runs, so
 * clicks and outside navigation take the same route. follow() picks the page index from the path,
 * makes that page if its slot is still null, raises it in the stack and marks its link. m_pages,
 * m_made and m_links share one index.
 */
#include "components/rail/rail_workspace.h"

#include "components/ui/icon.h"
#include "components/ui/theme_colors.h"
#include "core/router.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace tdx {

namespace {

// Style sheet rules that test a property are not applied again when it changes, hence the unpolish
// and polish. An unset property reads as false, so inactive links skip this work on the first
// pass.
void markRailLink(QPushButton *b, bool active)
{
    if (b->property("active").toBool() == active) return;
    b->setProperty("active", active);
    b->style()->unpolish(b);
    b->style()->polish(b);
}

} // namespace

// m_made takes its size from m_pages, which is filled first because members are initialised in the
// order the class declares them.
RailWorkspace::RailWorkspace(Router *router, QString basePath, const QString &title, std::vector<RailPage> pages,
                             QString defaultSegment, QWidget *parent)
    : QWidget(parent), m_router(router), m_base(std::move(basePath)), m_pages(std::move(pages)),
      m_made(m_pages.size(), nullptr), m_default(std::move(defaultSegment))
{
    setObjectName(QStringLiteral("RailWorkspace"));
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    auto *rail = new QWidget(this);
    rail->setObjectName(QStringLiteral("Rail"));
    rail->setAttribute(Qt::WA_StyledBackground);
    rail->setFixedWidth(208);
    auto *rl = new QVBoxLayout(rail);
    rl->setContentsMargins(12, 20, 12, 20);
    rl->setSpacing(4);
    auto *heading = new QLabel(title, rail);
    heading->setObjectName(QStringLiteral("RailTitle"));
    rl->addWidget(heading);
    rl->addSpacing(8);
    for (const RailPage &p : m_pages) {
        auto *b = new QPushButton(p.label, rail);
        b->setObjectName(QStringLiteral("RailLink"));
        b->setCursor(Qt::PointingHandCursor);
        if (!p.icon.isEmpty()) b->setIcon(materialIcon(p.icon, 18, theme::kMuted));
        b->setAccessibleName(p.label);
        const QString target = m_base + QLatin1Char('/') + p.segment;
        connect(b, &QPushButton::clicked, this, [this, target] {
            if (m_router->path() != target) m_router->navigate(target);
        });
        m_links.push_back(b);
        rl->addWidget(b);
    }
    rl->addStretch();
    lay->addWidget(rail);

    m_stack = new QStackedWidget(this);
    lay->addWidget(m_stack, 1);

    connect(m_router, &Router::pathChanged, this, &RailWorkspace::follow);
    // The signal reports later changes, so the present path is applied by hand. This comes last
    // because follow() needs the stack and the links.
    follow(m_router->path());
}

// With base "/ecommerce", the path "/ecommerce/pedidos/12?x=1" leaves "pedidos/12?x=1" once the
// leading slash is dropped, and the cut at the next "/" gives "pedidos".
QString RailWorkspace::childSegment(const QString &path, const QString &base)
{
    if (!Router::isUnder(path, base)) return {};
    QString rest = path.mid(base.size());
    while (rest.startsWith(QLatin1Char('/'))) rest.remove(0, 1);
    const qsizetype cut = rest.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
    return cut < 0 ? rest : rest.left(cut);
}

int RailWorkspace::indexOf(const QString &segment) const
{
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i].segment == segment) return int(i);
    return -1;
}

QWidget *RailWorkspace::page(const QString &segment) const
{
    const int i = indexOf(segment);
    return i < 0 ? nullptr : m_made[std::size_t(i)];
}

QWidget *RailWorkspace::currentPage() const { return page(m_current); }

QPushButton *RailWorkspace::link(const QString &segment) const
{
    const int i = indexOf(segment);
    return i < 0 ? nullptr : m_links[std::size_t(i)];
}

void RailWorkspace::follow(const QString &path)
{
    // Leaving the workspace: the shell replaces it.
    if (!Router::isUnder(path, m_base)) return;
    const QString segment = childSegment(path, m_base);
    int i = indexOf(segment);
    if (i < 0) {
        // The default child shows at once; the address follows on the next turn of the event
        // loop, since this may run while the shell is still building the workspace for `path`.
        i = indexOf(m_default);
        const QString target = m_base + QLatin1Char('/') + m_default;
        QMetaObject::invokeMethod(
            this,
            [this, path, target] {
                // By the time this runs the person may have gone elsewhere; replacing then would
                // pull them back.
                if (m_router->path() == path) m_router->replace(target);
            },
            Qt::QueuedConnection);
        if (i < 0) return;
    }
    QWidget *&made = m_made[std::size_t(i)];
    if (!made) {
        made = m_pages[std::size_t(i)].make(m_stack);
        m_stack->addWidget(made);
    }
    m_stack->setCurrentWidget(made);
    for (std::size_t k = 0; k < m_links.size(); ++k) markRailLink(m_links[k], int(k) == i);
    const QString shown = m_pages[std::size_t(i)].segment;
    // Moving deeper within one child keeps the segment, so nothing is emitted. m_current is set
    // before the signal so that receivers already read the new page.
    if (m_current != shown) {
        m_current = shown;
        emit pageShown(shown);
    }
}

} // namespace tdx
