#pragma once
// A drop-down list of (value, label) options, optionally headed by a placeholder whose value is
// the empty text.
#include <QComboBox>

#include <optional>
#include <vector>

namespace tdx {

struct SelectOption {
    QVariant value;
    QString label;
};

class Select : public QComboBox {
    Q_OBJECT
public:
    explicit Select(QWidget *parent = nullptr);

    // Keeps the current value when the new options still hold it, else the first entry.
    void setOptions(const std::vector<SelectOption> &options, const std::optional<QString> &placeholder = std::nullopt);
    // The chosen value; the placeholder's is the empty text.
    QVariant value() const;
    // A value no option holds selects the first entry.
    void setValue(const QVariant &value);

signals:
    void valueChanged(const QVariant &value);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tdx
