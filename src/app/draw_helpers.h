#pragma once

// Drawing helpers shared by the installer's screens.

#include "launchers/launchers.h"
#include "install/plan.h"
#include "release/release_list.h"
#include "ui/icons.h"
#include "ui/text.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <string_view>
#include <vector>

namespace zarnith {

struct Assets;

// A headline in the Pixelify faces: drawn only at whole multiples of 11 pixels so the
// pixel font stays crisp, with a kEmber shadow `shadow` pixels away.
struct PixelTitle {
    ui::TextStyle style;
    float shadow = 1.0f;
    int multiple = 1; // the k of size = 11 × k
};

// The title style for a design size (44, 33 or 22) at the frame's scale, in kBone.
PixelTitle pixelTitle(const ui::Ui& ui, float designSize);

// Draws one title line with its shadow.
void drawTitleLine(const ui::Ui& ui, const PixelTitle& title, ImVec2 pos, float lineHeight,
                   std::string_view text);

// Pixel size of a 12-cell icon meant to be about `designSize` units wide; at least 1.
float iconPixel(const ui::Ui& ui, float designSize);

// The "CONCEPT ART" tag in the top-right corner of a picture, and where it goes.
void drawArtTag(const ui::Ui& ui, const ImRect& art);
ImRect artTagRect(const ui::Ui& ui, const ImRect& art);

// A soft band of the palette's darkest colour behind a column of text laid over art, so the
// text reads wherever the picture is bright; `column` is the rectangle the text occupies.
void drawTextBacking(const ui::Ui& ui, const ImRect& column);

// "ZARNITH", a copper square and the upper-cased text on one line px(21) high.
void drawEyebrow(const ui::Ui& ui, ImVec2 pos, std::string_view text);

// A small label over a large value shortened in the middle to maxWidth; returns its height.
float drawField(const ui::Ui& ui, ImVec2 pos, float maxWidth, std::string_view label,
                std::string_view value);

// The launcher's mark in a bevelled tile; a two-letter code or a folder icon without one.
void drawPlatformTile(const ui::Ui& ui, const Assets& assets, Destination destination,
                      const ImRect& tile);

// A message in at most `maxLines` lines of `width`, never cutting a word: the technical
// detail (its last paragraph) goes first, then whole sentences from the end; a first sentence
// that still does not fit ends its last line with "…" after a whole word.
std::vector<std::string> fitMessage(const ui::TextStyle& style, std::string_view message, float width,
                                    std::size_t maxLines);

// A line of words shortened to `width` with "…" in its middle. English keeps the byte-wise cut
// its layout was made with; the other languages, whose longer texts are shortened more often, cut
// between words. A path keeps both of its ends either way.
std::string shortenLine(const ui::TextStyle& style, std::string_view text, float width);

// Enter while no control shows keyboard focus: the screen's primary button takes it, so a
// player need not Tab to it first. With a focused control, Enter is that control's.
bool enterForPrimary();

// How a destination is named inside a sentence: "the Minecraft Launcher", "your folder".
std::string placeName(Destination destination);

// The sentence that tells the player how to start the game after a successful installation.
std::string howToPlay(const InstallChoice& choice, const ReleaseFile& release);

} // namespace zarnith
