#pragma once
// The sale screen's customer bar: the chosen customer's name (or "Sin cliente") as a button that
// opens the "Cliente" dialog.
#include "lib/erp/contacts.h"

#include <QWidget>
#include <optional>

namespace tdx {

struct AppContext;
class Button;
class CustomerDialog;

class CustomerBar : public QWidget {
    Q_OBJECT
public:
    explicit CustomerBar(AppContext &ctx, QWidget *parent = nullptr);

    // Shows the customer (none: "Sin cliente") without announcing it; the sale screen sets its
    // default customer this way.
    void setCustomer(const std::optional<Contact> &customer);
    const std::optional<Contact> &customer() const { return m_customer; }

    CustomerDialog *dialog() const { return m_dialog; }
    Button *button() const { return m_button; }

signals:
    // The cashier picked a customer in the dialog.
    void customerPicked(const tdx::Contact &contact);

private:
    void onPicked(const Contact &contact);

    AppContext &m_ctx;
    std::optional<Contact> m_customer;
    Button *m_button;
    CustomerDialog *m_dialog;
};

} // namespace tdx
