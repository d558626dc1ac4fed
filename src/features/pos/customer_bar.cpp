/*
 * Shows the chosen customer on a button that opens the customer dialog. A pick travels from the
 * dialog's signal to onPicked(), which stores the contact, invalidates the cached contact queries
 * and only then emits customerPicked(), so listeners find both already updated.
 */
#include "features/pos/customer_bar.h"

#include "components/ui/button.h"
#include "core/app_context.h"
#include "features/pos/customer_dialog.h"
#include "lib/query_client.h"
#include "lib/pos/pos_keys.h"
#include "lib/query_keys.h"

#include <QHBoxLayout>

namespace tdx {

CustomerBar::CustomerBar(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("CustomerBar"));
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_button = new Button(QString(), Button::Variant::Outline, Button::Size::Md, this);
    m_button->setObjectName(QStringLiteral("customerButton"));
    m_button->setIconName(QStringLiteral("person"));
    m_button->setToolTip(QStringLiteral("Cliente (F4)"));
    lay->addWidget(m_button, 1);

    m_dialog = new CustomerDialog(this, ctx);
    connect(m_button, &QPushButton::clicked, m_dialog, &CustomerDialog::open);
    connect(m_dialog, &CustomerDialog::picked, this, &CustomerBar::onPicked);
    // Gives the button, created with empty text, its first label.
    setCustomer(std::nullopt);
}

// Emits nothing, so code that sets the customer itself does not trigger customerPicked(); nullopt
// brings back the no-customer text.
void CustomerBar::setCustomer(const std::optional<Contact> &customer)
{
    m_customer = customer;
    m_button->setText(customer ? customer->name : QStringLiteral("Sin cliente"));
}

void CustomerBar::onPicked(const Contact &contact)
{
    setCustomer(contact);
    // A customer created in the dialog must show in the contact lists and name searches.
    QueryClient &queries = *m_ctx.queryClient;
    queries.invalidate(keys::contactsAll());
    queries.invalidate(keys::customerAll());
    queries.invalidate(keys::customerSearchAll());
    emit customerPicked(contact);
}

} // namespace tdx
