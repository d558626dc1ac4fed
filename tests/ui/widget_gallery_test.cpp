// Builds the widget gallery under the real theme. With TDX_SHOTS_DIR set, pictures of it (whole,
// with the dialog open, with the filter panel open) are written there to look at.
#include "components/ui/button.h"
#include "components/ui/data_table.h"
#include "components/ui/filter_picker.h"
#include "components/ui/modal.h"
#include "features/diagnostics/widget_gallery.h"
#include "host/theme.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/themed.h"

namespace tdx {
namespace {

TEST(WidgetGallery, ShowsEveryWidgetUnderTheTheme)
{
    ThemedApp theme;
    ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("Material Icons")));

    WidgetGallery gallery;
    gallery.resize(1180, gallery.sizeHint().height());
    gallery.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&gallery));
    gallery.activateWindow();
    QTest::qWait(50);
    shoot(gallery, QStringLiteral("gallery"));
    EXPECT_EQ(gallery.rowsTable()->state(), DataTable::State::Rows);
    // Fitted to their content, the columns fill a wide table without scrolling sideways.
    EXPECT_FALSE(gallery.rowsTable()->view()->horizontalScrollBar()->isVisible());

    // The dialog over the window.
    QTest::mouseClick(gallery.modalOpener(), Qt::LeftButton);
    ASSERT_TRUE(gallery.modal()->isOpen());
    QTest::qWait(20);
    shoot(gallery, QStringLiteral("gallery-modal"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(gallery.modal()->isOpen());

    // The filter panel, searched, with the create action.
    FilterPicker *picker = gallery.categoryPicker();
    QTest::mouseClick(picker->chip(), Qt::LeftButton);
    ASSERT_TRUE(picker->isOpen());
    shoot(gallery, QStringLiteral("gallery-picker-open"));
    QTest::keyClicks(picker->searchField(), QStringLiteral("beb"));
    shoot(gallery, QStringLiteral("gallery-picker-search"));
    picker->closePanel();
}

} // namespace
} // namespace tdx
