#pragma once
// Shows a module's screen, or the permission denial when the session lacks its permission.
#include <QWidget>

namespace tdx {

struct AppContext;
struct AppModule;

class ModuleGate : public QWidget {
    Q_OBJECT
public:
    ModuleGate(AppContext &ctx, const AppModule &module, QWidget *parent = nullptr);
    bool isDenied() const { return m_denied; }
    const AppModule &module() const { return m_module; }

    static QString denialText(const QString &title);

private:
    void build();
    AppContext &m_ctx;
    const AppModule &m_module;
    QWidget *m_child = nullptr;
    bool m_denied = false;
    bool m_built = false;
};

} // namespace tdx
