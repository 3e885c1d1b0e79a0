/*
 * Draws buttons, check rows, choice cards, header tabs, text links, status tags, progress bars and
 * journal panels through Dear ImGui and checks the exact rectangles, colours, clips and
 * interaction states that come out. Simulated input is set between frames, because ImGui turns it
 * into hover, hold and click when the next frame begins. WidgetsTest::frame() collects the quads
 * of one drawing in draw order, and the small helpers then narrow them by colour, keeping text
 * apart from shapes. Pure measurements run in a frame opened by hand, which must be closed before
 * frame() opens its own. Expected numbers hold only for the layout scale in ui.metrics at that
 * moment.
 */
#include "toolkit_fixture.h"

#include "host/palette.h"
#include "ui/widgets.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <limits>

namespace zarnith::ui::testing {
namespace {

using ::testing::IsEmpty;
using ::testing::SizeIs;

// Compared as a whole packed colour, alpha included, so a tint of another opacity would count as
// no tint at all.
constexpr ImU32 kHoverTint = 0x1fffffff;

// Widgets at a layout scale of 1.5, where px and px1 round differently from the raw lengths:
// px(3) = 5, px(4) = 6, px(5) = 8, px1(1) = 2, px1(2) = 3, px1(3) = 5.
class WidgetsTest : public ToolkitTest {
protected:
    // The base fixture is set up first, so that the scale written here is the one the tests see.
    void SetUp() override {
        ToolkitTest::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function, so without this check the
        // code would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        ui.metrics.scale = 1.5f;
    }

    // Draws one whole frame and returns the quads the drawing added.
    std::vector<Quad> frame(const std::function<void()>& draw) {
        // The mark is taken after the frame has begun, so anything the frame itself emitted before
        // draw() stays out of the result.
        beginFrame();
        const Mark before = mark();
        draw();
        std::vector<Quad> quads = quadsSince(before);
        // ImGui resets the wanted cursor in each new frame and widgets set it while drawing, so it
        // is read after draw() and before the frame ends.
        cursor = ImGui::GetMouseCursor();
        endFrame();
        return quads;
    }

    // Keeps draw order. Needed wherever text shares a colour with a shape, as the charcoal label
    // of a primary button does with its border.
    static std::vector<Quad> solid(const std::vector<Quad>& quads) {
        std::vector<Quad> result;
        for (const Quad& q : quads)
            if (!q.glyph)
                result.push_back(q);
        return result;
    }

    // Yields one entry per glyph quad, so the size counts the letters drawn. Each() passes on an
    // empty list, which is why a test that must prove there was text also checks the size.
    static std::vector<ImU32> glyphColors(const std::vector<Quad>& quads) {
        std::vector<ImU32> colors;
        for (const Quad& q : quads)
            if (q.glyph)
                colors.push_back(q.color);
        return colors;
    }

    // Returns the earliest match in draw order, ignoring text, or null when there is none. The
    // pointer goes into the caller's vector and dangles once that vector is reassigned, so read it
    // before drawing the next frame.
    static const Quad* firstOfColor(const std::vector<Quad>& quads, ImU32 color) {
        for (const Quad& q : quads)
            if (!q.glyph && q.color == color)
                return &q;
        return nullptr;
    }

    // Contains() accepts shared edges, so a rectangle that just touches the border from within is
    // dropped, while one that sticks out only partly is kept.
    static std::vector<ImRect> outside(const std::vector<ImRect>& rects, const ImRect& area) {
        std::vector<ImRect> result;
        for (const ImRect& r : rects)
            if (!area.Contains(r))
                result.push_back(r);
        return result;
    }

    // Press and release each get a frame of their own, so that ImGui sees both changes. The quads
    // of both frames are dropped; a caller that wants the settled picture draws once more.
    void pressKey(ImGuiKey k, const std::function<void()>& draw) {
        key(k, true);
        frame(draw);
        key(k, false);
        frame(draw);
    }

    // Holds the cursor of the latest frame() only, so copy it before drawing again if several
    // frames matter.
    ImGuiMouseCursor cursor = ImGuiMouseCursor_None;
};

// The shared starting point: no icon, enabled. Tests copy it and change one field, so altering it
// here shifts the expected colours, widths and glyph counts below.
const ButtonSpec kInstall{"Install", ButtonKind::Primary, ButtonSize::Medium, std::nullopt, true};

TEST_F(WidgetsTest, ButtonNaturalSizeFollowsItsSizeRowAndUpperCasedLabel) {
    beginFrame();
    const float heights[] = {66, 78, 90}; // px(44), px(52), px(60)
    for (int size = 0; size < 3; ++size) {
        ButtonSpec button = kInstall;
        // Relies on the enumerators of ButtonSize having the values 0 to 2 in the order of the
        // heights above.
        button.size = static_cast<ButtonSize>(size);
        EXPECT_EQ(blockButtonSize(ui, button).y, heights[size]) << size;
    }
    ButtonSpec upper = kInstall;
    upper.label = "INSTALL";
    // Equal widths show that the measured text is the upper-cased one, since mixed-case letters
    // would normally come out narrower.
    EXPECT_EQ(blockButtonSize(ui, kInstall).x, blockButtonSize(ui, upper).x);

    // An icon adds its 12 pixels of k = round(24 × 1.5 / 12) = 3 and a gap of px(12) = 18.
    ButtonSpec withIcon = kInstall;
    withIcon.icon = Icon::Download;
    EXPECT_EQ(blockButtonSize(ui, withIcon).x - blockButtonSize(ui, kInstall).x, 54.0f);
    // Both side margins and borders: 2 × (px1(2) + px(24)) = 78 around the label.
    const TextStyle label{&fonts.extraBold, 24.0f, 0.04f, 0};
    EXPECT_EQ(blockButtonSize(ui, kInstall).x, std::round(78.0f + textWidth(label, "INSTALL")));
}

TEST_F(WidgetsTest, ButtonTakesItsNaturalSizeWhenEitherComponentIsMissing) {
    beginFrame();
    const ImVec2 natural = blockButtonSize(ui, kInstall);
    // The measuring frame has to end here, because frame() begins a new one in the loop below.
    endFrame();
    // Nothing given, height missing, and a negative width. A single missing component discards the
    // other one too: (200, 0) does not give a button 200 wide.
    const ImVec2 sizes[] = {ImVec2(0, 0), ImVec2(200, 0), ImVec2(-1, 300)};
    for (const ImVec2& size : sizes) {
        const std::vector<Quad> quads = frame([&] { blockButton(ui, "##b", ImVec2(100, 100), kInstall, size); });
        const Quad* border = firstOfColor(quads, kCharcoal);
        ASSERT_NE(border, nullptr);
        EXPECT_EQ(border->rect, ImRect(100, 100, 100 + natural.x, 100 + natural.y)) << size.x << "," << size.y;
    }
    const std::vector<Quad> quads =
        frame([&] { blockButton(ui, "##b", ImVec2(100, 100), kInstall, ImVec2(250, 70)); });
    EXPECT_EQ(firstOfColor(quads, kCharcoal)->rect, ImRect(100, 100, 350, 170));
}

TEST_F(WidgetsTest, ButtonRisesUnderTheMouseSinksWhileHeldAndClicksOnRelease) {
    // 78 high is px(52), the natural medium height, but the size is passed explicitly, so label
    // metrics have no influence on the rectangles.
    const ImRect r(100, 100, 300, 178);
    Interaction state;
    auto draw = [&] { state = blockButton(ui, "##b", r.Min, kInstall, r.GetSize()); };

    // ImGui finds the hovered window among those it knows from earlier frames, so one frame is
    // drawn to settle before results are read.
    frame(draw);
    std::vector<Quad> quads = frame(draw);
    EXPECT_FALSE(state.hovered);
    EXPECT_EQ(firstOfColor(quads, kCharcoal)->rect, r);
    EXPECT_EQ(firstOfColor(quads, kNight)->rect, ImRect(100, 106, 300, 184)); // shadow px(4) deep
    EXPECT_EQ(cursor, ImGuiMouseCursor_Arrow);

    moveMouse(200, 140);
    quads = frame(draw);
    EXPECT_TRUE(state.hovered);
    EXPECT_FALSE(state.held);
    EXPECT_EQ(firstOfColor(quads, kCharcoal)->rect, ImRect(100, 98, 300, 176)); // up by px1(1)
    // The shadow stays where it was at rest: 100 + 6 and 98 + 8 both give 106. Only the face
    // moves, which makes the button seem to rise.
    EXPECT_EQ(firstOfColor(quads, kNight)->rect, ImRect(100, 106, 300, 184));   // face top + px(5)
    EXPECT_NE(firstOfColor(quads, kHoverTint), nullptr);
    EXPECT_EQ(cursor, ImGuiMouseCursor_Hand);

    // While held, the face drops 5 below its resting place, to 105, and the shadow shrinks to 2,
    // starting at 107. The hover tint goes although the mouse is still over the button.
    mouseButton(true);
    quads = frame(draw);
    EXPECT_TRUE(state.held);
    EXPECT_FALSE(state.clicked);
    EXPECT_EQ(firstOfColor(quads, kCharcoal)->rect, ImRect(100, 105, 300, 183)); // down by px(3)
    EXPECT_EQ(firstOfColor(quads, kNight)->rect, ImRect(100, 107, 300, 185));    // px1(1) deep
    EXPECT_EQ(firstOfColor(quads, kHoverTint), nullptr);
    // Only the pressed band at the top of the inner face, in the bottom-band colour.
    EXPECT_THAT(rectsOfColor(solid(quads), kCopperDark), ::testing::ElementsAre(ImRect(103, 108, 297, 113)));
    // The light top band of the resting face must vanish while the button is held.
    EXPECT_EQ(rectsOfColor(solid(quads), kCopperLight), std::vector<ImRect>{});

    mouseButton(false);
    // The click is reported in the frame that sees the release, and the frame after it must clear
    // it again, or one click would act twice.
    frame(draw);
    EXPECT_TRUE(state.clicked);
    frame(draw);
    EXPECT_FALSE(state.clicked);
}

TEST_F(WidgetsTest, RestingButtonHasTopAndBottomBands) {
    const ImRect r(100, 100, 300, 178);
    const std::vector<Quad> quads = frame([&] { blockButton(ui, "##b", r.Min, kInstall, r.GetSize()); });
    // Inner face inset by px1(2) = 3; top band px1(4) = 6; bottom band 6 + px1(1) = 8.
    EXPECT_THAT(rectsOfColor(solid(quads), kCopper), ::testing::ElementsAre(ImRect(103, 103, 297, 175)));
    EXPECT_THAT(rectsOfColor(solid(quads), kCopperLight), ::testing::ElementsAre(ImRect(103, 103, 297, 109)));
    EXPECT_THAT(rectsOfColor(solid(quads), kCopperDark), ::testing::ElementsAre(ImRect(103, 167, 297, 175)));
    EXPECT_THAT(glyphColors(quads), ::testing::Each(kCharcoal));
    // One glyph for each letter of INSTALL, which also keeps the colour check above from passing
    // on no text at all.
    EXPECT_THAT(glyphColors(quads), SizeIs(7));
}

TEST_F(WidgetsTest, DisabledButtonNeverClicksNorChangesTheCursor) {
    ButtonSpec button = kInstall;
    button.enabled = false;
    button.icon = Icon::Download;
    Interaction state;
    std::vector<Interaction> seen;
    std::vector<ImGuiMouseCursor> cursors;
    std::vector<Quad> quads;
    auto draw = [&] { state = blockButton(ui, "##b", ImVec2(100, 100), button); };

    frame(draw);
    moveMouse(130, 130);
    // Two full press and release cycles over the button. The state and the cursor are stored per
    // frame because the next draw overwrites both.
    for (bool down : {true, false, true, false}) {
        mouseButton(down);
        quads = frame(draw);
        seen.push_back(state);
        cursors.push_back(cursor);
    }
    // On an enabled button Tab would move the focus there and Enter would activate it; here
    // neither may lead to a click.
    pressKey(ImGuiKey_Tab, draw);
    pressKey(ImGuiKey_Enter, draw);
    seen.push_back(state);
    for (const Interaction& s : seen)
        EXPECT_FALSE(s.clicked);
    EXPECT_THAT(cursors, ::testing::Each(ImGuiMouseCursor_Arrow));
    // Drawn in the disabled colours whatever its kind, with no hover tint.
    EXPECT_NE(firstOfColor(quads, kStoneLight), nullptr);
    // The specification is still a Primary one, whose face is copper when enabled, so its absence
    // shows that the disabled colours win over the kind.
    EXPECT_EQ(firstOfColor(quads, kCopper), nullptr);
    EXPECT_EQ(firstOfColor(quads, kHoverTint), nullptr);
    EXPECT_THAT(glyphColors(quads), ::testing::Each(kMist));
    EXPECT_FALSE(glyphColors(quads).empty());
    // The lookup skips glyphs, so this match cannot be a letter of the label, which has the same
    // colour.
    EXPECT_NE(firstOfColor(quads, kMist), nullptr); // the icon
}

TEST_F(WidgetsTest, KeyboardFocusShowsARingOnlyWhileNavigationIsVisible) {
    const ButtonSpec first{"Back", ButtonKind::Secondary, ButtonSize::Small, std::nullopt, true};
    const ButtonSpec second{"Next", ButtonKind::Secondary, ButtonSize::Small, std::nullopt, true};
    Interaction a;
    Interaction b;
    std::vector<Quad> quads;
    int clicks = 0;
    auto draw = [&] {
        a = blockButton(ui, "##first", ImVec2(100, 100), first, ImVec2(120, 66));
        b = blockButton(ui, "##second", ImVec2(300, 100), second, ImVec2(120, 66));
        // Summed over all frames, so an activation repeated in a later frame shows up in the
        // total.
        clicks += a.clicked ? 1 : 0;
    };
    frame(draw);
    quads = frame(draw);
    // Neither button uses this colour at rest, so rectangles found in it later can be taken as the
    // ring.
    EXPECT_THAT(rectsOfColor(solid(quads), kCopperLight), IsEmpty());

    key(ImGuiKey_Tab, true);
    frame(draw);
    key(ImGuiKey_Tab, false);
    quads = frame(draw);
    // Tab goes to the first button submitted. The ring is checked only if that worked.
    ASSERT_TRUE(a.focused);
    EXPECT_FALSE(b.focused);
    // Gap px(5) = 8 plus the ring's px1(3) = 5 around the face, which is raised by px1(1) = 2:
    // Dear ImGui reports the keyboard-focused item as hovered.
    const std::vector<ImRect> ring = rectsOfColor(solid(quads), kCopperLight);
    // Four sides of one frame. The raised face spans 100 to 220 across and 98 to 164 down; 8 + 5 =
    // 13 outwards gives 87 to 233 and 85 to 177, with the top and bottom sides 5 thick.
    ASSERT_THAT(ring, SizeIs(4));
    EXPECT_EQ(ring[0], ImRect(87, 85, 233, 90));
    EXPECT_EQ(ring[1], ImRect(87, 172, 233, 177));

    // The keyboard activates the focused button once.
    key(ImGuiKey_Enter, true);
    frame(draw);
    key(ImGuiKey_Enter, false);
    frame(draw);
    // An extra frame after the release, so that a click reported late or a second time would still
    // be counted.
    frame(draw);
    EXPECT_EQ(clicks, 1);

    // A click elsewhere hides the navigation cursor and with it the ring.
    moveMouse(700, 500);
    frame(draw);
    mouseButton(true);
    frame(draw);
    mouseButton(false);
    quads = frame(draw);
    EXPECT_FALSE(a.focused);
    EXPECT_FALSE(b.focused);
    EXPECT_THAT(rectsOfColor(solid(quads), kCopperLight), IsEmpty());
}

TEST_F(WidgetsTest, CheckRowIsAsHighAsItsBoxPlusItsDetailLines) {
    bool checked = false;
    beginFrame();
    // At 600 wide the label fits on one line and lies within the height of the box, and an empty
    // detail adds nothing.
    EXPECT_EQ(checkRow(ui, "##a", ImVec2(10, 10), 600, "Keep my mods", "", checked), 36.0f); // px(24)
    // Text column at px(24) + px(16) = 60; detail in regular px(14) = 21, lines px(21) = 32.
    const TextStyle detail{&fonts.regular, 21.0f, 0.0f, 0};
    const float twoLines = 60.0f + textWidth(detail, "Copies the jar") - 1.0f;
    // One pixel too narrow for the detail, so it wraps at a space into two lines: 36 + 64 = 100.
    // The next call has one pixel to spare and needs only 36 + 32 = 68.
    EXPECT_EQ(checkRow(ui, "##b", ImVec2(10, 100), twoLines, "Keep", "Copies the jar", checked), 36.0f + 2 * 32.0f);
    EXPECT_EQ(checkRow(ui, "##c", ImVec2(10, 200), twoLines + 2.0f, "Keep", "Copies the jar", checked),
              36.0f + 32.0f);
    // A label wider than its column takes a second line of px(22) = 33.
    const TextStyle label{&fonts.bold, 24.0f, 0.0f, 0};
    const float oneLabelLine = 60.0f + textWidth(label, "Keep my mods");
    // A column exactly as wide as the label still holds it on one line; two pixels less makes it
    // wrap.
    EXPECT_EQ(checkRow(ui, "##d", ImVec2(10, 300), oneLabelLine, "Keep my mods", "", checked), 36.0f);
    EXPECT_EQ(checkRow(ui, "##e", ImVec2(10, 400), oneLabelLine - 2.0f, "Keep my mods", "", checked), 36.0f + 33.0f);
    // Without a click the caller's flag must come through all these calls unchanged.
    EXPECT_FALSE(checked);
}

TEST_F(WidgetsTest, CheckRowTogglesInTheFrameOfTheClickAndDrawsTheNewState) {
    bool checked = false;
    std::vector<Quad> quads;
    auto draw = [&] { checkRow(ui, "##row", ImVec2(100, 100), 400, "Create a profile", "", checked); };
    frame(draw);
    quads = frame(draw);
    EXPECT_EQ(firstOfColor(quads, kCopper), nullptr);
    EXPECT_NE(firstOfColor(quads, kSlate), nullptr);

    // Click on the label, far from the box: the whole row is the target.
    moveMouse(400, 110);
    frame(draw);
    mouseButton(true);
    quads = frame(draw);
    // Pressing alone does not toggle. The flag flips in the frame of the release, and the quads of
    // that same frame must already show the filled box.
    EXPECT_FALSE(checked);
    EXPECT_NE(firstOfColor(quads, kCopperLight), nullptr); // the hovered empty box
    mouseButton(false);
    quads = frame(draw);
    EXPECT_TRUE(checked);
    // Inner square inset by px1(2) = 3, filled copper, with the check mark in charcoal.
    EXPECT_EQ(firstOfColor(quads, kCopper)->rect, ImRect(103, 103, 133, 133));
    // A lone charcoal rectangle could be the box by itself, so more than one is asked for to show
    // the mark as well.
    EXPECT_GT(rectsOfColor(solid(quads), kCharcoal).size(), 1u);

    // The mouse has not moved off the row, so a second press and release must undo the first.
    mouseButton(true);
    frame(draw);
    mouseButton(false);
    frame(draw);
    EXPECT_FALSE(checked);
}

TEST_F(WidgetsTest, ChoiceCardReportsOnlyClicksAndHover) {
    const ImRect card(50, 50, 450, 170);
    Interaction state;
    std::vector<Interaction> seen;
    std::vector<Quad> quads;
    auto draw = [&] { state = choiceCard(ui, "##destination-0", card, false); };
    frame(draw);
    quads = frame(draw);
    EXPECT_EQ(firstOfColor(quads, kStoneLight)->rect.Min.y, 50.0f); // the border at rest
    moveMouse(300, 100);
    quads = frame(draw);
    EXPECT_TRUE(state.hovered);
    EXPECT_NE(firstOfColor(quads, kStoneEdge), nullptr);
    mouseButton(true);
    frame(draw);
    seen.push_back(state);
    mouseButton(false);
    frame(draw);
    seen.push_back(state);
    // The button is down in this frame, yet held stays false: a card passes on hover and click
    // only, so callers cannot use it to show a pressed look.
    EXPECT_FALSE(seen[0].held);
    EXPECT_FALSE(seen[0].clicked);
    EXPECT_TRUE(seen[1].clicked);
    EXPECT_FALSE(seen[1].focused);
    // The offsets are px(16) = 24 up to the radio, px(24) = 36 for the radio and 24 again as a
    // gap, so the content starts at 134.
    EXPECT_EQ(choiceCardContentX(ui, card), 50.0f + 24 + 36 + 24);
}

// The keyboard's focus on a selected card is a dashed light ring outside it, never a second
// copper frame like the selection's.
TEST_F(WidgetsTest, FocusOnAChoiceCardLooksUnlikeItsSelection) {
    const ImRect card(50, 50, 450, 170);
    auto draw = [&] { choiceCard(ui, "##destination-0", card, true); };
    frame(draw);
    std::vector<Quad> quads = frame(draw);
    // The baseline before any focus: nothing in the ring's colour lies outside a card that is
    // merely selected.
    EXPECT_THAT(outside(rectsOfColor(solid(quads), kBone), card), IsEmpty());
    pressKey(ImGuiKey_Tab, draw);
    quads = frame(draw);
    // Gap px(3) = 5 plus the ring's px1(3) = 5: dashes from 40 to 460 across, px(6) = 9 long.
    const std::vector<ImRect> ring = outside(rectsOfColor(solid(quads), kBone), card);
    // A solid frame takes four rectangles, so more than eight can only be a broken line.
    ASSERT_GT(ring.size(), 8u);
    for (const ImRect& dash : ring) {
        EXPECT_GE(dash.Min.x, 40.0f);
        EXPECT_LE(dash.Max.x, 460.0f);
        // Takes the longer side, as dashes on the left and right edges run downwards and those on
        // the top and bottom run across.
        EXPECT_LE(std::max(dash.GetWidth(), dash.GetHeight()), 9.0f);
    }
    // The light copper of the selection frame must stay within the card, or focus would look like
    // a second selection.
    EXPECT_THAT(outside(rectsOfColor(solid(quads), kCopperLight), card), IsEmpty());
}

TEST_F(WidgetsTest, SelectedChoiceCardShowsACentredRadioDot) {
    // The odd height of 121 puts the centre at 110.5, so this also fixes the rounding of the
    // radio's top: 92.5 becomes 93.
    const ImRect card(50, 50, 450, 171);
    const std::vector<Quad> quads = frame([&] { choiceCard(ui, "##c", card, true); });
    EXPECT_EQ(firstOfColor(quads, kStoneLight)->rect, card);
    EXPECT_THAT(rectsOfColor(solid(quads), kCopperLight), SizeIs(4 + 1)); // border frame and the radio's band
    // Radio px(24) = 36 at x 50 + px(16) = 74, top round(110.5 - 18) = 93; dot px(8) = 12.
    const std::vector<ImRect> charcoal = rectsOfColor(solid(quads), kCharcoal);
    // In draw order, the radio's square comes before its dot. The dot is centred by (36 - 12) / 2
    // = 12, which gives 86 and 105.
    ASSERT_THAT(charcoal, SizeIs(2));
    EXPECT_EQ(charcoal[0], ImRect(74, 93, 110, 129));
    EXPECT_EQ(charcoal[1], ImRect(86, 105, 98, 117));
}

TEST_F(WidgetsTest, DisabledHeaderTabIsDimmedAndNeverClicks) {
    // For the underline, the sides 100 and 220 move in by 18 to 118 and 202, and the bottom 60
    // rises by 3 to 57, from which a bar 6 high starts at 51.
    const ImRect tab(100, 0, 220, 60);
    Interaction state;
    bool clicked = false;
    std::vector<Quad> quads;
    auto draw = [&] {
        state = headerTab(ui, "##notes", tab, "Notes", true, false);
        // Accumulated, because state is overwritten by each draw and a click lasting a single
        // frame would otherwise be lost.
        clicked = clicked || state.clicked;
    };
    frame(draw);
    moveMouse(150, 30);
    frame(draw);
    mouseButton(true);
    frame(draw);
    mouseButton(false);
    quads = frame(draw);
    EXPECT_FALSE(clicked);
    EXPECT_THAT(glyphColors(quads), ::testing::Each(0x6ea4adb8u));
    EXPECT_THAT(glyphColors(quads), SizeIs(5));
    // Selected: the underline bar between px(12) insets, px(2) above the bottom, px(4) high.
    EXPECT_THAT(rectsOfColor(solid(quads), kCopper), ::testing::ElementsAre(ImRect(118, 51, 202, 57)));
}

TEST_F(WidgetsTest, HeaderTabTextColourFollowsSelectionAndHover) {
    const ImRect tab(100, 0, 220, 60);
    // Captured by reference, so changing it between frames changes what the next draw shows.
    bool selected = false;
    std::vector<Quad> quads;
    auto draw = [&] { headerTab(ui, "##tab", tab, "Install", selected, true); };
    frame(draw);
    quads = frame(draw);
    EXPECT_THAT(glyphColors(quads), ::testing::Each(kBone));
    EXPECT_EQ(firstOfColor(quads, kCopper), nullptr);
    moveMouse(150, 30);
    quads = frame(draw);
    EXPECT_THAT(glyphColors(quads), ::testing::Each(kCopperLight));
    selected = true;
    // The mouse leaves the tab, so the light copper text can now come from the selection alone.
    moveMouse(700, 500);
    quads = frame(draw);
    EXPECT_THAT(glyphColors(quads), ::testing::Each(kCopperLight));
    EXPECT_FALSE(glyphColors(quads).empty());
}

TEST_F(WidgetsTest, TextLinkUnderlinesItsWidthAndLightensUnderTheMouse) {
    Interaction state;
    std::vector<Quad> quads;
    float width = 0.0f;
    auto draw = [&] {
        width = textLinkWidth(ui, "Open folder");
        // The link is 30 high from y = 100, which puts its centre line at 115, where the
        // underline's position is counted from.
        state = textLink(ui, "##open", ImVec2(100.0f, 100.0f), 30.0f, "Open folder");
    };
    frame(draw);
    quads = frame(draw);
    // The width must be a whole number for the underline's right edge, 100 + width, to fall on a
    // pixel.
    EXPECT_EQ(width, std::round(width));
    // Underline from round(115 + px(12) / 2 + px(3)) = 129, px1(2) = 3 high.
    EXPECT_THAT(rectsOfColor(solid(quads), kCopperLight), ::testing::ElementsAre(ImRect(100, 129, 100 + width, 132)));
    moveMouse(110, 110);
    quads = frame(draw);
    EXPECT_TRUE(state.hovered);
    // Under the mouse the underline itself changes colour, and there is still just one, as glyphs
    // are filtered out here.
    EXPECT_THAT(rectsOfColor(solid(quads), kBone), SizeIs(1));
    mouseButton(true);
    frame(draw);
    mouseButton(false);
    frame(draw);
    EXPECT_TRUE(state.clicked);
}

TEST_F(WidgetsTest, StatusTagFramesByToneAndFillsOnlyWhenAsked) {
    beginFrame();
    // k = round(12 × 1.5 / 12) = 2: the icon adds 24 + 2 × px(8) in place of px(12).
    EXPECT_EQ(statusTagSize(ui, "Ready", true).x - statusTagSize(ui, "Ready", false).x, 24.0f + 24.0f - 18.0f);
    EXPECT_EQ(statusTagSize(ui, "Ready", false).y, 42.0f);
    endFrame();

    struct Case {
        Tone tone;
        ImU32 color;
        bool dashed;
    };
    // Muted and Preview share a colour, so only the dashes tell them apart.
    const Case cases[] = {
        {Tone::Accent, kCopperLight, false},
        {Tone::Good, kMoss, false},
        {Tone::Muted, kMist, false},
        {Tone::Preview, kMist, true},
    };
    for (const Case& c : cases) {
        const std::vector<Quad> quads = frame([&] { statusTag(ui, ImVec2(10, 10), "Ready", c.tone, std::nullopt, 0); });
        const std::vector<ImRect> frameRects = rectsOfColor(solid(quads), c.color);
        if (c.dashed)
            EXPECT_GT(frameRects.size(), 4u);
        else
            EXPECT_EQ(frameRects.size(), 4u);
        // All shapes belong to the frame: a background in any other colour would make the total
        // larger. No icon is passed, as its pixels would count here too.
        EXPECT_EQ(solid(quads).size(), frameRects.size()); // no fill
        EXPECT_THAT(glyphColors(quads), ::testing::Each(c.color));
    }
    const std::vector<Quad> filled =
        frame([&] { statusTag(ui, ImVec2(10, 10), "Done", Tone::Good, Icon::Check, kCharcoal); });
    // Measured in a frame of its own, after frame() has closed the one that drew the tag.
    const ImVec2 size = [&] {
        beginFrame();
        const ImVec2 s = statusTagSize(ui, "Done", true);
        endFrame();
        return s;
    }();
    // The fill has to be the first shape drawn, or it would cover the frame, the icon and the
    // text.
    EXPECT_EQ(solid(filled).at(0).rect, ImRect(10, 10, 10 + size.x, 10 + size.y));
    EXPECT_EQ(solid(filled).at(0).color, kCharcoal);
}

TEST_F(WidgetsTest, ProgressBarFillsClampsAndCutsSegments) {
    // At scale 1 the rounded lengths equal the raw ones, which keeps the fractions below easy to
    // follow.
    ui.metrics.scale = 1.0f;
    // Track inset by px1(2): (2, 2)-(398, 18); steps of px(20), ticks px1(2) wide.
    const ImRect bar(0, 0, 400, 20);
    struct Case {
        float fraction;
        float fillRight; // 0: no fill
        size_t ticks;
    };
    // The track is 396 wide from x = 2. The nth tick ends at 2 + 20n + 2 and is drawn only if that
    // lies strictly left of the fill's end: at 24 the first is dropped, at 25 it appears, at 200
    // nine fit and at 398 nineteen. NaN needs its own case because comparisons with it are false,
    // so a plain clamp can let it through.
    const Case cases[] = {
        {-0.5f, 0, 0},
        {0.0f, 0, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0, 0},
        {22.0f / 396.0f, 24, 0}, // one step plus one tick: still no tick
        {23.0f / 396.0f, 25, 1},
        {0.5f, 200, 9},
        {1.5f, 398, 19},
    };
    for (const Case& c : cases) {
        const std::vector<Quad> quads = frame([&] { progressBar(ui, bar, c.fraction); });
        const std::vector<ImRect> fill = rectsOfColor(solid(quads), kCopper);
        // The track is drawn once at full width, whatever the fraction, and the fill lies on top
        // of it.
        EXPECT_EQ(rectsOfColor(solid(quads), kNight), std::vector<ImRect>{ImRect(2, 2, 398, 18)});
        if (c.fillRight == 0) {
            EXPECT_THAT(fill, IsEmpty()) << c.fraction;
            continue;
        }
        ASSERT_THAT(fill, SizeIs(1)) << c.fraction;
        EXPECT_EQ(fill[0], ImRect(2, 2, c.fillRight, 18)) << c.fraction;
        // Ticks run between the bands: from px1(3) below the top to px1(3) above the bottom.
        size_t ticks = 0;
        for (const ImRect& r : rectsOfColor(solid(quads), kCopperDark)) {
            // Picks ticks by their exact vertical span, 2 + 3 = 5 to 18 - 3 = 15, so a band of the
            // fill in the same dark copper is not counted.
            if (r.Min.y == 5 && r.Max.y == 15) {
                EXPECT_EQ(r.GetWidth(), 2.0f);
                EXPECT_LT(r.Max.x, c.fillRight);
                ++ticks;
            }
        }
        EXPECT_EQ(ticks, c.ticks) << c.fraction;
    }
}

TEST_F(WidgetsTest, JournalRulesAreClippedInsideTheBorder) {
    const ImRect page(100, 100, 500, 300);
    const std::vector<Quad> quads = frame([&] { journalPanel(ui, page, 32.0f); });
    // g = px1(3) = 5; the first rule ends at 100 + 32 - round(6) = 126, px1(1) = 2 high.
    std::vector<Quad> rules;
    for (const Quad& q : quads)
        if (q.color == 0x242d4675u)
            rules.push_back(q);
    ASSERT_THAT(rules, SizeIs(6)); // 126, 158, … 286; 318 is past the bottom
    for (size_t i = 0; i < rules.size(); ++i) {
        EXPECT_EQ(rules[i].rect.Max.y, 126.0f + 32.0f * static_cast<float>(i));
        EXPECT_EQ(rules[i].rect.GetHeight(), 2.0f);
        // The clip holds left, top, right and bottom: the page inset by 5 on all sides. It is what
        // keeps the rules off the border.
        EXPECT_EQ(rules[i].clip.x, 105.0f);
        EXPECT_EQ(rules[i].clip.y, 105.0f);
        EXPECT_EQ(rules[i].clip.z, 495.0f);
        EXPECT_EQ(rules[i].clip.w, 295.0f);
    }
    // The border is drawn after the clip is gone.
    const std::vector<Quad> borders = [&] {
        std::vector<Quad> result;
        for (const Quad& q : quads)
            if (q.color == kPaperInk)
                result.push_back(q);
        return result;
    }();
    ASSERT_THAT(borders, SizeIs(4));
    EXPECT_EQ(borders[0].rect, ImRect(100, 100, 500, 105));
    // A clip still starting at 105 would cut away the left end of this side, which begins at 100.
    EXPECT_LE(borders[0].clip.x, 0.0f);
}

TEST_F(WidgetsTest, LengthsThatRoundToNothingDrawWithoutEndlessLoops) {
    // At a tiny scale px(20) is 0: the progress fill has no segment ticks to step through.
    ui.metrics.scale = 0.02f;
    // 20 × 0.02 = 0.4 rounds to 0, and a loop advancing by 0 never ends, so a mistake here makes
    // the test hang instead of fail.
    std::vector<Quad> quads = frame([&] { progressBar(ui, ImRect(0, 0, 400, 20), 0.5f); });
    EXPECT_THAT(rectsOfColor(solid(quads), kCopper), SizeIs(1));
    // A journal without rule spacing is a plain page.
    ui.metrics.scale = 1.0f;
    // Zero spacing poses the same danger for the rules: they must be left out altogether while the
    // paper is still drawn.
    quads = frame([&] { journalPanel(ui, ImRect(0, 0, 300, 200), 0.0f); });
    EXPECT_THAT(rectsOfColor(solid(quads), 0x242d4675u), IsEmpty());
    EXPECT_THAT(rectsOfColor(solid(quads), kPaper), SizeIs(1));
}

} // namespace
} // namespace zarnith::ui::testing
