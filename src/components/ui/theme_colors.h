#pragma once
// The theme's colours (resources/theme.qss) for what is painted rather than styled: delegates and
// small painted widgets. Keep them in step with the style sheet.
#include <QColor>

namespace tdx::theme {

inline const QColor kCardBg{0x15, 0x19, 0x22};
inline const QColor kCardHover{0x1a, 0x1f, 0x29};
inline const QColor kBorder{0x23, 0x29, 0x35};
inline const QColor kFocusBorder{0x6d, 0x5e, 0xfc};
inline const QColor kAccent{0x6d, 0x5e, 0xfc};
inline const QColor kText{0xe6, 0xe8, 0xee};
inline const QColor kMuted{0x8a, 0x91, 0xa0};
inline const QColor kSkeleton{0x23, 0x29, 0x35};

// Chips and badges: what a state means, not which state it is.
enum class Tone { Success, Warning, Muted, Danger };

struct ToneColors {
    QColor background, text, border;
};

inline ToneColors toneColors(Tone tone)
{
    switch (tone) {
    case Tone::Success: return {{0x16, 0x28, 0x1e}, {0x6f, 0xdc, 0x9a}, {0x24, 0x51, 0x3a}};
    case Tone::Warning: return {{0x2b, 0x26, 0x10}, {0xff, 0xd6, 0x66}, {0x5c, 0x50, 0x20}};
    case Tone::Danger: return {{0x2e, 0x1a, 0x1a}, {0xff, 0x8a, 0x80}, {0x5c, 0x2b, 0x2b}};
    case Tone::Muted: break;
    }
    return {{0x23, 0x29, 0x35}, {0xb8, 0xbe, 0xca}, {0x2e, 0x35, 0x42}};
}

} // namespace tdx::theme
