#include "app/app.h"
#include "app/draw_helpers.h"
#include "catalog/catalog.h"
#include "format/format.h"
#include "launchers/program_output.h"
#include "host/fonts.h"
#include "installed/update_in_place.h"
#include "net/urls.h"
#include "host/palette.h"
#include "net/failure_text.h"
#include "ui/shapes.h"
#include "ui/widgets.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace zarnith {

namespace {

// The colours down to kErrorBar share their lower three bytes and differ in the top one, which is
// the opacity in Dear ImGui's default packing: 0xde is 222 of 255, about 87 percent.
constexpr ImU32 kProgressVeil = 0xde151617; // kCharcoal over the art behind the progress panel
constexpr ImU32 kDoneFade = 0xc8151617;
constexpr ImU32 kFailedVeil = 0x96151617;
constexpr ImU32 kFailedFade = 0xe6151617;
// Fully transparent, yet with the colour of the fades, so that a gradient towards it changes in
// opacity and not in hue.
constexpr ImU32 kClear = 0x00151617;
constexpr ImU32 kTagFill = 0xe0151617;
constexpr ImU32 kErrorBar = 0xf5151617;
// Seconds a picker error stays on screen, counted from pickErrorAt.
constexpr double kPickErrorSeconds = 8.0;

// Destinations that can end with a package file for the player to import. They are the two rows of
// kPlaceSentences with a readyFor sentence; another one would need both changes.
bool isPackDestination(Destination destination) {
    return destination == Destination::CurseForge || destination == Destination::ModrinthApp;
}

// The last path component of a UTF-8 path.
std::string fileNameOf(const std::string& path) {
    // Cutting at this byte suits UTF-8, where '/' doesn't occur inside a longer character.
    // "a/b.zip" gives "b.zip", a bare name comes back whole, and a path ending in '/' gives an
    // empty name.
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The two main texts of the result screen, filled in by drawOutcome. This is not the type behind
// the member outcome, which carries the run's result and has other fields.
struct Outcome {
    std::string headline;
    std::string body;
};

// The sentences that name a destination, one per destination, so that each language can phrase
// the place its own way (instead of gluing a place name into one sentence).
struct PlaceSentences {
    // The pointers hold catalog keys, which N_ only marks for translation. They go through
    // catalog::tr at the time of drawing, so the table stays valid when the language changes.
    const char* into;        // the progress screen's first line
    const char* versionFor;  // the eyebrow after a preview; %1$s is the version
    const char* installedIn; // the eyebrow after an installation; %1$s is the version
    // Null for destinations that get no package, so it has to be tested before use.
    const char* readyFor;    // the eyebrow after a package was built; %1$s is the version
};

// TRANSLATORS: the eyebrows (Version …) are shown upper-cased over a headline.
constexpr PlaceSentences kPlaceSentences[] = {
    {catalog::N_("Into the Minecraft Launcher."), catalog::N_("Version %1$s for the Minecraft Launcher"),
     catalog::N_("Version %1$s installed in the Minecraft Launcher"), nullptr},
    {catalog::N_("Into CurseForge."), catalog::N_("Version %1$s for CurseForge"),
     catalog::N_("Version %1$s installed in CurseForge"), catalog::N_("Version %1$s ready for CurseForge")},
    {catalog::N_("Into the Modrinth App."), catalog::N_("Version %1$s for the Modrinth App"),
     catalog::N_("Version %1$s installed in the Modrinth App"), catalog::N_("Version %1$s ready for the Modrinth App")},
    {catalog::N_("Into Prism Launcher."), catalog::N_("Version %1$s for Prism Launcher"),
     catalog::N_("Version %1$s installed in Prism Launcher"), nullptr},
    {catalog::N_("Into your folder."), catalog::N_("Version %1$s for your folder"),
     catalog::N_("Version %1$s installed in your folder"), nullptr},
};

const PlaceSentences& placeSentences(Destination destination) {
    // The destination's number is the row, so the table has to follow the order of the enum and
    // hold kDestinationCount rows. A number outside the range falls back to the nearest row: -1
    // gives the first.
    const int row = std::clamp(static_cast<int>(destination), 0, kDestinationCount - 1);
    return kPlaceSentences[row];
}

} // namespace

std::string placeName(Destination destination) {
    switch (destination) {
    case Destination::MinecraftLauncher:
        return catalog::tr("the Minecraft Launcher");
    case Destination::ModrinthApp:
        return catalog::tr("the Modrinth App");
    case Destination::OtherFolder:
    case Destination::Server:
        return catalog::tr("your folder");
    case Destination::CurseForge:
    case Destination::PrismLauncher:
        break;
    }
    return destinationName(destination);
}

std::string howToPlay(const InstallChoice& choice, const ReleaseFile& release) {
    const std::string loader = format::loaderName(release.loader);
    switch (choice.destination) {
    case Destination::MinecraftLauncher:
        if (choice.createInstallation)
            // TRANSLATORS: "Play" is the launcher's button; use the launcher's own word in your language.
            return catalog::tr("Open the Minecraft Launcher, choose the ZARNITH installation and press Play.");
        // TRANSLATORS: %1$s is a Minecraft version, %2$s the mod loader's name ("Fabric").
        return catalog::tr("Open the Minecraft Launcher and start Minecraft %1$s with %2$s Loader.", release.minecraft,
                           loader);
    case Destination::CurseForge:
        // TRANSLATORS: "My Modpacks" and "Play" are CurseForge's own labels; use its words in your language.
        return catalog::tr("Open CurseForge, choose the ZARNITH profile in My Modpacks and press Play.");
    case Destination::ModrinthApp:
        return catalog::tr("Open the Modrinth App, choose the ZARNITH profile in your library and press Play.");
    case Destination::PrismLauncher:
        // TRANSLATORS: "Launch" is Prism Launcher's button; use its word in your language.
        return catalog::tr("Open Prism Launcher, choose the ZARNITH instance and press Launch.");
    case Destination::OtherFolder:
        // TRANSLATORS: %1$s is a Minecraft version, %2$s the mod loader's name ("Fabric"), %3$s its
        // version requirement ("0.16.14 or newer").
        return catalog::tr("ZARNITH is in the folder you chose. Start that game with Minecraft %1$s and %2$s Loader "
                           "%3$s.",
                           release.minecraft, loader, format::requirement(release.loaderRequirement));
    case Destination::Server:
        // TRANSLATORS: %1$s is the command that starts the server ("./start.sh"); eula.txt is a file name.
        return catalog::tr("The server is ready. Once its eula.txt accepts Minecraft's EULA, start it from its folder "
                           "with %1$s.",
                           launch::startCommand());
    }
    return {};
}

void App::drawInstalling(const ui::Ui& ui, const ImRect& rect) {
    ImDrawList* list = ui.drawList;
    ui::drawImageCover(list, *assets.home, rect, ImVec2(0.62f, 0.62f));
    list->AddRectFilled(rect.Min, rect.Max, kProgressVeil);
    if (!run) {
        drawArtTag(ui, rect);
        return;
    }

    const RunSnapshot snapshot = run->snapshot();
    const ui::ButtonSpec cancel{catalog::tr("Cancel"), ui::ButtonKind::Secondary, ui::ButtonSize::Small, std::nullopt, true};
    const ImVec2 cancelSize = ui::blockButtonSize(ui, cancel);

    const float steps = static_cast<float>(snapshot.steps.size());
    const float width = std::min(rect.GetWidth() - 2.0f * ui.px(40), ui.px(720));
    const float height = ui.px(28) + ui.px(28) + ui.px(14) + ui.px(40) + ui.px(12) + ui.px(28) + ui.px(8) +
                         ui.px(22) + ui.px(14) + steps * ui.px(32) + ui.px(12) + cancelSize.y + ui.px(28);
    const float left = std::round(rect.GetCenter().x - width / 2.0f);
    const float top = std::max(rect.Min.y + ui.px(4), std::round(rect.GetCenter().y - height / 2.0f));
    ui::stonePanel(ui, ImRect(left, top, left + width, top + height));
    const float innerX = left + ui.px(28);
    const float inner = width - 2.0f * ui.px(28);
    const float innerEnd = innerX + inner;
    float y = top + ui.px(28);

    // Where it goes.
    const ui::TextStyle mist{&ui.fonts->regular, ui.px(14), 0.0f, ui::kMist};
    std::string place = catalog::tr(placeSentences(choice.destination).into);
    float placeX = innerX;
    if (config.preview) {
        const std::string previewTag = catalog::tr("Preview");
        const ImVec2 tag = ui::statusTagSize(ui, previewTag, true);
        ui::statusTag(ui, ImVec2(innerX, y), previewTag, ui::Tone::Preview, ui::Icon::Outline);
        placeX = innerX + tag.x + ui.px(12);
        // TRANSLATORS: two sentences one after the other; Chinese puts no space after "。".
        place = catalog::trc("two sentences", "%1$s %2$s", place,
                             catalog::tr("Nothing is downloaded or changed in this preview."));
    }
    // On narrow windows the panel reaches under the art tag, which stays on top: the line stops short of it.
    const ImRect tag = artTagRect(ui, rect);
    float placeEnd = innerEnd;
    if (tag.Min.x < innerEnd && tag.Max.y > y && tag.Min.y < y + ui.px(28))
        placeEnd = std::min(placeEnd, tag.Min.x - ui.px(12));
    // A preview's second sentence goes whole rather than cut in its middle: the tag says it too.
    const std::vector<std::string> placeLine = fitMessage(mist, place, std::max(0.0f, placeEnd - placeX), 1);
    ui::drawText(list, mist, ImVec2(placeX, y), ui.px(28), placeLine.empty() ? std::string() : placeLine.front());
    y += ui.px(28) + ui.px(14);

    const PixelTitle title = pixelTitle(ui, 33);
    drawTitleLine(ui, title, ImVec2(innerX, y), ui.px(40),
                  ui::ellipsizeMiddle(title.style,
                                      // TRANSLATORS: the progress screen's title; %1$s is the version.
                                      catalog::tr("INSTALLING ZARNITH %1$s", snapshot.version), inner));
    y += ui.px(40) + ui.px(12);

    ui::progressBar(ui, ImRect(innerX, y, innerEnd, y + ui.px(28)), snapshot.progress);
    y += ui.px(28) + ui.px(8);

    // TRANSLATORS: the progress in percent; %1$s is a whole number. "%%" stands for one percent sign.
    const std::string percent = catalog::tr("%1$s%%", static_cast<int>(100.0f * snapshot.progress + 0.5f));
    const ui::TextStyle strong{&ui.fonts->bold, ui.px(14), 0.0f, ui::kBone};
    const float percentWidth = ui::textWidth(strong, percent);
    ui::drawText(list, strong, ImVec2(innerEnd - percentWidth, y), ui.px(22), percent);
    ui::drawText(list, mist, ImVec2(innerX, y), ui.px(22),
                 shortenLine(mist, snapshot.status.str(), std::max(0.0f, inner - percentWidth - ui.px(16))));
    y += ui.px(22) + ui.px(14);

    // The steps in plan order.
    const float v = iconPixel(ui, 24);
    const float row = ui.px(32);
    const ui::TextStyle detailStyle{&ui.fonts->regular, ui.px(13), 0.0f, ui::kMist};
    for (const InstallStep& step : snapshot.steps) {
        ui::Icon icon = ui::Icon::Outline;
        ImU32 iconColor = ui::kSlate;
        ImU32 labelColor = ui::kMist;
        if (step.state == InstallStep::Done) {
            icon = ui::Icon::Check;
            iconColor = ui::kMoss;
            labelColor = ui::kBone;
        } else if (step.state == InstallStep::Running) {
            icon = ui::Icon::Hourglass;
            iconColor = ui::kCopperLight;
            labelColor = ui::kBone;
        }
        ui::drawIcon(list, icon, ImVec2(innerX, std::round(y + (row - 12.0f * v) / 2.0f)), v, iconColor, iconColor);
        const ui::TextStyle labelStyle{&ui.fonts->bold, ui.px(15), 0.0f, labelColor};
        const float labelX = innerX + 12.0f * v + ui.px(14);
        const std::string label = step.label.str();
        ui::drawText(list, labelStyle, ImVec2(labelX, y), row, label);
        const float detailX = labelX + ui::textWidth(labelStyle, label) + ui.px(12);
        if (detailX < innerEnd)
            ui::drawText(list, detailStyle, ImVec2(detailX, y), row,
                         shortenLine(detailStyle, step.detail.str(), innerEnd - detailX));
        y += row;
    }

    const bool cancelled = ui::blockButton(ui, "##cancel", ImVec2(innerEnd - cancelSize.x, y + ui.px(12)), cancel).clicked;
    drawArtTag(ui, rect);
    if (cancelled)
        cancelInstall();
}

void App::drawOutcome(const ui::Ui& ui, const ImRect& rect, bool success) {
    ImDrawList* list = ui.drawList;
    if (success) {
        ui::drawImageCover(list, *assets.done, rect, ImVec2(0.55f, 0.45f));
        list->AddRectFilledMultiColor(rect.Min, ImVec2(rect.Min.x + 0.6f * rect.GetWidth(), rect.Max.y), kDoneFade,
                                      kClear, kClear, kDoneFade);
    } else {
        ui::drawImageCover(list, *assets.home, rect, ImVec2(0.62f, 0.62f));
        list->AddRectFilled(rect.Min, rect.Max, kFailedVeil);
        list->AddRectFilledMultiColor(rect.Min, ImVec2(rect.Min.x + 0.7f * rect.GetWidth(), rect.Max.y), kFailedFade,
                                      kClear, kClear, kFailedFade);
    }
    drawArtTag(ui, rect);

    const Destination destination = choice.destination;
    const bool pack = isPackDestination(destination) && outcome.updatedProfile.empty();
    const PlaceSentences& place = placeSentences(destination);
    const std::string packName = fileNameOf(outcome.packFile);

    Outcome text;
    // A network failure may end in libcurl's own words: shown below the sentence, in small
    // muted type, when the screen has room for them.
    std::string detail;
    if (!success) {
        const std::string error = outcome.error.str();
        const net::MessageParts parts = net::splitDetail(error);
        text = {catalog::tr("INSTALLATION STOPPED."), std::string(parts.text)};
        if (!parts.detail.empty())
            // TRANSLATORS: %1$s is the network library's or the system's own words, in English.
            detail = catalog::tr("Details: %1$s", parts.detail);
    } else if (config.preview) {
        text.headline = catalog::tr("PREVIEW FINISHED.");
        text.body = release
                        // TRANSLATORS: %1$s is the sentence that says how to start the game.
                        ? catalog::tr("Nothing was downloaded or changed. After a real installation: %1$s",
                                      howToPlay(choice, *release))
                        : catalog::tr("Nothing was downloaded or changed.");
    } else if (!outcome.updatedProfile.empty()) {
        text = {catalog::tr("ZARNITH IS READY."), updatedInPlaceText(destination, outcome.updatedProfile).str()};
    } else if (destination == Destination::CurseForge) {
        text = {catalog::tr("ALMOST THERE."),
                // TRANSLATORS: %1$s is the package's file name. "My Modpacks", "Import", "Import Profile .zip" and
                // "All Files" are CurseForge's own labels; use its words in your language.
                catalog::tr("In CurseForge, open Minecraft, then My Modpacks, and choose Import, then Import Profile "
                            ".zip: pick %1$s from your Downloads folder. When it warns about files not hosted on "
                            "CurseForge, tick the box and choose All Files, or ZARNITH is left out.",
                            packName)};
    } else if (destination == Destination::ModrinthApp) {
        text.headline = catalog::tr("ALMOST THERE.");
        text.body = outcome.opened
                        // TRANSLATORS: %1$s is the package's file name.
                        ? catalog::tr("The Modrinth App opened ZARNITH's profile. It warns that the pack isn't from "
                                      "Modrinth: that's expected, so accept it, then press Play. The file is also in "
                                      "your Downloads folder: %1$s.",
                                      packName)
                        // TRANSLATORS: %1$s is the package's file name.
                        : catalog::tr("In the Modrinth App, add an instance from a file and choose %1$s in your "
                                      "Downloads folder. Accept the warning that it isn't from Modrinth, then press "
                                      "Play.",
                                      packName);
    } else {
        text.headline = catalog::tr("ZARNITH IS READY.");
        if (release)
            text.body = howToPlay(choice, *release);
    }
    if (success && !config.preview && !release)
        text.body.clear();
    // What the run found and replaced comes first: "Updated from 1.0.2."
    if (success) {
        const std::string replaced = replacedText(outcome.replacedVersion, outcome.repaired, outcome.version).str();
        if (!replaced.empty())
            text.body = text.body.empty() ? replaced : replaced + " " + text.body;
    }

    // TRANSLATORS: over the outcome's headline, upper-cased; %1$s is the version.
    std::string eyebrow = catalog::tr("Version %1$s", outcome.version);
    if (success) {
        const char* sentence = config.preview                    ? place.versionFor
                               : pack && place.readyFor != nullptr ? place.readyFor
                                                                   : place.installedIn;
        eyebrow = catalog::tr(sentence, outcome.version);
    }

    // Text column, centred as a block with its buttons.
    const float x = rect.Min.x + ui.px(48);
    const float width = std::min(0.6f * rect.GetWidth(), ui.px(520));
    const PixelTitle title = pixelTitle(ui, 44);
    const float titleLine = std::round(title.style.size * 1.05f);
    const auto headline = ui::wrapText(title.style, text.headline, width);
    const ui::TextStyle bodyStyle{&ui.fonts->regular, ui.px(17), 0.0f, ui::kBone};
    const float bodyLine = std::round(ui.px(17) * 1.6f);
    const auto body = ui::wrapText(bodyStyle, text.body, width);
    const ui::TextStyle detailStyle{&ui.fonts->regular, ui.px(14), 0.0f, ui::kMist};
    const float detailLine = ui.px(21);
    std::vector<std::string_view> detailLines;
    if (!detail.empty())
        detailLines = ui::wrapText(detailStyle, detail, width);
    const float tagBlock = config.preview ? ui.px(28) + ui.px(16) : 0.0f;
    float block = tagBlock + ui.px(21) + ui.px(14) + static_cast<float>(headline.size()) * titleLine +
                  ui.px(14) + static_cast<float>(body.size()) * bodyLine + ui.px(28) + ui.px(52);
    const float detailBlock = detailLines.empty() ? 0.0f : ui.px(8) + static_cast<float>(detailLines.size()) * detailLine;
    if (block + detailBlock <= rect.GetHeight() - 2.0f * ui.px(32))
        block += detailBlock;
    else
        detailLines.clear();
    float y = std::round(std::max(rect.Min.y + ui.px(32), rect.Min.y + (rect.GetHeight() - block) / 2.0f));
    drawTextBacking(ui, ImRect(x, y, x + width, y + block - ui.px(28) - ui.px(52)));

    if (config.preview) {
        ui::statusTag(ui, ImVec2(x, y),
                      success ? catalog::tr("Preview: nothing was installed") : catalog::tr("Preview of an error"),
                      ui::Tone::Preview, ui::Icon::Outline, kTagFill);
        y += tagBlock;
    }
    drawEyebrow(ui, ImVec2(x, y), eyebrow);
    y += ui.px(21) + ui.px(14);
    for (std::string_view line : headline) {
        drawTitleLine(ui, title, ImVec2(x, y), titleLine, line);
        y += titleLine;
    }
    y += ui.px(14);
    for (std::string_view line : body) {
        ui::drawText(list, bodyStyle, ImVec2(x, y), bodyLine, line);
        y += bodyLine;
    }
    if (!detailLines.empty()) {
        y += ui.px(8);
        for (std::string_view line : detailLines) {
            ui::drawText(list, detailStyle, ImVec2(x, y), detailLine, line);
            y += detailLine;
        }
    }
    y += ui.px(28);

    const ui::ButtonSpec primary{success ? catalog::tr("Close") : catalog::tr("Try again"), ui::ButtonKind::Primary, ui::ButtonSize::Medium,
                                 std::nullopt, true};
    const ImVec2 primarySize = ui::blockButtonSize(ui, primary);
    // Enter takes the primary button; Escape goes back, as the secondary button's Back does.
    if (ui::blockButton(ui, "##primary", ImVec2(x, y), primary).clicked || (success && enterForPrimary())) {
        if (success)
            services.requestQuit();
        else
            startInstall(now);
        return;
    }

    const bool showFile = success && pack && !outcome.packFile.empty() && !config.preview;
    const ui::ButtonSpec secondary{showFile  ? catalog::tr("Show the file")
                                   : success ? catalog::tr("Back to start")
                                             : catalog::tr("Back"),
                                   ui::ButtonKind::Secondary, ui::ButtonSize::Medium,
                                   showFile ? ui::Icon::File : ui::Icon::ArrowLeft, true};
    const bool escape = ImGui::IsKeyPressed(ImGuiKey_Escape, false) && ImGui::GetActiveID() == 0;
    if (escape) {
        showTab(Tab::Install);
        return;
    }
    if (ui::blockButton(ui, "##secondary", ImVec2(x + primarySize.x + ui.px(16), y), secondary).clicked) {
        if (showFile)
            services.openUrl(fileUrl(std::filesystem::path(outcome.packFile).parent_path()));
        else
            showTab(Tab::Install);
    }
}

// Lays its bar over the bottom 44 units of rect instead of making room for it, so it has to be
// drawn after the contents it covers.
void App::drawPickError(const ui::Ui& ui, const ImRect& rect) {
    // The text stays in pickError when its time is up and is merely no longer drawn, so a new
    // error also needs a new pickErrorAt. One from 20.0 is shown up to 28.0.
    if (pickError.empty() || now - pickErrorAt > kPickErrorSeconds)
        return;
    ImDrawList* list = ui.drawList;
    const float height = ui.px(44);
    const ImRect bar(rect.Min.x, rect.Max.y - height, rect.Max.x, rect.Max.y);
    list->AddRectFilled(bar.Min, bar.Max, kErrorBar);
    list->AddRectFilled(bar.Min, ImVec2(bar.Max.x, bar.Min.y + ui.px1(2)), ui::kCopperDark);

    const float k = iconPixel(ui, 12);
    const float iconX = bar.Min.x + ui.px(24);
    ui::drawIcon(list, ui::Icon::Signpost, ImVec2(iconX, std::round(bar.GetCenter().y - 6.0f * k)), k,
                 ui::kCopperLight, ui::kCopperLight);
    const float textX = iconX + 12.0f * k + ui.px(10);
    const ui::TextStyle style{&ui.fonts->regular, ui.px(14), 0.0f, ui::kCopperLight};
    // TRANSLATORS: %1$s is the system's reason, in English. "Change" is the button of that name.
    const std::string message = catalog::tr("The folder picker didn't open (%1$s). On Linux it needs a desktop portal "
                                            "or zenity; then try Change again.",
                                            pickError);
    const ui::TextBox box(ImVec2(textX, bar.Min.y), ImVec2(bar.Max.x - ui.px(24), bar.Max.y));
    // The system's reason can be of any length, so the finished message is shortened to the one
    // line between the icon and the right margin; the clamp covers a window too narrow for any
    // text.
    ui::drawText(list, style, ImVec2(textX, bar.Min.y), height,
                 shortenLine(style, message, std::max(0.0f, bar.Max.x - ui.px(24) - textX)));
}

} // namespace zarnith
