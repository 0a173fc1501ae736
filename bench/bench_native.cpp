// A 10 MB document saved in the native format into a memory block and read back into a fresh
// window, and the same through a file; each is given as a ratio to a memcpy of the same bytes,
// timed in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_engine_view.h"
#include "bench_sandbox.h"
#include "bench_words.h"
#include "richtext/files/native/native_reader.h"
#include "richtext/files/native/native_writer.h"

using namespace kw::rtc;
using namespace win16;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// The generator's seed is fixed, so every run saves and loads the same document. Size is counted
// in text characters, not in bytes of the native format, and the last paragraph may pass the
// target by up to 1999, since a paragraph is cut at 2000. A zero from Append ends the filling
// early and leaves a shorter document.
void Fill(kw::bench::EngineView& v, size_t bytes) {
    std::mt19937 rng(5);
    size_t total = 0;
    while (total < bytes) {
        std::string line;
        for (const std::string& w : kw::bench::ParagraphWords(rng)) line += w + " ";
        line.resize(std::min<size_t>(line.size(), 2000));
        if (!v.Append(line)) break;
        total += line.size();
    }
}

// The source document is built once and saved twice per pass, first to memory and then to a file,
// while each load gets a new window. An argument of 10 shifted left by 20 asks for 10,485,760
// characters.
void BM_NativeSaveAndLoad(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0)) << 20;
    kw::bench::Sandbox sandbox;
    kw::bench::PrinterProfile profile{sandbox};
    kw::bench::EngineView source;
    Fill(source, size);
    EngineBlock* b = source.block;
    double save = 0, load = 0, copy = 0, saveFile = 0, loadFile = 0;
    uint32_t bytes = 0;
    for (auto _ : state) {
        HGLOBAL word = 0;
        auto t = Clock::now();
        // With WO_MEMORY the block's handle comes back in word. This function owns that block and
        // frees it both when the load fails and after the memcpy.
        const int16_t written = WriteDocument(source.engine, &b->doc, &b->edit, b->edit.lpHeap, &b->selection,
                                              OF_WRITE, &word, WO_MEMORY);
        if (written != 0) {
            state.SkipWithError(("the save failed: " + std::to_string(written) + " " +
                                 std::to_string(b->edit.dwLineCount)).c_str());
            break;
        }
        save += Seconds(t);
        // The size left by the memory save sets the length of the memcpy, so it must be read after
        // that save.
        bytes = b->edit.dwNativeSize;
        state.PauseTiming();
        auto target = std::make_unique<kw::bench::EngineView>();
        EngineBlock* tb = target->block;
        state.ResumeTiming();
        t = Clock::now();
        const uint32_t read = ReadDocument(target->engine, &tb->doc, &tb->edit, tb->edit.lpHeap, &tb->selection,
                                           nullptr, static_cast<LPARAM>(word), 0, RO_MEMORY);
        if (read != 0) {
            GlobalFree(word);
            state.SkipWithError(("the load failed: " + std::to_string(read)).c_str());
            break;
        }
        load += Seconds(t);
        state.PauseTiming();
        target.reset();
        // The vector is zero-filled before the clock starts, so the memcpy writes to memory that
        // has been touched already.
        std::vector<uint8_t> to(bytes);
        const auto* from = static_cast<const uint8_t*>(GlobalLock(word));
        state.ResumeTiming();
        t = Clock::now();
        std::memcpy(to.data(), from, bytes);
        benchmark::DoNotOptimize(to.data());
        copy += Seconds(t);
        GlobalUnlock(word);
        GlobalFree(word);
        t = Clock::now();
        if (WriteDocument(source.engine, &b->doc, &b->edit, b->edit.lpHeap, &b->selection,
                          OF_CREATE | OF_READWRITE, "C:\\BENCH.VLX", 0) != 0) {
            state.SkipWithError("the file save failed");
            break;
        }
        saveFile += Seconds(t);
        state.PauseTiming();
        target = std::make_unique<kw::bench::EngineView>();
        tb = target->block;
        state.ResumeTiming();
        t = Clock::now();
        // Without RO_MEMORY the same LPARAM carries a pointer to the path, where the memory load
        // passed a handle.
        if (ReadDocument(target->engine, &tb->doc, &tb->edit, tb->edit.lpHeap, &tb->selection, nullptr,
                         reinterpret_cast<LPARAM>("C:\\BENCH.VLX"), 0, 0) != 0) {
            state.SkipWithError("the file load failed");
            break;
        }
        loadFile += Seconds(t);
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
    state.counters["native_bytes"] = bytes;
    // Sums are divided by sums, so the number of passes cancels out: 40 ms of saving against 4 ms
    // of copying gives 10. An error before the first copy leaves copy at zero, and the ratio is
    // then reported as 0. The file ratios use the same memcpy of the memory block.
    state.counters["save_per_memcpy"] = copy > 0 ? save / copy : 0;
    state.counters["load_per_memcpy"] = copy > 0 ? load / copy : 0;
    state.counters["file_save_per_memcpy"] = copy > 0 ? saveFile / copy : 0;
    state.counters["file_load_per_memcpy"] = copy > 0 ? loadFile / copy : 0;
}
BENCHMARK(BM_NativeSaveAndLoad)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
