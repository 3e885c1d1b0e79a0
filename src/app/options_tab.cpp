/*
 * Paints the options tab and acts on its clicks in the same pass: a wrapping row of languages
 * above one row per launcher folder. The language names are placed first, since their last line
 * decides where the folder rows begin, but they are drawn last. App's folders array holds the
 * folders in use and launchers the defaults they are compared with and reset to. A chosen language
 * reaches the catalog only at the end.
 */
#include "app/app.h"
#include "app/draw_helpers.h"
#include "catalog/catalog.h"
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

// The languages the row offers: the pseudo-language only while it is the one in use (it is chosen
// on the command line to find texts that escaped the catalog, never by a player).
std::vector<catalog::Language> offeredLanguages() {
    // Keeps the order of catalog::languages(), which is also the order on screen.
    std::vector<catalog::Language> offered;
    for (const catalog::LanguageInfo& entry : catalog::languages())
        if (entry.language != catalog::Language::Pseudo || entry.language == catalog::language())
            offered.push_back(entry.language);
    return offered;
}

} // namespace

void App::drawOptionsTab(const ui::Ui& ui, const ImRect& rect) {
    ImDrawList* list = ui.drawList;
    list->AddRectFilled(rect.Min, rect.Max, ui::kStone);
    const float x = rect.Min.x + ui.px(40);
    // At most 800 px wide; in a tab 700 wide it shrinks to 700 - 80 = 620.
    const float column = std::min(ui.px(800), rect.GetWidth() - 2.0f * ui.px(40));

    const ui::ButtonSpec change{catalog::tr("Change"), ui::ButtonKind::Secondary, ui::ButtonSize::Small, std::nullopt,
                                true};
    // One size serves all rows, as they share the same button; it also sets where each row's text
    // has to end.
    const ImVec2 changeSize = ui::blockButtonSize(ui, change);
    const ui::TextStyle heading{&ui.fonts->bold, ui.px(12), 0.08f, ui::kMist};

    // Language: its heading, then every language by its own name, so that a player who can't read
    // the one showing finds theirs at once. The names are submitted after the folder rows, so that
    // keyboard navigation reaches the folders first, as before the row existed.
    const float languageTop = rect.Min.y + ui.px(20);
    const float languageLine = ui.px(30);
    const std::string languageHeading = catalog::tr("LANGUAGE");
    ui::drawText(list, heading, ImVec2(x, languageTop), languageLine, languageHeading);
    // Depends on the width of the translated heading. Wrapped lines return to this x, so the names
    // stay in one block beside the heading.
    const float languageX = std::round(x + ui::textWidth(heading, languageHeading) + ui.px(16));
    // Carries each name's position from this layout step to the drawing loop after the folder
    // rows.
    struct Placed {
        catalog::Language language;
        ImVec2 pos;
    };
    std::vector<Placed> names;
    {
        float nameX = languageX;
        float nameY = languageTop;
        for (const catalog::Language language : offeredLanguages()) {
            const float width = ui::choiceLinkWidth(ui, catalog::info(language).nativeName);
            // The first name on a line never wraps, however wide, which would only leave an empty
            // line. In a column of 800, a name 80 wide starting at 740 would end at 820, so it
            // moves down. The gap after a name doesn't count.
            if (nameX > languageX && nameX + width > x + column) {
                nameX = languageX;
                nameY += languageLine;
            }
            names.push_back({language, ImVec2(nameX, nameY)});
            nameX += width + ui.px(20);
        }
    }
    // Follows the last name's line: three lines of names push the folder rows down by 90 px. With
    // no names, one line is still kept for the heading.
    const float languageBottom = names.empty() ? languageTop + languageLine : names.back().pos.y + languageLine;

    float y = languageBottom + ui.px(12);
    ui::drawText(list, heading, ImVec2(x, y), ui.px(18), catalog::tr("LAUNCHER FOLDERS"));
    y += ui.px(28);
    const ui::TextStyle intro{&ui.fonts->regular, ui.px(14), 0.0f, ui::kMist};
    // drawWrapped returns the height it used, so the rows below make room for longer translations.
    y += ui::drawWrapped(list, intro, ImVec2(x, y), column, ui.px(22),
                         catalog::tr("The installer asks where to install ZARNITH every time you press Install. These "
                                     "are the folders it looks in: change one if a launcher keeps its files somewhere "
                                     "else."));
    y += ui.px(16);

    const float rowHeight = ui.px(64);
    const ui::TextStyle nameStyle{&ui.fonts->bold, ui.px(15), 0.0f, ui::kBone};
    const ui::TextStyle folderStyle{&ui.fonts->regular, ui.px(13), 0.0f, ui::kMist};
    const float k = iconPixel(ui, 12);

    // Another folder is picked in the chooser each time; it has no row here.
    for (int d = 0; d < static_cast<int>(Destination::OtherFolder); ++d) {
        // The same number is the enumerator and the index into folders and launchers, so both
        // arrays must follow the order of Destination up to OtherFolder.
        const Destination destination = static_cast<Destination>(d);
        const ImRect row(x, y, x + column, y + rowHeight);
        list->AddRectFilled(row.Min, row.Max, ui::kCharcoal);
        ui::drawFrame(list, row, ui::kStoneLight, ui.px1(2));
        const float centre = row.GetCenter().y;

        const float tileSide = ui.px(40);
        const float tileX = x + ui.px(12);
        const float tileY = std::round(centre - tileSide / 2.0f);
        drawPlatformTile(ui, assets, destination, ImRect(tileX, tileY, tileX + tileSide, tileY + tileSide));

        const float textX = tileX + tileSide + ui.px(14);
        const float changeX = row.Max.x - ui.px(16) - changeSize.x;
        const float textEnd = changeX - ui.px(16);
        // The name line of 22 px and the folder line of 20 px make 42, so starting 21 above the
        // centre centres the pair in the row.
        const float nameTop = std::round(centre - ui.px(21));
        const std::string name = destinationName(destination);
        ui::drawText(list, nameStyle, ImVec2(textX, nameTop), ui.px(22), name);

        // A reference, not a copy: a reset further down changes what it refers to.
        const Launcher& inUse = folders[d];
        const ImU32 color = inUse.found ? ui::kMoss : ui::kMist;
        const float iconX = textX + ui::textWidth(nameStyle, name) + ui.px(14);
        ui::drawIcon(list, inUse.found ? ui::Icon::Check : ui::Icon::Outline,
                     ImVec2(iconX, std::round(nameTop + ui.px(22) / 2.0f - 6.0f * k)), k, color, color);
        const ui::TextStyle stateStyle{&ui.fonts->regular, ui.px(13), 0.0f, color};
        const std::string state = inUse.found ? catalog::tr("Found") : catalog::tr("Not found");
        const float stateX = iconX + 12.0f * k + ui.px(6);
        ui::drawText(list, stateStyle, ImVec2(stateX, nameTop), ui.px(22), state);

        // The link shows only while the folder differs from the default. A click copies the whole
        // Launcher entry, so the found state is reset along with the path.
        if (inUse.folder != launchers[d].folder) {
            const std::string id = "##default-" + std::to_string(d);
            const float linkX = std::round(stateX + ui::textWidth(stateStyle, state) + ui.px(14));
            if (ui::textLink(ui, id.c_str(), ImVec2(linkX, nameTop), ui.px(22), catalog::tr("Use default")).clicked)
                folders[d] = launchers[d];
        }

        // Read after the link is handled, so a click on it shows the default path at once. The
        // clamp avoids a negative width when the button leaves no room for text.
        ui::drawText(list, folderStyle, ImVec2(textX, nameTop + ui.px(22)), ui.px(20),
                     ui::ellipsizeMiddle(folderStyle, folders[d].folder, std::max(0.0f, textEnd - textX)));

        // The label is the same in every row, so the index is what keeps the widget ids apart.
        const std::string changeId = "##change-" + std::to_string(d);
        if (ui::blockButton(ui, changeId.c_str(), ImVec2(changeX, std::round(centre - changeSize.y / 2.0f)), change)
                .clicked)
            pickFolderFor(destination);

        y += rowHeight + ui.px(12);
    }

    // Starts as the current language, so without a click the comparison at the end finds nothing
    // to change.
    catalog::Language picked = catalog::language();
    for (const Placed& name : names) {
        // Built from the language's code, so each link has an id that doesn't depend on its
        // visible text.
        const std::string id = std::string("##language-") + catalog::info(name.language).code;
        if (ui::choiceLink(ui, id.c_str(), name.pos, languageLine, catalog::info(name.language).nativeName,
                           name.language == catalog::language())
                .clicked)
            picked = name.language;
    }
    // Changed after the whole row is drawn, so that one frame never mixes two languages.
    if (picked != catalog::language())
        catalog::setLanguage(picked);
}

} // namespace zarnith
