#pragma once
// The top strip of a Card: a title, an optional line under it, and actions at the right.
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace tdx {

class CardHeader : public QWidget {
    Q_OBJECT
public:
    explicit CardHeader(const QString &title, const QString &subtitle = {}, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    void setSubtitle(const QString &subtitle);
    // Buttons, pickers ... at the right end, in the order added.
    void addAction(QWidget *widget);

private:
    QLabel *m_title;
    QLabel *m_subtitle;
    QHBoxLayout *m_actions;
};

} // namespace tdx
