#include "core/modules/module_registry.h"

#include "core/router.h"

namespace tdx {

void ModuleRegistry::registerModule(AppModule module)
{
    if (!module.enabled) module.enabled = true;
    for (AppModule &m : m_modules)
        if (m.id == module.id) {
            m = std::move(module);
            return;
        }
    m_modules.push_back(std::move(module));
}

std::vector<const AppModule *> ModuleRegistry::getModules() const
{
    std::vector<const AppModule *> out;
    for (const AppModule &m : m_modules)
        if (m.enabled.value_or(true)) out.push_back(&m);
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

} // namespace tdx
