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
    // Places the window in the middle of the screen it is on.
    void centre();

private:
    void installMenus();
};

} // namespace tdx
