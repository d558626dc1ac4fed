// The one reader of colours sent as text: the CSS forms the store's tables and the server send,
// and the default for anything it cannot read.
#include "lib/colour.h"

#include <gtest/gtest.h>

using namespace tdx;

namespace {

struct ColourCase {
    const char *text;
    QColor expected;
};

class CssColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(CssColourTest, ReadsOrFallsBack)
{
    const ColourCase &c = GetParam();
    const QColor got = parseCssColour(QString::fromUtf8(c.text));
    // hsl goes through floating point: one step of 255 either way is the same colour.
    EXPECT_NEAR(got.red(), c.expected.red(), 1) << c.text;
    EXPECT_NEAR(got.green(), c.expected.green(), 1) << c.text;
    EXPECT_NEAR(got.blue(), c.expected.blue(), 1) << c.text;
    EXPECT_NEAR(got.alpha(), c.expected.alpha(), 1) << c.text;
}

const QColor kGreen{0x10, 0xb9, 0x81};

INSTANTIATE_TEST_SUITE_P(
    Forms, CssColourTest,
    ::testing::Values(
        // The store's grey, written with spaces as the status table has it, and with commas.
        ColourCase{"hsl(220 14% 55%)", QColor::fromHslF(220 / 360.0f, 0.14f, 0.55f)},
        ColourCase{"hsl(220, 14%, 55%)", QColor::fromHslF(220 / 360.0f, 0.14f, 0.55f)},
        ColourCase{"  HSL(0 72% 56%) ", QColor::fromHslF(0, 0.72f, 0.56f)},
        ColourCase{"hsl(152deg 56% 46%)", QColor::fromHslF(152 / 360.0f, 0.56f, 0.46f)},
        ColourCase{"hsl(-60 100% 50%)", QColor::fromHslF(300 / 360.0f, 1, 0.5f)},
        ColourCase{"hsla(217, 91%, 60%, 0.5)", QColor::fromHslF(217 / 360.0f, 0.91f, 0.6f, 0.5f)},
        ColourCase{"hsl(217 91% 60% / 50%)", QColor::fromHslF(217 / 360.0f, 0.91f, 0.6f, 0.5f)},
        ColourCase{"#10b981", kGreen},
        ColourCase{"#F0A", QColor(0xff, 0x00, 0xaa)},
        // Empty or unreadable: the default green.
        ColourCase{"", kGreen},
        ColourCase{"   ", kGreen},
        ColourCase{"red", kGreen},
        ColourCase{"#12345", kGreen},
        ColourCase{"#gggggg", kGreen},
        ColourCase{"hsl(220 14 55)", kGreen},
        ColourCase{"hsl(220 14% 55%", kGreen},
        ColourCase{"hsl(nan 14% 55%)", kGreen},
        ColourCase{"hsl(220 14% 55% 1 2)", kGreen},
        ColourCase{"rgb(1, 2, 3)", kGreen}));

TEST(CssColour, FallbackIsTheCallersWhenGiven)
{
    EXPECT_EQ(parseCssColour(QStringLiteral("bogus"), Qt::red), QColor(Qt::red));
    EXPECT_EQ(parseCssColour(QString(), Qt::blue), QColor(Qt::blue));
}

} // namespace
