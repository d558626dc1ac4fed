/*
 * Declares the login form as one widget holding user and password fields, a submit button, an
 * error box, notices and a choice of environment. Accessors expose the fields and what is shown,
 * submit() and chooseEnvironment() let other code drive the form, and the private work that has to
 * wait is declared as OwnedTask, a coroutine type. Shared services are reached through AppContext.
 */
#pragma once
// The only screen a guest sees.
#include "lib/owned_task.h"

#include <QWidget>
#include <exception>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tdx {

struct AppContext;
class Spinner;

class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(AppContext &ctx, QWidget *parent = nullptr);

    // The text shown for a failed login.
    static QString errorText(std::exception_ptr error);

    QLineEdit *userField() const { return m_user; }
    QLineEdit *passwordField() const { return m_password; }
    QPushButton *submitButton() const { return m_submit; }
    QString errorShown() const;
    bool expiredNoticeShown() const;
    // The notice of a settings file found damaged at start ("" when none is shown).
    QString damageNoticeShown() const;
    bool environmentPanelShown() const;
    bool brandPanelShown() const;
    void submit();
    void chooseEnvironment(const QString &origin);

protected:
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void updateSubmit();
    void setError(const QString &text);
    void setBusy(bool busy);
    void refreshEnvironment();
    void refreshDamageNotice();
    void checkBiometric();
    void useBiometric();
    // Takes the texts by value: a coroutine's frame then holds its own copies, which later edits
    // of the fields can't change.
    OwnedTask runLogin(QString user, QString pass);
    OwnedTask switchEnvironment(QString origin);
    OwnedTask offerBiometric();
    OwnedTask runBiometric();

    // A reference, not owned: the context must outlive the screen.
    AppContext &m_ctx;
    QWidget *m_brand;
    QWidget *m_expired;
    QWidget *m_damaged;
    QLabel *m_damagedText;
    QWidget *m_biometric;
    QPushButton *m_biometricButton;
    QWidget *m_errorBox;
    QLabel *m_errorIcon;
    QLabel *m_errorText;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QPushButton *m_submit;
    Spinner *m_spinner;
    QWidget *m_envPanel;
    QPushButton *m_prodChoice;
    QPushButton *m_devChoice;
    bool m_busy = false;
    bool m_envToggled = false;
    bool m_envTouched = false;
    QString m_origin;
};

} // namespace tdx
