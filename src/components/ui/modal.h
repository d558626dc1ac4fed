#pragma once
// A centred dialog drawn inside the main window over a dimmed backdrop.
//
// The owner keeps the open flag: Escape, a click on the backdrop and the close button only emit
// closeRequested(); nothing closes until the owner calls setOpen(false). The usual wiring is
//   connect(modal, &Modal::closeRequested, modal, [modal] { modal->setOpen(false); });
#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace tdx {

enum class ModalSize { Md, Lg, Xl, X2l, X3l };

// Widest the dialog gets for each size: 448, 512, 576, 672, 768 px.
int modalMaxWidth(ModalSize size);

class Modal : public QWidget {
    Q_OBJECT
public:
    // The modal covers the window `anchor` belongs to when it opens, and dies with the anchor.
    explicit Modal(QWidget *anchor, const QString &title = {}, ModalSize size = ModalSize::Md);

    void setTitle(const QString &title);
    QString title() const;
    void setModalSize(ModalSize size);
    ModalSize modalSize() const { return m_size; }

    // Takes ownership; replaces (and deletes) the previous content. The content scrolls when it is
    // taller than 72 % of the window.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    // Footer actions, right-aligned in the order added. With none there is no footer row.
    void addFooterWidget(QWidget *widget);
    void clearFooter();
    QWidget *footer() const { return m_footer; }

    // Fits the panel to content that changed after opening (rows that arrived later).
    void refit();

    void setOpen(bool open);
    bool isOpen() const { return m_open; }

    QWidget *panel() const { return m_panel; }
    QToolButton *closeButton() const { return m_close; }
    QScrollArea *scrollArea() const { return m_scroll; }

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void attachToWindow();
    void relayout();
    void focusFirst();

    QPointer<QWidget> m_anchor;
    QPointer<QWidget> m_host;
    QPointer<QWidget> m_focusBefore;
    ModalSize m_size;
    bool m_open = false;
    QWidget *m_panel;
    QLabel *m_title;
    QToolButton *m_close;
    QScrollArea *m_scroll;
    QWidget *m_body;
    QVBoxLayout *m_bodyLayout;
    QWidget *m_content = nullptr;
    QWidget *m_footer;
    QHBoxLayout *m_footerLayout;
};

} // namespace tdx
