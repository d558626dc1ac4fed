#pragma once
// A small area chart painted with QPainter: one smooth line over a filled area, the category
// labels under it and no vertical axis. Hovering a point shows its caption and value.
#include <QString>
#include <QWidget>
#include <vector>

namespace tdx {

struct ChartPoint {
    QString label;
    double value = 0;
};

class AreaChart : public QWidget {
    Q_OBJECT
public:
    explicit AreaChart(QWidget *parent = nullptr);

    void setPoints(std::vector<ChartPoint> points);
    const std::vector<ChartPoint> &points() const { return m_points; }
    // The tooltip's first line ("Ventas") and the text before each value ("Q").
    void setSeriesName(const QString &name) { m_series = name; }
    void setValuePrefix(const QString &prefix) { m_prefix = prefix; }

    // The tooltip of point `index`: the series, then the prefix, a space and the value with
    // Guatemalan digit grouping ("Ventas\nQ 1,234").
    QString tooltipText(int index) const;
    // The point nearest to `x` in widget coordinates; -1 without points.
    int pointAt(double x) const;
    int hovered() const { return m_hovered; }

    QSize sizeHint() const override { return {480, 220}; }
    QSize minimumSizeHint() const override { return {200, 120}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QRectF plotArea() const;
    QPointF position(int index) const;

    std::vector<ChartPoint> m_points;
    QString m_series = QStringLiteral("Ventas");
    QString m_prefix = QStringLiteral("Q");
    int m_hovered = -1;
};

} // namespace tdx
