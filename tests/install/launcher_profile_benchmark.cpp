// Merging ZARNITH's entry into launcher files with many foreign members. Not a test: run it by
// hand,
//   build-<dir>/tests/install_launcher_profile_benchmark
// and compare the time per member across the sizes: it should stay flat.
#include "install/launcher_profile.h"
#include "installed/removal.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A launcher_profiles.json whose "profiles" holds `count` other installations.
std::string launcherFile(std::size_t count)
{
    std::string text = R"({"settings":{"enableSnapshots":false},"version":3,"profiles":{)";
    for (std::size_t i = 0; i < count; ++i) {
        const std::string id = std::to_string(i);
        text += (i ? "," : "");
        text += R"("p)" + id + R"(":{"created":"2026-01-01T00:00:00.000Z","lastVersionId":"1.21.)" + id +
                R"(","name":"Profile )" + id + R"(","type":"custom"})";
    }
    return text + "}}";
}

void mergeIntoForeignProfiles(benchmark::State& state)
{
    const std::string text = launcherFile(std::size_t(state.range(0)));
    const zarnith::formats::LauncherProfile profile{ "zarnith", "ZARNITH", "fabric-loader-0.17.3-1.21.11",
                                                     "/home/p/.minecraft/zarnith", "data:image/png;base64,AAAA",
                                                     "2026-12-15T08:00:00.000Z" };
    for (auto _ : state) {
        zarnith::catalog::Message error;
        auto merged = zarnith::formats::upsertLauncherProfile(text, "launcher_profiles.json", profile, error);
        if (!merged) {
            state.SkipWithError(error.str().c_str());
            return;
        }
        benchmark::DoNotOptimize(merged);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * state.range(0));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

BENCHMARK(mergeIntoForeignProfiles)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

// Taking ZARNITH's entry out of the same files, as a removal does.
void removeFromForeignProfiles(benchmark::State& state)
{
    std::string text = launcherFile(std::size_t(state.range(0)));
    text.insert(text.size() - 2, R"(,"zarnith":{"name":"ZARNITH","type":"custom"})");
    for (auto _ : state) {
        zarnith::catalog::Message error;
        auto without = zarnith::formats::withoutLauncherProfile(text, error);
        if (!without || *without == text) {
            state.SkipWithError("the entry was not taken out");
            return;
        }
        benchmark::DoNotOptimize(without);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * state.range(0));
}

BENCHMARK(removeFromForeignProfiles)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
