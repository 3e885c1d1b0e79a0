/*
 * Drives PreviewInstall, which shows an installation as a walk through its planned steps on a
 * clock, without doing any of them. The caller passes in the time, so the tests need no waiting:
 * they call update or seek and then compare a snapshot's step states, progress and status. Each
 * step lasts as many seconds as its weight, and progress is the time passed over the sum of the
 * weights.
 */
#include "install/run.h"

#include <gtest/gtest.h>

#include "format/format.h"
#include "support/message_text.h"

namespace zarnith {
namespace {

constexpr double kStart = 0.0; // step boundaries fall exactly on the sums of the weights
// An even number, so half of the download is a whole number of bytes.
constexpr std::uint64_t kSize = 21044144;

std::vector<InstallStep> standardPlan()
{
    ReleaseFile r;
    r.minecraft = "1.21.11";
    r.loader = "fabric";
    r.version = "1.0.3";
    r.fileName = "zarnith-1.0.3.jar";
    r.sha256 = std::string(64, 'a');
    r.loaderRequirement = ">=0.16.5";
    InstallChoice c;
    c.destination = Destination::MinecraftLauncher;
    c.folder = "/mc";
    return planInstall(r, c); // weights 0.8, 2.6, 0.7, 1.4, 0.6, 0.6 = 6.7 s
}

std::vector<InstallStep::State> states(const RunSnapshot& snapshot)
{
    std::vector<InstallStep::State> result;
    for (const InstallStep& step : snapshot.steps)
        result.push_back(step.state);
    return result;
}

using S = InstallStep::State;

TEST(PreviewInstallTest, WalksThePlanOnTheClock)
{
    PreviewInstall preview(standardPlan(), kSize, "1.0.3", kStart);
    const std::string total = format::bytes(kSize);

    RunSnapshot at = preview.snapshot();
    EXPECT_EQ(states(at), (std::vector<S>{S::Running, S::Pending, S::Pending, S::Pending, S::Pending, S::Pending}));
    EXPECT_EQ(at.progress, 0.0f);
    EXPECT_EQ(at.status, "downloads.zarnith.dev/v1/downloads.json");
    EXPECT_FALSE(at.finished);
    EXPECT_EQ(at.version, "1.0.3");

    // 0.8 is the end of the first step and the start of the second; a boundary belongs to the
    // later step, which has 0 bytes so far.
    preview.update(kStart + 0.8);
    at = preview.snapshot();
    EXPECT_EQ(states(at), (std::vector<S>{S::Done, S::Running, S::Pending, S::Pending, S::Pending, S::Pending}));
    EXPECT_EQ(at.status, format::bytes(0) + " of " + total);

    // The download runs from 0.8 to 3.4, so at 2.1 it is 1.3 of 2.6 seconds in, which is half of
    // the bytes.
    preview.update(kStart + 2.1);
    at = preview.snapshot();
    EXPECT_EQ(at.steps[1].state, S::Running);
    EXPECT_EQ(at.status, format::bytes(kSize / 2) + " of " + total);
    EXPECT_NEAR(at.progress, (0.8 + 1.3) / 6.7, 1e-5);

    preview.update(kStart + 3.5); // inside the check step: its detail
    EXPECT_EQ(preview.snapshot().status, at.steps[2].detail);

    preview.cancel(); // has no effect: the preview keeps following the clock
    preview.update(kStart + 6.7);
    at = preview.snapshot();
    EXPECT_EQ(states(at), std::vector<S>(6, S::Done));
    EXPECT_TRUE(at.finished);
    EXPECT_EQ(at.progress, 1.0f);
    EXPECT_EQ(at.status, "");
    EXPECT_FALSE(at.failed);
    EXPECT_TRUE(at.error.empty() && at.packFile.empty() && !at.opened);
}

TEST(PreviewInstallTest, TimesOutsideTheWalkAreClamped)
{
    // A start other than zero shows that times are taken relative to it.
    const double start = 1234.5;
    PreviewInstall preview(standardPlan(), kSize, "1.0.3", start);
    preview.update(start + 3.0);
    // The state follows from the time alone, so the first step runs again although the walk had
    // already reached the second.
    preview.update(start - 50.0); // before the start: back to the beginning
    EXPECT_EQ(preview.snapshot().steps[0].state, S::Running);
    EXPECT_EQ(preview.snapshot().progress, 0.0f);

    preview.update(start + 1e6);
    EXPECT_TRUE(preview.snapshot().finished);
    EXPECT_EQ(preview.snapshot().progress, 1.0f);
}

TEST(PreviewInstallTest, ZeroWeightStepsAreDoneOnceReached)
{
    std::vector<InstallStep> steps(3);
    steps[0].weight = 1.0;
    steps[1].weight = 0.0;
    steps[2].weight = 1.0;
    steps[2].detail = catalog::Message::verbatim("third");
    PreviewInstall preview(steps, 10, "1", 0.0);
    // The second step begins and ends at 1.0, so it must not be left Running there; the walk
    // passes on to the third.
    preview.seek(1.0);
    const RunSnapshot at = preview.snapshot();
    EXPECT_EQ(states(at), (std::vector<S>{S::Done, S::Done, S::Running}));
    EXPECT_EQ(at.status, "third");
}

TEST(PreviewInstallTest, EmptyPlanIsFinishedAtOnce)
{
    // With no steps the weights add up to zero, so progress has to be set to 1 without a division.
    PreviewInstall preview({}, 10, "1.0.3", kStart);
    const RunSnapshot at = preview.snapshot();
    EXPECT_TRUE(at.finished);
    EXPECT_EQ(at.progress, 1.0f);
    EXPECT_TRUE(at.steps.empty());
}

} // namespace
} // namespace zarnith
