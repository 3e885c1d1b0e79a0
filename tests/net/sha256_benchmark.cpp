// SHA-256 throughput on 16 MiB for each compression form. Not a test: run it by hand,
//   build-<dir>/tests/net_sha256_benchmark
// and read the bytes_per_second column.
#include "net/sha256.h"
#include "net/sha256_compress.h"
#include "support/http_server.h"

#include <benchmark/benchmark.h>

namespace {

using zarnith::sha256::Engine;

void hashSixteenMebibytes(benchmark::State& state, Engine engine)
{
    if (engine == Engine::Accelerated && !zarnith::sha256::hasShaExtensions()) {
        state.SkipWithError("this processor has no SHA extensions");
        return;
    }
    zarnith::sha256::setEngine(engine);
    const std::string data = zarnith::test::HttpReply::patternBytes(16 << 20);
    for (auto _ : state) {
        // Fed in 16 KiB pieces, the size libcurl hands to the download's sink.
        zarnith::Sha256 hasher;
        for (std::size_t at = 0; at < data.size(); at += 16384)
            hasher.update(data.data() + at, 16384);
        benchmark::DoNotOptimize(hasher.finishHex());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data.size()));
    zarnith::sha256::setEngine(Engine::Automatic);
}

BENCHMARK_CAPTURE(hashSixteenMebibytes, accelerated, Engine::Accelerated)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hashSixteenMebibytes, portable, Engine::Portable)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
