/*
 * Draws the screen where the user picks the launcher or folder that receives ZARNITH, and says
 * what installing there would do. drawChooser lays out the destination cards, passes the remaining
 * width to drawChoiceDetails and submits the two buttons last. A card click goes through
 * App::choose before the panel is drawn, so the panel shows the new choice in the same frame. The
 * check boxes work on App's own fields, which currentChoice reads again when startInstall runs.
 * The panel measures some of its text before drawing it, so font sizes, widths and gaps must stay
 * equal in both places.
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
#include <string>
#include <vector>

namespace zarnith {

namespace {

// What the details panel says a destination will do with the release.
std::string describe(Destination destination, const ReleaseFile& release) {
    // The placeholders are numbered, so the arguments of each tr call must keep the order its
    // TRANSLATORS note gives, even where a translation puts them in another order.
    const std::string loader = format::loaderName(release.loader);
    const std::string requirement = format::requirement(release.loaderRequirement);
    switch (destination) {
    case Destination::MinecraftLauncher:
        // TRANSLATORS: %1$s is the mod loader's name ("Fabric").
        return catalog::tr("Sets up %1$s Loader and puts ZARNITH in a mods folder.", loader);
    case Destination::CurseForge:
        // TRANSLATORS: %1$s is a Minecraft version, %2$s the mod loader's name ("Fabric"), %3$s its
        // version requirement ("0.16.14 or newer").
        return catalog::tr("Builds a ZARNITH profile (Minecraft %1$s and %2$s Loader %3$s, with the mod in it) for "
                           "CurseForge to import. You finish the import in CurseForge.",
                           release.minecraft, loader, requirement);
    case Destination::ModrinthApp:
        // TRANSLATORS: %1$s is a Minecraft version, %2$s the mod loader's name ("Fabric"), %3$s its
        // version requirement ("0.16.14 or newer").
        return catalog::tr("Builds a ZARNITH profile (Minecraft %1$s and %2$s Loader %3$s, with the mod in it) and "
                           "opens it in the Modrinth App, which asks you to confirm the import.",
                           release.minecraft, loader, requirement);
    case Destination::PrismLauncher:
        // TRANSLATORS: %1$s is a Minecraft version, %2$s the mod loader's name ("Fabric"), %3$s its
        // version requirement ("0.16.14 or newer").
        return catalog::tr("Creates a ZARNITH instance with Minecraft %1$s and %2$s Loader %3$s, with the mod already "
                           "in it.",
                           release.minecraft, loader, requirement);
    // No card stands for this value. The panel passes it in when Another folder holds a server and
    // its check box is ticked.
    case Destination::Server:
        // TRANSLATORS: %1$s is a Minecraft version; start.sh and start.bat are file names.
        return catalog::tr("Sets this folder up as a Fabric server for Minecraft %1$s: Fabric's server launcher, "
                           "ZARNITH in mods, and start.sh and start.bat to start it.",
                           release.minecraft);
    // Leaves the switch for the shared return below, which also gives the function a result for a
    // value that no case names.
    case Destination::OtherFolder:
        break;
    }
    // TRANSLATORS: %1$s is a Minecraft version, %2$s the mod loader's name ("Fabric"), %3$s its version
    // requirement ("0.16.14 or newer").
    return catalog::tr("Copies only the .jar. The game that uses this folder needs Minecraft %1$s and %2$s Loader %3$s.",
                       release.minecraft, loader, requirement);
}

} // namespace

// Positions run from the top down to the cards and from the bottom up to the buttons, and the
// cards take what is left between. The order of submission matters as well: cards, details, Back,
// Install here. Back and Install here both return at once after acting, because the view has then
// changed and the rest of this screen no longer applies.
void App::drawChooser(const ui::Ui& ui, const ImRect& rect, double time) {
    ImDrawList* list = ui.drawList;
    list->AddRectFilled(rect.Min, rect.Max, ui::kStone);
    const float margin = ui.px(40);
    const float columnX = rect.Min.x + margin;
    const float column = rect.GetWidth() - 2.0f * margin;

    const PixelTitle title = pixelTitle(ui, 33);
    const float titleTop = rect.Min.y + ui.px(24);
    drawTitleLine(ui, title, ImVec2(columnX, titleTop), ui.px(40),
                  ui::ellipsizeMiddle(title.style, catalog::tr("WHERE SHOULD ZARNITH GO?"), column));
    const float subtitleTop = titleTop + ui.px(46);
    const ui::TextStyle mist{&ui.fonts->regular, ui.px(14), 0.0f, ui::kMist};
    ui::drawText(list, mist, ImVec2(columnX, subtitleTop), ui.px(22),
                 shortenLine(mist,
                             catalog::tr("You choose every time you install. Nothing changes until you press "
                                         "Install here."),
                             column));

    // The buttons fix the bottom of the card list, so they are measured first; they are
    // submitted last so that keyboard navigation reaches the cards before them.
    const ui::ButtonSpec back{catalog::tr("Back"), ui::ButtonKind::Secondary, ui::ButtonSize::Medium,
                              ui::Icon::ArrowLeft, true};
    // Starts out disabled because a card clicked further down can still change the choice. The
    // real state is set once the cards and the details are done; here the spec only serves to
    // measure the button.
    ui::ButtonSpec installHere{catalog::tr("Install here"), ui::ButtonKind::Primary, ui::ButtonSize::Medium, ui::Icon::Download,
                               false};
    const ImVec2 installSize = ui::blockButtonSize(ui, installHere);
    const float buttonTop = rect.Max.y - ui.px(24) - installSize.y;

    const float listTop = subtitleTop + ui.px(22) + ui.px(16);
    const float listBottom = buttonTop - ui.px(16);
    // At scale 1 a window 1000 wide leaves a column of 920: the cards get round(478.4) = 478, and
    // after a gap of 24 the details panel gets the remaining 418.
    const float cardWidth = std::round(0.52f * column);
    const float gap = ui.px(8);
    // The formula counts on five cards with four gaps. At scale 1, a list 300 high gives (300 -
    // 32) / 5 = 53.6, floored to 53, while one 400 high would give 73 and is held at 60. Flooring
    // keeps the last card from passing listBottom.
    const float cardHeight = std::min(std::floor((listBottom - listTop - 4.0f * gap) / 5.0f), ui.px(60));

    // Up and Down move between the cards and never leave the list for the details beside it;
    // Tab goes there. The keys are kept from Dear ImGui's navigation while a card has focus.
    int focusedCard = -1;
    // The focused card is looked up before any card is submitted, because the focus request has to
    // come just ahead of the card it targets. The label here must stay the same as the one the
    // card loop builds, or no card is ever recognised. A focus ID of 0 means that nothing has
    // focus.
    for (int d = 0; d < kDestinationCount; ++d)
        if (ImGui::GetFocusID() != 0 && ImGui::GetID(("##destination-" + std::to_string(d)).c_str()) == ImGui::GetFocusID())
            focusedCard = d;
    int moveTo = -1;
    // Both keys are claimed even on the first and the last card, where moveTo stays -1. Without
    // the claim, Down on the last card would fall through to the general navigation and leave the
    // list. The repeat flag lets a held key walk on from card to card.
    if (focusedCard >= 0) {
        const ImGuiID keys = ImGui::GetID("##destination-keys");
        ImGui::SetKeyOwner(ImGuiKey_UpArrow, keys);
        ImGui::SetKeyOwner(ImGuiKey_DownArrow, keys);
        if (ImGui::IsKeyPressed(ImGuiKey_DownArrow, ImGuiInputFlags_Repeat, keys) && focusedCard + 1 < kDestinationCount)
            moveTo = focusedCard + 1;
        else if (ImGui::IsKeyPressed(ImGuiKey_UpArrow, ImGuiInputFlags_Repeat, keys) && focusedCard > 0)
            moveTo = focusedCard - 1;
    }

    const ui::TextStyle nameStyle{&ui.fonts->bold, ui.px(16), 0.0f, ui::kBone};
    const ui::TextStyle folderStyle{&ui.fonts->regular, ui.px(13), 0.0f, ui::kMist};
    for (int d = 0; d < kDestinationCount; ++d) {
        const Destination destination = static_cast<Destination>(d);
        const float top = listTop + static_cast<float>(d) * (cardHeight + gap);
        const ImRect card(columnX, top, columnX + cardWidth, top + cardHeight);
        const std::string id = "##destination-" + std::to_string(d);
        // SetKeyboardFocusHere applies to the next item submitted, so nothing may be submitted
        // between this call and the card.
        if (d == moveTo)
            ImGui::SetKeyboardFocusHere();
        // Clicking the card that is already chosen runs choose again too, which asks for a new
        // check of that destination's copies. Focus alone chooses nothing: moving with the arrow
        // keys leaves the choice as it is.
        if (ui::choiceCard(ui, id.c_str(), card, hasChoice && chosen == destination).clicked)
            choose(destination);
        const float centre = card.GetCenter().y;
        const Launcher& launcher = folders[d];

        const float tileSide = ui.px(36);
        const float tileX = ui::choiceCardContentX(ui, card);
        const float textX = tileX + tileSide + ui.px(12);
        // The right limit for the name and folder texts. It moves left when a status tag is drawn,
        // so a card without a tag has the full width for its folder.
        float textEnd = card.Max.x - ui.px(16);
        const bool other = destination == Destination::OtherFolder;
        // Another folder has no tag until a folder that exists is picked, since nothing was
        // searched for that could be missing. Its tag then reads Chosen rather than Found.
        if (launcher.found || !other) {
            std::string word = launcher.found ? (other ? catalog::tr("Chosen") : catalog::tr("Found"))
                                              : catalog::tr("Not found");
            // The name is never shortened: where a long translation would meet it, the tag keeps its icon only.
            if (textX + ui::textWidth(nameStyle, destinationName(destination)) > textEnd - ui::statusTagSize(ui, word, true).x)
                word.clear();
            // Measured again because the word may just have been cleared: a tag with only its icon
            // is narrower, and its position and textEnd both follow from this size.
            const ImVec2 tag = ui::statusTagSize(ui, word, true);
            const ImVec2 tagPos(card.Max.x - ui.px(16) - tag.x, std::round(centre - tag.y / 2.0f));
            ui::statusTag(ui, tagPos, word, launcher.found ? ui::Tone::Good : ui::Tone::Muted,
                          launcher.found ? ui::Icon::Check : ui::Icon::Blocked);
            textEnd = tagPos.x - ui.px(12);
        }

        const float tileY = std::round(centre - tileSide / 2.0f);
        drawPlatformTile(ui, assets, destination, ImRect(tileX, tileY, tileX + tileSide, tileY + tileSide));

        // The name line of 22 and the folder line of 18 make a block 40 high, so starting 20 above
        // the centre centres the pair in the card.
        const float nameTop = std::round(centre - ui.px(20));
        ui::drawText(list, nameStyle, ImVec2(textX, nameTop), ui.px(22), destinationName(destination));
        // Clamped at zero because the tag can reach past the start of the text on a very narrow
        // card, and a width must not be negative.
        const float room = std::max(0.0f, textEnd - textX);
        ui::drawText(list, folderStyle, ImVec2(textX, nameTop + ui.px(22)), ui.px(18),
                     other && launcher.folder.empty()
                         ? shortenLine(folderStyle, catalog::tr("Only the .jar, into a folder you pick"), room)
                         : ui::ellipsizeMiddle(folderStyle, launcher.folder, room));
    }

    drawChoiceDetails(ui, ImRect(columnX + cardWidth + ui.px(24), listTop, columnX + column, listBottom));

    // Escape leaves the chooser like Back does, unless it is cancelling a press in progress.
    const bool escape = ImGui::IsKeyPressed(ImGuiKey_Escape, false) && ImGui::GetActiveID() == 0;
    // The button stands on the left of the || so that it is submitted in every frame, including
    // the one in which Escape is pressed.
    if (ui::blockButton(ui, "##back", ImVec2(columnX, buttonTop), back).clicked || escape) {
        showTab(Tab::Install);
        return;
    }
    // Before anything is picked, chosen still holds a valid default, so the lookup is in range but
    // says nothing about the user's wish. That is why hasChoice is tested separately below. The
    // enabled test also guards Enter, which must not start a run that the button would refuse.
    const bool folderFound = folders[static_cast<int>(chosen)].found;
    installHere.enabled = release.has_value() && hasChoice && folderFound;
    const float installX = columnX + column - installSize.x;
    if (ui::blockButton(ui, "##install-here", ImVec2(installX, buttonTop), installHere).clicked ||
        (installHere.enabled && enterForPrimary())) {
        startInstall(time);
        return;
    }
    if (!installHere.enabled) {
        // Without a release the choice itself is fine: there is nothing to ask of the user.
        const Launcher& picked = folders[static_cast<int>(chosen)];
        // Tells a folder that is still the one detected at start from one the user picked in the
        // dialog. The first asks for the launcher's folder, the second says that the picked path
        // does not exist here.
        const bool untouched = picked.folder == launchers[static_cast<int>(chosen)].folder;
        // The order of the tests matters: without a choice, the folder fields describe only the
        // default destination. An empty result means that a folder is fine and only the release is
        // missing, and then no hint is drawn.
        const std::string hint = !hasChoice              ? catalog::tr("Choose where ZARNITH goes")
                                 : folderFound           ? std::string()
                                 : picked.folder.empty() ? catalog::tr("Choose a folder first")
                                 : untouched             ? catalog::tr("Choose its folder first")
                                                         : catalog::tr("Choose a folder that exists on this computer");
        if (!hint.empty()) {
            const ui::TextStyle style{&ui.fonts->regular, ui.px(14), 0.0f, ui::kCopperLight};
            // Between the buttons; a longer translation takes two lines there.
            const float left = columnX + ui::blockButtonSize(ui, back).x + ui.px(16);
            const float right = installX - ui.px(16);
            const ui::TextBox box(ImVec2(left, buttonTop), ImVec2(right, buttonTop + installSize.y));
            const float width = ui::textWidth(style, hint);
            if (width <= right - left) {
                // Right-aligned, so the hint ends 16 pixels (scaled) before the Install here
                // button it explains.
                ui::drawText(list, style, ImVec2(right - width, buttonTop), installSize.y, hint);
            } else {
                const float line = ui.px(20);
                const std::vector<std::string> lines = fitMessage(style, hint, std::max(0.0f, right - left), 2);
                // Centres the block of lines on the button's height. With a button 48 high, two
                // lines of 20 start (48 - 40) / 2 = 4 below its top.
                float y = std::round(buttonTop + (installSize.y - line * static_cast<float>(lines.size())) / 2.0f);
                for (const std::string& text : lines) {
                    ui::drawText(list, style, ImVec2(right - ui::textWidth(style, text), y), line, text);
                    y += line;
                }
            }
        }
    }
}

// Works in two passes. The first gathers the texts and adds up the heights of what follows the
// description; the second draws from the top down, moving y by the same steps. Between
// PushClipRect and PopClipRect there must be no return, or the clip rectangle would stay on the
// draw list for whatever is drawn next.
void App::drawChoiceDetails(const ui::Ui& ui, const ImRect& rect) {
    ImDrawList* list = ui.drawList;
    ui::stonePanel(ui, rect);
    const float innerX = rect.Min.x + ui.px(24);
    const float inner = rect.GetWidth() - 2.0f * ui.px(24);
    const float centreY = rect.GetCenter().y;

    if (!hasChoice) {
        // The icon is 12 cells of size k on each side: 6k to the left centres it, and it ends 8
        // above the middle of the panel. The text starts 8 below the middle, which leaves 16
        // between them.
        const float k = iconPixel(ui, 24);
        ui::drawIcon(list, ui::Icon::Signpost,
                     ImVec2(std::round(rect.GetCenter().x - 6.0f * k), centreY - ui.px(8) - 12.0f * k), k, ui::kMist,
                     ui::kCopperLight);
        const ui::TextStyle style{&ui.fonts->regular, ui.px(15), 0.0f, ui::kMist};
        const std::string text = shortenLine(style, catalog::tr("Pick a launcher, or a folder of your own."), inner);
        ui::drawText(list, style, ImVec2(rect.GetCenter().x - ui::textWidth(style, text) / 2.0f, centreY + ui.px(8)),
                     ui.px(22), text);
        return;
    }

    const Destination destination = chosen;
    const Launcher& launcher = folders[static_cast<int>(destination)];
    list->PushClipRect(rect.Min, rect.Max, true);

    const float tileSide = ui.px(32);
    const float tileTop = rect.Min.y + ui.px(24);
    drawPlatformTile(ui, assets, destination, ImRect(innerX, tileTop, innerX + tileSide, tileTop + tileSide));
    const PixelTitle title = pixelTitle(ui, 22);
    const float titleX = innerX + tileSide + ui.px(12);
    drawTitleLine(ui, title, ImVec2(titleX, tileTop), ui.px(32),
                  ui::ellipsizeMiddle(title.style, format::upper(destinationName(destination)),
                                      innerX + inner - titleX));

    float y = tileTop + tileSide + ui.px(8);
    const ui::TextStyle body{&ui.fonts->regular, ui.px(14), 0.0f, ui::kBone};
    // Modrinth App and CurseForge: a profile that already holds ZARNITH is updated where it is.
    const std::vector<UpdateCandidate>& candidates = updateCandidatesOf(destination);
    // The first candidate that is ready, by the same rule currentChoice uses, so the profile named
    // here is the one an installation would update. The pointer refers into the list held by App
    // and is meant for this frame only.
    const UpdateCandidate* ready = nullptr;
    for (const UpdateCandidate& candidate : candidates)
        if (ready == nullptr && candidate.ready())
            ready = &candidate;
    // The same conditions decide in currentChoice whether the destination becomes Server, so the
    // description and the run agree. The folder test comes second, so the folder is examined only
    // for this card.
    const bool server = destination == Destination::OtherFolder && otherFolderHoldsServer();
    std::string description =
        release ? describe(server && setUpServer ? Destination::Server : destination, *release) : std::string();
    if (release && ready != nullptr && updateProfile)
        description =
            destination == Destination::ModrinthApp
                // TRANSLATORS: %1$s is the name of a Modrinth App profile.
                ? catalog::tr("Updates ZARNITH in %1$s, the profile that already has it. Worlds, settings and other "
                              "mods stay.",
                              ready->name)
                // TRANSLATORS: %1$s is the name of a CurseForge instance.
                : catalog::tr("Updates ZARNITH in %1$s, the instance that already has it. Worlds, settings and other "
                              "mods stay.",
                              ready->name);
    // What follows the description says what installing will do: it is measured first, and the
    // description takes the lines that are left, losing its last sentences first.
    const float line = ui.px(21);
    const float k = iconPixel(ui, 12);
    const float stateX = innerX + 12.0f * k + ui.px(8);
    // Used here only for its height. drawStateLine works out the same line again from the same
    // inputs, with the same font size, text start and limit of three lines; a change to one must
    // be made in the other.
    const StateLine stateLineNow =
        stateLine(copies.destinations[static_cast<size_t>(destination)], currentChoice(), releaseKnowledge());
    const ui::TextStyle stateProbe{&ui.fonts->regular, ui.px(14), 0.0f, ui::kBone};
    const std::string state = launcher.found ? catalog::tr("Found on this computer")
                              : destination == Destination::OtherFolder
                                  ? catalog::tr("Choose the mods folder of the game that should run ZARNITH.")
                                  // TRANSLATORS: %1$s is a launcher's name.
                                  : catalog::tr("Not found here. Start %1$s once, or choose its folder.",
                                                destinationName(destination));
    const float stateHeight =
        stateLineNow.tone != StateLine::Tone::None
            ? static_cast<float>(fitMessage(stateProbe, stateLineNow.text, std::max(0.0f, innerX + inner - stateX), 3)
                                     .size()) * line
            : static_cast<float>(ui::wrapText(stateProbe, state, innerX + inner - stateX).size()) * line;
    const ui::TextStyle why{&ui.fonts->regular, ui.px(14), 0.0f, ui::kMist};
    std::vector<std::string> whyLines;
    // Explains why nothing can be updated, using the first candidate only. It needs the release to
    // state the reason, and it never appears together with the update check box, which requires a
    // ready candidate.
    if (ready == nullptr && release && !candidates.empty()) {
        const UpdateCandidate& first = candidates.front();
        const std::string text =
            destination == Destination::ModrinthApp
                // TRANSLATORS: %1$s is a Modrinth App profile's name, %2$s why it can't be updated.
                ? catalog::tr("%1$s can't be updated: %2$s. Installing builds a new profile.", first.name,
                              notReadyReason(first, *release))
                // TRANSLATORS: %1$s is a CurseForge instance's name, %2$s why it can't be updated.
                : catalog::tr("%1$s can't be updated: %2$s. Installing builds a new instance.", first.name,
                              notReadyReason(first, *release));
        whyLines = fitMessage(why, text, inner, 4);
    }
    // Estimates the height of a check row whose label may wrap: 24 for the first line and 22 for
    // each further one, so three lines take 24 + 44 = 68. The test for zero lines keeps the
    // unsigned subtraction from wrapping round to a huge count.
    const auto checkHeight = [&](std::string_view text) {
        const ui::TextStyle labelStyle{&ui.fonts->bold, ui.px(16), 0.0f, ui::kBone};
        const std::size_t lines = ui::wrapText(labelStyle, text, inner - ui.px(24) - ui.px(16)).size();
        return ui.px(24) + static_cast<float>(lines > 0 ? lines - 1 : 0) * ui.px(22);
    };
    // These are the steps y takes further down: 14 before the folder row, 22 for that row, then
    // the state line, with 16 kept free at the bottom. Changing a gap in the drawing code means
    // changing it here as well.
    float after = ui.px(14) + ui.px(22) + stateHeight + ui.px(16);
    if (ready != nullptr)
        after += ui.px(14) + checkHeight(catalog::tr("Update %1$s", ready->name));
    else if (!whyLines.empty())
        after += ui.px(8) + static_cast<float>(whyLines.size()) * line;
    if (destination == Destination::MinecraftLauncher) {
        after += ui.px(14) + checkHeight(catalog::tr("Add a ZARNITH installation"));
        // The second row counts only while the first is ticked, just as it is drawn only then.
        if (createInstallation)
            after += ui.px(8) + checkHeight(catalog::tr("Give it its own game folder"));
    }
    const float room = rect.Max.y - y - after;
    // Room for 70 with lines of 21 gives 3 lines. The comparison comes first because a negative
    // room, as in a low window, can't be converted to an unsigned count.
    const std::size_t descriptionLines = room > line ? static_cast<std::size_t>(room / line) : 0;
    // The panel's text is kept inside it: the fit test sees any line the panel would cut.
    const ui::TextBox panelBox(rect.Min, rect.Max);
    if (description.empty()) {
        y += line; // no release yet: the line stays, so the panel does not jump when it comes
    } else if (descriptionLines > 0) {
        for (const std::string& text : fitMessage(body, description, inner, descriptionLines)) {
            ui::drawText(list, body, ImVec2(innerX, y), line, text);
            y += line;
        }
    }

    y += ui.px(14);
    const ui::TextStyle label{&ui.fonts->bold, ui.px(12), 0.08f, ui::kMist};
    const std::string folderLabel = catalog::tr("FOLDER");
    ui::drawText(list, label, ImVec2(innerX, y), ui.px(18), folderLabel);
    // The links follow the measured width of the label, and Manage follows that of the first link,
    // so longer translations push them right instead of overlapping.
    const float linkX = std::round(innerX + ui::textWidth(label, folderLabel) + ui.px(16));
    const std::string folderLink = launcher.folder.empty() ? catalog::tr("Choose") : catalog::tr("Change");
    if (ui::textLink(ui, "##choose-folder", ImVec2(linkX, y), ui.px(18), folderLink).clicked)
        pickFolderFor(destination);
    // Only where ZARNITH is already: elsewhere the panel stays as it always was.
    bool manage = false;
    // The click is only remembered here and acted on after PopClipRect, so the rest of the panel
    // is still drawn from the state it was measured with.
    if (!copies.destinations[static_cast<size_t>(destination)].copies.empty())
        manage = ui::textLink(ui, "##manage", ImVec2(linkX + ui::textLinkWidth(ui, folderLink) + ui.px(16), y), ui.px(18),
                              catalog::tr("Manage"))
                     .clicked;

    y += ui.px(22);
    // A height of 0 means there is nothing to say about copies in this destination, and the plain
    // line about whether its folder was found takes the place.
    if (const float used = drawStateLine(ui, innerX, y, inner); used > 0.0f) {
        y += used;
    } else {
        const ImU32 color = launcher.found ? ui::kMoss : ui::kCopperLight;
        ui::drawIcon(list, launcher.found ? ui::Icon::Check : ui::Icon::Signpost,
                     ImVec2(innerX, std::round(y + line / 2.0f - 6.0f * k)), k, color, color);
        const ui::TextStyle stateStyle{&ui.fonts->regular, ui.px(14), 0.0f, color};
        y += ui::drawWrapped(list, stateStyle, ImVec2(stateX, y), innerX + inner - stateX, line, state);
    }

    if (ready != nullptr) {
        y += ui.px(14);
        y += ui::checkRow(ui, "##update-profile", ImVec2(innerX, y), inner,
                          // TRANSLATORS: a check box; %1$s is the name of a profile or instance.
                          catalog::tr("Update %1$s", ready->name), "",
                          updateProfile);
    } else if (!whyLines.empty()) {
        y += ui.px(8);
        for (const std::string& text : whyLines) {
            ui::drawText(list, why, ImVec2(innerX, y), line, text);
            y += line;
        }
    }

    // The tick is read by currentChoice, which then turns the destination into Server; left
    // unticked, the folder just receives the .jar.
    if (server) {
        y += ui.px(14);
        // TRANSLATORS: a check box in the details of Another folder, when that folder holds a Minecraft server.
        y += ui::checkRow(ui, "##server-setup", ImVec2(innerX, y), inner, catalog::tr("Set this folder up as a Fabric server"),
                          "", setUpServer);
    }
    if (destination == Destination::MinecraftLauncher) {
        y += ui.px(14);
        y += ui::checkRow(ui, "##create-installation", ImVec2(innerX, y), inner, catalog::tr("Add a ZARNITH installation"), "",
                          createInstallation);
        // Tested after the row above, so that ticking it can show the second row at once.
        // ownGameFolder keeps its value while hidden, and currentChoice ignores it unless
        // createInstallation is set.
        if (createInstallation) {
            y += ui.px(8);
            ui::checkRow(ui, "##own-folder", ImVec2(innerX, y), inner, catalog::tr("Give it its own game folder"), "",
                         ownGameFolder);
        }
    }
    list->PopClipRect();
    if (manage)
        showManage();
}

// Falls back to the Minecraft Launcher without a choice, as currentChoice does, so the copies and
// the choice being compared belong to the same destination. The caller must advance its own y by
// the result.
float App::drawStateLine(const ui::Ui& ui, float x, float y, float width) {
    const Destination destination = hasChoice ? chosen : Destination::MinecraftLauncher;
    const StateLine state =
        stateLine(copies.destinations[static_cast<size_t>(destination)], currentChoice(), releaseKnowledge());
    // These defaults are the look of the Replace tone, whose case changes nothing.
    ImU32 color = ui::kBone;
    ui::Icon icon = ui::Icon::ArrowRight;
    switch (state.tone) {
    case StateLine::Tone::None:
        return 0.0f;
    case StateLine::Tone::Checking:
        color = ui::kMist;
        icon = ui::Icon::Hourglass;
        break;
    case StateLine::Tone::Good:
        color = ui::kMoss;
        icon = ui::Icon::Check;
        break;
    case StateLine::Tone::Replace:
        break;
    case StateLine::Tone::Warning:
        color = ui::kCopperLight;
        icon = ui::Icon::Signpost;
        break;
    }
    const float k = iconPixel(ui, 12);
    const float line = ui.px(21);
    ui::drawIcon(ui.drawList, icon, ImVec2(x, std::round(y + line / 2.0f - 6.0f * k)), k, color, color);
    const float textX = x + 12.0f * k + ui.px(8);
    const ui::TextStyle style{&ui.fonts->regular, ui.px(14), 0.0f, color};
    // Three lines at most, so the result is never more than 63 at scale 1, the same limit the
    // details panel reserves for.
    const std::vector<std::string> lines = fitMessage(style, state.text, std::max(0.0f, x + width - textX), 3);
    float used = 0.0f;
    for (const std::string& text : lines) {
        ui::drawText(ui.drawList, style, ImVec2(textX, y + used), line, text);
        used += line;
    }
    return used;
}

} // namespace zarnith
