#pragma once
// The module registry: every capability plugs into the shell through one registration. The
// shell builds its menus, frames and routes from these records and names no module itself.
#include "core/modules/report_entry.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace tdx {

struct AppContext;
struct Services;

// Where the shell offers the items of a menu group.
enum class MenuGroupPlace {
    Bar,       // no menu: its modules show only through their own bar links and buttons
    DropDown,  // a drop-down of the top bar, shown while it holds a visible item
    UserMenu,  // the items of the user menu
};

// A menu group, declared by name by the modules that sit in it; the shell builds its drop-downs
// from the groups of the registered modules. Modules sharing a group give the same record (the
// shared ones are below); a module with a group of its own declares it in its folder.
struct MenuGroup {
    QString name;
    QString label;  // the drop-down's text
    int order = 0;  // drop-downs left to right by order
    MenuGroupPlace place = MenuGroupPlace::DropDown;

    bool operator==(const MenuGroup &) const = default;
};

// The groups several modules share.
namespace menu_groups {
MenuGroup principal();   // the bar's own links and buttons
MenuGroup operations();  // "Operaciones"
MenuGroup analysis();    // "Análisis"
MenuGroup vantaro();     // "Vantaro"
MenuGroup system();      // the user menu
} // namespace menu_groups

// How the shell frames the module's screen.
enum class ModuleChrome {
    Page,        // under the navigation bar, in an area that scrolls
    FullScreen,  // navigation hidden behind a compact bar whose way out is its exit button; no scrolling
};

// Where the shell offers the module.
enum class ModulePlacement {
    GroupMenu,  // an item of its group's menu: the group's drop-down, or the user menu for `Sistema`
    BarStart,   // a link of its own in the top bar, before the drop-downs
    BarEnd,     // a link of its own in the top bar, after the drop-downs
    BarButton,  // an accented button at the right of the top bar
};

struct AppModule {
    using Component = std::function<QWidget *(AppContext &ctx, QWidget *parent)>;
    // Creates what belongs to the module (its own services) from the program's services.
    using Setup = std::function<void(Services &services)>;

    QString id{};
    QString title{};
    QString icon{};  // a Material icon name
    QString path{};
    Component component{};
    std::optional<QString> permission{};
    MenuGroup group = menu_groups::principal();
    bool offline = false;
    std::optional<bool> enabled{};  // true when not given
    ModulePlacement placement = ModulePlacement::GroupMenu;
    ModuleChrome chrome = ModuleChrome::Page;
    // The text of its own link or button in a bar; the title when empty.
    QString barLabel{};
    // Position in the menus; the order of registration when not given.
    std::optional<int> menuOrder{};
    // Run once by ModuleRegistry::setUp, before any screen of the module is made.
    Setup setup{};

    QString label() const { return barLabel.isEmpty() ? title : barLabel; }
};

class ModuleRegistry {
public:
    // A second registration with the same id replaces the first in its position.
    void registerModule(AppModule module);
    // Enabled modules in menu order.
    std::vector<const AppModule *> getModules() const;
    const AppModule *getModule(const QString &id) const;
    std::vector<const AppModule *> getVisibleModules(const std::function<bool(const AppModule &)> &visible) const;
    // The enabled module that owns `path`, if any.
    const AppModule *moduleForPath(const QString &path) const;
    // The groups of the enabled modules, by order (then name), each once: the first module of a
    // group in menu order gives its label.
    std::vector<MenuGroup> menuGroups() const;

    // Report entries, in the catalogue's order (the order of registration). A second entry with
    // the same slug replaces the first in its position.
    void registerReport(ReportEntry entry);
    const std::vector<ReportEntry> &reports() const { return m_reports; }
    // The entry of a child route of /reports, or null.
    const ReportEntry *report(const QString &slug) const;
    // The catalogue's section titles in display order.
    QStringList reportSections() const;

    // Runs the setup hook of every enabled module not set up yet.
    void setUp(Services &services);

    // The module the shell opens for "/" and for paths no module owns.
    void setHome(const QString &id) { m_home = id; }
    // Its path; "/" while it is not registered.
    QString homePath() const;

private:
    std::vector<AppModule> m_modules;
    std::vector<ReportEntry> m_reports;
    QStringList m_setUp;
    QString m_home;
    int m_nextOrder = 0;
};

} // namespace tdx
