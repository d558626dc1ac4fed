#pragma once
// The sale screen of an open register: the branch catalog as a grid with a search-and-scan box,
// and the view of the ticket (SaleTicket) with its price group and commission agent, the customer,
// and the completion of the sale (suspend, held sales, charge, receipt).
#include "features/pos/sale_ticket.h"
#include "lib/erp/contacts.h"
#include "lib/erp/sales.h"
#include "lib/owned_task.h"
#include "lib/pos/branch_catalog.h"
#include "lib/pos/pos_store.h"
#include "lib/pos/sale_catalog.h"
#include "lib/pos/tender.h"
#include "lib/print.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QLayout;
class QListView;
class QStackedWidget;
class QKeyEvent;
class QToolButton;
class QVBoxLayout;

namespace tdx {

struct AppContext;
class Button;
class CartLineDelegate;
class CartModel;
class CustomerBar;
class FilterPicker;
class HeldSalesButton;
class Input;
class Modal;
class PaymentModal;
class CloseRegisterModal;
class CustomerDisplay;
class RegisterReportModal;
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
    // The scan box takes the keyboard with its text selected.
    void readyForNextScan();
    void buildCancelConfirm();
    void buildQuantityEditor();
    void applyTypedQuantity();

    // The ticket this screen shows: lines, customer, prices, messages.
    SaleTicket *ticket() const { return m_ticket; }

    // ---- the catalog shown, for tests ----
    // The index shown now; a later page or refresh swaps in another, so hold on to this one
    // rather than to a reference into it.
    std::shared_ptr<const CatalogIndex> catalog() const { return m_catalog; }
    // The branch's catalog has its snapshot read and no refresh going on.
    bool catalogSettled() const { return m_branch && m_branch->settledNow(); }

    // ---- actions that need the screen; the rest go to ticket() ----
    // Enter in a search box.
    QCoro::Task<> submitSearch(const QString &text);
    void setCategoryFilter(std::optional<long long> id);
    void setBrandFilter(std::optional<long long> id);
    void setGridVisible(bool visible);
    void openPayment();
    // A held sale back in the ticket, its products taken from the catalog shown.
    // A held sale back in the ticket; the one in progress, if any, is held first.
    QCoro::Task<> retrieveHeldSale(Sell sale);
    QCoro::Task<> printLastReceipt();
    // Sends the pulse that opens the cash drawer, when this device has the drawer on. `byHand`:
    // the cashier pressed "Abrir cajón", so a failure is shown on the ticket; after a sale it is
    // only logged (the sale stands whatever the printer says).
    QCoro::Task<> openDrawer(bool byHand);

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
    CloseRegisterModal *closeModal() const { return m_closeModal; }
    RegisterReportModal *reportModal() const { return m_reportModal; }
    // "Cancelar venta" asks first: one stray click must not empty a full cart.
    Modal *cancelConfirm() const { return m_cancelConfirm; }
    Button *cancelSaleButton() const { return m_cancelBtn; }
    // A digit typed on a cart line opens its quantity, to be typed whole ("24", "1.5" kilos).
    Modal *quantityEditor() const { return m_qtyModal; }
    void editQuantity(long long variationId, const QString &typed);
    void askToCancel();
    // "Cerrar caja": the count against the register's book (with an empty ticket).
    void openClose();
    Select *priceGroupSelect() const { return m_priceGroupSelect; }
    Select *agentSelect() const { return m_agentSelect; }
    QToolButton *closeButton() const { return m_closeBtn; }
    // "Corte X" (F6): the register's report so far, without starting a close.
    QToolButton *xReportButton() const { return m_xReportBtn; }
    void openXReport();
    // "Abrir cajón": shown while the device's drawer setting is on.
    QToolButton *drawerButton() const { return m_drawerBtn; }
    // "Pantalla del cliente", while the device setting turns it on.
    CustomerDisplay *customerDisplay() const;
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
    // "Cargando catálogo… 12 000 de 48 000" under the search box while pages arrive.
    QLabel *catalogProgressLabel() const { return m_catalogProgress; }
    // Says, while it lasts, that the catalog's copy cannot be saved on this computer.
    QLabel *catalogNoticeLabel() const { return m_catalogNotice; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    QLayout *buildHeader();
    QWidget *buildCatalogColumn();
    QWidget *buildTicketColumn();
    QWidget *buildCartStack();
    void addCheckoutRows(QVBoxLayout *t);
    void connectCatalog();
    void connectTicket();
    void observeReads();
    // The business does not allow overselling (unknown, loading or failed: it does).
    bool strictMode() const;
    void onCatalogChanged();
    void refreshCatalogProgress();
    void refreshCatalogNotice();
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
    QCoro::Task<> printReceipt(ReceiptData receipt);
    // Shows "Abrir cajón" as the stored drawer setting says.
    OwnedTask readDrawerSetting();
    OwnedTask readDisplaySetting();

    AppContext &m_ctx;
    SaleTicket *m_ticket;
    std::optional<QString> m_tenant;

    QPointer<BranchCatalog> m_branch;
    std::shared_ptr<const CatalogIndex> m_catalog;
    std::optional<long long> m_category, m_brand;
    bool m_gridVisible = true;
    bool m_catalogLoading = false;
    // The cashier moved the drop-down highlight with the arrows: Enter takes that row even when
    // it is out of stock. Never set by the program itself.
    bool m_dropdownPicked = false;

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

    CustomerBar *m_customerBar;
    QLabel *m_heldChip;
    HeldSalesButton *m_held;
    QToolButton *m_gridToggle;
    QToolButton *m_closeBtn;
    QToolButton *m_xReportBtn;
    QToolButton *m_drawerBtn;
    // The device's drawer setting as last read; off until it has been.
    bool m_drawerOn = false;
    QWidget *m_catalogColumn;
    Input *m_search;
    QLabel *m_catalogProgress;
    QLabel *m_catalogNotice;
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
    QLabel *m_changeLabel;
    Button *m_printBtn;
    QLabel *m_errorLabel;
    QLabel *m_needCustomer;
    QLabel *m_totalLabel;
    Button *m_suspendBtn;
    Button *m_chargeBtn;
    Button *m_cancelBtn;
    PaymentModal *m_payment;
    CloseRegisterModal *m_closeModal;
    QPointer<CustomerDisplay> m_display;
    RegisterReportModal *m_reportModal;
    Modal *m_cancelConfirm = nullptr;
    Modal *m_qtyModal = nullptr;
    Input *m_qtyInput = nullptr;
    QLabel *m_qtyError = nullptr;
    long long m_qtyVariation = 0;
    QLabel *m_cancelText = nullptr;
};

} // namespace tdx
