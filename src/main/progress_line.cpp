#include "main/progress_line.h"

#include "format/format.h"
#include "main/console.h"

#include <algorithm>

namespace zarnith {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
// Back to the start of the line and clear it.
constexpr std::string_view kEraseLine = "\r\x1b[K";

// Fixed names, not the plan's labels: nothing from the network reaches the terminal here.
std::string_view stepName(InstallStep::Kind kind)
{
    switch (kind) {
    case InstallStep::ReadManifest:
        return "Reading the release list";
    case InstallStep::Download:
        return "Downloading ZARNITH";
    case InstallStep::Verify:
        return "Checking the file";
    case InstallStep::FabricVersion:
        return "Setting up Fabric Loader";
    case InstallStep::PlaceJar:
        return "Adding ZARNITH to the mods folder";
    case InstallStep::LauncherProfile:
        return "Adding the ZARNITH installation";
    case InstallStep::PrismInstance:
        return "Setting up the Prism Launcher instance";
    case InstallStep::BuildPack:
        return "Building the profile package";
    case InstallStep::HandOff:
        return "Handing over to the launcher";
    case InstallStep::CopyToFolder:
        return "Copying ZARNITH into the folder";
    }
    return "Installing";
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
    std::string text(stepName(step->kind));
    if (step->kind != InstallStep::Download || snapshot.bytesTotal == 0)
        return text;
    const std::uint64_t done = std::min(snapshot.bytesDone, snapshot.bytesTotal);
    text += ": " + format::bytes(done) + " of " + format::bytes(snapshot.bytesTotal) + ", "
        + std::to_string(done * 100 / snapshot.bytesTotal) + "%";
    if (bytesPerSecond)
        text += ", " + format::bytes(std::uint64_t(*bytesPerSecond)) + "/s";
    return text;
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
    std::string line(text);
    if (const std::size_t width = terminalColumns(stream); width > 1 && line.size() > width - 1)
        line.resize(width - 1);
    std::string out(kEraseLine);
    out += line;
    std::fwrite(out.data(), 1, out.size(), stream);
    std::fflush(stream);
    drawn = true;
    lastText = text;
    lastDraw = now;
}

} // namespace zarnith
