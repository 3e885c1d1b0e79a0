/*
 * Paints the release notes tab and handles its input in one pass per call, from the release held
 * by App. Without a release it shows one centred message and stops. Otherwise it wraps the
 * changelog and works out a common height before drawing, because the scrolling journal page on
 * the left and the fact panel on the right share their top and bottom edges. Two values outlive
 * the call: notesScroll, the page's position in rules, and copiedAt, the moment of the last
 * checksum copy.
 */
#include "app/app.h"
#include "app/draw_helpers.h"
#include "catalog/catalog.h"
#include "format/format.h"
#include "host/fonts.h"
#include "host/palette.h"
#include "ui/shapes.h"
#include "ui/widgets.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <utility>

namespace zarnith {

namespace {

// "Stable release": one whole phrase per channel, as languages agree the adjective with its noun.
std::string channelRelease(std::string_view channel) {
    if (channel == "stable")
        return catalog::tr("Stable release");
    if (channel == "beta")
        return catalog::tr("Beta release");
    if (channel == "alpha")
        return catalog::tr("Alpha release");
    // TRANSLATORS: %1$s is a release channel the installer has no name for, as the release list gives it.
    return catalog::tr("%1$s release", format::channelName(channel));
}

// How long the "Copied" mark stays beside the button, in the unit of the time passed to
// drawNotesTab.
constexpr double kCopiedSeconds = 2.5;

// One "label  value" line of the side panel; returns the y of the next row. A row without a value
// is left out.
float drawFactRow(const ui::Ui& ui, float x, float y, float width, std::string_view label, std::string_view value) {
    if (value.empty())
        return y;
    const ui::TextStyle labelStyle{&ui.fonts->regular, ui.px(14), 0.0f, ui::kMist};
    const ui::TextStyle valueStyle{&ui.fonts->bold, ui.px(15), 0.0f, ui::kBone};
    ui::drawText(ui.drawList, labelStyle, ImVec2(x, y), ui.px(22), label);
    // Values start at a fixed offset, whatever the label's width, so that they line up down the
    // panel. The clamp keeps a panel narrower than that offset from asking for a negative width.
    ui::drawText(ui.drawList, valueStyle, ImVec2(x + ui.px(116), y), ui.px(22),
                 shortenLine(valueStyle, value, std::max(0.0f, width - ui.px(116))));
    return y + ui.px(28);
}

void drawSectionLabel(const ui::Ui& ui, float x, float y, std::string_view text) {
    const ui::TextStyle style{&ui.fonts->bold, ui.px(12), 0.08f, ui::kMist};
    ui::drawText(ui.drawList, style, ImVec2(x, y), ui.px(18), text);
}

} // namespace

void App::drawNotesTab(const ui::Ui& ui, const ImRect& rect, double time) {
    ImDrawList* list = ui.drawList;
    list->AddRectFilled(rect.Min, rect.Max, ui::kStone);

    // Everything after this block dereferences release, so the early return has to stay ahead of
    // it.
    if (!release) {
        const ui::TextStyle style{&ui.fonts->regular, ui.px(15), 0.0f, ui::kMist};
        const std::string text =
            releaseError.empty()
                ? catalog::tr("The release notes appear as soon as the latest version is found.")
                : catalog::tr("The release notes come with the release list, which couldn't be read.");
        const float width = ui::textWidth(style, text);
        // Half the measured width and half the 22 px line height are taken off, which centres the
        // text both ways.
        ui::drawText(list, style, ImVec2(rect.GetCenter().x - width / 2.0f, rect.GetCenter().y - ui.px(11)), ui.px(22),
                     text);
        return;
    }

    const float margin = ui.px(40);
    const float rule = ui.px(32);
    const float journalX = rect.Min.x + margin;
    const float journalY = rect.Min.y + margin;
    // The page takes 56% of the space between the margins, in whole pixels: a tab 1000 wide with
    // margins of 40 gives 0.56 * 920 = 515.2, so 515.
    const float journalWidth = std::round(0.56f * (rect.GetWidth() - 2.0f * margin));
    const float textX = journalX + ui.px(48);
    const ui::TextStyle changeStyle{&ui.fonts->regular, ui.px(17), 0.0f, ui::kPaperInk};
    // Wrapped before any drawing because the number of lines decides the height. The width leaves
    // out the 48 px indent on the left and 32 px on the right.
    const auto changelog = ui::wrapText(changeStyle, release->changelog, journalWidth - ui.px(48) - ui.px(32));

    // Requirement and file rows with nothing to show are left out.
    const std::pair<std::string, std::string> needs[] = {
        {"Minecraft", release->minecraft.empty() ? std::string() : "Java Edition " + release->minecraft},
        {format::loaderName(release->loader) + " Loader", format::requirement(release->loaderRequirement)},
        {"Java", format::requirement(release->javaRequirement)},
    };
    const std::pair<std::string, std::string> file[] = {
        {catalog::tr("File"), release->fileName},
        {catalog::tr("Size"), format::bytes(release->sizeBytes)},
    };
    // Counts the rows that will really be drawn. The test must stay the same as the one in
    // drawFactRow, or the reserved height no longer matches the panel.
    const auto shown = [](const auto& rows) {
        return static_cast<float>(std::count_if(std::begin(rows), std::end(rows),
                                                [](const auto& row) { return !row.second.empty(); }));
    };

    const ui::ButtonSpec copy{catalog::tr("Copy checksum"), ui::ButtonKind::Secondary, ui::ButtonSize::Small,
                              ui::Icon::Copy, true};
    const ImVec2 copySize = ui::blockButtonSize(ui, copy);
    // Adds up, in order, the steps y takes through the side panel below; a spacing changed there
    // must change here too. With all five rows present and a scale of 1 it comes to 350 plus the
    // button's height.
    const float panelNeeds = ui.px(24) + ui.px(28) + shown(needs) * ui.px(28) + ui.px(8) + ui.px1(2) + ui.px(20) +
                             ui.px(28) + shown(file) * ui.px(28) + ui.px(24) + 2.0f * ui.px(20) + ui.px(12) +
                             copySize.y + ui.px(24);
    // Six rules of header come before the first note and one blank rule follows the last. Ten
    // lines make 17 rows: the notes fill rows 6 to 15 and row 16 stays empty.
    const float contentRows = static_cast<float>(changelog.size()) + 7.0f;
    // The taller of the two sides wins, up to what the tab can hold. Ten lines ask for 17 * 32 =
    // 544; in a tab 600 high the limit is 600 - 80 - 8 = 512, which shows 16 rows and leaves one
    // to scroll.
    const float height = std::min(std::max(contentRows * rule, panelNeeds), rect.GetHeight() - 2.0f * margin - ui.px(8));
    const ImRect journal(journalX, journalY, journalX + journalWidth, journalY + height);

    // The journal page; notes longer than the page scroll by whole rules, so every line stays on one.
    const float visibleRows = std::floor(height / rule);
    const ui::Interaction page =
        ui::scrollRegion(ui, "##release-notes", journal, notesScroll, contentRows - visibleRows, visibleRows - 1.0f);
    // Rounding turns the position into whole rules: 2.4 moves the page up by 2 * 32 = 64. Header
    // and notes are all placed from top, so they scroll together.
    const float top = journalY - std::round(notesScroll) * rule;
    ui::journalPanel(ui, journal, rule);
    const float border = ui.px1(3);
    // Keeps scrolled text off the page's border. The matching PopClipRect must come before the
    // scroll bar and the side panel, which lie outside this clip's purpose.
    list->PushClipRect(ImVec2(journal.Min.x + border, journal.Min.y + border),
                       ImVec2(journal.Max.x - border, journal.Max.y - border), true);
    {
        const float k = iconPixel(ui, 12);
        const ui::TextStyle labelStyle{&ui.fonts->bold, ui.px(12), 0.08f, ui::kPaperMuted};
        const std::string notesLabel = catalog::tr("RELEASE NOTES");
        // Measured first, so that the dashed frame fits the translated label with 12 px to spare
        // on either side.
        const float content = 12.0f * k + ui.px(8) + ui::textWidth(labelStyle, notesLabel);
        const float labelTop = top + rule;
        const ImRect label(textX, labelTop, std::round(textX + content + 2.0f * ui.px(12)), labelTop + rule);
        list->AddRectFilled(label.Min, label.Max, ui::kPaper);
        ui::drawDashedFrame(list, label, ui::kPaperMuted, ui.px1(2), ui.px(6));
        const float iconX = label.Min.x + ui.px(12);
        ui::drawIcon(list, ui::Icon::Journal, ImVec2(iconX, std::round(label.GetCenter().y - 6.0f * k)), k,
                     ui::kPaperMuted, ui::kPaperMuted);
        ui::drawText(list, labelStyle, ImVec2(iconX + 12.0f * k + ui.px(8), labelTop), rule, notesLabel);

        ui::TextStyle heading = pixelTitle(ui, 33).style;
        heading.color = ui::kPaperInk;
        ui::drawText(list, heading, ImVec2(textX, top + 3.0f * rule), rule,
                     "ZARNITH " + std::string(format::versionCore(release->version)));

        const std::string date = format::longDate(release->publishedAt);
        const std::string channel = channelRelease(release->channel);
        const ui::TextStyle meta{&ui.fonts->regular, ui.px(15), 0.0f, ui::kPaperMuted};
        // An empty date leaves the channel phrase on its own rather than a sentence with a gap in
        // it.
        ui::drawText(list, meta, ImVec2(textX, top + 4.0f * rule), rule,
                     date.empty() ? channel
                                  // TRANSLATORS: %1$s is a date, %2$s the kind of release ("Stable release").
                                  : catalog::tr("Published %1$s \u00b7 %2$s", date, channel));

        float y = top + 6.0f * rule;
        for (std::string_view line : changelog) {
            if (y >= journal.Max.y)
                break;
            // Lines scrolled off the top are skipped but still advance y. Scrolled by 8 rules, the
            // first two notes end at or above the page's top edge and the third is the first one
            // drawn.
            if (y + rule > journal.Min.y)
                ui::drawText(list, changeStyle, ImVec2(textX, y), rule, line);
            y += rule;
        }
    }
    list->PopClipRect();
    // The bar gets the same rounded position as the text, so the two move in step.
    if (contentRows > visibleRows) {
        const float barRight = journal.Max.x - border - ui.px(8);
        ui::scrollBar(ui, ImRect(barRight - ui.px1(6), journal.Min.y + ui.px(16), barRight, journal.Max.y - ui.px(16)),
                      std::round(notesScroll), visibleRows, contentRows, ui::kPaperShade, ui::kPaperMuted);
    }
    if (page.focused)
        ui::drawFocusRing(list, journal, ui.metrics, ui::kCopperLight, 3);

    // Side panel: requirements and the file's facts.
    const ImRect panel(journal.Max.x + rule, journal.Min.y, rect.Max.x - margin, journal.Max.y);
    ui::stonePanel(ui, panel);
    const float x = panel.Min.x + ui.px(24);
    const float width = panel.GetWidth() - 2.0f * ui.px(24);
    float y = panel.Min.y + ui.px(24);

    drawSectionLabel(ui, x, y, catalog::tr("WHAT YOU NEED"));
    y += ui.px(28);
    for (const auto& [label, value] : needs)
        y = drawFactRow(ui, x, y, width, label, value);
    y += ui.px(8);
    list->AddRectFilled(ImVec2(x, y), ImVec2(x + width, y + ui.px1(2)), ui::kStoneLight);
    y += ui.px1(2) + ui.px(20);

    drawSectionLabel(ui, x, y, catalog::tr("THE FILE"));
    y += ui.px(28);
    for (const auto& [label, value] : file)
        y = drawFactRow(ui, x, y, width, label, value);
    const ui::TextStyle shaLabel{&ui.fonts->regular, ui.px(14), 0.0f, ui::kMist};
    ui::drawText(list, shaLabel, ImVec2(x, y), ui.px(22), "SHA-256");
    y += ui.px(24);
    const std::string& hash = release->sha256;
    // The digits show as two lines of two groups of 16. The length check also keeps substr from
    // throwing on a short hash.
    if (hash.size() >= 64) {
        const ui::TextStyle digits{&ui.fonts->regular, ui.px(13), 0.0f, ui::kBone};
        ui::drawText(list, digits, ImVec2(x, y), ui.px(20), hash.substr(0, 16) + " " + hash.substr(16, 16));
        ui::drawText(list, digits, ImVec2(x, y + ui.px(20)), ui.px(20), hash.substr(32, 16) + " " + hash.substr(48, 16));
    }
    // Added whether or not the digits were drawn, so the button keeps its place and the height
    // reserved in panelNeeds holds.
    y += 2.0f * ui.px(20) + ui.px(12);

    if (ui::blockButton(ui, "##copy-sha", ImVec2(x, y), copy).clicked) {
        services.copyToClipboard(hash);
        copiedAt = time;
    }
    // Tested after the click is handled, so the mark appears in the same frame. A copy at 10.0
    // shows until 12.5; a negative copiedAt shows nothing.
    if (copiedAt >= 0.0 && time - copiedAt < kCopiedSeconds) {
        const float k = iconPixel(ui, 12);
        const float centre = y + copySize.y / 2.0f;
        const float iconX = x + copySize.x + ui.px(16);
        ui::drawIcon(list, ui::Icon::Check, ImVec2(iconX, std::round(centre - 6.0f * k)), k, ui::kMoss, ui::kMoss);
        const ui::TextStyle copied{&ui.fonts->bold, ui.px(14), 0.0f, ui::kMoss};
        ui::drawText(list, copied, ImVec2(iconX + 12.0f * k + ui.px(8), centre - ui.px(11)), ui.px(22),
                     catalog::tr("Copied"));
    }
}

} // namespace zarnith
