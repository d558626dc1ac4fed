#pragma once
// A report's key figure: its label and value, a placeholder bar while loading, and a tone that
// colours the value (accent highlight, success green, warning amber, danger red).
#include <QFrame>

class QLabel;

namespace tdx {

class Skeleton;

class ReportKpi : public QFrame {
    Q_OBJECT
public:
    enum class Tone { None, Accent, Success, Warning, Danger };

    explicit ReportKpi(const QString &label, QWidget *parent = nullptr);

    void setValue(const QString &value, Tone tone = Tone::None);
    void setLoading(bool loading);
    void setTone(Tone tone);

    QString label() const;
    QString valueText() const;
    Tone tone() const { return m_tone; }
    bool isLoading() const { return m_loading; }

private:
    QLabel *m_label;
    QLabel *m_value;
    Skeleton *m_placeholder;
    Tone m_tone = Tone::None;
    bool m_loading = false;
};

// "accent", "success" … as the theme names them; "" for none.
QString toneName(ReportKpi::Tone tone);

} // namespace tdx
