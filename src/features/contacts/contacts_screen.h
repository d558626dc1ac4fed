#pragma once
// "Contactos": the business's customers and suppliers as cards, searched as you type among the
// first hundred of the tab; a card opens the contact's account, from which "Editar" opens the
// editor, as does "Nuevo cliente" / "Nuevo proveedor".
#include "lib/erp/contacts.h"

#include <QWidget>

#include <vector>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

namespace tdx {

struct AppContext;
class Button;
class ContactCardDelegate;
class ContactCardModel;
class ContactDetailModal;
class ContactForm;
class ErrorState;
class Input;
class QueryObserver;

class ContactsScreen : public QWidget {
    Q_OBJECT
public:
    // The list is read a page at a time of this many; the search looks only at them.
    static constexpr int kPageSize = 100;
    static constexpr int kPlaceholderCards = 6;

    explicit ContactsScreen(AppContext &ctx, QWidget *parent = nullptr);

    enum class Tab { Customers, Suppliers };
    Tab tab() const { return m_tab; }
    void setTab(Tab tab);
    // "customer" or "supplier".
    QString tabType() const;

    enum class State { Loading, Error, Empty, Cards };
    State state() const;

    // Opens the account view of the card at `row`.
    void openCard(int row);
    void openNew();
    void openEditor(const Contact &contact);

    Button *newButton() const { return m_new; }
    QPushButton *customersTab() const { return m_customers; }
    QPushButton *suppliersTab() const { return m_suppliers; }
    Input *searchField() const { return m_search; }
    QListView *cards() const { return m_cards; }
    ContactCardModel *cardModel() const { return m_model; }
    QWidget *placeholders() const { return m_loading; }
    ErrorState *errorState() const { return m_error; }
    QLabel *emptyLabel() const { return m_empty; }
    ContactDetailModal *account() const { return m_account; }
    ContactForm *editor() const { return m_editor; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void fitCards();

    AppContext &m_ctx;
    Tab m_tab = Tab::Customers;
    Button *m_new;
    QPushButton *m_customers, *m_suppliers;
    Input *m_search;
    QStackedWidget *m_body;
    QWidget *m_loading;
    QWidget *m_errorPage;
    ErrorState *m_error;
    QLabel *m_empty;
    QListView *m_cards;
    ContactCardModel *m_model;
    ContactCardDelegate *m_delegate;
    QueryObserver *m_list;
    ContactDetailModal *m_account;
    ContactForm *m_editor;
};

QWidget *makeContactsScreen(AppContext &ctx, QWidget *parent);

} // namespace tdx
