#pragma once
// Screens under the real theme, and pictures of them for people to look at.
#include "host/theme.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QPalette>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>

namespace tdx {

// The theme changes the whole application; the other tests get the plain one back.
struct ThemedApp {
    QString styleSheet = qApp->styleSheet();
    QPalette palette = QApplication::palette();
    QFont font = QApplication::font();
    ThemedApp() { applyTheme(*qApp); }
    ~ThemedApp()
    {
        qApp->setStyleSheet(styleSheet);
        QApplication::setPalette(palette);
        QApplication::setFont(font);
    }
};

inline void shoot(QWidget &widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("TDX_SHOTS_DIR");
    // Children added to a shown parent appear on the next turn, widgets replaced go on a deferred
    // delete, and a layout that changed asks its parent's layout again on the turn after: settle a
    // few levels before taking the picture.
    for (int level = 0; level < 4; ++level) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    const QPixmap picture = widget.grab();
    ASSERT_FALSE(picture.isNull()) << name.toStdString();
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    EXPECT_TRUE(picture.save(QDir(dir).filePath(name + QStringLiteral(".png")))) << name.toStdString();
}

} // namespace tdx
