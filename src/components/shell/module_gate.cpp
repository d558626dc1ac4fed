/*
 * Shows either a module's screen or a denial card, depending on whether the session holds the
 * module's permission. The constructor builds the first view, and each later session change runs
 * the same build step, which replaces the single child only when the answer differs from the one
 * on show. The context and the module are held by reference, so both must outlive the gate.
 */
#include "components/shell/module_gate.h"

#include "components/ui/icon.h"
#include "core/app_context.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tdx {

QString ModuleGate::denialText(const QString &title)
{
    return QStringLiteral("Tu usuario no tiene permiso para acceder a \"%1\". Pídele a un administrador que te lo habilite.")
        .arg(title);
}

ModuleGate::ModuleGate(AppContext &ctx, const AppModule &module, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_module(module)
{
    setObjectName(QStringLiteral("ModuleGate"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    build();
    // Permissions arrive in the background after login: the gate follows them.
    connect(ctx.session.get(), &Session::changed, this, [this] { build(); });
}

void ModuleGate::build()
{
    // A module that names no permission is open to every session; the first test also keeps an
    // unset permission from being dereferenced.
    const bool denied = m_module.permission && !m_ctx.session->hasPermission(*m_module.permission);
    // A session change that leaves the answer as it was keeps the existing screen and whatever the
    // user has entered there. The built flag is needed because the denied flag starts false:
    // without it a permitted first build would return here and leave the gate empty.
    if (m_built && denied == m_denied) return;
    m_built = true;
    m_denied = denied;
    if (m_child) {
        layout()->removeWidget(m_child);
        delete m_child;
        m_child = nullptr;
    }
    if (!denied) {
        // A module without a component gets an empty widget, so the layout still has a child to
        // hold.
        m_child = m_module.component ? m_module.component(m_ctx, this) : new QWidget(this);
        layout()->addWidget(m_child);
        return;
    }

    m_child = new QWidget(this);
    m_child->setObjectName(QStringLiteral("PermissionDenied"));
    auto *outer = new QVBoxLayout(m_child);
    outer->addStretch();
    auto *card = new QWidget(m_child);
    card->setObjectName(QStringLiteral("Card"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setFixedWidth(460);  // a fixed width lets the wrapped text claim its full height
    auto *lay = new QVBoxLayout(card);
    lay->setContentsMargins(28, 28, 28, 24);
    lay->setSpacing(10);
    auto *icon = new IconLabel(QStringLiteral("lock"), 36, card);
    auto *title = new QLabel(QStringLiteral("Sin permiso"), card);
    title->setObjectName(QStringLiteral("Title"));
    auto *text = new QLabel(denialText(m_module.title), card);
    text->setObjectName(QStringLiteral("DenialText"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    auto *back = new QPushButton(QStringLiteral("Volver al inicio"), card);
    back->setObjectName(QStringLiteral("LinkButton"));
    back->setCursor(Qt::PointingHandCursor);
    // The home path is asked for at the click, not when the card is built.
    connect(back, &QPushButton::clicked, this, [this] { m_ctx.router->navigate(m_ctx.modules->homePath()); });
    lay->addWidget(icon, 0, Qt::AlignHCenter);
    lay->addWidget(title, 0, Qt::AlignHCenter);
    lay->addWidget(text);
    lay->addWidget(back, 0, Qt::AlignHCenter);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch();
    layout()->addWidget(m_child);
}

} // namespace tdx
