/*
 * Gives the whole application its dark look in one call, on an already constructed QApplication,
 * by registering fonts from the Qt resources and then setting style, palette, default font and
 * style sheet.
 */
#include "host/theme.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QPalette>
#include <QStyleFactory>

namespace tdx {

void applyTheme(QApplication &app)
{
    static const char *fonts[] = {
        ":/fonts/opentype/inter/Inter-Regular.otf",  ":/fonts/opentype/inter/Inter-Medium.otf",
        ":/fonts/opentype/inter/Inter-SemiBold.otf", ":/fonts/opentype/inter/Inter-Bold.otf",
        ":/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf",
    };
    for (const char *f : fonts) QFontDatabase::addApplicationFont(QString::fromLatin1(f));

    // Fusion paints from the palette on every platform, whereas native styles may ignore parts of
    // it. The application takes ownership of the style object.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p;
    const QColor bg(0x0f, 0x11, 0x15), base(0x15, 0x19, 0x22), text(0xe6, 0xe8, 0xee), accent(0x6d, 0x5e, 0xfc);
    p.setColor(QPalette::Window, bg);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x1a, 0x1f, 0x29));
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x23, 0x29, 0x35));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x9d, 0x94, 0xff));
    p.setColor(QPalette::PlaceholderText, QColor(0x6b, 0x72, 0x80));
    // setColor without a group writes all colour groups, so the disabled greys have to come after
    // the general Text and ButtonText colours or be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x6b, 0x72, 0x80));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x6b, 0x72, 0x80));
    app.setPalette(p);

    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(13);
    app.setFont(font);

    QFile qss(QStringLiteral(":/theme.qss"));
    // If the resource cannot be opened, the palette and font above still apply.
    if (qss.open(QIODevice::ReadOnly)) app.setStyleSheet(QString::fromUtf8(qss.readAll()));
}

} // namespace tdx
