#pragma once
// A busy indicator: a rotating arc, animated only while visible.
#include <QTimer>
#include <QWidget>

namespace tdx {

class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int size = 28, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override { m_timer.start(); }
    void hideEvent(QHideEvent *) override { m_timer.stop(); }

private:
    int m_size;
    int m_angle = 0;
    QTimer m_timer;
};

} // namespace tdx
