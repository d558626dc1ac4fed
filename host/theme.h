#pragma once
class QApplication;

namespace tdx {
// Fusion with a dark palette, the program's fonts and its one stylesheet.
void applyTheme(QApplication &app);
} // namespace tdx
