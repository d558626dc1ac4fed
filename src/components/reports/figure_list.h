#pragma once
// A card of labelled figures, one per line ("Ventas … Q 1,234.00"), as the financial reports show
// their breakdowns. Each value has a small placeholder while loading; a line may be bold or
// highlighted. A list without lines shows its empty text.
#include "components/reports/report_kpi.h"

#include <QFrame>
#include <utility>
#include <vector>

class QGridLayout;
class QLabel;

namespace tdx {

class Skeleton;

class FigureList : public QFrame {
    Q_OBJECT
public:
    explicit FigureList(const QString &title, QWidget *parent = nullptr);

    // Returns the line's index.
    int addLine(const QString &label, bool bold = false, bool highlight = false);
    void clearLines();
    void setValue(int line, const QString &value, ReportKpi::Tone tone = ReportKpi::Tone::None);
    void setLoading(bool loading);
    void setEmptyText(const QString &text);

    QString title() const;
    // (label, value) of each line, in order.
    std::vector<std::pair<QString, QString>> lines() const;
    bool showsEmptyText() const;
    bool isBold(int line) const { return m_lines.at(std::size_t(line)).bold; }

private:
    struct Line {
        QLabel *label;
        QLabel *value;
        Skeleton *placeholder;
        bool bold;
        bool highlight;
    };
    QLabel *m_title;
    QGridLayout *m_grid;
    QLabel *m_empty;
    std::vector<Line> m_lines;
    bool m_loading = false;
};

} // namespace tdx
