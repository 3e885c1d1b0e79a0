#include "main/progress_line.h"

#include "catalog/catalog.h"
#include "format/format.h"
#include "main/console.h"

#include <algorithm>
#include <cstdint>

namespace zarnith {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
// Back to the start of the line and clear it.
constexpr std::string_view kEraseLine = "\r\x1b[K";

// Fixed names, not the plan's labels: nothing from the network reaches the terminal here.
catalog::Message stepName(InstallStep::Kind kind)
{
    // TRANSLATORS: the live line of a headless installation on a terminal: the step under way.
    switch (kind) {
    case InstallStep::ReadManifest:
        return catalog::msg("Reading the release list");
    case InstallStep::Download:
        return catalog::msg("Downloading ZARNITH");
    case InstallStep::Verify:
        return catalog::msg("Checking the file");
    case InstallStep::FabricVersion:
        return catalog::msg("Setting up Fabric Loader");
    case InstallStep::PlaceJar:
        return catalog::msg("Adding ZARNITH to the mods folder");
    case InstallStep::LauncherProfile:
        return catalog::msg("Adding the ZARNITH installation");
    case InstallStep::PrismInstance:
        return catalog::msg("Setting up the Prism Launcher instance");
    case InstallStep::BuildPack:
        return catalog::msg("Building the profile package");
    case InstallStep::HandOff:
        return catalog::msg("Handing over to the launcher");
    case InstallStep::CopyToFolder:
        return catalog::msg("Copying ZARNITH into the folder");
    case InstallStep::ServerWorld:
        return catalog::msg("Checking the server's world");
    case InstallStep::ServerLauncher:
        return catalog::msg("Setting up Fabric's server launcher");
    case InstallStep::StartScripts:
        return catalog::msg("Writing the start scripts");
    case InstallStep::AcceptEula:
        return catalog::msg("Accepting Minecraft's EULA");
    case InstallStep::CheckJava:
        return catalog::msg("Checking Java");
    }
    return catalog::msg("Installing");
}

// Columns a terminal gives a character: two for the wide East Asian scripts, one otherwise.
std::size_t columnsOf(std::uint32_t c)
{
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0xA4CF) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
                      (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}

const InstallStep* runningStep(const RunSnapshot& snapshot)
{
    for (const InstallStep& step : snapshot.steps)
        if (step.state == InstallStep::Running)
            return &step;
    return nullptr;
}

} // namespace

std::string progressText(const RunSnapshot& snapshot, std::optional<double> bytesPerSecond)
{
    const InstallStep* step = runningStep(snapshot);
    if (step == nullptr)
        return {};
    const catalog::Message name = stepName(step->kind);
    if (step->kind != InstallStep::Download || snapshot.bytesTotal == 0)
        return name.str();
    const std::uint64_t done = std::min(snapshot.bytesDone, snapshot.bytesTotal);
    const std::uint64_t percent = done * 100 / snapshot.bytesTotal;
    if (!bytesPerSecond)
        // TRANSLATORS: the download under way: %1$s the step, %2$s and %3$s sizes ("1.2 MB of
        // 3.4 MB"), %4$s a whole percentage; "%%" is a percent sign.
        return catalog::tr("%1$s: %2$s of %3$s, %4$s%%", name, format::bytes(done), format::bytes(snapshot.bytesTotal),
                           percent);
    // TRANSLATORS: as above, with %5$s the rate as a size, per second.
    return catalog::tr("%1$s: %2$s of %3$s, %4$s%%, %5$s/s", name, format::bytes(done),
                       format::bytes(snapshot.bytesTotal), percent, format::bytes(std::uint64_t(*bytesPerSecond)));
}

// A translated line must neither wrap (the "\r" could no longer reach its start) nor end in
// half a character.
std::string_view fitColumns(std::string_view text, std::size_t columns)
{
    std::size_t used = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::uint32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        std::size_t end = i + 1;
        for (; end < text.size() && end < i + length && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++end)
            c = (c << 6) | (static_cast<unsigned char>(text[end]) & 0x3F);
        used += columnsOf(c);
        if (used > columns)
            break;
        i = end;
    }
    return text.substr(0, i);
}

ProgressLine::ProgressLine(std::FILE* stream, std::FILE* other)
    : stream(stream), live(isTerminal(stream) && isTerminal(other))
{
}

ProgressLine::~ProgressLine()
{
    erase();
}

void ProgressLine::update(const RunSnapshot& snapshot, Clock::time_point now)
{
    if (!live)
        return;
    const InstallStep* step = runningStep(snapshot);
    std::optional<double> rate;
    if (step != nullptr && step->kind == InstallStep::Download && snapshot.bytesDone > 0) {
        if (!rateStart) {
            rateStart = now;
            rateStartBytes = snapshot.bytesDone;
        }
        const double seconds = std::chrono::duration<double>(now - *rateStart).count();
        // Under half a second the figure would only jump about.
        if (seconds >= 0.5)
            rate = double(snapshot.bytesDone - rateStartBytes) / seconds;
    }
    const std::string text = progressText(snapshot, rate);
    if (text == lastText && drawn)
        return;
    if (lastDraw && now - *lastDraw < kRedrawInterval)
        return;
    draw(text, now);
}

void ProgressLine::show(std::string_view text)
{
    if (live)
        draw(text, Clock::now());
}

void ProgressLine::erase()
{
    if (!drawn)
        return;
    std::fwrite(kEraseLine.data(), 1, kEraseLine.size(), stream);
    std::fflush(stream);
    drawn = false;
    lastText.clear();
}

void ProgressLine::draw(std::string_view text, Clock::time_point now)
{
    if (text.empty()) {
        erase();
        return;
    }
    // A line longer than the terminal would wrap, and "\r" could no longer reach its start.
    std::string out(kEraseLine);
    const std::size_t width = terminalColumns(stream);
    out += width > 1 ? fitColumns(text, width - 1) : text;
    std::fwrite(out.data(), 1, out.size(), stream);
    std::fflush(stream);
    drawn = true;
    lastText = text;
    lastDraw = now;
}

} // namespace zarnith
