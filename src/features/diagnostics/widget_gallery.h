#pragma once
// Every common widget in its states on one page, to look at them side by side after a theme or
// widget change.
#include <QWidget>

namespace tdx {

class Button;
class DataTable;
class FilterPicker;
class Modal;
class Paginator;

class WidgetGallery : public QWidget {
    Q_OBJECT
public:
    explicit WidgetGallery(QWidget *parent = nullptr);

    Modal *modal() const { return m_modal; }
    Button *modalOpener() const { return m_openModal; }
    FilterPicker *categoryPicker() const { return m_category; }
    DataTable *rowsTable() const { return m_rows; }

private:
    QWidget *buttonsCard();
    QWidget *fieldsCard();
    QWidget *pickersCard();
    QWidget *tableCard();
    QWidget *statesCard();
    QWidget *pagerCard();
    QWidget *errorsCard();
    void buildModal();

    Modal *m_modal = nullptr;
    Button *m_openModal = nullptr;
    FilterPicker *m_category = nullptr;
    DataTable *m_rows = nullptr;
};

} // namespace tdx
