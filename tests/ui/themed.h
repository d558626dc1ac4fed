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
    QCoreApplication::processEvents();  // children added to a shown parent appear on the next turn
    const QPixmap picture = widget.grab();
    ASSERT_FALSE(picture.isNull()) << name.toStdString();
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    EXPECT_TRUE(picture.save(QDir(dir).filePath(name + QStringLiteral(".png")))) << name.toStdString();
}

} // namespace tdx
