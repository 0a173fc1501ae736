// Finding a word that occurs only at the end of a document, against memmem over the same bytes in
// one run: VXM_FIND after a load of 1 and 10 MB, and the matcher alone stretch by stretch over
// 10 MB as the find command walks the lines.
#include <benchmark/benchmark.h>

#include <string.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "bench_loaded_window.h"
#include "bench_sandbox.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/find_text.h"
#include "richtext/engine/search_pattern.h"

using namespace kw::rtc;
using kw::bench::kMB;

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

// VXM_FIND of the word in the last paragraph from the top, after a load that leaves all but the
// last 300 segments of 10 MB in the swap file. The load places the lines' text in document order,
// so the walk enters each text segment once (textSegmentsEntered against textSegments) and reads
// back about every one that is not in memory. The window stays frozen, so the search is timed, not
// the repaint that shows the hit; the caret goes back to the top outside the timing. The first
// find, timed apart, makes room by writing out what the load left dirty in memory; a find writes
// nothing of its own, so swapMBBeyondLoad stays 0 and the later finds write nothing at all.
void BM_FindAfterLoad(benchmark::State& state) {
    const std::string& text = kw::bench::LoadText(static_cast<size_t>(state.range(0)));
    kw::bench::LoadWindow w;
    if (!w.Ready()) {
        state.SkipWithError("no engine window");
        return;
    }
    w.Load(text);
    w.Send(win16::WM_SETREDRAW, 0);
    auto find = [&] {
        return w.Send(VXM_FIND, FT_NEWSEARCH, reinterpret_cast<win16::LPARAM>(kw::bench::kLastWord));
    };
    const kw::bench::LoadWindow::TextOrder order = w.TextSegmentOrder();
    const uint64_t byLoad = w.heap()->qwSwapBytesWritten;
    const double leftDirty = w.DirtyBytesInMemory();
    const auto started = std::chrono::steady_clock::now();
    const bool found = find() == 1 && w.view.block->edit.dwCaretLine + 1 == w.view.block->edit.dwLineCount;
    const std::chrono::duration<double, std::milli> first = std::chrono::steady_clock::now() - started;
    const uint64_t afterFirst = w.heap()->qwSwapBytesWritten;
    uint64_t read = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.Send(VXM_CARETTOSTART);
        const uint64_t before = w.heap()->qwSwapBytesRead;
        state.ResumeTiming();
        benchmark::DoNotOptimize(find());
        state.PauseTiming();
        read += w.heap()->qwSwapBytesRead - before;
        state.ResumeTiming();
    }
    state.counters["segmentsReadPerFind"] =
        static_cast<double>(read) / (w.heap()->wSegSize + 2.0) / static_cast<double>(state.iterations());
    state.counters["textSegments"] = order.segments;
    state.counters["textSegmentsEntered"] = order.entered;
    const uint64_t byFinds = w.heap()->qwSwapBytesWritten - byLoad;
    state.counters["found"] = found && w.view.block->edit.dwCaretLine + 1 == w.view.block->edit.dwLineCount;
    state.counters["firstFindMs"] = first.count();
    state.counters["swapMBByLoad"] = static_cast<double>(byLoad) / kMB;
    state.counters["dirtyMBLeftByLoad"] = leftDirty / kMB;
    state.counters["swapMBByFirstFind"] = static_cast<double>(afterFirst - byLoad) / kMB;
    state.counters["swapMBByLaterFinds"] = static_cast<double>(w.heap()->qwSwapBytesWritten - afterFirst) / kMB;
    state.counters["swapMBBeyondLoad"] = std::max(0.0, static_cast<double>(byFinds) - leftDirty) / kMB;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FindAfterLoad)->Arg(1)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAfterLoad)->Arg(10)->Iterations(40)->Unit(benchmark::kMillisecond);

// memmem over the same bytes, the bound for the find.
void BM_MemmemSameBytes(benchmark::State& state) {
    const std::string& text = kw::bench::LoadText(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(memmem(text.data(), text.size(), kw::bench::kLastWord, sizeof kw::bench::kLastWord - 1));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MemmemSameBytes)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
