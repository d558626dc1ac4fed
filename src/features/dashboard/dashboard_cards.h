#pragma once
// The dashboard's cards: a key figure with its change against the previous period, and the
// products running out.
#include "lib/erp/commerce_records.h"

#include <QFrame>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace tdx {

class Skeleton;

// "Change" text of a key figure: "+12.5%" for a rise (0 included), "-3.0%" for a fall.
QString changeText(double pct);

class KpiCard : public QFrame {
    Q_OBJECT
public:
    // `inverted`: more is worse (what must be paid), so a rise shows red.
    KpiCard(const QString &label, bool inverted = false, QWidget *parent = nullptr);

    // While loading a placeholder bar stands for the value and no change is shown.
    void setLoading(bool loading);
    // `change` in percent; none hides the badge and the caption.
    void setValue(const QString &value, std::optional<double> change = std::nullopt, const QString &caption = {});

    QString valueText() const;
    QLabel *badge() const { return m_badge; }
    QString label() const;

private:
    bool m_inverted;
    QLabel *m_label;
    QLabel *m_value;
    Skeleton *m_placeholder;
    QLabel *m_badge;
    QLabel *m_caption;
};

class LowStockCard : public QFrame {
    Q_OBJECT
public:
    explicit LowStockCard(QWidget *parent = nullptr);
    void setLoading(bool loading);
    void setRows(const std::vector<ProductStockRow> &rows);
    // The stock read failed: says so, never the all-clear of an empty list.
    void setFailed();
    // Each row as "name · sku · badge", for tests.
    QStringList rowTexts() const { return m_texts; }

private:
    // Replaces the rows with one line of text in the theme style `objectName`.
    void showOnly(const QString &text, const char *objectName);
    QVBoxLayout *m_rows;
    QList<QWidget *> m_items;
    QStringList m_texts;
};

} // namespace tdx
