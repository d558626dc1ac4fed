#include "features/auth/login_screen.h"

#include "core/app_context.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tdx {

LoginScreen::LoginScreen(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("LoginScreen"));
    auto *lay = new QVBoxLayout(this);
    lay->addStretch();
    auto *title = new QLabel(QStringLiteral("Bienvenido"), this);
    title->setObjectName(QStringLiteral("Title"));
    lay->addWidget(title, 0, Qt::AlignCenter);
    auto *note = new QLabel(QStringLiteral("Inicia sesión para continuar."), this);
    note->setObjectName(QStringLiteral("Muted"));
    lay->addWidget(note, 0, Qt::AlignCenter);
    lay->addStretch();
}

} // namespace tdx
