// Finding a word that occurs only at the end of a 10 MB document, stretch by stretch as the find
// command walks the lines, against memmem over the same bytes in one run.
#include <benchmark/benchmark.h>

#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "bench_sandbox.h"
#include "richtext/engine/search_pattern.h"

using namespace kw::rtc;

namespace {

constexpr size_t kBytes = 10u * 1024 * 1024;
constexpr size_t kLine = 80;
const char kWord[] = "zebrafish";

// Words of lower-case letters and spaces in lines of 80 bytes; the word stands only at the end.
const std::string& Document() {
    static const std::string text = [] {
        std::string t;
        t.reserve(kBytes);
        std::mt19937 rng(7);
        while (t.size() < kBytes - sizeof kWord) {
            const size_t n = 2 + rng() % 8;
            for (size_t i = 0; i < n; ++i) t += static_cast<char>('a' + rng() % 26);
            t += ' ';
        }
        t.resize(kBytes - (sizeof kWord - 1));
        t += kWord;
        return t;
    }();
    return text;
}

void BM_FindWordAtTheEnd(benchmark::State& state) {
    kw::bench::Sandbox sandbox;
    const std::string& text = Document();
    const auto* base = reinterpret_cast<const uint8_t*>(text.data());
    FormatState fs{};
    CompileSearchPattern(&fs, kWord, state.range(0), 0);
    for (auto _ : state) {
        const uint8_t* hit = nullptr;
        for (size_t at = 0; at < text.size() && !hit; at += kLine) {
            const uint8_t* line = base + at;
            const size_t n = std::min(kLine, text.size() - at);
            hit = SearchForward(&fs, SearchStretch{line, line, line + n}, kWord, 0);
        }
        benchmark::DoNotOptimize(hit);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FindWordAtTheEnd)->Arg(0)->Arg(1)->ArgName("ignoreCase")->Unit(benchmark::kMillisecond);

// The same walk with the pattern prepared once, as the find command searches.
void BM_PreparedFindWordAtTheEnd(benchmark::State& state) {
    kw::bench::Sandbox sandbox;
    const std::string& text = Document();
    const auto* base = reinterpret_cast<const uint8_t*>(text.data());
    FormatState fs{};
    CompileSearchPattern(&fs, kWord, state.range(0), 0);
    const ForwardSearch forward(&fs, kWord, 0);
    for (auto _ : state) {
        const uint8_t* hit = nullptr;
        for (size_t at = 0; at < text.size() && !hit; at += kLine) {
            const uint8_t* line = base + at;
            const size_t n = std::min(kLine, text.size() - at);
            hit = forward.Find(SearchStretch{line, line, line + n});
        }
        benchmark::DoNotOptimize(hit);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PreparedFindWordAtTheEnd)->Arg(0)->Arg(1)->ArgName("ignoreCase")->Unit(benchmark::kMillisecond);

void BM_PlainByteSearch(benchmark::State& state) {
    const std::string& text = Document();
    for (auto _ : state) {
        const void* hit = memmem(text.data(), text.size(), kWord, sizeof kWord - 1);
        benchmark::DoNotOptimize(hit);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PlainByteSearch)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
