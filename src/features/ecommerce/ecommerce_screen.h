#pragma once
// The store workspace: the rail "Ecommerce" with "Panel", "Pedidos" and "Productos".
#include <QWidget>

namespace tdx {

struct AppContext;
class RailWorkspace;

class EcommerceScreen : public QWidget {
    Q_OBJECT
public:
    explicit EcommerceScreen(AppContext &ctx, QWidget *parent = nullptr);
    RailWorkspace *workspace() const { return m_workspace; }

private:
    RailWorkspace *m_workspace;
};

QWidget *makeEcommerceScreen(AppContext &ctx, QWidget *parent);

} // namespace tdx
