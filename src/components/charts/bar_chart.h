#pragma once
// A small bar chart painted with QPainter: one bar per category from a zero line, negative
// values hanging below it, the category labels under the plot and faint guides. Hovering a bar
// shows its caption and its value in money format. The painting itself is a static function, so
// the PDF export and the benchmark draw the very same picture.
#include <QColor>
#include <QString>
#include <QWidget>
#include <vector>

class QPainter;

namespace tdx {

struct ChartBar {
    QString label;
    double value = 0;
    QColor color;
};

class BarChart : public QWidget {
    Q_OBJECT
public:
    explicit BarChart(QWidget *parent = nullptr);

    void setBars(std::vector<ChartBar> bars);
    const std::vector<ChartBar> &bars() const { return m_bars; }
    // The currency symbol of the tooltip's value ("Q").
    void setCurrencySymbol(const QString &symbol) { m_symbol = symbol; }

    // "Utilidad neta\nQ -1,200.00"
    QString tooltipText(int index) const;
    // The bar under a point in widget coordinates (its column, whole height), or -1.
    int barAt(const QPointF &point) const;
    int hovered() const { return m_hovered; }
    // Where bar `index` and the zero line are drawn, in widget coordinates.
    QRectF barRect(int index) const;
    double zeroY() const;

    // The colours of the guides and texts: the theme's on screen, dark ones on paper.
    struct Ink {
        QColor text, guide, zero;
        static Ink screen();
        static Ink paper();
    };
    // Paints `bars` into `area` of any device (a widget, a PDF page, an image). `hovered` is drawn
    // lighter. The text uses the painter's font.
    static void paint(QPainter &painter, const QRectF &area, const std::vector<ChartBar> &bars, int hovered = -1,
                      const Ink &ink = Ink::screen());

    QSize sizeHint() const override { return {480, 240}; }
    QSize minimumSizeHint() const override { return {220, 140}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    std::vector<ChartBar> m_bars;
    QString m_symbol = QStringLiteral("Q");
    int m_hovered = -1;
};

} // namespace tdx
