/*
 * Holds the program's modules and report entries in registration order and answers the shell's
 * questions about them. registerModule fills in whatever order or enabled state a record left
 * open, and the other methods rely on that. getModules drops disabled modules and sorts the rest;
 * the visible list, the path lookup, the group list and setUp start from it and so share its
 * order. Returned pointers lead into the registry's own vectors, so a later registration may leave
 * them dangling: ask again instead of keeping them.
 */
#include "core/modules/module_registry.h"

#include "core/router.h"

#include <algorithm>

namespace tdx {

namespace menu_groups {
MenuGroup principal() { return {.name = QStringLiteral("principal"), .label = {}, .order = 0, .place = MenuGroupPlace::Bar}; }
MenuGroup operations() { return {.name = QStringLiteral("operacion"), .label = QStringLiteral("Operaciones"), .order = 10}; }
MenuGroup analysis() { return {.name = QStringLiteral("analisis"), .label = QStringLiteral("Análisis"), .order = 20}; }
MenuGroup vantaro() { return {.name = QStringLiteral("vantaro"), .label = QStringLiteral("Vantaro"), .order = 30}; }
MenuGroup system()
{
    return {.name = QStringLiteral("sistema"), .label = QStringLiteral("Sistema"), .order = 100, .place = MenuGroupPlace::UserMenu};
}
} // namespace menu_groups

void ModuleRegistry::registerModule(AppModule module)
{
    // Tests whether a value was given, not the value itself: an explicit false stays false.
    if (!module.enabled) module.enabled = true;
    for (AppModule &m : m_modules)
        if (m.id == module.id) {
            // A replacement without an order of its own takes over the old one, so its menu
            // position holds.
            if (!module.menuOrder) module.menuOrder = m.menuOrder;
            m = std::move(module);
            return;
        }
    if (!module.menuOrder) module.menuOrder = m_nextOrder;
    // Keeps the counter above the order just used: with the counter at 3, an explicit 50 moves it
    // to 51, which the next module without an order then gets.
    m_nextOrder = std::max(m_nextOrder, *module.menuOrder) + 1;
    m_modules.push_back(std::move(module));
}

std::vector<const AppModule *> ModuleRegistry::getModules() const
{
    std::vector<const AppModule *> out;
    for (const AppModule &m : m_modules)
        if (m.enabled.value_or(true)) out.push_back(&m);
    // Dereferencing menuOrder is valid because registerModule has filled it; equal orders keep the
    // order of registration.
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
    // The first match in menu order wins, not the longest path.
    for (const AppModule *m : getModules())
        if (Router::isUnder(path, m->path)) return m;
    return nullptr;
}

std::vector<MenuGroup> ModuleRegistry::menuGroups() const
{
    std::vector<MenuGroup> out;
    for (const AppModule *m : getModules())
        if (std::none_of(out.begin(), out.end(), [m](const MenuGroup &g) { return g.name == m->group.name; }))
            out.push_back(m->group);
    std::stable_sort(out.begin(), out.end(), [](const MenuGroup &a, const MenuGroup &b) {
        return a.order != b.order ? a.order < b.order : a.name < b.name;
    });
    return out;
}

void ModuleRegistry::registerReport(ReportEntry entry)
{
    for (ReportEntry &e : m_reports)
        if (e.slug == entry.slug) {
            e = std::move(entry);
            return;
        }
    m_reports.push_back(std::move(entry));
}

const ReportEntry *ModuleRegistry::report(const QString &slug) const
{
    for (const ReportEntry &e : m_reports)
        if (e.slug == slug) return &e;
    return nullptr;
}

QStringList ModuleRegistry::reportSections() const
{
    QStringList out;
    for (const ReportEntry &e : m_reports)
        if (!out.contains(e.section)) out << e.section;
    return out;
}

void ModuleRegistry::setUp(Services &services)
{
    for (const AppModule *m : getModules()) {
        if (m_setUp.contains(m->id)) continue;
        // Noted before the hook runs, so a hook that calls setUp again does not restart itself.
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
