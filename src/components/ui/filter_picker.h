#pragma once
// A compact searchable picker for list filters (category, brand, branch ...).
//
// Closed it is a chip with the chosen name or the label, plus a clear mark when something is
// chosen. Open it shows a search field and the matching options; when a create action is
// offered, a search no option equals offers "Crear "{text}"", which only that action runs (Enter
// never creates). A press anywhere outside closes it.
#include "components/ui/filter_option_model.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QToolButton;

namespace tdx {

class FilterPicker : public QWidget {
    Q_OBJECT
public:
    explicit FilterPicker(const QString &label, QWidget *parent = nullptr);
    ~FilterPicker() override;

    // The trimmed search when it should be offered for creation: not empty and equal to no
    // option's name, ignoring case and accents ("cafe" is not offered beside "Café").
    static std::optional<QString> createCandidate(const std::vector<FilterOption> &options, const QString &search);

    void setLabel(const QString &label);
    QString label() const { return m_label; }
    void setOptions(std::vector<FilterOption> options);
    // An invalid QVariant is "nothing selected".
    void setSelected(const QVariant &id);
    QVariant selected() const { return m_selected; }
    // Whether the owner can create options from the search.
    void setCreatable(bool creatable);
    // While the owner is creating one, the create action is disabled.
    void setCreating(bool creating);

    // Where the keyboard goes when the panel closes while it had it (a screen's main input);
    // none: the chip.
    void setFocusAfterClose(QWidget *widget);

    void openPanel();
    void closePanel();
    bool isOpen() const;

    QPushButton *chip() const { return m_chip; }
    QToolButton *clearButton() const { return m_clear; }
    QWidget *panel() const { return m_panel; }
    QLineEdit *searchField() const { return m_search; }
    QListView *optionList() const { return m_list; }
    QPushButton *createButton() const { return m_create; }
    QLabel *noResultsLabel() const { return m_noResults; }

signals:
    // The user chose an option or cleared the choice (invalid id).
    void selectionChanged(const QVariant &id);
    void createRequested(const QString &text);
    // Enter in the search with no option to choose (a scanner's code, say): the text, for an
    // owner that has a use for it.
    void searchSubmitted(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshChip();
    void refreshList();
    void choose(int row);
    void requestCreate();
    void placePanel();
    bool isInside(QWidget *widget) const;

    QString m_label;
    QVariant m_selected;
    bool m_creatable = false;
    bool m_creating = false;
    QPointer<QWidget> m_focusAfterClose;
    QPushButton *m_chip;
    QToolButton *m_clear;
    QPointer<QWidget> m_panel;
    QLineEdit *m_search;
    QListView *m_list;
    QPushButton *m_create;
    QLabel *m_noResults;
    FilterOptionModel *m_model;
};

} // namespace tdx
