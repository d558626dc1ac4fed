// The window's first size fits the screen it opens on: a 1366×768 laptop gets a window it can
// see whole, a large screen the usual size, and a tiny one no less than the window's minimum.
#include "host/main_window.h"

#include <gtest/gtest.h>

using tdx::MainWindow;

TEST(MainWindowSize, TheFirstSizeFitsTheScreensFreeArea)
{
    const struct {
        const char *label;
        QSize available, expected;
    } cases[] = {
        {"full HD", {1920, 1040}, {MainWindow::kInitialWidth, MainWindow::kInitialHeight}},
        {"1366x768 with a task bar", {1366, 728}, {1280, 688}},
        {"1366x768 without one", {1366, 768}, {1280, 728}},
        {"smaller than the minimum", {1024, 600}, {MainWindow::kMinWidth, MainWindow::kMinHeight}},
        {"no screen size known", {}, {MainWindow::kInitialWidth, MainWindow::kInitialHeight}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(MainWindow::initialSize(c.available), c.expected);
    }
}
