#include "app/app.h"
#include "app/draw_helpers.h"
#include "app/installed_text.h"
#include "catalog/catalog.h"
#include "format/format.h"
#include "host/fonts.h"
#include "host/palette.h"
#include "files/files.h"
#include "release/versions.h"
#include "ui/shapes.h"
#include "ui/widgets.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace zarnith {

namespace {

namespace fs = std::filesystem;

// How long a screenshot frame waits for the listing, so that the picture does not depend on how
// fast the disk answered. Only the preview waits; the window never does.
constexpr double kPreviewListingSeconds = 20.0;
// Lines of a removal's report shown above the list; the rest are counted.
constexpr std::size_t kReportLines = 4;

// Decides whether a removal names one instance or covers the whole folder, and which question is
// asked first. Prism Launcher counts here, though updateCandidatesOf leaves it out.
bool hasInstances(Destination destination) {
    return destination == Destination::PrismLauncher || destination == Destination::ModrinthApp ||
           destination == Destination::CurseForge;
}

// One line of the removal report, and its colour.
struct ReportLine {
    std::string text;
    ImU32 color = ui::kBone;
    bool sentence = false; // wrapped onto two lines rather than shortened: a failure's words
};

// A report line names paths inside the launcher's folder from there: the title already says
// which folder, and the narrow window keeps the part that differs.
std::string insideFolder(const std::string& line, const std::string& folder) {
    // The folder is made to end in exactly one slash, so only whole path parts match: with
    // "/a/b//" the line "/a/b/mods/x.jar" becomes "mods/x.jar", while "/a/bc/x.jar" stays as it
    // is.
    std::string prefix = folder;
    while (prefix.size() > 1 && prefix.back() == '/')
        prefix.pop_back();
    prefix += '/';
    return line.starts_with(prefix) ? line.substr(prefix.size()) : line;
}

// Lines come in the order removed, left, outcome, and are then cut to the limit. What falls off
// the end is only counted, and that can include the outcome's closing sentence.
std::vector<ReportLine> reportLines(const RemovalReport& report, const std::string& folder) {
    std::vector<ReportLine> lines;
    const Removal& removal = report.removal;
    for (const catalog::Message& line : removal.removed)
        // TRANSLATORS: %1$s is what was removed: a file or an entry of a launcher's list.
        lines.push_back({catalog::tr("Removed %1$s", insideFolder(line.str(), folder)), ui::kBone});
    for (const catalog::Message& line : removal.left)
        // TRANSLATORS: %1$s is what was left in place, with the reason.
        lines.push_back({catalog::tr("Left %1$s", insideFolder(line.str(), folder)), ui::kCopperLight});
    switch (removal.outcome) {
    case Removal::Outcome::Removed:
        lines.push_back({catalog::tr("Worlds, settings and other mods are as they were."), ui::kMoss});
        break;
    case Removal::Outcome::NothingFound:
        // TRANSLATORS: %1$s is a folder's path.
        lines.push_back({catalog::tr("Nothing of ZARNITH was found in %1$s.", folder), ui::kMist});
        break;
    case Removal::Outcome::Failed:
        // Put first so that the cut below can't drop the reason for the failure.
        lines.insert(lines.begin(), {removal.error.str(), ui::kCopperLight, true});
        break;
    }
    if (lines.size() > kReportLines) {
        // One line is given up for the count itself: with 6 lines and a limit of 4, the first 3
        // stay and the last says 3 more. Exactly 4 lines are shown whole.
        const std::size_t more = lines.size() - (kReportLines - 1);
        lines.resize(kReportLines - 1);
        // TRANSLATORS: after the first lines of a removal's report; %1$s is how many lines are not shown.
        lines.push_back({catalog::trn("and %1$s more", "and %1$s more", more, more), ui::kMist});
    }
    return lines;
}

// One whole title per destination: languages put an article or a case of their own on each name.
std::string manageTitle(Destination destination) {
    switch (destination) {
    case Destination::MinecraftLauncher:
        // TRANSLATORS: the Manage view's title, shown in capitals, as are the next four.
        return catalog::tr("ZARNITH in the Minecraft Launcher");
    case Destination::CurseForge:
        return catalog::tr("ZARNITH in CurseForge");
    case Destination::ModrinthApp:
        return catalog::tr("ZARNITH in the Modrinth App");
    case Destination::PrismLauncher:
        return catalog::tr("ZARNITH in Prism Launcher");
    case Destination::OtherFolder:
    case Destination::Server: // no card of its own: a server is another folder to the window
        break;
    }
    return catalog::tr("ZARNITH in this folder");
}

} // namespace

void App::pollInstalled() {
    if (!installed)
        return;
    if (config.preview)
        installed->waitIdle(kPreviewListingSeconds);
    if (installed->generation() == copies.generation)
        return;
    copies = installed->state();
    // Rows in the order a player reads names: "Pack 2" before "Pack 10".
    for (DestinationCopies& destination : copies.destinations)
        std::stable_sort(destination.copies.begin(), destination.copies.end(),
                         [](const CopyRow& a, const CopyRow& b) {
                             if (a.copy.instance != b.copy.instance)
                                 return format::naturalLess(a.copy.instance, b.copy.instance);
                             return format::naturalLess(a.copy.copy.path, b.copy.copy.path);
                         });
}

const std::vector<UpdateCandidate>& App::updateCandidatesOf(Destination destination) const {
    static const std::vector<UpdateCandidate> none;
    if (!release || (destination != Destination::ModrinthApp && destination != Destination::CurseForge))
        return none;
    CandidateCache& cache = candidateCache;
    if (!cache.valid || cache.generation != copies.generation || cache.sequence != release->sequence ||
        cache.sha256 != release->sha256) {
        cache = CandidateCache{true, copies.generation, release->sequence, release->sha256, {}};
    }
    std::optional<std::vector<UpdateCandidate>>& list = cache.lists[static_cast<std::size_t>(destination)];
    if (!list) {
        Installed listed;
        for (const CopyRow& row : copies.destinations[static_cast<std::size_t>(destination)].copies)
            listed.copies.push_back(row.copy);
        list = updateCandidates(listed, *release);
    }
    return *list;
}

// The result points into release and releases, so it is built afresh where it is needed and must
// not be kept after either of them changes.
ReleaseKnowledge App::releaseKnowledge() const {
    ReleaseKnowledge knowledge;
    knowledge.offered = release ? &*release : nullptr;
    knowledge.list = releases.get();
    // No list and no error means that the list is still awaited, which rowPending reports as
    // checking. Only an error without a list counts as failed.
    knowledge.failed = !releases && !releaseError.empty();
    knowledge.profileId = config.source.profileId;
    return knowledge;
}

void App::showManage() {
    if (!hasChoice)
        choose(Destination::MinecraftLauncher);
    view = View::Manage;
    notice = {};
    confirming = ManageAction::None;
    manageScroll = 0.0f;
    manageNote = {};
}

// Only records what was asked; nothing happens to the files until confirmAction. The row is an
// index into the present listing, so its users test it against the number of rows again. An
// earlier note is cleared to make room for what comes next.
void App::askAction(ManageAction action, std::size_t row) {
    confirming = action;
    confirmRow = row;
    manageNote = {};
}

std::optional<InstallChoice> App::updateChoice(std::size_t row) const { return rowUpdate(row).choice; }

RowUpdate App::rowUpdate(std::size_t row) const {
    const Destination destination = hasChoice ? chosen : Destination::MinecraftLauncher;
    const std::vector<CopyRow>& rows = copies.destinations[static_cast<std::size_t>(destination)].copies;
    RowUpdate update;
    if (row >= rows.size() || !rows[row].copy.copy.readable())
        return update; // the row says it can't be read
    const CopyRow& copy = rows[row];
    if (!release) {
        update.reason = catalog::tr("No update without the release list");
        return update;
    }
    InstallChoice result = currentChoice();
    result.instance.clear();
    if (destination == Destination::ModrinthApp || destination == Destination::CurseForge) {
        for (const UpdateCandidate& candidate : updateCandidatesOf(destination)) {
            if (candidate.instance != copy.copy.instance)
                continue;
            switch (candidate.fit) {
            case UpdateCandidate::Fit::Ready:
                result.instance = candidate.instance;
                break;
            case UpdateCandidate::Fit::OtherMinecraft:
                // TRANSLATORS: why a Manage row has no Update; %1$s is a Minecraft version.
                update.reason = catalog::tr("No update: this release is for Minecraft %1$s", release->minecraft);
                break;
            case UpdateCandidate::Fit::OtherLoader:
                // TRANSLATORS: why a Manage row has no Update; %1$s is a mod loader ("Fabric").
                update.reason = catalog::tr("No update: this release needs %1$s Loader",
                                            format::loaderName(release->loader));
                break;
            case UpdateCandidate::Fit::LoaderTooOld:
                // TRANSLATORS: why a Manage row has no Update; %1$s is a mod loader ("Fabric"), %2$s a requirement ("0.16.5 or newer").
                update.reason = catalog::tr("No update: this release needs %1$s Loader %2$s",
                                            format::loaderName(release->loader),
                                            format::requirement(release->loaderRequirement));
                break;
            case UpdateCandidate::Fit::VersionsUnknown:
                update.reason = catalog::tr("No update while its versions are unknown; installing builds a new profile");
                break;
            }
        }
    }
    if (destination == Destination::MinecraftLauncher) {
        // Only the jar is replaced, unless the ZARNITH installation uses this folder: then it is
        // written again for the new loader, with the game folder it has. A folder it doesn't use
        // would have to become its game folder, so it is not offered.
        const fs::path parent = pathFromUtf8(copy.copy.copy.path).parent_path().lexically_normal();
        const fs::path folder = pathFromUtf8(result.folder);
        const bool used = !copy.copy.versionId.empty();
        if (parent == (folder / "mods").lexically_normal()) {
            result.createInstallation = used;
            result.ownGameFolder = false;
        } else if (used && parent == (folder / "zarnith" / "mods").lexically_normal()) {
            result.createInstallation = true;
            result.ownGameFolder = true;
        } else {
            update.reason = catalog::tr("No update: the ZARNITH installation doesn't use this folder");
            return update;
        }
        update.changesEntry = used;
    }
    if (!installReplaces(result, copy, release->fileName)) {
        if (destination == Destination::PrismLauncher)
            update.reason = catalog::tr("No update: installing updates only the ZARNITH instance");
        return update;
    }
    const ReleaseKnowledge knowledge = releaseKnowledge();
    const int order = compareVersions(copy.copy.copy.version, release->version);
    if (order > 0) {
        // TRANSLATORS: why a Manage row has no Update; %1$s is the version on offer.
        update.reason = catalog::tr("No update: newer than %1$s, the release on offer",
                                    std::string(format::versionCore(release->version)));
        return update;
    }
    if (order == 0 && (rowPending(copy, knowledge) || rowState(copy, knowledge) == CopyState::Intact))
        return update; // nothing to update; the state says why
    update.choice = std::move(result);
    return update;
}

void App::confirmAction() {
    const Destination destination = hasChoice ? chosen : Destination::MinecraftLauncher;
    const std::vector<CopyRow>& rows = copies.destinations[static_cast<std::size_t>(destination)].copies;
    const ManageAction action = confirming;
    // Cleared before anything else, so the question closes whichever way the method ends.
    confirming = ManageAction::None;
    // A new listing may have shortened the rows since the question was asked.
    if (confirmRow >= rows.size())
        return;
    if (action == ManageAction::Update) {
        // Worked out again rather than kept from the time of the click: the copy, its digest or
        // the release may have changed, and then nothing is started.
        if (std::optional<InstallChoice> update = updateChoice(confirmRow))
            startInstallWith(std::move(*update), now);
        return;
    }
    if (action != ManageAction::Remove)
        return;
    // The preview shows the whole dialogue but stops short of the worker; the note takes the place
    // of a removal report.
    if (config.preview) {
        manageNote = catalog::msg("Preview: nothing was removed.");
        return;
    }
    // This only queues the removal. Its progress and result come back through pollInstalled,
    // followed by a fresh listing of the folder. Launchers without instances get no instance name,
    // matching the question that speaks of the whole folder.
    installed->remove(folders[static_cast<std::size_t>(destination)],
                      hasInstances(destination) ? rows[confirmRow].copy.instance : std::string());
}

void App::drawManage(const ui::Ui& ui, const ImRect& rect) {
    ImDrawList* list = ui.drawList;
    list->AddRectFilled(rect.Min, rect.Max, ui::kStone);
    const float margin = ui.px(40);
    const float columnX = rect.Min.x + margin;
    const float column = rect.GetWidth() - 2.0f * margin;
    const Destination destination = hasChoice ? chosen : Destination::MinecraftLauncher;
    const Launcher& launcher = folders[static_cast<std::size_t>(destination)];
    const DestinationCopies& here = copies.destinations[static_cast<std::size_t>(destination)];
    const ReleaseKnowledge knowledge = releaseKnowledge();

    // A long translation of the title steps down to the next pixel size rather than lose words.
    const std::string titleText = format::upper(manageTitle(destination));
    PixelTitle title = pixelTitle(ui, 33);
    if (ui::textWidth(title.style, titleText) > column)
        title = pixelTitle(ui, 22);
    const float titleTop = rect.Min.y + ui.px(24);
    drawTitleLine(ui, title, ImVec2(columnX, titleTop), ui.px(40), ui::ellipsizeMiddle(title.style, titleText, column));
    const float subtitleTop = titleTop + ui.px(46);
    const ui::TextStyle mist{&ui.fonts->regular, ui.px(14), 0.0f, ui::kMist};
    ui::drawText(list, mist, ImVec2(columnX, subtitleTop), ui.px(22),
                 ui::ellipsizeMiddle(mist, launcher.folder, column));
    float y = subtitleTop + ui.px(22) + ui.px(16);

    // What the last removal here did, or that one is under way.
    const float reportLine = ui.px(21);
    std::vector<ReportLine> report;
    const std::optional<RemovalReport>& removal = copies.removal;
    if (!manageNote.empty())
        report.push_back({manageNote.str(), ui::kMist});
    else if (removal && removal->destination == destination && !removal->finished)
        report.push_back({catalog::tr("Removing ZARNITH\u2026"), ui::kMist});
    else if (removal && removal->destination == destination)
        report = reportLines(*removal, launcher.folder);
    for (const ReportLine& line : report) {
        const ui::TextStyle style{&ui.fonts->regular, ui.px(14), 0.0f, line.color};
        const std::vector<std::string> parts = line.sentence ? fitMessage(style, line.text, column, 2)
                                                             : std::vector<std::string>{
                                                                   shortenLine(style, line.text, column)};
        for (const std::string& part : parts) {
            ui::drawText(list, style, ImVec2(columnX, y), reportLine, part);
            y += reportLine;
        }
    }
    if (!report.empty())
        y += ui.px(12);

    // The buttons fix the bottom of the list, so they are measured first and drawn last, after
    // the rows in keyboard order.
    const ui::ButtonSpec back{catalog::tr("Back"), ui::ButtonKind::Secondary, ui::ButtonSize::Medium,
                              ui::Icon::ArrowLeft, true};
    const ImVec2 backSize = ui::blockButtonSize(ui, back);
    const float buttonTop = rect.Max.y - ui.px(24) - backSize.y;
    // A question stands whole across the column, between the list and the buttons that answer it.
    std::string yesLabel;
    const std::string question = manageQuestion(yesLabel);
    const ui::TextStyle questionStyle{&ui.fonts->regular, ui.px(14), 0.0f, ui::kBone};
    const float questionLine = ui.px(21);
    const std::vector<std::string> questionLines =
        question.empty() ? std::vector<std::string>{} : fitMessage(questionStyle, question, column, 3);
    const float questionHeight =
        questionLines.empty() ? 0.0f : static_cast<float>(questionLines.size()) * questionLine + ui.px(12);
    const ImRect box(columnX, y, columnX + column,
                     std::max(y + ui.px(60), buttonTop - ui.px(16) - questionHeight));
    ui::stonePanel(ui, box);
    float questionY = box.Max.y + ui.px(16);
    for (const std::string& line : questionLines) {
        ui::drawText(list, questionStyle, ImVec2(columnX, questionY), questionLine, line);
        questionY += questionLine;
    }

    const float rowHeight = ui.px(66);
    const float inset = ui.px(16);
    const float rowsTop = box.Min.y + ui.px(4);
    const std::size_t count = here.copies.size();
    const std::size_t visible =
        std::max<std::size_t>(1, static_cast<std::size_t>((box.GetHeight() - ui.px(8)) / rowHeight));
    const float maxOffset = count > visible ? static_cast<float>(count - visible) : 0.0f;

    const ui::ButtonSpec removeSpec{catalog::tr("Remove"), ui::ButtonKind::Secondary, ui::ButtonSize::Small,
                                    std::nullopt, true};
    const ImVec2 removeSize = ui::blockButtonSize(ui, removeSpec);
    const ui::ButtonSpec updateSpec{catalog::tr("Update"), ui::ButtonKind::Secondary, ui::ButtonSize::Small,
                                    std::nullopt, true};
    const ImVec2 updateSize = ui::blockButtonSize(ui, updateSpec);
    const float buttonsLeft = box.Max.x - inset - removeSize.x - ui.px(12) - updateSize.x;
    const float textWidth = std::max(0.0f, buttonsLeft - ui.px(16) - (box.Min.x + inset));

    // Every row's buttons take part in keyboard navigation, also those scrolled out of the list,
    // so that the keys reach every row; the list follows the focus. Which row holds it:
    const ImGuiID focus = ImGui::GetFocusID();
    std::optional<std::size_t> focusRow;
    bool focusOnUpdate = false;
    for (std::size_t i = 0; i < count && focus != 0 && !focusRow; ++i) {
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::GetID("##remove") == focus)
            focusRow = i;
        else if (ImGui::GetID("##update") == focus)
            focusRow = i, focusOnUpdate = true;
        ImGui::PopID();
    }
    // Page Up and Page Down move the focus a list's height; the keys are kept from Dear ImGui's
    // own paging, which measures the whole window.
    constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);
    std::size_t pageTo = kNoRow;
    if (focusRow) {
        const ImGuiID keys = ImGui::GetID("##manage-page-keys");
        ImGui::SetKeyOwner(ImGuiKey_PageUp, keys);
        ImGui::SetKeyOwner(ImGuiKey_PageDown, keys);
        if (ImGui::IsKeyPressed(ImGuiKey_PageDown, ImGuiInputFlags_Repeat, keys))
            pageTo = std::min(count - 1, *focusRow + visible);
        else if (ImGui::IsKeyPressed(ImGuiKey_PageUp, ImGuiInputFlags_Repeat, keys))
            pageTo = *focusRow > visible ? *focusRow - visible : 0;
        if (pageTo == *focusRow)
            pageTo = kNoRow;
    }
    // The row a question is about stays in sight while the question takes room from the list.
    if (!questionLines.empty()) {
        const float asked = static_cast<float>(confirmRow);
        if (asked < std::round(manageScroll))
            manageScroll = asked;
        else if (asked >= std::round(manageScroll) + static_cast<float>(visible))
            manageScroll = asked + 1.0f - static_cast<float>(visible);
    }
    if (focus != manageFocus && focusRow) {
        if (static_cast<float>(*focusRow) < std::round(manageScroll))
            manageScroll = static_cast<float>(*focusRow);
        else if (static_cast<float>(*focusRow) >= std::round(manageScroll) + static_cast<float>(visible))
            manageScroll = static_cast<float>(*focusRow + 1 - visible);
    }
    manageFocus = focus;

    // The text side of the rows scrolls under the wheel; the buttons stay outside the region so
    // clicks reach them. The keys move through the rows' buttons instead, so the region is no stop.
    ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true);
    ui::scrollRegion(ui, "##manage-rows", ImRect(box.Min.x, rowsTop, buttonsLeft - ui.px(8), box.Max.y - ui.px(4)),
                     manageScroll, maxOffset, static_cast<float>(visible) - 1.0f);
    ImGui::PopItemFlag();
    ui::scrollBar(ui, ImRect(box.Max.x - ui.px1(6) - ui.px(4), rowsTop, box.Max.x - ui.px(4), box.Max.y - ui.px(4)),
                  std::round(manageScroll), static_cast<float>(visible), static_cast<float>(count), ui::kCharcoal,
                  ui::kSlate);

    const ui::TextStyle placeStyle{&ui.fonts->bold, ui.px(16), 0.0f, ui::kBone};
    if (count == 0) {
        const bool looking = here.stage == DestinationCopies::Stage::Listing;
        const std::string text =
            looking ? catalog::tr("Looking for ZARNITH\u2026") : catalog::tr("No ZARNITH was found here.");
        ui::drawText(list, mist, ImVec2(box.Min.x + inset, box.Min.y + ui.px(12)), ui.px(22), text);
    }
    const std::size_t first = static_cast<std::size_t>(std::round(manageScroll));
    // Rows outside the list are laid out above and below it, clipped away: neither drawn nor
    // under the mouse, yet in their place for the arrow keys. They must not make the window
    // scrollable, so the window forgets how far down they reached.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 contentEnd = window->DC.CursorMaxPos;
    const float rowsBottom = rowsTop + static_cast<float>(std::min(visible, count)) * rowHeight;
    ImGui::PushClipRect(ImVec2(box.Min.x, rowsTop - ui.px(4)), ImVec2(box.Max.x, rowsBottom + ui.px(4)), true);
    const bool removing = removal && !removal->finished;
    for (std::size_t i = 0; i < count; ++i) {
        const CopyRow& row = here.copies[i];
        const bool shown = i >= first && i < first + visible;
        const float top = rowsTop + (static_cast<float>(i) - static_cast<float>(first)) * rowHeight;
        const RowUpdate update = rowUpdate(i);
        if (shown) {
            if (i > first)
                list->AddRectFilled(ImVec2(box.Min.x + inset, top), ImVec2(box.Max.x - inset, top + ui.px1(1)),
                                    ui::kCharcoal);
            const float textX = box.Min.x + inset;
            ui::drawText(list, placeStyle, ImVec2(textX, top + ui.px(5)), ui.px(22),
                         ui::ellipsizeMiddle(placeStyle, copyTitle(row.copy, here.folder),
                                             update.choice ? textWidth
                                                           : std::max(0.0f, box.Max.x - inset - removeSize.x -
                                                                                ui.px(16) - textX)));
            const bool warn = !row.copy.copy.readable() ||
                              (!rowPending(row, knowledge) && rowState(row, knowledge) == CopyState::Changed);
            const ui::TextStyle stateStyle{&ui.fonts->regular, ui.px(13), 0.0f,
                                           warn ? ui::kCopperLight : ui::kMist};
            // The state, then what the launcher records for the place; the reason there is no
            // Update has a line of its own, so that it is never what gets shortened away.
            // Without an Update button the row's text may reach the Remove button.
            const float rowWidth = update.choice ? textWidth
                                                 : std::max(0.0f, box.Max.x - inset - removeSize.x - ui.px(16) - textX);
            std::string state = copyStateText(row, knowledge);
            if (const std::string versions = copyVersionsText(row.copy, here.folder);
                !versions.empty() && ui::textWidth(stateStyle, state + " \u00b7 " + versions) <= rowWidth)
                state += " \u00b7 " + versions;
            ui::drawText(list, stateStyle, ImVec2(textX, top + ui.px(27)), ui.px(18),
                         shortenLine(stateStyle, state, rowWidth));
            if (!update.reason.empty()) {
                const ui::TextStyle reasonStyle{&ui.fonts->regular, ui.px(13), 0.0f, ui::kMist};
                ui::drawText(list, reasonStyle, ImVec2(textX, top + ui.px(45)), ui.px(18),
                             shortenLine(reasonStyle, update.reason, rowWidth));
            }
        }

        ImGui::PushID(static_cast<int>(i));
        const float buttonY = std::round(top + (rowHeight - removeSize.y) / 2.0f);
        ui::ButtonSpec remove = removeSpec;
        remove.enabled = row.copy.copy.readable() && !removing;
        const bool pageHere = pageTo == i;
        if (pageHere && (!focusOnUpdate || !update.choice))
            ImGui::SetKeyboardFocusHere();
        if (ui::blockButton(ui, "##remove", ImVec2(box.Max.x - inset - removeSize.x, buttonY), remove).clicked)
            askAction(ManageAction::Remove, i);
        if (update.choice) {
            ui::ButtonSpec button = updateSpec;
            const bool repair = compareVersions(row.copy.copy.version, release->version) == 0;
            button.label = repair ? catalog::tr("Repair") : catalog::tr("Update");
            const ImVec2 size = ui::blockButtonSize(ui, button);
            button.enabled = !removing;
            if (pageHere && focusOnUpdate)
                ImGui::SetKeyboardFocusHere();
            if (ui::blockButton(ui, "##update", ImVec2(buttonsLeft + updateSize.x - size.x, buttonY), button).clicked)
                askAction(ManageAction::Update, i);
        }
        ImGui::PopID();
    }
    ImGui::PopClipRect();
    window->DC.CursorMaxPos = contentEnd;

    // Escape closes a question first, then the view, unless it is cancelling a press.
    const bool escape = ImGui::IsKeyPressed(ImGuiKey_Escape, false) && ImGui::GetActiveID() == 0;
    const bool backClicked = ui::blockButton(ui, "##manage-back", ImVec2(columnX, buttonTop), back).clicked;
    if (escape && !backClicked && confirming != ManageAction::None) {
        confirming = ManageAction::None;
    } else if (backClicked || escape) {
        confirming = ManageAction::None;
        view = View::Chooser;
        return;
    }
    drawManageMessage(ui, ImRect(columnX + backSize.x + ui.px(24), buttonTop, columnX + column, buttonTop + backSize.y));
}

std::string App::manageQuestion(std::string& yesLabel) const {
    const Destination destination = hasChoice ? chosen : Destination::MinecraftLauncher;
    const std::vector<CopyRow>& rows = copies.destinations[static_cast<std::size_t>(destination)].copies;
    if (confirming == ManageAction::None || confirmRow >= rows.size())
        return {};
    const CopyRow& row = rows[confirmRow];
    const std::string place = copyPlace(row.copy, copies.destinations[static_cast<std::size_t>(destination)].folder);
    ui::ButtonSpec yes{catalog::tr("Remove"), ui::ButtonKind::Primary, ui::ButtonSize::Small, std::nullopt, true};
    std::string question;
    if (confirming == ManageAction::Update && release) {
        const std::string offered(format::versionCore(release->version));
        const bool repair = compareVersions(row.copy.copy.version, release->version) == 0;
        const std::string loader = format::loaderName(release->loader);
        if (rowUpdate(confirmRow).changesEntry)
            question = repair
                           // TRANSLATORS: %1$s is a version, %2$s the folder of the copy ("zarnith/mods"), %3$s a mod loader ("Fabric").
                           ? catalog::tr("Repair ZARNITH %1$s in %2$s? The ZARNITH installation keeps its game folder "
                                         "and is set to the %3$s Loader this release needs.",
                                         offered, place, loader)
                           // TRANSLATORS: %1$s is the version there, %2$s the folder of the copy ("zarnith/mods"),
                           // %3$s the version on offer, %4$s a mod loader ("Fabric").
                           : catalog::tr("Replace ZARNITH %1$s in %2$s with %3$s? The ZARNITH installation keeps its "
                                         "game folder and is set to the %4$s Loader the new version needs.",
                                         row.copy.copy.version, place, offered, loader);
        else
            question =
                repair
                    // TRANSLATORS: %1$s is a version, %2$s where the copy is (an instance or a folder).
                    ? catalog::tr("Repair ZARNITH %1$s in %2$s? Worlds, settings and other mods stay.", offered, place)
                    // TRANSLATORS: %1$s is the version there, %2$s where it is (an instance or a folder),
                    // %3$s the version on offer.
                    : catalog::tr("Replace ZARNITH %1$s in %2$s with %3$s? Worlds, settings and other mods stay.",
                                  row.copy.copy.version, place, offered);
        yes.label = repair ? catalog::tr("Repair") : catalog::tr("Update");
    } else if (hasInstances(destination)) {
        // TRANSLATORS: %1$s is where the copy is (an instance, a profile or a folder).
        question = catalog::tr("Remove ZARNITH from %1$s? Worlds, settings and other mods stay.", place);
    } else if (destination == Destination::MinecraftLauncher) {
        question = catalog::tr("Remove every ZARNITH here and the ZARNITH installation? Worlds, settings and other "
                               "mods stay.");
    } else {
        question = catalog::tr("Remove every ZARNITH from this folder? Other files stay.");
    }
    yesLabel = yes.label;
    return question;
}

void App::drawManageMessage(const ui::Ui& ui, const ImRect& rect) {
    std::string yesLabel;
    if (manageQuestion(yesLabel).empty())
        return;
    ui::ButtonSpec yes{yesLabel, ui::ButtonKind::Primary, ui::ButtonSize::Small, std::nullopt, true};
    yes.enabled = !(copies.removal && !copies.removal->finished);

    const ui::ButtonSpec no{catalog::tr("Cancel"), ui::ButtonKind::Secondary, ui::ButtonSize::Small, std::nullopt, true};
    const ImVec2 yesSize = ui::blockButtonSize(ui, yes);
    const ImVec2 noSize = ui::blockButtonSize(ui, no);
    const float middle = rect.GetCenter().y;
    const float yesX = rect.Max.x - yesSize.x;
    const float noX = yesX - ui.px(12) - noSize.x;
    if (ui::blockButton(ui, "##manage-cancel", ImVec2(noX, std::round(middle - noSize.y / 2.0f)), no).clicked) {
        confirming = ManageAction::None;
        return;
    }
    if (ui::blockButton(ui, "##manage-confirm", ImVec2(yesX, std::round(middle - yesSize.y / 2.0f)), yes).clicked)
        confirmAction();
}

} // namespace zarnith
