#pragma once
// Text drawn by delegates that paint cards and tiles themselves.
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

namespace tdx {

// Up to two lines of `text` wrapped at the width of `r` from its top, the second elided.
void drawTwoLines(QPainter *painter, const QRect &r, const QString &text, const QFont &font);

} // namespace tdx
