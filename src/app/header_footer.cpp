#include "app/app.h"
#include "app/draw_helpers.h"
#include "catalog/catalog.h"
#include "format/format.h"
#include "host/fonts.h"
#include "host/palette.h"
#include "ui/widgets.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

namespace zarnith {

namespace {

struct TabEntry {
    Tab tab;
    const char* id;
    const char* label;
};

constexpr TabEntry kTabs[] = {
    {Tab::Install, "##tab-install", catalog::N_("Install")},
    {Tab::Notes, "##tab-notes", catalog::N_("Release notes")},
    {Tab::Options, "##tab-options", catalog::N_("Options")},
};

// When the focused widget was not drawn this frame (its screen has gone, or Escape dropped the
// focus), the navigation cursor is hidden: the next Tab then starts afresh at the first widget
// of the screen instead of searching for a widget that no longer exists and finding nothing.
void forgetVanishedFocus() {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    if (g.NavWindow != ImGui::GetCurrentWindow() || !g.NavCursorVisible)
        return;
    if (g.NavId == 0 || !g.NavIdIsAlive)
        ImGui::SetNavCursorVisible(false);
}

} // namespace

void App::drawHeader(const ui::Ui& ui, const ImRect& rect) {
    ImDrawList* list = ui.drawList;
    const float band = ui.px1(3);
    list->AddRectFilled(rect.Min, rect.Max, ui::kStone);
    list->AddRectFilled(ImVec2(rect.Min.x, rect.Max.y - band), rect.Max, ui::kCharcoal);
    const float middle = rect.Min.y + (rect.GetHeight() - band) * 0.5f;

    const float e = std::max(1.0f, std::round(2.0f * ui.metrics.scale));
    const float runeX = rect.Min.x + ui.px(24);
    ui::drawRune(list, ImVec2(runeX, std::round(middle - 8.0f * e)), e);

    // The wordmark follows the title rule for its size but always uses the medium face.
    PixelTitle mark = pixelTitle(ui, 33);
    mark.style.face = &ui.fonts->pixelMedium;
    mark.style.tracking = 0.16f;
    mark.style.color = ui::kCopperLight;
    const float markLine = std::round(mark.style.size * 1.2f);
    const float markX = runeX + 16.0f * e + ui.px(14);
    drawTitleLine(ui, mark, ImVec2(markX, std::round(middle - markLine / 2.0f)), markLine, "ZARNITH");
    const float labelX = markX + ui::textWidth(mark.style, "ZARNITH") + ui.px(16);

    float right = rect.Max.x - ui.px(24);
    if (!updateVersion.empty()) {
        // TRANSLATORS: a link in the header; %1$s is the installer's newer version.
        const std::string text = catalog::tr("Update to %1$s", updateVersion);
        const float width = ui::textLinkWidth(ui, text);
        if (ui::textLink(ui, "##installer-update", ImVec2(right - width, std::round(middle - ui.px(11))), ui.px(22),
                         text)
                .clicked)
            services.openUrl(updateUrl);
        right -= width + ui.px(16);
    }

    std::string labels[std::size(kTabs)];
    float tabsWidth = 0.0f;
    for (std::size_t i = 0; i < std::size(kTabs); ++i) {
        labels[i] = catalog::tr(kTabs[i].label);
        tabsWidth += ui::headerTabWidth(ui, labels[i]);
    }
    const float tabsLeft = right - tabsWidth;
    const bool enabled = view == View::Tabs;
    float x = tabsLeft;
    for (std::size_t i = 0; i < std::size(kTabs); ++i) {
        const TabEntry& entry = kTabs[i];
        const float width = ui::headerTabWidth(ui, labels[i]);
        const ImRect box(x, rect.Min.y, x + width, rect.Max.y - band);
        if (ui::headerTab(ui, entry.id, box, labels[i], enabled && tab == entry.tab, enabled).clicked && enabled)
            showTab(entry.tab);
        x += width;
    }

    const ui::TextStyle labelStyle{&ui.fonts->bold, ui.px(12), 0.08f, ui::kMist};
    const std::string label = config.version.empty()
                                  ? catalog::tr("INSTALLER")
                                  // TRANSLATORS: beside the wordmark in the header; %1$s is this program's version.
                                  : catalog::tr("INSTALLER %1$s", config.version);
    if (tabsLeft >= labelX + ui::textWidth(labelStyle, label) + ui.px(24))
        ui::drawText(list, labelStyle, ImVec2(labelX, std::round(middle - ui.px(9))), ui.px(18), label);
}

void App::drawFooter(const ui::Ui& ui, const ImRect& rect) {
    ImDrawList* list = ui.drawList;
    list->AddRectFilled(rect.Min, rect.Max, ui::kCharcoal);
    list->AddRectFilled(rect.Min, ImVec2(rect.Max.x, rect.Min.y + ui.px1(1)), ui::kStone);
    const ui::TextStyle style{&ui.fonts->bold, ui.px(11), 0.06f, ui::kMist};
    const auto lines = ui::wrapText(style, kDisclaimer, rect.GetWidth() - ui.px(32));
    const float line = ui.px(16);
    float y = std::round(rect.Min.y + (rect.GetHeight() - static_cast<float>(lines.size()) * line) / 2.0f);
    for (std::string_view text : lines) {
        const float width = ui::textWidth(style, text);
        ui::drawText(list, style, ImVec2(rect.GetCenter().x - width / 2.0f, y), line, text);
        y += line;
    }
    // The footer is the last thing drawn in a frame: every widget of the frame has been seen.
    forgetVanishedFocus();
}

} // namespace zarnith
