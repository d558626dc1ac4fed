#pragma once
// The program's push button: a variant and a size picked up by the theme, and a loading state.
#include <QPushButton>
#include <QTimer>

namespace tdx {

class Button : public QPushButton {
    Q_OBJECT
public:
    enum class Variant { Primary, Accent, Ghost, Outline, Danger };
    enum class Size { Sm, Md, Lg };

    explicit Button(const QString &text = {}, Variant variant = Variant::Primary, Size size = Size::Md,
                    QWidget *parent = nullptr);

    void setVariant(Variant variant);
    Variant variant() const { return m_variant; }
    void setButtonSize(Size size);
    Size buttonSize() const { return m_size; }
    // A Material icon before the label.
    void setIconName(const QString &name);

    // While loading the button is disabled and a spinner turns before its label. Whatever
    // enabled state the owner set is restored when loading ends.
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void repolish();
    void refreshIcon();
    QPixmap spinnerFrame(const QSize &size, const QColor &color) const;

    Variant m_variant;
    Size m_size;
    QString m_iconName;
    bool m_loading = false;
    bool m_enabledBeforeLoading = true;
    int m_angle = 0;
    QTimer m_spin;
};

} // namespace tdx
