/*
 * Keeps the state of a product form across openings: the id and copy of the product being edited,
 * the choices last received from the server, and a serial that tells the current opening from
 * earlier ones. openFor has to run before save, which does nothing while the id is 0.
 */
#pragma once
// "Editar producto": the store's name, price type, custom price or price group, and whether the
// store shows the stock of one entry.
#include "components/page/error_line.h"
#include "components/ui/modal.h"
#include "lib/ecommerce/ecommerce_records.h"

#include <QCoroTask>
#include <QPointer>

class QCheckBox;
class QLabel;

namespace tdx {

struct AppContext;
class Button;
class Input;
class MoneyInput;
class Select;

class StoreProductEditDialog : public Modal {
    Q_OBJECT
public:
    StoreProductEditDialog(QWidget *anchor, AppContext &ctx);

    void openFor(const ecommerce::StoreProduct &product);
    void save();
    // The body "Guardar" sends for the form as it stands.
    ecommerce::ProductUpdateInput input() const;

    Input *nameField() const { return m_name; }
    Select *priceType() const { return m_priceType; }
    MoneyInput *customPrice() const { return m_customPrice; }
    Select *priceGroup() const { return m_group; }
    QCheckBox *showStock() const { return m_showStock; }
    Button *saveButton() const { return m_save; }
    ErrorLine *errorLabel() const { return m_errorLabel; }
    bool metaLoaded() const { return m_meta.has_value(); }

signals:
    void saved();
    void metaSettled();

private:
    // Both coroutines are static and get what they need as arguments, so they hold no bare pointer
    // to a dialog that may be gone when they resume.
    static QCoro::Task<> fetchMeta(QPointer<StoreProductEditDialog> self, AppContext *ctx, int serial);
    static QCoro::Task<> runSave(QPointer<StoreProductEditDialog> self, AppContext *ctx, std::int64_t id,
                                 ecommerce::ProductUpdateInput input);
    void fillChoices();
    void refreshFields();

    AppContext &m_ctx;
    int m_serial = 0;
    std::int64_t m_id = 0;
    // Kept from one opening to the next, so a later openFor can offer the real price groups before
    // its own request returns.
    std::optional<ecommerce::EcommerceMeta> m_meta;
    std::optional<ecommerce::StoreProduct> m_product;
    bool m_saving = false;

    Input *m_name;
    Select *m_priceType;
    QWidget *m_customRow;
    MoneyInput *m_customPrice;
    QWidget *m_groupRow;
    Select *m_group;
    QCheckBox *m_showStock;
    ErrorLine *m_errorLabel;
    Button *m_save;
};

} // namespace tdx
