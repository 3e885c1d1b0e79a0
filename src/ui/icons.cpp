/*
 * Holds the icons as 12-row character grids and paints them, and the rune from its own grid, as
 * filled rectangles on an ImGui draw list. drawIcon looks up a grid through iconRows and passes it
 * to drawRuns, which walks the rows and asks a callback for the colour of each run. The callback
 * is where icon and rune differ: it maps a grid character to a colour or declines to paint it. The
 * grids are constants, so the references iconRows returns stay valid for the whole program.
 */
#include "ui/icons.h"

#include "host/rune.h"

#include <cmath>

namespace zarnith::ui {

namespace {

// 12 × 12 pixel icons: '#' ink, '+' accent, '.' empty.
constexpr IconRows kDownload = {
    ".....##.....",
    ".....##.....",
    ".....##.....",
    ".....##.....",
    "..##.##.##..",
    "...######...",
    "....####....",
    ".....##.....",
    "............",
    "#..........#",
    "#..........#",
    "############",
};

// The array holds 12 pointers, not 12 by 12 cells, so the compiler does not check row lengths.
// Keep each row at 12 characters: a longer one would be drawn past the icon's square.
constexpr IconRows kCheck = {
    "............",
    "............",
    "..........##",
    ".........###",
    "........###.",
    "##.....###..",
    "###...###...",
    ".###.###....",
    "..#####.....",
    "...###......",
    "....#.......",
    "............",
};

constexpr IconRows kHourglass = {
    "############",
    ".#........#.",
    ".#........#.",
    "..#++++++#..",
    "...#++++#...",
    "....#++#....",
    "....#..#....",
    "...#..+.#...",
    "..#..++..#..",
    ".#.++++++.#.",
    ".#++++++++#.",
    "############",
};

// Doubles as the fallback in iconRows for values outside the table, so a change here also alters
// how unknown icons look.
constexpr IconRows kOutline = {
    "##..####..##",
    "##..####..##",
    "............",
    "............",
    "##........##",
    "##........##",
    "##........##",
    "##........##",
    "............",
    "............",
    "##..####..##",
    "##..####..##",
};

constexpr IconRows kBlocked = {
    "...######...",
    "..#......#..",
    ".#......###.",
    "#......###.#",
    "#.....###..#",
    "#....###...#",
    "#...###....#",
    "#..###.....#",
    "#.###......#",
    ".###......#.",
    "..#......#..",
    "...######...",
};

constexpr IconRows kCopy = {
    "....########",
    "....#......#",
    "....#......#",
    "########...#",
    "#......#...#",
    "#......#...#",
    "#......#...#",
    "#......#####",
    "#......#....",
    "#......#....",
    "#......#....",
    "########....",
};

constexpr IconRows kFile = {
    ".#######....",
    ".#.....##...",
    ".#.....#.#..",
    ".#.....####.",
    ".#........#.",
    ".#.++++++.#.",
    ".#........#.",
    ".#.++++++.#.",
    ".#........#.",
    ".#.++++...#.",
    ".#........#.",
    ".##########.",
};

constexpr IconRows kJournal = {
    ".#########..",
    ".##......##.",
    ".##.+++...#.",
    ".##.+.+..##.",
    ".##.+....##.",
    ".##.++++.##.",
    ".##......#..",
    ".##......#..",
    ".##......#..",
    ".#########..",
    ".#++++++++#.",
    "..#########.",
};

// No '+' cells, so the accent colour has no effect. The ten inked rows hold two painted runs each,
// 0 to 5 and 7 to 12, which makes 20 rectangles.
constexpr IconRows kWindows = {
    "#####..#####",
    "#####..#####",
    "#####..#####",
    "#####..#####",
    "#####..#####",
    "............",
    "............",
    "#####..#####",
    "#####..#####",
    "#####..#####",
    "#####..#####",
    "#####..#####",
};

// The '.' cells inside the outline are not painted, so the background shows through them.
constexpr IconRows kLinux = {
    "....####....",
    "...######...",
    "...#.##.#...",
    "...##++##...",
    "..###++###..",
    "..##....##..",
    ".##......##.",
    ".##......##.",
    ".##......##.",
    "..##....##..",
    ".++##..##++.",
    ".+++....+++.",
};

constexpr IconRows kArrowRight = {
    "............",
    "......#.....",
    "......##....",
    "......###...",
    "......####..",
    "###########.",
    "###########.",
    "......####..",
    "......###...",
    "......##....",
    "......#.....",
    "............",
};

// The row-by-row mirror image of kArrowRight; change both together to keep them a matching pair.
constexpr IconRows kArrowLeft = {
    "............",
    ".....#......",
    "....##......",
    "...###......",
    "..####......",
    ".###########",
    ".###########",
    "..####......",
    "...###......",
    "....##......",
    ".....#......",
    "............",
};

constexpr IconRows kExternal = {
    "......######",
    "........####",
    ".......#####",
    "......###.##",
    ".....###...#",
    "####.##.....",
    "#...##......",
    "#...........",
    "#..........#",
    "#..........#",
    "#..........#",
    "############",
};

constexpr IconRows kClose = {
    "##........##",
    "###......###",
    ".###....###.",
    "..###..###..",
    "...######...",
    "....####....",
    "....####....",
    "...######...",
    "..###..###..",
    ".###....###.",
    "###......###",
    "##........##",
};

constexpr IconRows kSignpost = {
    ".....##.....",
    ".#########..",
    ".##########.",
    ".#########..",
    ".....##.....",
    "..#########.",
    ".##########.",
    "..#########.",
    ".....##.....",
    ".....##.....",
    ".....##.....",
    "...++++++...",
};

constexpr IconRows kRelic = {
    "...######...",
    "..#......#..",
    "..#......#..",
    "...#....#...",
    "....#..#....",
    "...######...",
    "..##++++##..",
    ".##+####+##.",
    ".#+##..##+#.",
    ".##+####+##.",
    "..##++++##..",
    "...######...",
};

constexpr IconRows kMemory = {
    "............",
    ".##########.",
    ".#........#.",
    ".#.######.#.",
    ".#.#....#.#.",
    ".#.#.++.#.#.",
    ".#.#..+.#.#.",
    ".#.####.#.#.",
    ".#......#.#.",
    ".########.#.",
    "..........#.",
    ".##########.",
};

constexpr IconRows kFolder = {
    "............",
    ".####.......",
    "#....#......",
    "#.....#####.",
    "#..........#",
    "#++++++++++#",
    "#..........#",
    "#..........#",
    "#..........#",
    "#..........#",
    "############",
    "............",
};

// Indexed by the numeric value of Icon, so the order must match the enum, from Download at 0 to
// Folder at 17. A new icon needs its enumerator, its entry here and a higher kIconCount; a count
// raised without an entry would leave a null pointer for iconRows to dereference.
constexpr const IconRows* kIcons[kIconCount] = {
    &kDownload, &kCheck,    &kHourglass,  &kOutline,   &kBlocked,  &kCopy,
    &kFile,     &kJournal,  &kWindows,    &kLinux,     &kArrowRight, &kArrowLeft,
    &kExternal, &kClose,    &kSignpost,   &kRelic,     &kMemory,   &kFolder,
};

// Draws a character grid as one filled rectangle per run of equal, coloured characters.
template <typename Rows, typename ColorOf>
void drawRuns(ImDrawList* drawList, const Rows& rows, ImVec2 pos, float pixel, ColorOf colorOf) {
    // Only the origin is rounded. Cell edges all land on whole pixels only if pixel itself is
    // whole: at 1.5, column 1 starts at x + 1.5.
    const float x = std::round(pos.x);
    const float y = std::round(pos.y);
    for (size_t row = 0; row < rows.size(); ++row) {
        const char* cells = rows[row];
        const float top = y + static_cast<float>(row) * pixel;
        // Goes run by run until the terminator: "#..........#" splits into 0 to 1, 1 to 11 and 11
        // to 12. Since end starts one past start, each pass advances.
        for (int start = 0; cells[start] != '\0';) {
            int end = start + 1;
            while (cells[end] != '\0' && cells[end] == cells[start])
                ++end;
            ImU32 color = 0;
            if (colorOf(cells[start], color))
                drawList->AddRectFilled(ImVec2(x + static_cast<float>(start) * pixel, top),
                                        ImVec2(x + static_cast<float>(end) * pixel, top + pixel), color);
            start = end;
        }
    }
}

} // namespace

const IconRows& iconRows(Icon icon) {
    const int index = static_cast<int>(icon);
    // Tested before indexing, because an enum class can hold other int values through a cast.
    if (index < 0 || index >= kIconCount)
        return kOutline;
    return *kIcons[index];
}

void drawIcon(ImDrawList* drawList, Icon icon, ImVec2 pos, float pixel, ImU32 ink, ImU32 accent) {
    drawRuns(drawList, iconRows(icon), pos, pixel, [&](char cell, ImU32& color) {
        if (cell == '#')
            color = ink;
        else if (cell == '+')
            color = accent;
        else
            return false;
        return true;
    });
}

void drawRune(ImDrawList* drawList, ImVec2 pos, float pixel) {
    // Returns true for each character, so unlike in drawIcon no run is skipped; what shows is
    // decided by runeColor alone.
    drawRuns(drawList, runeRows(), pos, pixel, [](char cell, ImU32& color) {
        color = runeColor(cell);
        return true;
    });
}

} // namespace zarnith::ui
