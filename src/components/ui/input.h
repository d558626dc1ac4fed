#pragma once
// A text field, optionally with a Material icon at its start.
#include <QLineEdit>

class QAction;

namespace tdx {

class Input : public QLineEdit {
    Q_OBJECT
public:
    explicit Input(QWidget *parent = nullptr);
    explicit Input(const QString &leadingIcon, const QString &placeholder = {}, QWidget *parent = nullptr);

    // An empty name removes the icon.
    void setLeadingIcon(const QString &name);
    QString leadingIcon() const { return m_iconName; }

private:
    QString m_iconName;
    QAction *m_icon = nullptr;
};

} // namespace tdx
