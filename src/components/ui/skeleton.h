#pragma once
// A shimmering placeholder block shown where content is still loading.
#include <QTimer>
#include <QWidget>

namespace tdx {

class Skeleton : public QWidget {
    Q_OBJECT
public:
    // A width of 0 or less stretches with the layout; the height is fixed.
    explicit Skeleton(int width = 0, int height = 14, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *) override { m_timer.start(); }
    void hideEvent(QHideEvent *) override { m_timer.stop(); }

private:
    int m_width;
    int m_height;
    QTimer m_timer;
};

} // namespace tdx
