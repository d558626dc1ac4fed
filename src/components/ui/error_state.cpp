/*
 * Shows the wording of a failed operation under a warning badge, with a retry button when there is
 * something to run. The constructor builds the widgets and then passes its arguments through the
 * same setters the owner can call later. The button is wired once and looks up the current action
 * at each click.
 */
#include "components/ui/error_state.h"

#include "components/ui/button.h"
#include "components/ui/icon.h"
#include "lib/error_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tdx {

// Starts with no error and no action, so the retry button is hidden until setRetry() supplies one.
ErrorState::ErrorState(QWidget *parent) : ErrorState(nullptr, {}, parent) {}

ErrorState::ErrorState(std::exception_ptr error, std::function<void()> retry, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ErrorState"));
    setAttribute(Qt::WA_StyledBackground);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(24, 28, 24, 28);
    lay->setSpacing(10);

    auto *badge = new QLabel(this);
    badge->setObjectName(QStringLiteral("ErrorBadge"));
    badge->setFixedSize(44, 44);
    auto *bl = new QHBoxLayout(badge);
    bl->setContentsMargins(0, 0, 0, 0);
    auto *icon = new IconLabel(QStringLiteral("warning_amber"), 24, badge);
    bl->addWidget(icon, 0, Qt::AlignCenter);
    lay->addWidget(badge, 0, Qt::AlignHCenter);

    m_text = new QLabel(this);
    // Error wording may contain characters such as < or &; plain text shows them literally instead
    // of as markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setObjectName(QStringLiteral("ErrorStateText"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lay->addWidget(m_text);

    auto *retryButton = new Button(QStringLiteral("Reintentar"), Button::Variant::Outline, Button::Size::Sm, this);
    retryButton->setIconName(QStringLiteral("refresh"));
    m_retry = retryButton;
    connect(m_retry, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function would throw, hence the test.
        if (m_retryAction) m_retryAction();
    });
    lay->addWidget(m_retry, 0, Qt::AlignHCenter);

    // Both setters use widgets created above, so they must come after them.
    setError(error);
    setRetry(std::move(retry));
}

void ErrorState::setError(std::exception_ptr error) { m_text->setText(errorText(error)); }

void ErrorState::setRetry(std::function<void()> retry)
{
    m_retryAction = std::move(retry);
    // Tests the member, since the parameter has been moved from by now.
    m_retry->setVisible(bool(m_retryAction));
}

QString ErrorState::text() const { return m_text->text(); }

} // namespace tdx
