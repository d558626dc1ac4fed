#pragma once
// The only screen a guest sees.
#include <QWidget>

namespace tdx {

struct AppContext;

class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(AppContext &ctx, QWidget *parent = nullptr);

private:
    AppContext &m_ctx;
};

} // namespace tdx
