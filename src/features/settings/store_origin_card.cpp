/*
 * Lets the user view and change the public address used for online stores, kept in the secure
 * store under one key. The constructor builds the card and starts load, which fills and enables
 * the field. The button and the Enter key both lead to save, which checks the text and either
 * shows the refusal or starts store. Both coroutines take the card as a QPointer and the context
 * separately, so they can finish their work after the card has been destroyed, provided the
 * context still exists.
 */
#include "features/settings/store_origin_card.h"

#include "components/ui/button.h"
#include "components/ui/card.h"
#include "components/ui/card_body.h"
#include "components/ui/input.h"
#include "core/app_context.h"
#include "host/async.h"
#include "lib/ecommerce/store_origin.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace tdx {

StoreOriginCard::StoreOriginCard(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("StoreOriginCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new Card(this);
    card->addHeader(QStringLiteral("Tienda en línea"));
    CardBody *body = card->addBody();
    body->body()->setSpacing(6);
    auto *label = new QLabel(QStringLiteral("Dirección pública de las tiendas"), body);
    label->setObjectName(QStringLiteral("FieldLabel"));
    body->addWidget(label);
    auto *row = new QHBoxLayout();
    m_field = new Input(QString(), QStringLiteral("https://tiendas.ejemplo.com"), body);
    m_field->setAccessibleName(QStringLiteral("Dirección pública de las tiendas"));
    m_field->setMaximumWidth(420);
    label->setBuddy(m_field);
    m_save = new Button(QStringLiteral("Guardar"), Button::Variant::Outline);
    row->addWidget(m_field, 1);
    row->addWidget(m_save);
    row->addStretch();
    body->body()->addLayout(row);
    auto *explain = new QLabel(QStringLiteral("\"Ver tienda\" abre tu tienda en esta dirección cuando no tiene dominio propio. "
                                              "Solo se aceptan direcciones https://."),
                               body);
    explain->setObjectName(QStringLiteral("Muted"));
    explain->setWordWrap(true);
    body->addWidget(explain);
    m_status = new QLabel(body);
    m_status->setObjectName(QStringLiteral("Muted"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->hide();
    body->addWidget(m_status);
    outer->addWidget(card);

    // Kept disabled until load has finished, so that its setText cannot replace something the user
    // has begun to type.
    m_field->setEnabled(false);
    connect(m_save, &QPushButton::clicked, this, &StoreOriginCard::save);
    connect(m_field, &QLineEdit::returnPressed, this, &StoreOriginCard::save);
    spawn(load(QPointer(this), &ctx));
}

QCoro::Task<> StoreOriginCard::load(QPointer<StoreOriginCard> self, AppContext *ctx)
{
    QString origin;
    try {
        origin = co_await ecommerce::readStoreOrigin(*ctx->secureStore);
    } catch (...) {
        // Unreadable settings: the field starts empty.
    }
    // The card may have been destroyed during the read. Its members may be touched only after this
    // test.
    if (!self) co_return;
    self->m_field->setText(origin);
    self->m_field->setEnabled(true);
    emit self->loaded();
}

void StoreOriginCard::save()
{
    const auto checked = ecommerce::checkStoreOrigin(m_field->text());
    // The check yields either a refusal with its reason or the address to keep. A refusal ends
    // here with nothing written, and settled is still emitted so that listeners hear about both
    // outcomes.
    if (const auto *refused = std::get_if<ecommerce::StoreOriginRefusal>(&checked)) {
        m_status->setObjectName(QStringLiteral("ErrorText"));
        m_status->setText(refused->reason);
        m_status->show();
        m_status->style()->unpolish(m_status);
        m_status->style()->polish(m_status);
        emit settled();
        return;
    }
    const QString origin = std::get<QString>(checked);
    // The field is given the checked address, so what the user sees is exactly what is about to be
    // stored.
    m_field->setText(origin);
    m_save->setLoading(true);
    spawn(store(QPointer(this), &m_ctx, origin));
}

QCoro::Task<> StoreOriginCard::store(QPointer<StoreOriginCard> self, AppContext *ctx, QString origin)
{
    bool ok = true;
    try {
        // An empty address removes the key instead of storing an empty string, which leaves the
        // setting absent.
        if (origin.isEmpty()) co_await ctx->secureStore->remove(ecommerce::kStoreOriginKey);
        else co_await ctx->secureStore->set(ecommerce::kStoreOriginKey, Json(origin.toStdString()));
    } catch (...) {
        ok = false;
    }
    // By now the write has succeeded or failed regardless of the card, and only the feedback below
    // depends on it still being there.
    if (!self) co_return;
    self->m_save->setLoading(false);
    self->m_status->setObjectName(ok ? QStringLiteral("Muted") : QStringLiteral("ErrorText"));
    self->m_status->setText(ok ? QStringLiteral("Guardado.") : QStringLiteral("No se pudo guardar la dirección."));
    self->m_status->show();
    // The object name selects the theme's rule, so the label is polished again to take on the look
    // of the name set above.
    self->m_status->style()->unpolish(self->m_status);
    self->m_status->style()->polish(self->m_status);
    emit self->settled();
}

} // namespace tdx
