#pragma once
// "Configuraciones": the business of the session, its branches (each opens the branch dialog)
// and this computer's point-of-sale preferences: automatic receipt printing, the printer, the
// paper width, the printer's code page, the cash drawer and a test print. The preferences live only in the settings store.
#include "features/settings/branch_dialog.h"
#include "host/json.h"

#include "lib/owned_task.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <map>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;

namespace tdx {

struct AppContext;
class Button;
class Card;
class ReceiptPrinter;
class SecureStore;
class Select;

class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SettingsScreen(AppContext &ctx, QWidget *parent = nullptr);
    ~SettingsScreen() override;

    QLabel *businessValue(const QString &label) const;
    QList<QPushButton *> branchChips() const { return m_chips; }
    QCheckBox *autoPrintBox() const { return m_autoPrint; }
    Select *printerSelect() const { return m_printer; }
    QLabel *noPrinterNote() const { return m_noPrinter; }
    Select *paperSelect() const { return m_paper; }
    Select *codePageSelect() const { return m_codePage; }
    QCheckBox *drawerBox() const { return m_drawer; }
    QCheckBox *customerDisplayBox() const { return m_display; }
    Select *customerDisplayScreen() const { return m_displayScreen; }
    Button *testButton() const { return m_test; }
    QLabel *testStatus() const { return m_testStatus; }
    // The dialog of the last chip opened, while it exists.
    BranchDialog *branchDialog() const { return m_dialog; }

    // The stored preferences have been put on the screen.
    bool preferencesLoaded() const { return m_prefsLoaded; }
    // The printer list has been asked for and shown.
    bool printersLoaded() const { return m_printersLoaded; }

    // Opens "Editar sucursal" for a branch of the session.
    void openBranch(long long locationId);
    void printTest();

signals:
    void preferencesReady();
    void printersReady();

private:
    Card *buildBusinessCard(QWidget *page);
    Card *buildBranchCard(QWidget *page);
    Card *buildPosCard(QWidget *page);
    void connectPreferences();
    OwnedTask loadPreferences();
    OwnedTask runTest();
    void showPrinters(const QStringList &names);
    void store(const QString &key, Json value);

    AppContext &m_ctx;
    // Shared with the coroutines that use it, which may outlive the screen.
    std::shared_ptr<ReceiptPrinter> m_printerService;
    std::map<QString, QLabel *> m_businessValues;
    QList<QPushButton *> m_chips;
    QCheckBox *m_autoPrint;
    QWidget *m_printerRow;
    Select *m_printer;
    QLabel *m_noPrinter;
    Select *m_paper;
    Select *m_codePage;
    QCheckBox *m_drawer;
    QCheckBox *m_display;
    Select *m_displayScreen;
    Button *m_test;
    QLabel *m_testStatus;
    QPointer<BranchDialog> m_dialog;
    QString m_storedPrinter;
    bool m_prefsLoaded = false;
    bool m_printersLoaded = false;
    bool m_applying = false;
};

// The module table's component for "settings".
QWidget *makeSettingsScreen(AppContext &ctx, QWidget *parent);

} // namespace tdx
