#pragma once
// "Nuevo producto" / "Editar producto": the main data of a product and its photo. Only the
// fields that were filled are sent, so an edit never blanks what the server holds. A failure
// shows inside the dialog and every field keeps what was typed.
#include "components/page/error_line.h"
#include "components/ui/modal.h"
#include "components/ui/money_input.h"
#include "lib/erp/commerce_records.h"

#include <QCoroTask>
#include <QThreadPool>
#include <optional>

class QLabel;
class QPushButton;

namespace tdx {

struct AppContext;
class Button;
class Input;
class Mutation;
class PhotoCache;
class QueryObserver;
class Select;

// What the form holds, as typed.
struct ProductFormValues {
    QString name, sku, purchasePrice, sellingPrice, alertQuantity;
    std::optional<long long> unitId, categoryId, brandId, taxId;
    std::optional<QString> image;  // a newly chosen photo as a data URL
};

// The body of a new product: the unit always, the rest only when filled.
NewProduct newProductOf(const ProductFormValues &form);
// The changes of an edit: the name always, the rest only when filled (never the SKU or the
// alert, which the edit form does not offer).
ProductChanges productChangesOf(const ProductFormValues &form);

class ProductDialog : public Modal {
    Q_OBJECT
public:
    ProductDialog(QWidget *anchor, AppContext &ctx, PhotoCache *photos);

    void openNew();
    void openEdit(const Product &product);
    bool isEditing() const { return m_editing.has_value(); }
    std::optional<long long> editingId() const { return m_editing; }

    // Asks the host for a picture and makes it the photo; resolves once it is shown (or refused).
    QCoro::Task<> choosePhoto();
    void submit();
    bool canSave() const;
    ProductFormValues values() const;

    QPushButton *photoButton() const { return m_photoButton; }
    QLabel *photoPreview() const { return m_preview; }
    Input *nameInput() const { return m_name; }
    Select *unitSelect() const { return m_unit; }
    Select *categorySelect() const { return m_category; }
    Select *brandSelect() const { return m_brand; }
    Select *taxSelect() const { return m_tax; }
    MoneyInput *purchasePriceInput() const { return m_purchase; }
    MoneyInput *sellingPriceInput() const { return m_selling; }
    Input *skuInput() const { return m_sku; }
    Input *alertInput() const { return m_alert; }
    Button *saveButton() const { return m_save; }
    Button *cancelButton() const { return m_cancel; }
    QueryObserver *unitsQuery() const { return m_units; }
    QString errorText() const;
    bool hasNewPhoto() const { return m_image.has_value(); }
    bool photoShown() const;
    // The preview's text: empty, a photo or the camera picture (never an icon's name).
    QString photoPreviewText() const;

signals:
    void saved();

private:
    void setReading(bool open);
    void clear();
    void refreshOptions();
    void refreshButton();
    void showPreview(const QPixmap &pixmap);
    void showRemotePreview();

    AppContext &m_ctx;
    PhotoCache *m_photos;
    QThreadPool m_pictures;
    std::optional<long long> m_editing;
    std::optional<QString> m_image;
    QString m_remotePhoto;
    QPushButton *m_photoButton;
    QLabel *m_preview;
    Input *m_name;
    Select *m_unit, *m_category, *m_brand, *m_tax;
    MoneyInput *m_purchase, *m_selling;
    Input *m_sku, *m_alert;
    QWidget *m_skuField, *m_alertField;
    ErrorLine *m_error;
    Button *m_cancel, *m_save;
    QueryObserver *m_units, *m_categories, *m_brands, *m_taxes;
    Mutation *m_mutation;
    std::optional<long long> m_sendingId;
    NewProduct m_sendingNew;
    ProductChanges m_sendingChanges;
};

} // namespace tdx
