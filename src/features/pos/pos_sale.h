#pragma once
// The sale screen of an open register: the branch catalog as a grid with a search-and-scan box,
// and the view of the ticket (SaleTicket) with its price group and commission agent, the customer,
// and the completion of the sale (suspend, held sales, charge, receipt).
#include "features/pos/sale_ticket.h"
#include "lib/erp/contacts.h"
#include "lib/erp/sales.h"
#include "lib/pos/pos_store.h"
#include "lib/pos/sale_catalog.h"
#include "lib/pos/tender.h"
#include "lib/print.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QListView;
class QStackedWidget;
class QKeyEvent;
class QToolButton;

namespace tdx {

struct AppContext;
class Button;
class CartLineDelegate;
class CartModel;
class CustomerBar;
class FilterPicker;
class HeldSalesButton;
class Input;
class PaymentModal;
class PhotoCache;
class ProductGridModel;
class QueryObserver;
class Select;

class PosSale : public QWidget {
    Q_OBJECT
public:
    PosSale(AppContext &ctx, OpenRegister reg, QWidget *parent = nullptr);
    ~PosSale() override;

    void focusSearch();

    // The ticket this screen shows: lines, customer, prices, messages.
    SaleTicket *ticket() const { return m_ticket; }

    // ---- state, for the completion and for tests ----
    const OpenRegister &openRegister() const { return m_ticket->openRegister(); }
    const Cart &cart() const { return m_ticket->cart(); }
    double total() const { return m_ticket->total(); }
    std::vector<SellProductLine> productLines() const { return m_ticket->productLines(); }
    const std::optional<Contact> &customer() const { return m_ticket->customer(); }
    std::optional<long long> priceGroupId() const { return m_ticket->priceGroupId(); }
    std::optional<long long> commissionAgent() const { return m_ticket->commissionAgent(); }
    bool strictMode() const;
    const CatalogIndex &catalog() const { return *m_catalog; }
    const Json &reserved() const { return m_ticket->reserved(); }
    std::optional<std::int64_t> heldSaleId() const { return m_ticket->heldSaleId(); }
    const std::optional<ReceiptData> &lastReceipt() const { return m_ticket->lastReceipt(); }
    QString errorText() const { return m_ticket->errorText(); }
    QString successText() const { return m_ticket->successText(); }

    // ---- actions ----
    QCoro::Task<> addProduct(Product product) { return m_ticket->addProduct(std::move(product)); }
    QCoro::Task<> changeQty(long long variationId, double qty) { return m_ticket->changeQty(variationId, qty); }
    // Enter in a search box.
    QCoro::Task<> submitSearch(const QString &text);
    void setCustomer(const std::optional<Contact> &contact) { m_ticket->setCustomer(contact); }
    void setCategoryFilter(std::optional<long long> id);
    void setBrandFilter(std::optional<long long> id);
    void setGridVisible(bool visible);
    void reset() { m_ticket->reset(); }
    QCoro::Task<> closeRegister() { return m_ticket->closeRegister(); }
    QCoro::Task<> suspend() { return m_ticket->suspend(); }
    void openPayment();
    QCoro::Task<> charge(std::vector<SellPaymentLine> payments, double change)
    {
        return m_ticket->charge(std::move(payments), change);
    }
    QCoro::Task<> chargeWithTerminal(Terminal terminal, double amount)
    {
        return m_ticket->chargeWithTerminal(std::move(terminal), amount);
    }
    void retrieveHeldSale(const Sell &sale);
    QCoro::Task<> printLastReceipt();

    // ---- widgets, for tests ----
    Input *searchInput() const { return m_search; }
    Input *counterSearchInput() const { return m_counterSearch; }
    QListView *grid() const { return m_grid; }
    QListView *dropdown() const { return m_dropdown; }
    QListView *cartView() const { return m_cartView; }
    ProductGridModel *gridModel() const { return m_gridModel; }
    ProductGridModel *dropdownModel() const { return m_dropdownModel; }
    CustomerBar *customerBar() const { return m_customerBar; }
    PaymentModal *paymentModal() const { return m_payment; }
    Select *priceGroupSelect() const { return m_priceGroupSelect; }
    Select *agentSelect() const { return m_agentSelect; }
    QToolButton *closeButton() const { return m_closeBtn; }
    FilterPicker *categoryPicker() const { return m_categoryPicker; }
    FilterPicker *brandPicker() const { return m_brandPicker; }
    Button *printButton() const { return m_printBtn; }
    Button *reprintButton() const { return m_reprintBtn; }
    // "Sin productos que coincidan." in the grid area, and under the counter search box.
    QLabel *noMatchesLabel() const { return m_noMatches; }
    QLabel *counterNoMatchesLabel() const { return m_counterNoMatches; }
    QToolButton *gridToggle() const { return m_gridToggle; }
    HeldSalesButton *heldSalesButton() const { return m_held; }
    Button *chargeButton() const { return m_chargeBtn; }
    Button *suspendButton() const { return m_suspendBtn; }
    QLabel *totalLabel() const { return m_totalLabel; }
    QLabel *heldChip() const { return m_heldChip; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void observeReads();
    void onCatalogChanged();
    void onReservedKeyChanged();
    void applyFilter();
    void refreshFigures();
    void refreshTicket();
    void showMessages();
    void refreshPriceGroups();
    void refreshAgents();
    void refreshTaxonomy();
    void applyDefaultCustomer();
    void refreshGridPage();
    void resetDropdownHighlight();
    void moveDropdownHighlight(int step);
    bool handleCartKey(QKeyEvent *event);
    void installShortcuts();
    std::int64_t locationId() const { return m_ticket->openRegister().locationId; }
    std::vector<MethodOption> methodOptions() const;
    std::vector<Terminal> terminals() const;
    QCoro::Task<> createTaxonomyEntry(bool brand, QString name);
    QCoro::Task<> printReceipt(ReceiptData receipt);

    AppContext &m_ctx;
    SaleTicket *m_ticket;
    std::optional<QString> m_tenant;

    std::shared_ptr<CatalogIndex> m_catalog;
    bool m_catalogFromQuery = false;
    std::optional<std::int64_t> m_catalogStamp;
    std::optional<long long> m_category, m_brand;
    bool m_gridVisible = true;
    bool m_catalogLoading = false;
    // The cashier moved the drop-down highlight with the arrows: Enter takes that row even when
    // it is out of stock. Never set by the program itself.
    bool m_dropdownPicked = false;

    QueryObserver *m_catalogQuery = nullptr;
    QueryObserver *m_reservedQuery = nullptr;
    QueryObserver *m_policyQuery = nullptr;
    QueryObserver *m_groupsQuery = nullptr;
    QueryObserver *m_usersQuery = nullptr;
    QueryObserver *m_categoriesQuery = nullptr;
    QueryObserver *m_brandsQuery = nullptr;
    QueryObserver *m_cfQuery = nullptr;
    QueryObserver *m_locationQuery = nullptr;
    QueryObserver *m_terminalsQuery = nullptr;

    PhotoCache *m_photos;
    ProductGridModel *m_gridModel;
    ProductGridModel *m_dropdownModel;
    CartModel *m_cartModel;
    CartLineDelegate *m_cartDelegate;

    QLabel *m_locationLabel;
    CustomerBar *m_customerBar;
    QLabel *m_heldChip;
    HeldSalesButton *m_held;
    QToolButton *m_gridToggle;
    QToolButton *m_closeBtn;
    QWidget *m_catalogColumn;
    Input *m_search;
    QWidget *m_filterRow;
    FilterPicker *m_categoryPicker;
    FilterPicker *m_brandPicker;
    Button *m_clearFilters;
    QStackedWidget *m_gridStack;
    QListView *m_grid;
    QLabel *m_noMatches;
    QWidget *m_ticketColumn;
    Select *m_priceGroupSelect;
    Select *m_agentSelect;
    Input *m_counterSearch;
    QListView *m_dropdown;
    QLabel *m_counterNoMatches;
    QStackedWidget *m_cartStack;
    QListView *m_cartView;
    Button *m_reprintBtn;
    QWidget *m_successRow;
    QLabel *m_successLabel;
    Button *m_printBtn;
    QLabel *m_errorLabel;
    QLabel *m_needCustomer;
    QLabel *m_totalLabel;
    Button *m_suspendBtn;
    Button *m_chargeBtn;
    Button *m_cancelBtn;
    PaymentModal *m_payment;
};

} // namespace tdx
