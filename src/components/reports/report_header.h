#pragma once
// The heading of a report screen: the back link "Reportes", the title and its subtitle on the
// left; the controls (cached badge, filter bar, export) on the right.
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace tdx {

class ReportHeader : public QWidget {
    Q_OBJECT
public:
    explicit ReportHeader(const QString &title, const QString &subtitle = {}, QWidget *parent = nullptr);

    void setSubtitle(const QString &subtitle);
    // Adds a control at the right, after those already there.
    void addControl(QWidget *control);
    // Adds a control just before `before` (one already added), or at the end without it.
    void insertControl(QWidget *control, QWidget *before);

    QString title() const;
    QString subtitle() const;
    QPushButton *backLink() const { return m_back; }

signals:
    void backRequested();

private:
    QPushButton *m_back;
    QLabel *m_title;
    QLabel *m_subtitle;
    QHBoxLayout *m_controls;
};

} // namespace tdx
