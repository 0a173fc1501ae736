// Getting a document in: WM_SETTEXT of 1, 10 and 100 MB of random words in paragraphs of 20 to 120
// words (Times New Roman 12 pt, a 600-pixel text width), the same 10 MB built paragraph by
// paragraph through VXM_REPLACESELECTION, and a plain pass summing the cached character widths of
// the same bytes, which is what the layout cannot do without. The load reports the store's bytes
// per byte of text; the find over 10 MB reports what it wrote to the swap file. Thumb to the bottom
// and going to a line by number at 1 and 30 MB must cost about the same.
#include <benchmark/benchmark.h>

#include <cstring>

#include <string.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_engine_view.h"
#include "bench_sandbox.h"
#include "bench_words.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/find_text.h"
#include "richtext/store/char_format.h"
#include "richtext/store/engine_block.h"
#include "richtext/store/font_table.h"
#include "richtext/store/memory_manager.h"
#include "win16/win16.h"

using namespace kw::rtc;
using namespace win16;
using kw::bench::Sandbox;

namespace {

constexpr size_t kMB = 1024 * 1024;
const char kFindWord[] = "zebrafish";

// Paragraphs of 20 to 120 words of 1 to 10 letters, each ended by CR LF; the find word stands in
// the last paragraph only.
const std::string& Text(size_t megabytes) {
    static std::map<size_t, std::string> made;
    std::string& t = made[megabytes];
    if (!t.empty()) return t;
    const size_t bytes = megabytes * kMB;
    t.reserve(bytes + 1024);
    std::mt19937 rng(11);
    while (t.size() < bytes) {
        const std::vector<std::string> words = kw::bench::ParagraphWords(rng);
        for (size_t w = 0; w < words.size(); ++w) t += words[w] + (w + 1 < words.size() ? " " : "\r\n");
    }
    t += "the last words ";
    t += kFindWord;
    t += " end here";
    return t;
}

struct Window {
    Sandbox sandbox;
    kw::bench::PrinterProfile profile{sandbox};
    kw::bench::EngineView view;

    Window() {
        FontRecord record{};
        record.nSize = 12 * 4;
        record.lf.lfHeight = 12 * 4;
        record.lf.lfWeight = FW_NORMAL;
        std::strncpy(record.lf.lfFaceName, "Times New Roman", LF_FACESIZE - 1);
        Send(VXM_SETFONT, FM_FACE | FM_SIZE | kSizeQuarterPoints, reinterpret_cast<LPARAM>(&record));
        Send(VXM_SETTEXTWIDTHPIXELS, 600);
    }
    LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessage(view.engine, msg, wParam, lParam);
    }
    bool Ready() const { return view.block != nullptr; }
    MemoryManager* heap() const { return view.block->edit.lpHeap; }
    void Load(const std::string& text) { Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())); }

    // Bytes of all segments the store holds, in memory or in the swap file.
    double StoreBytes() const {
        const MemoryManager* mm = heap();
        double total = 0;
        for (uint16_t i = 0; i < mm->wSegCount; ++i)
            if (mm->lpSegmentTable[i]->wSegState != SEG_RELEASED) total += mm->wSegSize;
        return total;
    }
};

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

// A find of the word in the last paragraph from the top, after a load that left most of the
// document in the swap file. The find only reads: the first one writes out what the load left
// dirty in memory as it makes room, later ones write nothing. The caret goes back to the top
// outside the timing.
void BM_FindAfterLoad(benchmark::State& state) {
    const std::string& text = Text(static_cast<size_t>(state.range(0)));
    Window w;
    if (!w.Ready()) {
        state.SkipWithError("no engine window");
        return;
    }
    w.Load(text);
    // The search, not the repaint that shows the hit: the window stays frozen.
    w.Send(WM_SETREDRAW, 0);
    const uint64_t before = w.heap()->qwSwapBytesWritten;
    uint64_t afterFirst = 0;
    bool first = true;
    for (auto _ : state) {
        state.PauseTiming();
        w.Send(VXM_CARETTOSTART);
        state.ResumeTiming();
        benchmark::DoNotOptimize(w.Send(VXM_FIND, FT_NEWSEARCH, reinterpret_cast<LPARAM>(kFindWord)));
        if (first) afterFirst = w.heap()->qwSwapBytesWritten;
        first = false;
    }
    state.counters["swapMBByLoad"] = static_cast<double>(before) / kMB;
    state.counters["swapMBByFirstFind"] = static_cast<double>(afterFirst - before) / kMB;
    state.counters["swapMBByLaterFinds"] = static_cast<double>(w.heap()->qwSwapBytesWritten - afterFirst) / kMB;
    state.counters["found"] = w.view.block->edit.dwCaretLine + 1 == w.view.block->edit.dwLineCount;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FindAfterLoad)->Arg(1)->Arg(10)->Iterations(5)->Unit(benchmark::kMillisecond);

// memmem over the same bytes, the bound for the find.
void BM_MemmemSameBytes(benchmark::State& state) {
    const std::string& text = Text(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(memmem(text.data(), text.size(), kFindWord, sizeof kFindWord - 1));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MemmemSameBytes)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// The caret from the top to the bottom by the scroll bar's thumb, and back.
void BM_ThumbToTheBottom(benchmark::State& state) {
    const std::string& text = Text(static_cast<size_t>(state.range(0)));
    Window w;
    if (!w.Ready()) {
        state.SkipWithError("no engine window");
        return;
    }
    w.Load(text);
    for (auto _ : state) {
        state.PauseTiming();
        w.Send(VXM_CARETTOSTART);
        state.ResumeTiming();
        w.Send(WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(100, 0));
    }
    state.counters["caretLine"] = w.view.block->edit.dwCaretLine;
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
    for (auto _ : state) {
        state.PauseTiming();
        w.Send(VXM_CARETTOSTART);
        state.ResumeTiming();
        w.Send(VXM_SETCARETPOS, 0, static_cast<LPARAM>(target));
    }
    state.counters["caretLine"] = w.view.block->edit.dwCaretLine;
}
BENCHMARK(BM_GoToLineByNumber)->Arg(1)->Arg(30)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
