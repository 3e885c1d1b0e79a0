/*
 * Lays out the start screen from scratch on each call, art with a headline above and an install
 * bar below, and defines the scaling, text-fitting and tile helpers that such screens draw with.
 * drawInstallTab measures first and paints afterwards, reusing the same numbers, and since later
 * draw calls cover earlier ones its order is the layering: picture, fade, tag, backing, text,
 * notice, bar. What appears follows App's state, mainly release, releaseError, releaseKeptAt,
 * copies, folders and notice. Clicks are acted on where the control is drawn, through showChooser,
 * showTab or retryReleaseCheck.
 */
#include "app/app.h"
#include "app/draw_helpers.h"

#include "catalog/catalog.h"
#include "format/format.h"
#include "net/failure_text.h"
#include "host/fonts.h"
#include "host/texture.h"
#include "host/palette.h"
#include "net/urls.h"
#include "release/versions.h"
#include "ui/shapes.h"
#include "ui/widgets.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace zarnith {

namespace {

// In ImGui's default packing the top byte is alpha and red is the lowest: 0xe0151617 is red 0x17,
// green 0x16, blue 0x15 at alpha 224 of 255, about 88% opaque.
constexpr ImU32 kTagFill = 0xe0151617;  // kCharcoal, mostly opaque
constexpr ImU32 kArtFade = 0xd6151617;  // kCharcoal over the left of the art
// Same colour as kArtFade with zero alpha, so a gradient between the two changes only in opacity
// and picks up no other tint on the way.
constexpr ImU32 kClear = 0x00151617;
constexpr ImU32 kTextBacking = 0xb4151617; // kCharcoal behind text over the art

// The host the release list is read from, for the "Reading …" line.
std::string releaseHost(const AppConfig& config) {
    // The host comes from the configured address when that parses; otherwise trustedHost is shown
    // as configured.
    if (std::optional<Url> url = parseUrl(config.source.url))
        return url->host;
    return config.source.trustedHost;
}

} // namespace

PixelTitle pixelTitle(const ui::Ui& ui, float designSize) {
    // Rounds to the nearest multiple of 11: design size 33 at scale 1.25 is 41.25 / 11 = 3.75, so
    // k is 4 and the title is 44 pixels high with a 4-pixel shadow.
    const int k = static_cast<int>(std::round(designSize * ui.metrics.scale / 11.0f));
    PixelTitle title;
    // True from k = 2 upwards. A k of 0 or 1 takes the other branch, so a very small scale still
    // gives an 11-pixel title and not one of size zero.
    if (11 * k > 11) {
        const float size = 11.0f * static_cast<float>(k);
        // 22 pixels keeps the regular pixel face; 33 and above use the medium one.
        title.style = ui::TextStyle{size <= 22.0f ? &ui.fonts->pixel : &ui.fonts->pixelMedium, size, 0.0f,
                                    ui::kBone};
        title.shadow = static_cast<float>(k);
        title.multiple = k;
    } else {
        title.style = ui::TextStyle{&ui.fonts->pixel, 11.0f, 0.0f, ui::kBone};
        title.shadow = 1.0f;
        title.multiple = 1;
    }
    return title;
}

void drawTitleLine(const ui::Ui& ui, const PixelTitle& title, ImVec2 pos, float lineHeight,
                   std::string_view text) {
    ui::drawTextShadowed(ui.drawList, title.style, pos, lineHeight, text, ui::kEmber, title.shadow);
}

float iconPixel(const ui::Ui& ui, float designSize) {
    // Whole pixels per cell keep the icon's grid even. Design size 12 at scale 1.5 gives 1.5,
    // rounded to 2, so the icon is really 24 pixels wide; callers placing text beside it must use
    // 12 times this result, not the design size.
    return std::max(1.0f, std::round(designSize * ui.metrics.scale / 12.0f));
}

ImRect artTagRect(const ui::Ui& ui, const ImRect& art) {
    const ui::TextStyle style{&ui.fonts->bold, ui.px(12), 0.08f, ui::kBone};
    // Text plus padding and border on both sides. drawArtTag starts its text one border and one
    // padding in from the left, so style, padding and wording must stay the same in both functions
    // or the text sits off centre.
    const float width = std::round(ui::textWidth(style, catalog::tr("CONCEPT ART")) + 2.0f * ui.px(12) + 2.0f * ui.px1(2));
    const float right = art.Max.x - ui.px(16);
    const float top = art.Min.y + ui.px(16);
    return ImRect(right - width, top, right, top + ui.px(28));
}

void drawArtTag(const ui::Ui& ui, const ImRect& art) {
    const ui::TextStyle style{&ui.fonts->bold, ui.px(12), 0.08f, ui::kBone};
    const float border = ui.px1(2);
    const ImRect tag = artTagRect(ui, art);
    ui.drawList->AddRectFilled(tag.Min, tag.Max, kTagFill);
    ui::drawFrame(ui.drawList, tag, ui::kCharcoal, border);
    ui::drawText(ui.drawList, style, ImVec2(tag.Min.x + border + ui.px(12), tag.Min.y), tag.GetHeight(),
                 catalog::tr("CONCEPT ART"));
}

void drawTextBacking(const ui::Ui& ui, const ImRect& column) {
    ImRect core = column;
    // Grows the copy by the margin on all four sides, so the caller's rectangle stays as it was: a
    // 470-wide column gets a core 502 wide when a unit is one pixel.
    core.Expand(ui.px(16));
    ui::drawShadeBand(ui.drawList, core, ui.px(48), kTextBacking);
}

void drawEyebrow(const ui::Ui& ui, ImVec2 pos, std::string_view text) {
    const float line = ui.px(21);
    const ui::TextStyle brand{&ui.fonts->extraBold, ui.px(14), 0.08f, ui::kCopperLight};
    ui::drawText(ui.drawList, brand, pos, line, "ZARNITH");
    float x = pos.x + ui::textWidth(brand, "ZARNITH") + ui.px(10);
    const float square = ui.px(6);
    // Centres the square on the line and snaps it to whole pixels: at one pixel per unit, 10.5 - 3
    // = 7.5 below pos.y becomes 8 when pos.y is whole.
    const float squareTop = std::round(pos.y + line / 2.0f - square / 2.0f);
    x = std::round(x);
    ui.drawList->AddRectFilled(ImVec2(x, squareTop), ImVec2(x + square, squareTop + square), ui::kCopper);
    x += square + ui.px(8);
    const ui::TextStyle rest{&ui.fonts->bold, ui.px(14), 0.08f, ui::kBone};
    ui::drawText(ui.drawList, rest, ImVec2(x, pos.y), line, format::upper(text));
}

float drawField(const ui::Ui& ui, ImVec2 pos, float maxWidth, std::string_view label, std::string_view value) {
    const ui::TextStyle labelStyle{&ui.fonts->bold, ui.px(12), 0.08f, ui::kMist};
    ui::drawText(ui.drawList, labelStyle, pos, ui.px(18), format::upper(label));
    const ui::TextStyle valueStyle{&ui.fonts->bold, ui.px(18), 0.0f, ui::kBone};
    const float valueLine = std::round(ui.px(18) * 1.45f);
    ui::drawText(ui.drawList, valueStyle, ImVec2(pos.x, pos.y + ui.px(20)), valueLine,
                 ui::ellipsizeMiddle(valueStyle, value, maxWidth));
    // The value starts 20 units down, past the 18-unit label line, so the result is the offset
    // from pos.y where the next row can begin: 20 + round(26.1) = 46 at one pixel per unit.
    // drawInstallTab places its second row by it.
    return ui.px(20) + valueLine;
}

void drawPlatformTile(const ui::Ui& ui, const Assets& assets, Destination destination, const ImRect& tile) {
    const float t = ui.px1(2);
    ImDrawList* list = ui.drawList;
    list->AddRectFilled(tile.Min, tile.Max, ui::kCharcoal);
    const ImRect inner(tile.Min.x + t, tile.Min.y + t, tile.Max.x - t, tile.Max.y - t);
    list->AddRectFilled(inner.Min, inner.Max, ui::kStone);
    // A light strip along the top and a dark one along the bottom make the tile look raised; both
    // are painted over the fill, so they must come after it.
    list->AddRectFilled(inner.Min, ImVec2(inner.Max.x, inner.Min.y + t), ui::kStoneEdge);
    list->AddRectFilled(ImVec2(inner.Min.x, inner.Max.y - t), inner.Max, ui::kNight);

    const float inset = ui.px(3);
    const ImRect picture(inner.Min.x + inset, inner.Min.y + inset, inner.Max.x - inset, inner.Max.y - inset);
    // The enum value indexes assets.marks here and kCodes below, so both tables have to follow the
    // order of Destination. The clamp keeps an out-of-range value inside the marks table.
    const int row = std::clamp(static_cast<int>(destination), 0, kDestinationCount - 1);
    // A null result means there is no mark to draw, and the tile falls through to the folder icon
    // or the letters.
    if (const Texture* mark = chooseMark(assets.marks[row], picture.GetWidth())) {
        ui::drawImageFit(list, *mark, picture);
        return;
    }

    if (destination == Destination::OtherFolder) {
        const float w = picture.GetWidth();
        // Whole pixels per cell, at least 1: a picture 40 wide gives floor(3.33) = 3, a 36-pixel
        // icon. Half of its 12 cells, 6 * k, is then taken off the centre to find its corner.
        const float k = std::floor(w / 12.0f) > 1.0f ? std::floor(w / 12.0f) : 1.0f;
        const ImVec2 centre = inner.GetCenter();
        ui::drawIcon(list, ui::Icon::Folder, ImVec2(centre.x - 6.0f * k, centre.y - 6.0f * k), k, ui::kCopperLight,
                     ui::kCopper);
        return;
    }

    // OtherFolder has already returned, so it needs no code here; a launcher added to Destination
    // does, at its own position.
    static constexpr const char* kCodes[] = {"MC", "CF", "MR", "PL"};
    const ui::TextStyle style{&ui.fonts->extraBold, ui.px(13), 0.04f, ui::kCopperLight};
    const char* code = kCodes[row];
    const float width = ui::textWidth(style, code);
    ui::drawText(list, style, ImVec2(inner.GetCenter().x - width / 2.0f, inner.Min.y), inner.GetHeight(), code);
}

std::vector<std::string> fitMessage(const ui::TextStyle& style, std::string_view message, float width,
                                    std::size_t maxLines) {
    // The text and its technical detail are handled apart: the text is wrapped and cut by
    // sentence, while the detail is added whole or left out.
    const net::MessageParts parts = net::splitDetail(message);
    // After each ". ", each Chinese full stop, exclamation and question mark, and at the end.
    std::vector<std::size_t> sentenceEnds;
    // Each entry is the length of a prefix ending after a sentence. In "Ab. Cd." the match is at 2
    // and 3 is stored, which keeps the full stop and drops the space.
    for (std::size_t i = parts.text.find(". "); i != std::string_view::npos; i = parts.text.find(". ", i + 1))
        sentenceEnds.push_back(i + 1);
    // These marks take several bytes in UTF-8, hence mark.size() and not 1. A mark that closes the
    // text is skipped because the full length is added below and would otherwise appear twice.
    for (std::string_view mark : {"\u3002", "\uFF01", "\uFF1F"})
        for (std::size_t i = parts.text.find(mark); i != std::string_view::npos; i = parts.text.find(mark, i + 1))
            if (i + mark.size() < parts.text.size())
                sentenceEnds.push_back(i + mark.size());
    // The searches ran mark by mark, so the positions are out of order. The loop below relies on
    // ascending lengths with the whole text last.
    std::sort(sentenceEnds.begin(), sentenceEnds.end());
    sentenceEnds.push_back(parts.text.size());

    // wrapText yields views into the message; the result needs strings of its own because it is
    // returned and its last line may be edited.
    auto copy = [](const std::vector<std::string_view>& views) {
        return std::vector<std::string>(views.begin(), views.end());
    };
    std::vector<std::string> lines = copy(ui::wrapText(style, parts.text, width));
    // With room for 3 lines, 2 of text and 2 of detail return just the 2 of text; a detail is not
    // shown in part. Leaving it out is not reported as shortening.
    if (lines.size() <= maxLines && !parts.detail.empty()) {
        const std::vector<std::string> detail = copy(ui::wrapText(style, parts.detail, width));
        if (lines.size() + detail.size() <= maxLines)
            lines.insert(lines.end(), detail.begin(), detail.end());
        return lines;
    }
    // What was drawn, for the text run log.
    auto noteShortened = [&](const std::vector<std::string>& shown) {
        std::string drawn;
        for (const std::string& line : shown)
            drawn += (drawn.empty() ? "" : "\n") + line;
        ui::noteShortening(parts.text, drawn);
    };
    bool dropped = false;
    // Tries ever shorter prefixes until one fits. With ends at 20, 45 and 70 it wraps 70 bytes,
    // then 45, then 20. The first pass is the whole text again, so dropped turns true only from
    // the second pass on.
    for (std::size_t k = sentenceEnds.size(); k > 0 && lines.size() > maxLines; --k) {
        lines = copy(ui::wrapText(style, parts.text.substr(0, sentenceEnds[k - 1]), width));
        dropped = k < sentenceEnds.size();
    }
    // A limit of zero also leaves here, because lines.back() below needs at least one line.
    if (lines.size() <= maxLines || maxLines == 0) {
        if (dropped)
            noteShortened(lines);
        return lines;
    }
    // Reached only when even the first sentence is too long, so what remains is to cut inside it.
    lines.resize(maxLines);
    std::string& last = lines.back();
    // Takes words off the end until the line fits together with its ellipsis; measuring the line
    // alone would let the added character stick out.
    while (ui::textWidth(style, last + "\u2026") > width) {
        const std::size_t cut = ui::lastBreak(last);
        if (cut == std::string::npos)
            break; // one word wider than the line: it overflows, as wrapped text does
        last.resize(cut);
    }
    last += "\u2026";
    noteShortened(lines);
    return lines;
}

bool enterForPrimary() {
    // The active ID must be zero so that Enter does not also fire while a widget is being held or
    // edited, and the false arguments ignore key repeat, so a held key counts once. Whether the
    // primary button is enabled is not known here: callers test that themselves.
    return !ImGui::GetIO().NavVisible && ImGui::GetActiveID() == 0 &&
           (ImGui::IsKeyPressed(ImGuiKey_Enter, false) || ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false));
}

std::string shortenLine(const ui::TextStyle& style, std::string_view text, float width) {
    // A slash of either kind marks the text as a path, and that test comes before the language, so
    // paths are cut in the middle in every language.
    const bool path = text.find_first_of("/\\") != std::string_view::npos;
    if (path || catalog::language() == catalog::Language::English)
        return ui::ellipsizeMiddle(style, text, width);
    return ui::ellipsizeWords(style, text, width);
}

std::string App::returningLine() const {
    std::size_t places = 0;
    std::size_t older = 0;
    std::string olderVersion;
    bool oneVersion = true;
    for (const DestinationCopies& destination : copies.destinations)
        for (const CopyRow& row : destination.copies) {
            // Copies that can't be read are left out of both counts, so a place holding only such
            // copies does not make the player a returning one.
            if (!row.copy.copy.readable())
                continue;
            ++places;
            // Without a known release nothing can be called older, and the copy counts only as a
            // place. A copy equal to or newer than the release is treated the same way.
            if (!release || compareVersions(row.copy.copy.version, release->version) >= 0)
                continue;
            // The first older copy sets the version to compare with; a later one with different
            // text clears oneVersion. Copies 1.0, 1.1 and 1.0 against release 1.2 give older = 3
            // and oneVersion = false, which leads to the last message.
            if (older++ == 0)
                olderVersion = row.copy.copy.version;
            else if (olderVersion != row.copy.copy.version)
                oneVersion = false;
        }
    if (places == 0)
        return {};
    // The count goes in twice: once to choose between singular and plural, once to fill %1$s.
    if (older == 0)
        // TRANSLATORS: on the start screen; %1$s is how many places (a launcher's folder or an instance) hold ZARNITH.
        return catalog::trn("ZARNITH is already installed in %1$s place", "ZARNITH is already installed in %1$s places",
                            places, places);
    // From here only older copies are counted: one old and two current copies read as "1 place",
    // not 3.
    if (oneVersion)
        // TRANSLATORS: on the start screen; %1$s is how many places hold the older version %2$s.
        return catalog::trn("ZARNITH %2$s is in %1$s place; installing there updates it",
                            "ZARNITH %2$s is in %1$s places; installing updates the one you choose", older, older,
                            olderVersion);
    // TRANSLATORS: on the start screen; %1$s is how many places hold an older ZARNITH.
    return catalog::trn("An older ZARNITH is in %1$s place; installing there updates it",
                        "Older ZARNITH versions are in %1$s places; installing updates the one you choose", older,
                        older);
}

void App::drawNotice(const ui::Ui& ui, const ImRect& art) {
    if (notice.empty())
        return;
    ImDrawList* list = ui.drawList;
    const float height = ui.px(44);
    // The bar lies over the bottom of the art and takes no room from the layout, so drawNotice has
    // to run after everything else drawn on the picture.
    const ImRect bar(art.Min.x, art.Max.y - height, art.Max.x, art.Max.y);
    list->AddRectFilled(bar.Min, bar.Max, 0xf5151617);
    list->AddRectFilled(bar.Min, ImVec2(bar.Max.x, bar.Min.y + ui.px1(2)), ui::kStoneLight);
    const float k = iconPixel(ui, 12);
    const float iconX = bar.Min.x + ui.px(48);
    ui::drawIcon(list, ui::Icon::Outline, ImVec2(iconX, std::round(bar.GetCenter().y - 6.0f * k)), k, ui::kBone,
                 ui::kBone);
    const float textX = iconX + 12.0f * k + ui.px(10);
    const ui::TextStyle style{&ui.fonts->regular, ui.px(14), 0.0f, ui::kBone};
    // In a very narrow window the remaining width would turn negative; the maximum keeps it at
    // zero.
    ui::drawText(list, style, ImVec2(textX, bar.Min.y), height,
                 shortenLine(style, notice.str(), std::max(0.0f, bar.Max.x - ui.px(24) - textX)));
}

void App::drawInstallTab(const ui::Ui& ui, const ImRect& rect) {
    ImDrawList* list = ui.drawList;
    const float barHeight = ui.px(120);

    // Art with the headline over its darkened left side.
    const ImRect art(rect.Min, ImVec2(rect.Max.x, rect.Max.y - barHeight));
    ui::drawImageCover(list, *assets.home, art, ImVec2(0.62f, 0.62f));
    // Corner colours run clockwise from the top left, so both left corners are dark and both right
    // ones clear: the fade dies out at 62% of the width.
    list->AddRectFilledMultiColor(art.Min, ImVec2(art.Min.x + 0.62f * art.GetWidth(), art.Max.y), kArtFade, kClear,
                                  kClear, kArtFade);
    drawArtTag(ui, art);

    const float textX = art.Min.x + ui.px(48);
    const PixelTitle title = pixelTitle(ui, 44);
    const float titleLine = std::round(title.style.size * 1.05f);
    // The column is capped both ways: at one pixel per unit, art 1000 wide gives 470 and art 800
    // wide gives 440.
    const float textWidth = std::min(0.55f * art.GetWidth(), ui.px(470));
    // The wrapped lines are views into these.
    const std::string headlineText = catalog::tr("THE WORLD REMEMBERS YOU.");
    const std::string bodyText = catalog::tr("Places keep the marks of your journey. This installer puts ZARNITH in the "
                                             "launcher you choose and sets up what it needs to run.");
    const auto headline = ui::wrapText(title.style, headlineText, textWidth);
    const ui::TextStyle bodyStyle{&ui.fonts->regular, ui.px(17), 0.0f, ui::kBone};
    const float bodyLine = std::round(ui.px(17) * 1.6f);
    const auto body = ui::wrapText(bodyStyle, bodyText, textWidth - ui.px(20));
    // A returning player reads first that ZARNITH is already there.
    const std::string returning = returningLine();
    const ui::TextStyle returningStyle{&ui.fonts->bold, ui.px(15), 0.0f, ui::kCopperLight};
    const float returningHeight = ui.px(22);
    const std::vector<std::string> returningLines =
        returning.empty() ? std::vector<std::string>{} : fitMessage(returningStyle, returning, textWidth - ui.px(20), 2);
    // Must add up the same steps that y takes below. At one pixel per unit, two headline lines of
    // 46 and three body lines of 27 make 21 + 14 + 92 + 14 + 81 = 222. A gap changed in only one
    // of the two places puts the centring and the backing out of step with the text.
    const float block = ui.px(21) + ui.px(14) + static_cast<float>(headline.size()) * titleLine + ui.px(14) +
                        static_cast<float>(body.size()) * bodyLine +
                        (returningLines.empty() ? 0.0f
                                                : ui.px(10) + static_cast<float>(returningLines.size()) * returningHeight);
    // Centred, but at least 32 units below the top of the art: a block of 222 in art 260 high
    // would start at 19 and is moved to 32. Text too tall for the art therefore runs on at the
    // bottom.
    const float top = std::round(std::max(art.Min.y + ui.px(32), art.Min.y + (art.GetHeight() - block) / 2.0f));

    std::string eyebrow;
    // A known release wins over an error, so the version is still named if both are set; with
    // neither, the check counts as under way.
    if (release)
        // TRANSLATORS: over the headline, upper-cased; %1$s is ZARNITH's version, %2$s Minecraft's.
        eyebrow = catalog::tr("Version %1$s for Minecraft %2$s", format::versionCore(release->version),
                              release->minecraft);
    else if (!releaseError.empty())
        eyebrow = catalog::tr("Latest version unavailable");
    else
        eyebrow = catalog::tr("Finding the latest version");
    drawTextBacking(ui, ImRect(textX, top, textX + textWidth, top + block));
    drawEyebrow(ui, ImVec2(textX, top), eyebrow);
    float y = top + ui.px(21) + ui.px(14);
    for (std::string_view line : headline) {
        drawTitleLine(ui, title, ImVec2(textX, y), titleLine, line);
        y += titleLine;
    }
    y += ui.px(14);
    for (std::string_view line : body) {
        ui::drawText(list, bodyStyle, ImVec2(textX, y), bodyLine, line);
        y += bodyLine;
    }
    if (!returningLines.empty())
        y += ui.px(10);
    for (const std::string& line : returningLines) {
        ui::drawText(list, returningStyle, ImVec2(textX, y), returningHeight, line);
        y += returningHeight;
    }
    drawNotice(ui, art);

    // Install bar.
    const ImRect bar(ImVec2(rect.Min.x, rect.Max.y - barHeight), rect.Max);
    const float band = ui.px1(3);
    list->AddRectFilled(bar.Min, bar.Max, ui::kStone);
    list->AddRectFilled(bar.Min, ImVec2(bar.Max.x, bar.Min.y + band), ui::kCharcoal);
    // Centre of the area below the dark band, not of the whole bar; the button and both side
    // columns hang from it.
    const float middle = std::round(bar.Min.y + band + (bar.GetHeight() - band) / 2.0f);

    const ui::ButtonSpec install{catalog::tr("Install"), ui::ButtonKind::Primary, ui::ButtonSize::Large, ui::Icon::Download,
                                 release.has_value()};
    const ImVec2 natural = ui::blockButtonSize(ui, install);
    // 260 units is a minimum: a longer translated label widens the button, and the columns on
    // either side follow because they are placed from buttonPos and buttonSize.
    const ImVec2 buttonSize(std::max(ui.px(260), natural.x), natural.y);
    const ImVec2 buttonPos(std::round(bar.GetCenter().x - buttonSize.x / 2.0f),
                           std::round(middle - buttonSize.y / 2.0f));
    // enterForPrimary ignores the button's state, so install.enabled is tested here; otherwise
    // Enter would open the chooser before a release is known.
    if (ui::blockButton(ui, "##install", buttonPos, install, buttonSize).clicked ||
        (install.enabled && enterForPrimary())) {
        // Returning at once leaves the columns beside the button undrawn for this frame.
        showChooser();
        return;
    }

    // Left of the button: what will be installed.
    const float leftX = bar.Min.x + ui.px(32);
    const float rowTop = middle - ui.px(36);
    // The space from the bar's edge to the button less a 32-unit margin at each end: a button at
    // 370 leaves 306.
    const float leftWidth = buttonPos.x - bar.Min.x - 2.0f * ui.px(32);
    const ui::TextStyle mist{&ui.fonts->regular, ui.px(14), 0.0f, ui::kMist};
    if (release) {
        const float field = drawField(ui, ImVec2(leftX, rowTop), leftWidth, catalog::tr("Version"),
                                      "ZARNITH " + std::string(format::versionCore(release->version)));
        std::string meta = "Minecraft " + release->minecraft + " \u00b7 " + format::loaderName(release->loader) +
                           " \u00b7 " + format::channelName(release->channel);
        // Zero means no kept list is in use. Otherwise releaseKeptAt is compared with the current
        // time in seconds since the epoch, and the note replaces the Minecraft, loader and channel
        // line, as there is one row for both.
        if (releaseKeptAt != 0) {
            // The list couldn't be read: what is offered comes from the one kept before, and says so.
            const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch()).count();
            // TRANSLATORS: the install bar's second line when the release list couldn't be read; %1$s is its age.
            meta = catalog::tr("From the list kept %1$s; it couldn't be read now", format::daysAgo(releaseKeptAt, now));
        }
        ui::drawText(list, mist, ImVec2(leftX, rowTop + field), ui.px(21), shortenLine(mist, meta, leftWidth));
    } else if (!releaseError.empty()) {
        // The message needs the whole width to wrap into, so "Try again" sits on the label's line,
        // as "Folders" does on the other side of the button.
        const std::string versionLabel = catalog::tr("Version");
        const float field =
            drawField(ui, ImVec2(leftX, rowTop), leftWidth, versionLabel, catalog::tr("Not reachable"));
        // Has to match the label style inside drawField, including the upper-casing, because the
        // link is placed by measuring a label drawn there.
        const ui::TextStyle labelStyle{&ui.fonts->bold, ui.px(12), 0.08f, ui::kMist};
        const float retryX = std::round(leftX + ui::textWidth(labelStyle, format::upper(versionLabel)) + ui.px(16));
        if (ui::textLink(ui, "##retry-release", ImVec2(retryX, rowTop), ui.px(18), catalog::tr("Try again")).clicked)
            retryReleaseCheck();
        const ui::TextStyle errorStyle{&ui.fonts->regular, ui.px(14), 0.0f, ui::kCopperLight};
        const float lineHeight = ui.px(19);
        const float errorTop = rowTop + field;
        const float room = bar.Max.y - ui.px(6) - errorTop;
        // Only whole lines count, and at least one. At one pixel per unit the error starts 72 down
        // the 120-high bar, leaving 120 - 6 - 72 = 42, and 42 / 19 gives 2 lines.
        const std::size_t maxLines = room > lineHeight ? static_cast<std::size_t>(room / lineHeight) : 1;
        float lineY = errorTop;
        for (const std::string& line : fitMessage(errorStyle, releaseError, leftWidth, maxLines)) {
            ui::drawText(list, errorStyle, ImVec2(leftX, lineY), lineHeight, line);
            lineY += lineHeight;
        }
    } else {
        const float field =
            drawField(ui, ImVec2(leftX, rowTop), leftWidth, catalog::tr("Version"), catalog::tr("Checking\u2026"));
        // TRANSLATORS: %1$s is the host name the release list comes from.
        ui::drawText(list, mist, ImVec2(leftX, rowTop + field), ui.px(21),
                     catalog::tr("Reading %1$s", releaseHost(config)));
    }

    // Right of the button: where it can go.
    const float rightX = buttonPos.x + buttonSize.x + ui.px(32);
    const ui::TextStyle label{&ui.fonts->bold, ui.px(12), 0.08f, ui::kMist};
    const std::string installTo = catalog::tr("INSTALL TO");
    ui::drawText(list, label, ImVec2(rightX, rowTop), ui.px(18), installTo);
    const float linkX = rightX + ui::textWidth(label, installTo) + ui.px(16);
    if (ui::textLink(ui, "##launcher-folders", ImVec2(std::round(linkX), rowTop), ui.px(18), catalog::tr("Folders"))
            .clicked)
        showTab(Tab::Options);
    const ui::TextStyle strong{&ui.fonts->bold, ui.px(15), 0.0f, ui::kBone};
    ui::drawText(list, strong, ImVec2(rightX, rowTop + ui.px(20)), ui.px(22), catalog::tr("You choose each time"));

    // 20 + 26 units equals the height drawField returns at one pixel per unit, so this row lines
    // up with the second row left of the button.
    const float foundY = rowTop + ui.px(20) + ui.px(26);
    int count = 0;
    std::string names;
    for (int d = 0; d < kDestinationCount; ++d) {
        // A folder of the player's own is not a launcher, so it is neither named nor counted even
        // if its entry is marked found.
        if (static_cast<Destination>(d) == Destination::OtherFolder || !folders[d].found)
            continue;
        if (count > 0)
            // TRANSLATORS: between the names of a list ("Minecraft Launcher, Prism Launcher").
            names += catalog::trc("list separator", ", ");
        names += destinationName(static_cast<Destination>(d));
        ++count;
    }
    const ImU32 color = count > 0 ? ui::kMoss : ui::kCopperLight;
    const float k = iconPixel(ui, 12);
    // 10.5 is half of the 21-unit text line and 6 * k half of the icon, which puts their centres
    // level.
    ui::drawIcon(list, count > 0 ? ui::Icon::Check : ui::Icon::Signpost,
                 ImVec2(rightX, std::round(foundY + ui.px(10.5f) - 6.0f * k)), k, color, color);
    const ui::TextStyle foundStyle{&ui.fonts->regular, ui.px(14), 0.0f, color};
    const float foundX = rightX + 12.0f * k + ui.px(8);
    const float room = bar.Max.x - ui.px(32) - foundX;
    // TRANSLATORS: %1$s is a list of launchers' names.
    std::string found = count > 0 ? catalog::tr("Found: %1$s", names)
                                  : catalog::tr("No launcher found: you can pick a folder");
    // A list of names that is too wide gives way to a plain count, which says more than a clipped
    // list; shortenLine below then cuts only if that, or the message for no launcher, is still too
    // wide.
    if (count > 0 && ui::textWidth(foundStyle, found) > room)
        found = catalog::trn("%1$s launcher found", "%1$s launchers found on this computer", count, count);
    ui::drawText(list, foundStyle, ImVec2(foundX, foundY), ui.px(21), shortenLine(foundStyle, found, room));
}

} // namespace zarnith
