#pragma once
// A status badge in the status's own colour (a server's CSS colour, read by parseCssColour):
// the label in that colour over a faint fill of it. Delegates paint the same chip with
// paintStatusChip.
#include <QColor>
#include <QWidget>

class QPainter;

namespace tdx {

// The chip's size for `text` in `font`.
QSize statusChipSize(const QFont &font, const QString &text);
// Paints the chip with its top-left corner at `topLeft`; returns its width.
int paintStatusChip(QPainter &painter, QPoint topLeft, const QString &text, const QColor &colour);

class StatusChip : public QWidget {
    Q_OBJECT
public:
    // `colour`: CSS text ("hsl(220 14% 55%)", "#10b981"); empty or unreadable paints the default.
    explicit StatusChip(const QString &text = {}, const QString &colour = {}, QWidget *parent = nullptr);

    void setStatus(const QString &text, const QString &colour);
    QString text() const { return m_text; }
    QColor colour() const { return m_colour; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_colour;
};

} // namespace tdx
