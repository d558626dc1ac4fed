// Test entry: one Qt application object for the whole binary, offscreen.
#include <gtest/gtest.h>
#ifdef TDX_TEST_WIDGETS
#include <QApplication>
using TestApp = QApplication;
#else
#include <QGuiApplication>
using TestApp = QGuiApplication;
#endif
#include <QStandardPaths>

#include <cstdio>

namespace {

// In CI (or with TDX_NO_SKIP set) a skipped test is a failure: a machine without the print
// queue, the credential store or the PDF reader must not pass by testing less.
bool skipsFail() { return !qEnvironmentVariableIsEmpty("CI") || !qEnvironmentVariableIsEmpty("TDX_NO_SKIP"); }

class SkipsFailListener : public ::testing::EmptyTestEventListener {
public:
    int skipped = 0;
    void OnTestEnd(const ::testing::TestInfo &info) override
    {
        if (!info.result()->Skipped()) return;
        ++skipped;
        std::fprintf(stderr, "FAILED: %s.%s was skipped; with CI or TDX_NO_SKIP set, a skipped test is a failure.\n",
                     info.test_suite_name(), info.name());
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    TestApp app(argc, argv);
    TestApp::setOrganizationName(QString());
    TestApp::setApplicationName(QStringLiteral("lat.tiendix.desktop"));
    ::testing::InitGoogleTest(&argc, argv);
    SkipsFailListener *skips = nullptr;
    if (skipsFail()) {
        skips = new SkipsFailListener;
        ::testing::UnitTest::GetInstance()->listeners().Append(skips);  // owned by the list
    }
    const int result = RUN_ALL_TESTS();
    return result == 0 && skips && skips->skipped > 0 ? 1 : result;
}
