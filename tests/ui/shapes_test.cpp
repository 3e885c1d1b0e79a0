/*
 * Checks drawing helpers by reading back what they append to a Dear ImGui draw list. The usual
 * path is to note a mark or a command index inside the frame that SetUp opened, call a helper,
 * then fetch what was added since and compare it with rectangles worked out by hand. Solid shapes
 * come back as coloured quads, which `paint` turns into a character grid so that they can be
 * matched against the icon and rune bitmaps. Pictures come back as callback commands whose payload
 * blitsSince decodes. The last test ends the frame itself and looks at rendered pixels.
 */
#include "toolkit_fixture.h"

#include "host/palette.h"
#include "host/rune.h"
#include "host/texture.h"
#include "ui/icons.h"
#include "ui/shapes.h"

#include <gmock/gmock.h>

#include <cstring>
#include <set>
#include <string>

namespace zarnith::ui::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Dear ImGui's default packing puts alpha in the top byte and red in the lowest, so this is opaque
// red, the colour that makePicture(…, 0xff, 0, 0) uploads.
constexpr ImU32 kRed = 0xff0000ff;

class ShapesTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone; without this check a
        // frame would be opened on a half-built fixture.
        if (HasFatalFailure())
            return;
        beginFrame();
    }

    // SDL destroys a renderer's textures together with the renderer, so a handle must not outlive
    // it. Assigning an empty Texture lets go of the picture when the base fixture asks, rather
    // than when the member is destroyed.
    void releaseTextures() override { picture = Texture(); }

    // A texture of one colour, owned by the test.
    void makePicture(int width, int height, Uint8 r, Uint8 g, Uint8 b) {
        // The ASSERTs below return from makePicture and not from the test that called it. The size
        // is set last, after the upload has succeeded.
        picture.handle = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
        ASSERT_NE(picture.handle, nullptr) << SDL_GetError();
        // Four bytes per pixel. RGBA32 names the byte order in memory, so writing r, g, b, a in
        // sequence is right on either endianness.
        std::vector<Uint8> pixels(static_cast<size_t>(width) * height * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = r;
            pixels[i + 1] = g;
            pixels[i + 2] = b;
            pixels[i + 3] = 0xff;
        }
        ASSERT_TRUE(SDL_UpdateTexture(picture.handle, nullptr, pixels.data(), width * 4));
        picture.width = width;
        picture.height = height;
    }

    // The picture draws recorded since the mark.
    std::vector<BlitRecord> blitsSince(int commands) const {
        // `commands` is the index of the first command to look at, not a count of commands to
        // skip. Ordinary geometry has no callback and is passed over, so the result holds the
        // pictures in drawing order.
        std::vector<BlitRecord> records;
        for (int i = commands; i < ui.drawList->CmdBuffer.Size; ++i) {
            const ImDrawCmd& cmd = ui.drawList->CmdBuffer[i];
            if (cmd.UserCallback == nullptr)
                continue;
            // An 8-byte texture pointer and two rectangles of four floats make 8 + 16 + 16 = 40.
            // The check also ties the recorded size to what the memcpy below reads.
            EXPECT_EQ(cmd.UserCallbackDataSize, 40);
            BlitRecord record;
            // Until the frame is rendered, the copy lives in the list's callback buffer.
            EXPECT_GE(cmd.UserCallbackDataOffset, 0);
            // EXPECT records a failure and carries on, so a negative offset has to be skipped here
            // or the copy would read in front of the buffer.
            if (cmd.UserCallbackDataOffset < 0)
                continue;
            // The buffer is plain bytes with no promise of alignment, so the record is copied out
            // instead of being read through a cast pointer.
            std::memcpy(&record, ui.drawList->_CallbacksDataBuf.Data + cmd.UserCallbackDataOffset, sizeof record);
            records.push_back(record);
        }
        return records;
    }

    // Empty until makePicture runs; the test of a missing picture relies on that.
    Texture picture;
};

// Paints the quads into a grid of cells, one character per pixel-sized cell, from their colours.
std::vector<std::string> paint(const std::vector<Quad>& quads, ImVec2 origin, float pixel, int size,
                               char (*letterOf)(ImU32)) {
    // Cells that no quad covers stay '.', the same character the icon bitmaps use for empty, so
    // the result compares directly with a bitmap. With origin 40 and pixel 3, a quad from x 46 to
    // 55 gives x0 = 2 and x1 = 5 and fills cells 2, 3 and 4.
    std::vector<std::string> rows(static_cast<size_t>(size), std::string(static_cast<size_t>(size), '.'));
    for (const Quad& q : quads) {
        const int x0 = static_cast<int>((q.rect.Min.x - origin.x) / pixel);
        const int x1 = static_cast<int>((q.rect.Max.x - origin.x) / pixel);
        const int y0 = static_cast<int>((q.rect.Min.y - origin.y) / pixel);
        // A quad must be exactly one row high, because just the row of its top edge is painted.
        EXPECT_EQ(q.rect.Max.y - q.rect.Min.y, pixel);
        // The right edge is exclusive. at() throws for a cell outside the grid, which fails the
        // test instead of writing past a row.
        for (int x = x0; x < x1; ++x)
            rows.at(static_cast<size_t>(y0)).at(static_cast<size_t>(x)) = letterOf(q.color);
    }
    return rows;
}

// A run starts at a filled cell whose left neighbour differs from it, so a change of colour starts
// a new run too: "##++.#" has three. Rows must hold at least 12 characters.
size_t countRuns(const IconRows& rows) {
    size_t runs = 0;
    for (const char* row : rows)
        for (size_t i = 0; i < 12; ++i)
            if (row[i] != '.' && (i == 0 || row[i] != row[i - 1]))
                ++runs;
    return runs;
}

// With thickness 3 the top band spans y 20 to 23 and the bottom one 67 to 70, so the sides run
// from 23 to 67. The bands do not overlap, which keeps a translucent colour even at the corners.
// ElementsAre also fixes the order: top, bottom, left, right.
TEST_F(ShapesTest, FrameIsFourBandsInsideTheRectangleWithCornersInTopAndBottom) {
    const Mark before = mark();
    drawFrame(ui.drawList, ImRect(10, 20, 110, 70), kCopper, 3);
    const std::vector<Quad> quads = solidSince(before);
    EXPECT_THAT(rectsOfColor(quads, kCopper),
                ElementsAre(ImRect(10, 20, 110, 23), ImRect(10, 67, 110, 70), ImRect(10, 23, 13, 67),
                            ImRect(107, 23, 110, 67)));
    // Counts quads of all colours, so a stray one in another colour is caught as well.
    EXPECT_EQ(quads.size(), 4u);
}

TEST_F(ShapesTest, DashedFrameStartsAtTheCornerAndCutsDashesAtTheFarEdges) {
    // A gap is as long as a dash, so with dash 6 the starts are 12 apart: 0 and 12 along the width
    // of 20. On the sides the next start, 12, already lies beyond the height of 10. Dashes come in
    // pairs, one for each opposite edge.
    Mark before = mark();
    drawDashedFrame(ui.drawList, ImRect(0, 0, 20, 10), kMist, 2, 6);
    // Top and bottom dashes at x 0 and 12 (the second cut at 20); side dashes at y 0 (cut at 6).
    EXPECT_THAT(rectsOfColor(solidSince(before), kMist),
                ElementsAre(ImRect(0, 0, 6, 2), ImRect(0, 8, 6, 10), ImRect(12, 0, 18, 2), ImRect(12, 8, 18, 10),
                            ImRect(0, 0, 2, 6), ImRect(18, 0, 20, 6)));

    // Narrower than one dash: one cut dash on each edge.
    before = mark();
    // The rectangle is 4 wide and 3 high, so a dash of 6 is cut to 4 on the horizontal edges and
    // to 3 on the vertical ones.
    drawDashedFrame(ui.drawList, ImRect(5, 5, 9, 8), kMist, 1, 6);
    EXPECT_THAT(rectsOfColor(solidSince(before), kMist),
                ElementsAre(ImRect(5, 5, 9, 6), ImRect(5, 7, 9, 8), ImRect(5, 5, 6, 8), ImRect(8, 5, 9, 8)));
}

TEST_F(ShapesTest, DashedFrameWithoutDashLengthDrawsNothing) {
    const Mark before = mark();
    // A dash length of 0 gives a step of 0, which can never advance along an edge, so nothing may
    // be drawn.
    drawDashedFrame(ui.drawList, ImRect(0, 0, 20, 10), kMist, 2, 0);
    EXPECT_THAT(solidSince(before), IsEmpty());
}

TEST_F(ShapesTest, FocusRingSurroundsTheRectangleAtTheScaledGap) {
    struct Case {
        float scale;
        float gap;
        ImRect outer;
        float thickness;
    };
    // Thickness px1(3); the ring's outer edge is px(gap) + thickness away from the rectangle.
    const Case cases[] = {
        {1.0f, 5, ImRect(92, 92, 208, 158), 3},
        {2.0f, 3, ImRect(88, 88, 212, 162), 6},
        {0.25f, 0, ImRect(99, 99, 201, 151), 1},
    };
    // In the second case the thickness is 3 × 2 = 6 and the gap 3 × 2 = 6, so the outer edge lies
    // 12 away: 100 - 12 = 88. In the third, 3 × 0.25 = 0.75 becomes a thickness of 1, so the ring
    // stays visible at small scales, and the edge is at 99.
    for (const Case& c : cases) {
        const Mark before = mark();
        Metrics metrics;
        metrics.scale = c.scale;
        drawFocusRing(ui.drawList, ImRect(100, 100, 200, 150), metrics, kCopperLight, c.gap);
        const std::vector<ImRect> rects = rectsOfColor(solidSince(before), kCopperLight);
        // Must be fatal, since rects[0] and rects[1] are read next. Those two bands span the full
        // width at the top and the bottom, so they fix the whole outer rectangle.
        ASSERT_EQ(rects.size(), 4u);
        EXPECT_EQ(rects[0], ImRect(c.outer.Min.x, c.outer.Min.y, c.outer.Max.x, c.outer.Min.y + c.thickness))
            << c.scale;
        EXPECT_EQ(rects[1], ImRect(c.outer.Min.x, c.outer.Max.y - c.thickness, c.outer.Max.x, c.outer.Max.y))
            << c.scale;
    }
}

TEST_F(ShapesTest, EveryIconIsDrawnAsItsBitmapOneRectanglePerRun) {
    const float pixel = 3;
    for (int i = 0; i < kIconCount; ++i) {
        const Icon icon = static_cast<Icon>(i);
        const IconRows& rows = iconRows(icon);
        const Mark before = mark();
        // The fractional position should become (40, 61), the origin given to `paint`. If it were
        // not rounded, the quads would not land on the grid cells.
        drawIcon(ui.drawList, icon, ImVec2(40.4f, 60.6f), pixel, kBone, kCopperLight);
        const std::vector<Quad> quads = solidSince(before);
        // Rounded to whole pixels first.
        const std::vector<std::string> painted = paint(quads, ImVec2(40, 61), pixel, 12, [](ImU32 color) {
            // '?' occurs in no bitmap, so a quad in an unexpected colour shows up as a mismatch.
            return color == kBone ? '#' : color == kCopperLight ? '+' : '?';
        });
        EXPECT_THAT(painted, ::testing::ElementsAreArray(rows.begin(), rows.end())) << "icon " << i;
        // The painted grid would look the same if a run were drawn cell by cell; the count is what
        // proves that runs are merged.
        EXPECT_EQ(quads.size(), countRuns(rows)) << "icon " << i;
    }
}

TEST_F(ShapesTest, IconBitmapsAreTwelveByTwelveAndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < kIconCount; ++i) {
        std::string all;
        for (const char* row : iconRows(static_cast<Icon>(i))) {
            // Fatal, because countRuns reads 12 characters of a row and the spot checks below
            // compare whole rows.
            ASSERT_EQ(std::strlen(row), 12u) << "icon " << i;
            // strspn gives the length of the leading part made of these characters, so 12 means
            // that the row contains nothing else.
            EXPECT_EQ(std::strspn(row, "#+."), 12u) << "icon " << i;
            all += row;
        }
        // The set drops duplicates, so its size equals the icon count only if no two bitmaps are
        // alike.
        seen.insert(all);
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kIconCount));
    // Spot checks of the look: the check mark's tip, the hourglass's sand, the arrow's shaft.
    EXPECT_STREQ(iconRows(Icon::Check)[10], "....#.......");
    EXPECT_STREQ(iconRows(Icon::Hourglass)[10], ".#++++++++#.");
    EXPECT_STREQ(iconRows(Icon::ArrowRight)[5], "###########.");
    EXPECT_STREQ(iconRows(Icon::Folder)[5], "#++++++++++#");
}

TEST_F(ShapesTest, UnknownIconDrawsTheOutline) {
    // Compares addresses: a value on either side of the known icons must return the very same
    // table as Outline, not an equal copy.
    EXPECT_EQ(&iconRows(static_cast<Icon>(18)), &iconRows(Icon::Outline));
    EXPECT_EQ(&iconRows(static_cast<Icon>(-1)), &iconRows(Icon::Outline));
    Mark before = mark();
    drawIcon(ui.drawList, static_cast<Icon>(40), ImVec2(0, 0), 2, kBone, kBone);
    const std::vector<Quad> unknown = solidSince(before);
    // A fresh mark keeps the first icon's quads out of the second list. Position, pixel size and
    // colours are the same for both, so the rectangles can be compared one by one.
    before = mark();
    drawIcon(ui.drawList, Icon::Outline, ImVec2(0, 0), 2, kBone, kBone);
    const std::vector<Quad> outline = solidSince(before);
    ASSERT_EQ(unknown.size(), outline.size());
    for (size_t i = 0; i < unknown.size(); ++i)
        EXPECT_EQ(unknown[i].rect, outline[i].rect);
}

// The letters stand for palette colours, as the lambda near the end maps them: 'e' charcoal, 's'
// stone, and 'h', 'c' and 'd' the light, normal and dark copper of a stroke. There is no letter
// for an empty cell, so each of the 16 × 16 cells has to be painted.
TEST_F(ShapesTest, RuneIsAnOpaqueSquareFramedInCharcoalWithShadedStrokes) {
    const RuneRows& rows = runeRows();
    for (const char* row : rows) {
        ASSERT_EQ(std::strlen(row), 16u);
        EXPECT_EQ(std::strspn(row, "cdehs"), 16u) << row;
    }
    EXPECT_STREQ(rows[0], "eeeeeeeeeeeeeeee");
    EXPECT_STREQ(rows[15], "eeeeeeeeeeeeeeee");
    bool hasStroke = false;
    for (size_t r = 1; r + 1 < rows.size(); ++r) {
        const char* row = rows[r];
        EXPECT_EQ(row[0], 'e');
        EXPECT_EQ(row[15], 'e');
        // Each stroke segment runs light to dark from its left edge.
        const std::string inner(row + 1, 14);
        // Splits the row into stretches between stone cells. In "sshcdss" the stretch starts at 2
        // and `end` is 5, so cell 2 must be 'h' and cell 4 'd'. A stretch that reaches the frame
        // has no 's' after it and ends with the row. `end` is greater than `i`, so the loop always
        // moves on.
        for (size_t i = 0; i < inner.size();) {
            if (inner[i] == 's') {
                ++i;
                continue;
            }
            const size_t end = inner.find('s', i) == std::string::npos ? inner.size() : inner.find('s', i);
            EXPECT_EQ(inner[i], 'h') << row;
            EXPECT_EQ(inner[end - 1], 'd') << row;
            hasStroke = true;
            i = end;
        }
    }
    // Without this a rune of bare stone would pass, since the checks on strokes would never run.
    EXPECT_TRUE(hasStroke);

    const Mark before = mark();
    drawRune(ui.drawList, ImVec2(10.6f, 20.2f), 2);
    const std::vector<Quad> quads = solidSince(before);
    const std::vector<std::string> painted = paint(quads, ImVec2(11, 20), 2, 16, [](ImU32 color) {
        return color == kCopper ? 'c' : color == kCopperDark ? 'd' : color == kCharcoal ? 'e'
               : color == kCopperLight ? 'h' : color == kStone ? 's' : '?';
    });
    EXPECT_THAT(painted, ::testing::ElementsAreArray(rows.begin(), rows.end()));
    // A letter outside the set falls back to stone.
    EXPECT_EQ(runeColor('x'), kStone);
}

TEST_F(ShapesTest, CoverWithAMissingPictureFillsTheRectangleWithStone) {
    const Mark before = mark();
    // The last command is still open, and Dear ImGui turns it into the callback if it holds no
    // geometry yet. Starting the search at Size instead of Size - 1 could therefore miss the first
    // picture.
    const int commands = ui.drawList->CmdBuffer.Size - 1;
    drawImageCover(ui.drawList, picture, ImRect(10, 10, 50, 30), ImVec2(0.5f, 0.5f));
    EXPECT_THAT(rectsOfColor(solidSince(before), kStone), ElementsAre(ImRect(10, 10, 50, 30)));
    EXPECT_THAT(blitsSince(commands), IsEmpty());
}

TEST_F(ShapesTest, CoverCropsAroundTheFocusPoint) {
    makePicture(200, 100, 0xff, 0, 0);
    struct Case {
        ImRect rect;
        ImVec2 focus;
        SDL_FRect source;
    };
    // The picture is 200 × 100. A rectangle of 400 × 100 needs a scale of 2, so the source is 200
    // × 50 and its top is focus.y × 100 - 25, kept within 0 to 50: focus 0.5 gives 25, and focus
    // 1.0 gives 75, clamped to 50. For the square, focus.x 0.9 gives 180 - 50 = 130, clamped to
    // 100.
    const Case cases[] = {
        // Relatively wider than the picture: a horizontal band.
        {ImRect(0, 0, 400, 100), ImVec2(0.5f, 0.5f), SDL_FRect{0, 25, 200, 50}},
        {ImRect(0, 0, 400, 100), ImVec2(0.5f, 1.0f), SDL_FRect{0, 50, 200, 50}},
        {ImRect(0, 0, 400, 100), ImVec2(0.5f, 0.0f), SDL_FRect{0, 0, 200, 50}},
        // Relatively taller: a vertical band, clamped inside the picture.
        {ImRect(0, 0, 100, 100), ImVec2(0.5f, 0.5f), SDL_FRect{50, 0, 100, 100}},
        {ImRect(0, 0, 100, 100), ImVec2(0.9f, 0.5f), SDL_FRect{100, 0, 100, 100}},
        {ImRect(0, 0, 100, 100), ImVec2(-1.0f, 0.5f), SDL_FRect{0, 0, 100, 100}},
        // The same aspect: the whole picture.
        {ImRect(5, 5, 45, 25), ImVec2(0.3f, 0.3f), SDL_FRect{0, 0, 200, 100}},
    };
    for (const Case& c : cases) {
        const int commands = ui.drawList->CmdBuffer.Size - 1;
        drawImageCover(ui.drawList, picture, c.rect, c.focus);
        const std::vector<BlitRecord> blits = blitsSince(commands);
        ASSERT_EQ(blits.size(), 1u);
        EXPECT_EQ(blits[0].texture, picture.handle);
        EXPECT_FLOAT_EQ(blits[0].source.x, c.source.x) << c.rect;
        EXPECT_FLOAT_EQ(blits[0].source.y, c.source.y) << c.rect;
        EXPECT_FLOAT_EQ(blits[0].source.w, c.source.w) << c.rect;
        EXPECT_FLOAT_EQ(blits[0].source.h, c.source.h) << c.rect;
        // The destination is the full rectangle; cropping happens in the source, so the picture is
        // neither distorted nor letterboxed.
        EXPECT_EQ(blits[0].destination, c.rect);
    }
}

TEST_F(ShapesTest, CoverOfAnEmptyRectangleAddsNoPictureDraw) {
    makePicture(20, 10, 0xff, 0, 0);
    const int commands = ui.drawList->CmdBuffer.Size - 1;
    // Zero width here and zero height in the next call; either one leaves no area and no usable
    // aspect.
    drawImageCover(ui.drawList, picture, ImRect(10, 10, 10, 30), ImVec2(0.5f, 0.5f));
    drawImageCover(ui.drawList, picture, ImRect(10, 10, 30, 10), ImVec2(0.5f, 0.5f));
    EXPECT_THAT(blitsSince(commands), IsEmpty());
}

TEST_F(ShapesTest, FitCentresTheWholePictureOnWholePixels) {
    makePicture(100, 50, 0xff, 0, 0);
    struct Case {
        ImRect rect;
        ImRect destination;
    };
    // In the first case the width of 201 leaves 101 to spare; half of that from 10.3 is 60.8,
    // rounded to 61, and the top 5.2 becomes 5. In the second the height 16.5 rounds to 17,
    // leaving 83; half is 41.5, rounded to 42, so the bottom is 42 + 17 = 59.
    const Case cases[] = {
        // Twice as wide as the picture's aspect: full height, centred horizontally.
        {ImRect(10.3f, 5.2f, 211.3f, 55.2f), ImRect(61, 5, 161, 55)},
        // Taller: full width, centred vertically; 100 × 50 scaled by 0.33 → 33 × 17 (rounded).
        {ImRect(0, 0, 33, 100), ImRect(0, 42, 33, 59)},
    };
    for (const Case& c : cases) {
        const int commands = ui.drawList->CmdBuffer.Size - 1;
        drawImageFit(ui.drawList, picture, c.rect);
        const std::vector<BlitRecord> blits = blitsSince(commands);
        ASSERT_EQ(blits.size(), 1u);
        EXPECT_EQ(blits[0].destination, c.destination) << c.rect;
        EXPECT_FLOAT_EQ(blits[0].source.w, 100);
        EXPECT_FLOAT_EQ(blits[0].source.h, 50);
    }
    // Missing or empty: nothing at all.
    const Mark before = mark();
    const int commands = ui.drawList->CmdBuffer.Size - 1;
    // Unlike the cover, which fills with stone when the picture is missing, the fit leaves no
    // placeholder, hence the check on quads as well as on picture draws.
    drawImageFit(ui.drawList, picture, ImRect(0, 0, 0, 10));
    drawImageFit(ui.drawList, Texture(), ImRect(0, 0, 10, 10));
    EXPECT_THAT(blitsSince(commands), IsEmpty());
    EXPECT_THAT(quadsSince(before), IsEmpty());
}

TEST_F(ShapesTest, PictureIsCopiedByTheRendererInsideItsClip) {
    makePicture(8, 8, 0xff, 0, 0);
    // The 8 × 8 picture is scaled up to fill the square of 40, so it covers 100 to 140 on both
    // axes.
    drawImageFit(ui.drawList, picture, ImRect(100, 100, 140, 140));
    // Clipped to its left half.
    ui.drawList->PushClipRect(ImVec2(200, 100), ImVec2(220, 140), true);
    drawImageFit(ui.drawList, picture, ImRect(200, 100, 240, 140));
    ui.drawList->PopClipRect();
    // Scrolled fully out of view.
    ui.drawList->PushClipRect(ImVec2(700, 700), ImVec2(750, 750), false);
    // The clip was pushed with false, so it replaces the current one instead of being intersected
    // with it, and it shares no area with this picture.
    drawImageFit(ui.drawList, picture, ImRect(300, 100, 340, 140));
    ui.drawList->PopClipRect();
    // Drawing goes on normally after the pictures.
    ui.drawList->AddRectFilled(ImVec2(400, 100), ImVec2(420, 120), kCopper);
    // Recorded callbacks do their copying when the frame is rendered, so pixels can be read only
    // after this.
    endFrame();

    const ImU32 background = IM_COL32(0x17, 0x16, 0x15, 0xff);
    EXPECT_EQ(pixelAt(120, 120), kRed);
    // One pixel left of the picture, and below one just past its right edge, to catch a copy that
    // is offset or too large.
    EXPECT_EQ(pixelAt(99, 120), background);
    EXPECT_EQ(pixelAt(141, 120), background);
    EXPECT_EQ(pixelAt(210, 120), kRed);
    // Inside the picture's rectangle of 200 to 240 but right of the clip edge at 220.
    EXPECT_EQ(pixelAt(230, 120), background);
    EXPECT_EQ(pixelAt(320, 120), background);
    // Fails if a picture callback leaves behind a clip or other renderer state that affects the
    // geometry after it.
    EXPECT_EQ(pixelAt(410, 110), kCopper);
}

} // namespace
} // namespace zarnith::ui::testing
