#pragma once
// The program's only window.
#include <QMainWindow>

namespace tdx {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kInitialWidth = 1280;
    static constexpr int kInitialHeight = 832;
    static constexpr int kMinWidth = 1040;
    static constexpr int kMinHeight = 680;

    explicit MainWindow(QWidget *content, QWidget *parent = nullptr);
    // Places the window in the middle of the screen it is on, inside its free area.
    void centre();
    // The first size on a screen whose free area (without task bars) is `available`: the usual
    // size where it fits with its frame, else as much as fits, never below the minimum.
    static QSize initialSize(const QSize &available);

private:
    void installMenus();
};

} // namespace tdx
