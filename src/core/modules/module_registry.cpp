#include "core/modules/module_registry.h"

#include "core/router.h"

#include <algorithm>

namespace tdx {

void ModuleRegistry::registerModule(AppModule module)
{
    if (!module.enabled) module.enabled = true;
    for (AppModule &m : m_modules)
        if (m.id == module.id) {
            if (!module.menuOrder) module.menuOrder = m.menuOrder;
            m = std::move(module);
            return;
        }
    if (!module.menuOrder) module.menuOrder = m_nextOrder;
    m_nextOrder = std::max(m_nextOrder, *module.menuOrder) + 1;
    m_modules.push_back(std::move(module));
}

std::vector<const AppModule *> ModuleRegistry::getModules() const
{
    std::vector<const AppModule *> out;
    for (const AppModule &m : m_modules)
        if (m.enabled.value_or(true)) out.push_back(&m);
    std::stable_sort(out.begin(), out.end(), [](const AppModule *a, const AppModule *b) { return *a->menuOrder < *b->menuOrder; });
    return out;
}

const AppModule *ModuleRegistry::getModule(const QString &id) const
{
    for (const AppModule &m : m_modules)
        if (m.id == id) return &m;
    return nullptr;
}

std::vector<const AppModule *> ModuleRegistry::getVisibleModules(const std::function<bool(const AppModule &)> &visible) const
{
    std::vector<const AppModule *> out;
    for (const AppModule *m : getModules())
        if (!visible || visible(*m)) out.push_back(m);
    return out;
}

const AppModule *ModuleRegistry::moduleForPath(const QString &path) const
{
    for (const AppModule *m : getModules())
        if (Router::isUnder(path, m->path)) return m;
    return nullptr;
}

void ModuleRegistry::setUp(Services &services)
{
    for (const AppModule *m : getModules()) {
        if (m_setUp.contains(m->id)) continue;
        m_setUp << m->id;
        if (m->setup) m->setup(services);
    }
}

QString ModuleRegistry::homePath() const
{
    const AppModule *home = getModule(m_home);
    return home && home->enabled.value_or(true) ? home->path : QStringLiteral("/");
}

} // namespace tdx
