#pragma once
// The frame of a screen inside the shell: the shell's scroll area is the only one, so a screen
// lays its parts out in one column with the usual margins and never scrolls on its own.
class QVBoxLayout;
class QWidget;

namespace tdx {

inline constexpr int kScreenMarginX = 32;
inline constexpr int kScreenMarginY = 28;
inline constexpr int kScreenSpacing = 12;

// The column of `screen` with the screen margins.
QVBoxLayout *screenColumn(QWidget *screen, int spacing = kScreenSpacing);

} // namespace tdx
