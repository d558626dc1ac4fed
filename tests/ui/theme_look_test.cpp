// The theme's looks that tell a person what a control can do: a disabled button looks disabled in
// every variant, the keyboard's control wears a ring, and a combo's open list is themed.
#include "components/ui/button.h"
#include "components/ui/input.h"
#include "components/ui/select.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QTest>
#include <gtest/gtest.h>

#include "support/wait.h"

#include "ui/themed.h"

using namespace tdx;

namespace {

// Pending events run first, so a focus, style or layout change made just before the call is
// painted. The grab covers the widget's own rectangle and its children, so anything drawn outside
// that rectangle is not in the picture.
QImage picture(QWidget *w)
{
    QCoreApplication::processEvents();
    return w->grab().toImage();
}

// How many pixels of two same-sized pictures differ.
int difference(const QImage &a, const QImage &b)
{
    // Pictures of different sizes count as wholly different, at the area of the first: 100 by 40
    // against 90 by 40 gives 4000. The early return also keeps the loop from reading outside the
    // second picture.
    if (a.size() != b.size()) return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++n;
    return n;
}

} // namespace

TEST(ThemeLook, DisabledButtonsLookDisabledInEveryVariant)
{
    // Declared before the window, so it is destroyed after it: the plain look comes back only once
    // the themed widgets are gone.
    ThemedApp theme;
    QWidget window;
    auto *lay = new QHBoxLayout(&window);
    struct Variant {
        const char *name;
        Button::Variant variant;
    };
    const Variant variants[] = {{"primary", Button::Variant::Primary}, {"accent", Button::Variant::Accent},
                                {"ghost", Button::Variant::Ghost},     {"outline", Button::Variant::Outline},
                                {"danger", Button::Variant::Danger}};
    // Filled in the order of the variants table, so one index serves both when a failure is traced
    // to its variant.
    std::vector<std::pair<Button *, Button *>> pairs;
    for (const Variant &v : variants) {
        auto *on = new Button(QStringLiteral("Suspender"), v.variant, Button::Size::Lg, &window);
        auto *off = new Button(QStringLiteral("Suspender"), v.variant, Button::Size::Lg, &window);
        // Without focus on either button, no focus ring can add to the difference; only the
        // enabled state sets the two apart.
        on->setFocusPolicy(Qt::NoFocus);
        off->setFocusPolicy(Qt::NoFocus);
        off->setEnabled(false);
        lay->addWidget(on);
        lay->addWidget(off);
        pairs.emplace_back(on, off);
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        SCOPED_TRACE(variants[i].name);
        const QImage on = picture(pairs[i].first), off = picture(pairs[i].second);
        // The label's pixels at least: a disabled button must not pass for an enabled one.
        EXPECT_GT(difference(on, off), on.width() * on.height() / 50);
    }
    shoot(window, "theme-disabled-buttons");
}

TEST(ThemeLook, TheKeyboardsControlWearsARing)
{
    ThemedApp theme;
    QWidget window;
    auto *lay = new QHBoxLayout(&window);
    // Each control has a twin with the same text, variant and size, so focus is the only thing
    // that sets their pictures apart.
    auto *first = new Button(QStringLiteral("Cobrar"), Button::Variant::Primary, Button::Size::Md, &window);
    auto *second = new Button(QStringLiteral("Cobrar"), Button::Variant::Primary, Button::Size::Md, &window);
    auto *ghostA = new Button(QStringLiteral("Imprimir"), Button::Variant::Ghost, Button::Size::Sm, &window);
    auto *ghostB = new Button(QStringLiteral("Imprimir"), Button::Variant::Ghost, Button::Size::Sm, &window);
    auto *fieldA = new Input(QStringLiteral("search"), QStringLiteral("Buscar"), &window);
    auto *fieldB = new Input(QStringLiteral("search"), QStringLiteral("Buscar"), &window);
    for (QWidget *w : std::initializer_list<QWidget *>{first, second, ghostA, ghostB, fieldA, fieldB}) lay->addWidget(w);
    window.show();
    // A widget reports focus only while its window is the active one, and the loop below asserts
    // hasFocus().
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    struct Pair {
        const char *name;
        QWidget *focused, *plain;
    };
    const Pair pairs[] = {{"button", first, second}, {"ghost button", ghostA, ghostB}, {"field", fieldA, fieldB}};
    for (const Pair &p : pairs) {
        SCOPED_TRACE(p.name);
        // The Tab reason makes this keyboard focus, not a click. Focus moves from pair to pair,
        // and the plain twin is never given it here.
        p.focused->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(p.focused->hasFocus());
        const QImage ring = picture(p.focused), none = picture(p.plain);
        ASSERT_EQ(ring.height(), none.height()) << "the ring moves nothing";
        // The ring's colour along the left edge, where a plain control has none.
        const QRgb accent = qRgb(0x9d, 0x94, 0xff);
        // Up to three pixels a row can count. A pixel the twin also paints in the accent colour is
        // left out, so a fill of that colour is not taken for a ring. At a height of 40, more than
        // 20 of the 120 pixels must match exactly.
        int ringPixels = 0;
        for (int y = 0; y < ring.height(); ++y)
            for (int x = 0; x < 3; ++x)
                if (ring.pixel(x, y) == accent && none.pixel(x, y) != accent) ++ringPixels;
        EXPECT_GT(ringPixels, ring.height() / 2);
    }
    // The loop left the focus on the text field; the saved picture shows it on the first button.
    first->setFocus(Qt::TabFocusReason);
    shoot(window, "theme-focus-ring");
}

TEST(ThemeLook, ComboListsFollowTheTheme)
{
    ThemedApp theme;
    QWidget window;
    auto *lay = new QHBoxLayout(&window);
    auto *select = new Select(&window);
    // Not named "Select": every combo box of the program looks the same.
    select->setObjectName(QStringLiteral("paymentRow0Method"));
    select->setOptions({{QStringLiteral("cash"), QStringLiteral("Efectivo")}, {QStringLiteral("card"), QStringLiteral("Tarjeta")}});
    lay->addWidget(select);
    window.resize(360, 240);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    select->showPopup();
    QAbstractItemView *list = select->view();
    WAIT_TRUE(list->isVisible());
    EXPECT_GE(list->visualRect(list->model()->index(0, 0)).height(), 26) << "rows with room to read and to hit";
    // The open list sits in a popup window of its own, so window() here is that popup and not the
    // test's window.
    const QImage shown = picture(list->window());
    // The list's own background, away from the rows' text.
    const QColor corner = shown.pixelColor(shown.width() - 12, shown.height() - 6);
    // Lightness runs from 0 for black to 255 for white. The sample is taken 12 pixels from the
    // right and 6 from the bottom: in a 340 by 80 popup, at (328, 74).
    EXPECT_LT(corner.lightness(), 60) << "a dark list, not the platform's light one";
    shoot(*list->window(), "theme-combo-list");
    select->hidePopup();
}
