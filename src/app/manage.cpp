#include "app/app.h"
#include "app/draw_helpers.h"
#include "app/installed_text.h"
#include "catalog/catalog.h"
#include "format/format.h"
#include "host/fonts.h"
#include "host/palette.h"
#include "install/files.h"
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
    std::string prefix = folder;
    while (prefix.size() > 1 && prefix.back() == '/')
        prefix.pop_back();
    prefix += '/';
    return line.starts_with(prefix) ? line.substr(prefix.size()) : line;
}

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
        lines.insert(lines.begin(), {removal.error.str(), ui::kCopperLight, true});
        break;
    }
    if (lines.size() > kReportLines) {
        const std::size_t more = lines.size() - (kReportLines - 1);
        lines.resize(kReportLines - 1);
        // TRANSLATORS: after the first lines of a removal's report; %1$s is how many lines are not shown.
        lines.push_back({catalog::trn("and %1$s more", "and %1$s more", more, more), ui::kMist});
    }
    return lines;
}

} // namespace

void App::pollInstalled() {
    if (!installed)
        return;
    if (config.preview)
        installed->waitIdle(kPreviewListingSeconds);
    if (installed->generation() != copies.generation)
        copies = installed->state();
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

ReleaseKnowledge App::releaseKnowledge() const {
    ReleaseKnowledge knowledge;
    knowledge.offered = release ? &*release : nullptr;
    knowledge.list = releases.get();
    knowledge.failed = !releases && !releaseError.empty();
    knowledge.profileId = config.source.profileId;
    return knowledge;
}

void App::showManage() {
    if (!hasChoice)
        choose(Destination::MinecraftLauncher);
    view = View::Manage;
    confirming = ManageAction::None;
    manageScroll = 0.0f;
    manageNote = {};
}

void App::askAction(ManageAction action, std::size_t row) {
    confirming = action;
    confirmRow = row;
    manageNote = {};
}

std::optional<InstallChoice> App::updateChoice(std::size_t row) const {
    const Destination destination = hasChoice ? chosen : Destination::MinecraftLauncher;
    const std::vector<CopyRow>& rows = copies.destinations[static_cast<std::size_t>(destination)].copies;
    if (!release || row >= rows.size() || !rows[row].copy.copy.readable())
        return std::nullopt;
    const CopyRow& copy = rows[row];
    InstallChoice result = currentChoice();
    result.instance.clear();
    if (destination == Destination::ModrinthApp || destination == Destination::CurseForge) {
        for (const UpdateCandidate& candidate : updateCandidatesOf(destination))
            if (candidate.instance == copy.copy.instance && candidate.ready())
                result.instance = candidate.instance;
    }
    if (destination == Destination::MinecraftLauncher) {
        // The installation options that put the jar where this copy is.
        const fs::path parent = pathFromUtf8(copy.copy.copy.path).parent_path().lexically_normal();
        const fs::path folder = pathFromUtf8(result.folder);
        if (parent == (folder / "zarnith" / "mods").lexically_normal()) {
            result.createInstallation = true;
            result.ownGameFolder = true;
        } else if (parent == (folder / "mods").lexically_normal()) {
            result.ownGameFolder = false;
        }
    }
    if (!installReplaces(result, copy, release->fileName))
        return std::nullopt;
    const ReleaseKnowledge knowledge = releaseKnowledge();
    const int order = compareVersions(copy.copy.copy.version, release->version);
    if (order > 0)
        return std::nullopt; // never an older release over a newer one
    if (order == 0 && (rowPending(copy, knowledge) || rowState(copy, knowledge) == CopyState::Intact))
        return std::nullopt;
    return result;
}

void App::confirmAction() {
    const Destination destination = hasChoice ? chosen : Destination::MinecraftLauncher;
    const std::vector<CopyRow>& rows = copies.destinations[static_cast<std::size_t>(destination)].copies;
    const ManageAction action = confirming;
    confirming = ManageAction::None;
    if (confirmRow >= rows.size())
        return;
    if (action == ManageAction::Update) {
        if (std::optional<InstallChoice> update = updateChoice(confirmRow))
            startInstallWith(std::move(*update), now);
        return;
    }
    if (action != ManageAction::Remove)
        return;
    if (config.preview) {
        manageNote = catalog::msg("Preview: nothing was removed.");
        return;
    }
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

    const PixelTitle title = pixelTitle(ui, 33);
    const float titleTop = rect.Min.y + ui.px(24);
    drawTitleLine(ui, title, ImVec2(columnX, titleTop), ui.px(40),
                  ui::ellipsizeMiddle(title.style,
                                      // TRANSLATORS: the Manage view's title; %1$s is a launcher's name, upper-cased.
                                      catalog::tr("ZARNITH IN %1$s",
                                                  format::upper(destinationName(destination))),
                                      column));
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
    const ImRect box(columnX, y, columnX + column, std::max(y + ui.px(60), buttonTop - ui.px(16)));
    ui::stonePanel(ui, box);

    const float rowHeight = ui.px(56);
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

    // The text side of the rows scrolls; the buttons stay outside the region so clicks reach them.
    ui::scrollRegion(ui, "##manage-rows", ImRect(box.Min.x, rowsTop, buttonsLeft - ui.px(8), box.Max.y - ui.px(4)),
                     manageScroll, maxOffset, static_cast<float>(visible) - 1.0f);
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
    for (std::size_t i = first; i < count && i < first + visible; ++i) {
        const CopyRow& row = here.copies[i];
        const float top = rowsTop + static_cast<float>(i - first) * rowHeight;
        if (i > first)
            list->AddRectFilled(ImVec2(box.Min.x + inset, top), ImVec2(box.Max.x - inset, top + ui.px1(1)),
                                ui::kCharcoal);
        const float textX = box.Min.x + inset;
        ui::drawText(list, placeStyle, ImVec2(textX, top + ui.px(7)), ui.px(22),
                     ui::ellipsizeMiddle(placeStyle, copyPlace(row.copy, here.folder), textWidth));
        const bool warn = !row.copy.copy.readable() ||
                          (!rowPending(row, knowledge) && rowState(row, knowledge) == CopyState::Changed);
        const ui::TextStyle stateStyle{&ui.fonts->regular, ui.px(13), 0.0f, warn ? ui::kCopperLight : ui::kMist};
        ui::drawText(list, stateStyle, ImVec2(textX, top + ui.px(30)), ui.px(18),
                     shortenLine(stateStyle, copyStateText(row, knowledge), textWidth));

        ImGui::PushID(static_cast<int>(i));
        const float buttonY = std::round(top + (rowHeight - removeSize.y) / 2.0f);
        const bool removing = removal && !removal->finished;
        ui::ButtonSpec remove = removeSpec;
        remove.enabled = row.copy.copy.readable() && !removing;
        if (ui::blockButton(ui, "##remove", ImVec2(box.Max.x - inset - removeSize.x, buttonY), remove).clicked)
            askAction(ManageAction::Remove, i);
        if (updateChoice(i)) {
            ui::ButtonSpec update = updateSpec;
            const bool repair = compareVersions(row.copy.copy.version, release->version) == 0;
            update.label = repair ? catalog::tr("Repair") : catalog::tr("Update");
            const ImVec2 size = ui::blockButtonSize(ui, update);
            update.enabled = !removing;
            if (ui::blockButton(ui, "##update", ImVec2(buttonsLeft + updateSize.x - size.x, buttonY), update).clicked)
                askAction(ManageAction::Update, i);
        }
        ImGui::PopID();
    }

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

void App::drawManageMessage(const ui::Ui& ui, const ImRect& rect) {
    const Destination destination = hasChoice ? chosen : Destination::MinecraftLauncher;
    const std::vector<CopyRow>& rows = copies.destinations[static_cast<std::size_t>(destination)].copies;
    if (confirming == ManageAction::None || confirmRow >= rows.size())
        return;
    const CopyRow& row = rows[confirmRow];
    const std::string place = copyPlace(row.copy, copies.destinations[static_cast<std::size_t>(destination)].folder);

    std::string question;
    ui::ButtonSpec yes{catalog::tr("Remove"), ui::ButtonKind::Primary, ui::ButtonSize::Small, std::nullopt, true};
    if (confirming == ManageAction::Update && release) {
        const std::string offered(format::versionCore(release->version));
        const bool repair = compareVersions(row.copy.copy.version, release->version) == 0;
        question = repair
                       // TRANSLATORS: %1$s is a version, %2$s where the copy is (an instance or a folder).
                       ? catalog::tr("Repair ZARNITH %1$s in %2$s? Worlds, settings and other mods stay.", offered,
                                     place)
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
    yes.enabled = !(copies.removal && !copies.removal->finished);

    const ui::ButtonSpec no{catalog::tr("Cancel"), ui::ButtonKind::Secondary, ui::ButtonSize::Small, std::nullopt, true};
    const ImVec2 yesSize = ui::blockButtonSize(ui, yes);
    const ImVec2 noSize = ui::blockButtonSize(ui, no);
    const float middle = rect.GetCenter().y;
    const float yesX = rect.Max.x - yesSize.x;
    const float noX = yesX - ui.px(12) - noSize.x;
    const ui::TextStyle style{&ui.fonts->regular, ui.px(14), 0.0f, ui::kBone};
    const float line = ui.px(21);
    const std::vector<std::string> lines = fitMessage(style, question, std::max(0.0f, noX - ui.px(16) - rect.Min.x), 2);
    float y = std::round(middle - static_cast<float>(lines.size()) * line / 2.0f);
    for (const std::string& text : lines) {
        ui::drawText(ui.drawList, style, ImVec2(rect.Min.x, y), line, text);
        y += line;
    }
    if (ui::blockButton(ui, "##manage-cancel", ImVec2(noX, std::round(middle - noSize.y / 2.0f)), no).clicked) {
        confirming = ManageAction::None;
        return;
    }
    if (ui::blockButton(ui, "##manage-confirm", ImVec2(yesX, std::round(middle - yesSize.y / 2.0f)), yes).clicked)
        confirmAction();
}

} // namespace zarnith
