#pragma once
// The module registry: every capability plugs into the shell through one registration.
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace tdx {

struct AppContext;

enum class ModuleGroup { Principal, Operacion, Analisis, Vantaro, Sistema };

struct AppModule {
    using Component = std::function<QWidget *(AppContext &ctx, QWidget *parent)>;

    QString id;
    QString title;
    QString icon;  // a Material icon name
    QString path;
    Component component;
    std::optional<QString> permission;
    ModuleGroup group = ModuleGroup::Principal;
    bool offline = false;
    std::optional<bool> enabled;  // true when not given
};

class ModuleRegistry {
public:
    // A second registration with the same id replaces the first in its position.
    void registerModule(AppModule module);
    // Enabled modules in registration order.
    std::vector<const AppModule *> getModules() const;
    const AppModule *getModule(const QString &id) const;
    std::vector<const AppModule *> getVisibleModules(const std::function<bool(const AppModule &)> &visible) const;
    // The enabled module that owns `path`, if any.
    const AppModule *moduleForPath(const QString &path) const;

private:
    std::vector<AppModule> m_modules;
};

// The twenty built-in modules, in menu order.
void registerCoreModules(ModuleRegistry &registry);

} // namespace tdx
