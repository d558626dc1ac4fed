#pragma once
// A failed load in place of the content: a warning, the error's wording and, when the owner can
// try again, "Reintentar".
#include <QFrame>

#include <exception>
#include <functional>

class QLabel;
class QPushButton;

namespace tdx {

class ErrorState : public QFrame {
    Q_OBJECT
public:
    explicit ErrorState(QWidget *parent = nullptr);
    explicit ErrorState(std::exception_ptr error, std::function<void()> retry = {}, QWidget *parent = nullptr);

    void setError(std::exception_ptr error);
    // No action: no button.
    void setRetry(std::function<void()> retry);
    QString text() const;
    QPushButton *retryButton() const { return m_retry; }

private:
    QLabel *m_text;
    QPushButton *m_retry;
    std::function<void()> m_retryAction;
};

} // namespace tdx
