#pragma once
// The one reader of colours sent as text: CSS hsl()/hsla() with spaces or commas (the store's
// status table writes "hsl(220 14% 55%)", which QColor cannot read) and the server's #rgb or
// #rrggbb. Every status chip paints what this returns.
#include <QColor>
#include <QString>

namespace tdx {

// The default of a chip whose colour is missing or unreadable: green.
inline const QColor kDefaultChipColour{0x10, 0xb9, 0x81};

// The colour `text` names, or `fallback` when it is empty or cannot be read.
QColor parseCssColour(const QString &text, const QColor &fallback = kDefaultChipColour);

} // namespace tdx
