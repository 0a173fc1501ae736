// Plain text in and out: loading a 10 MB text file of paragraphs (CR LF after each, a tab now and
// then) into an empty engine window, and saving that document back as plain text. Each reports
// its time as a ratio to a plain memcpy of the same bytes, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_engine_view.h"
#include "bench_sandbox.h"
#include "bench_words.h"
#include "richtext/files/native/plain_text.h"
#include "richtext/store/engine_block.h"
#include "win16/win16.h"

using namespace kw::rtc;
using namespace win16;

namespace {

constexpr size_t kBytes = 10 * 1024 * 1024;
constexpr char kFile[] = "C:\\BENCH.TXT";

// The text is built on the first call and kept, and its seed is fixed, so the load and save
// benchmarks work on identical bytes.
const std::string& Text() {
    static const std::string text = [] {
        std::string t;
        t.reserve(kBytes + 1024);
        std::mt19937 rng(23);
        // The size is tested between paragraphs, so the text runs a little past 10,485,760 bytes
        // and ends with a complete CR LF.
        while (t.size() < kBytes) {
            const std::vector<std::string> words = kw::bench::ParagraphWords(rng);
            // The last word of a paragraph gets CR LF; any other is followed by a tab about once
            // in sixteen times and by a space otherwise. The generator is drawn from only for
            // those other words, so changing this condition changes all the text after it.
            for (size_t w = 0; w < words.size(); ++w)
                t += words[w] + (w + 1 == words.size() ? "\r\n" : rng() % 16 == 0 ? "\t" : " ");
        }
        return t;
    }();
    return text;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The best of a few copies of the text, so that a cold first copy does not flatter the ratio.
double MemcpySeconds(const std::string& text) {
    std::vector<char> to(text.size());
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(to.data(), text.data(), text.size());
        benchmark::DoNotOptimize(to.data());
        // The compiler must assume here that the copied bytes are read, so it cannot drop the
        // repeated copies.
        benchmark::ClobberMemory();
        best = std::min(best, Seconds(start));
    }
    return best;
}

// The order of the members matters: the profile is built from the sandbox, and the view comes
// after both. Destruction runs the other way, so the window goes before the folder it worked in.
struct Window {
    kw::bench::Sandbox sandbox;
    kw::bench::PrinterProfile profile{sandbox};
    kw::bench::EngineView view;

    bool Ready() const { return view.block != nullptr; }
    EngineBlock* b() const { return view.block; }
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before Load opens it through its C: path.
    void WriteFile(const std::string& bytes) const {
        std::ofstream(sandbox.root + "/C/BENCH.TXT", std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    uint32_t Load() {
        return LoadTextFile(view.engine, &b()->doc, &b()->edit, b()->edit.lpHeap, &b()->selection, nullptr,
                            kFile, 0);
    }
    // OF_CREATE empties an existing file, so every save replaces the text that was loaded. By then
    // the document is in the engine and the input is no longer needed.
    int16_t Save() {
        return SaveTextFile(view.engine, &b()->doc, &b()->edit, b()->edit.lpHeap,
                            OF_CREATE | OF_SHARE_DENY_NONE | OF_READWRITE, kFile, 0);
    }
};

void BM_LoadPlainText(benchmark::State& state) {
    const std::string& text = Text();
    double ratio = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Every iteration needs an empty window, since the load would otherwise add to or replace
        // a full document. It lives on the heap so that it can be destroyed while the timer is
        // paused.
        auto w = std::make_unique<Window>();
        if (!w->Ready()) {
            state.SkipWithError("no engine window");
            break;
        }
        w->WriteFile(text);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (w->Load() != 0) state.SkipWithError("the load failed");
        const double load = Seconds(start);
        state.PauseTiming();
        // The ratio is overwritten each time, so the counter shows the last iteration, while the
        // benchmark's own time covers them all.
        ratio = load / MemcpySeconds(text);
        state.counters["lines"] = w->b()->edit.dwLineCount;
        w.reset();
        state.ResumeTiming();
    }
    state.counters["ratioToMemcpy"] = ratio;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LoadPlainText)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SavePlainText(benchmark::State& state) {
    const std::string& text = Text();
    Window w;
    if (!w.Ready()) {
        state.SkipWithError("no engine window");
        return;
    }
    // One load before the loop supplies the document for all the saves, and its time is not
    // measured.
    w.WriteFile(text);
    if (w.Load() != 0) {
        state.SkipWithError("the load failed");
        return;
    }
    double ratio = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (w.Save() != 0) state.SkipWithError("the save failed");
        const double save = Seconds(start);
        state.PauseTiming();
        ratio = save / MemcpySeconds(text);
        state.ResumeTiming();
    }
    state.counters["ratioToMemcpy"] = ratio;
    // Throughput is based on the size of the source text, not on that of the file written.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SavePlainText)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
