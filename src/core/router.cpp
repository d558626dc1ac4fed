/*
 * Keeps a list of paths and an index into it; navigation changes these first and then emits the
 * new current path, so listeners already see the new state.
 */
#include "core/router.h"

namespace tdx {

static QString normalise(QString p)
{
    if (!p.startsWith(QLatin1Char('/'))) p.prepend(QLatin1Char('/'));
    return p;
}

Router::Router(QString start, QObject *parent) : QObject(parent), m_history{normalise(std::move(start))} {}

void Router::navigate(const QString &p)
{
    const QString target = normalise(p);
    // Drops the forward entries: at index 1 of 4, entries 2 and 3 go before the new path is added.
    m_history.erase(m_history.begin() + m_index + 1, m_history.end());
    m_history.push_back(target);
    ++m_index;
    emit pathChanged(target);
}

void Router::replace(const QString &p)
{
    const QString target = normalise(p);
    m_history[m_index] = target;
    emit pathChanged(target);
}

void Router::back()
{
    if (!canGoBack()) return;
    --m_index;
    emit pathChanged(path());
}

bool Router::isUnder(const QString &path, const QString &base)
{
    const QString bare = path.section(QLatin1Char('?'), 0, 0);
    return bare == base || bare.startsWith(base + QLatin1Char('/'));
}

} // namespace tdx
