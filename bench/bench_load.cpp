// Getting a document in: WM_SETTEXT of 1, 10 and 100 MB of random words in paragraphs of 20 to 120
// words (Times New Roman 12 pt, a 600-pixel text width), the same 10 MB built paragraph by
// paragraph through VXM_REPLACESELECTION, and a plain pass summing the cached character widths of
// the same bytes, which is what the layout cannot do without. The load reports the store's bytes
// per byte of text (bench_find times a find after the same load and reports what it wrote to the
// swap file). Thumb to the bottom and going to a line by number at 1 and 30 MB must cost about
// the same; each also reports its first walk after the load.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "bench_loaded_window.h"

using namespace kw::rtc;
using namespace win16;

namespace {

using kw::bench::kMB;
using Window = kw::bench::LoadWindow;

const std::string& Text(size_t megabytes) {
    return kw::bench::LoadText(megabytes);
}

void BM_LoadBySetText(benchmark::State& state) {
    const std::string& text = Text(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<Window>();
        if (!w->Ready()) {
            state.SkipWithError("no engine window");
            return;
        }
        state.ResumeTiming();
        w->Load(text);
        state.PauseTiming();
        state.counters["lines"] = w->view.block->edit.dwLineCount;
        state.counters["storePerByte"] = w->StoreBytes() / static_cast<double>(text.size());
        state.counters["swapMB"] = static_cast<double>(w->heap()->qwSwapBytesWritten) / kMB;
        w.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LoadBySetText)->Arg(1)->Arg(10)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same text, one paragraph per message with its line end, as a reader that inserts as it goes:
// with the window frozen, as the readers freeze it, and one repaint at the end.
void BM_BuildByReplaceSelection(benchmark::State& state) {
    const std::string& text = Text(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<Window>();
        if (!w->Ready()) {
            state.SkipWithError("no engine window");
            return;
        }
        state.ResumeTiming();
        w->Send(WM_SETREDRAW, 0);
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find("\r\n", at);
            end = end == std::string::npos ? text.size() : end + 2;
            const std::string paragraph = text.substr(at, end - at);
            w->Send(VXM_REPLACESELECTION, paragraph.size(), reinterpret_cast<LPARAM>(paragraph.c_str()));
            at = end;
        }
        w->Send(WM_SETREDRAW, 1);
        state.PauseTiming();
        state.counters["lines"] = w->view.block->edit.dwLineCount;
        state.counters["storePerByte"] = w->StoreBytes() / static_cast<double>(text.size());
        w.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BuildByReplaceSelection)->Arg(1)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

// 64 KB pasted without a blank at a width narrower than a letter: a line for every byte, so the
// store's cost of making a line shows alone.
void BM_PasteAtANarrowWidth(benchmark::State& state) {
    std::string text;
    for (size_t i = 0; text.size() < 64 * 1024; ++i) text += static_cast<char>('a' + i % 26);
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<Window>();
        if (!w->Ready()) {
            state.SkipWithError("no engine window");
            return;
        }
        w->Send(VXM_SETTEXTWIDTHPIXELS, 4);
        w->Send(WM_SETREDRAW, 0);
        state.ResumeTiming();
        w->Send(VXM_REPLACESELECTION, text.size(), reinterpret_cast<LPARAM>(text.c_str()));
        state.PauseTiming();
        state.counters["lines"] = w->view.block->edit.dwLineCount;
        w.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PasteAtANarrowWidth)->Iterations(3)->Unit(benchmark::kMillisecond);

// Every byte looked up in the caret font's cached width table: the least a layout does.
void BM_SumCachedWidths(benchmark::State& state) {
    const std::string& text = Text(static_cast<size_t>(state.range(0)));
    Window w;
    if (!w.Ready()) {
        state.SkipWithError("no engine window");
        return;
    }
    w.Load("x");
    uint16_t widths[256] = {};
    {
        LockedFontEntry entry(FontTableOf(&w.view.block->doc), w.view.block->edit.wCaretFont);
        if (!entry) {
            state.SkipWithError("no font entry");
            return;
        }
        std::memcpy(widths, entry->ScreenHalf.awWidths, sizeof widths);
    }
    for (auto _ : state) {
        uint64_t sum = 0;
        for (unsigned char c : text) sum += widths[c];
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SumCachedWidths)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// The first walk after a load reads the line blocks it passes and summarises them; the timed
// ones after it pass them by their summaries.
template <class F> double FirstMs(F walk) {
    const auto start = std::chrono::steady_clock::now();
    walk();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The caret from the top to the bottom by the scroll bar's thumb, and back.
void BM_ThumbToTheBottom(benchmark::State& state) {
    const std::string& text = Text(static_cast<size_t>(state.range(0)));
    Window w;
    if (!w.Ready()) {
        state.SkipWithError("no engine window");
        return;
    }
    w.Load(text);
    w.Send(VXM_CARETTOSTART);
    const double first = FirstMs([&] { w.Send(WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(100, 0)); });
    for (auto _ : state) {
        state.PauseTiming();
        w.Send(VXM_CARETTOSTART);
        state.ResumeTiming();
        w.Send(WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(100, 0));
    }
    state.counters["caretLine"] = w.view.block->edit.dwCaretLine;
    state.counters["firstAfterLoadMs"] = first;
}
BENCHMARK(BM_ThumbToTheBottom)->Arg(1)->Arg(30)->Unit(benchmark::kMillisecond);

// The caret from the top to the line of the given number, nine tenths down the document.
void BM_GoToLineByNumber(benchmark::State& state) {
    const std::string& text = Text(static_cast<size_t>(state.range(0)));
    Window w;
    if (!w.Ready()) {
        state.SkipWithError("no engine window");
        return;
    }
    w.Load(text);
    const uint32_t target = w.view.block->edit.dwLineCount / 10 * 9;
    w.Send(VXM_CARETTOSTART);
    const double first = FirstMs([&] { w.Send(VXM_SETCARETPOS, 0, static_cast<LPARAM>(target)); });
    for (auto _ : state) {
        state.PauseTiming();
        w.Send(VXM_CARETTOSTART);
        state.ResumeTiming();
        w.Send(VXM_SETCARETPOS, 0, static_cast<LPARAM>(target));
    }
    state.counters["caretLine"] = w.view.block->edit.dwCaretLine;
    state.counters["firstAfterLoadMs"] = first;
}
BENCHMARK(BM_GoToLineByNumber)->Arg(1)->Arg(30)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
