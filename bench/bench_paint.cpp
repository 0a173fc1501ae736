// Painting one screen of an engine window showing a 100 000-line document: scrolled to the
// middle it must cost what the first screen costs, since painting starts at the line at the
// window top and stops at the window's bottom.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench_sandbox.h"
#include "richtext/engine/classes.h"
#include "richtext/store/engine_block.h"
#include "richtext/store/font_table.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/line_store.h"
#include "richtext/store/store_cursor.h"
#include "win16/gdi/journal.h"
#include "win16/win16.h"

using namespace kw::rtc;
using namespace win16;
using kw::bench::Sandbox;

namespace {

constexpr uint32_t kLines = 100000;

struct View {
    Sandbox sandbox;
    HINSTANCE library = 0;
    HWND top = 0;
    HWND engine = 0;
    HGLOBAL handle = 0;
    EngineBlock* block = nullptr;
    uint32_t middle = 0;

    View() {
        gdi::SetJournalDefault(false);
        library = LoadLibrary("KWRTC60W.DLL");
        top = CreateWindow("Static", "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 800, 640, 0, 0, 0, nullptr);
        engine = CreateWindow(kEngineClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 640, 480, top, 3232, library,
                              nullptr);
        handle = GetWindowWord(engine, 0);
        block = handle ? static_cast<EngineBlock*>(GlobalLock(handle)) : nullptr;
        if (!block) return;
        EditState* es = &block->edit;
        DocContext* doc = &block->doc;
        MemoryManager* heap = es->lpHeap;
        uint16_t pb = 0, po = 0;
        for (uint32_t n = 0; n < kLines; ++n) {
            const std::string text =
                "Line " + std::to_string(n) + " of a long document, painted one screen at a time.";
            uint16_t b = 0, o = 0;
            if (InsertLineRecord(0, doc, es, heap, PackPos(pb, po), 0, 0, &b, &o) != 1) return;
            ++es->dwLineCount;
            LineRecord* line = LockLineRecord(doc, heap, b, o);
            line->UsedLen = static_cast<uint16_t>(text.size());
            line->fLineFlags = LF_VISIBLE | LF_HARDEND;
            line->mhText = GrowBlock16(0, doc, heap, 0, static_cast<uint32_t>(text.size()));
            auto* bytes = static_cast<char*>(LockBlock(heap, line->mhText));
            std::memcpy(bytes, text.data(), text.size());
            UnlockBlock(heap, line->mhText);
            uint16_t rb = 0, ro = 0;
            InsertRunRecord(0, doc, es, heap, line, 0, 0, 0, &rb, &ro, 1);
            TextRun* run = LockRunRecord(doc, heap, rb, ro);
            run->wKind = RK_TEXT;
            run->wStyleLen = line->UsedLen;
            UnlockRunRecord(doc, heap, rb);
            CALCLINEHEIGHT(doc, es, heap, line, 1);
            UnlockLineRecord(doc, heap, b);
            if (n == kLines / 2) middle = PackPos(b, o);
            pb = b;
            po = o;
        }
    }
    ~View() {
        if (block) GlobalUnlock(handle);
        if (top) DestroyWindow(top);
        if (library >= 32) FreeLibrary(library);
        gdi::SetJournalDefault(true);
    }
    void CaretAt(uint32_t pos, uint32_t number) {
        block->edit.wCaretLineBlock = PosBlock(pos);
        block->edit.wCaretLineOffset = PosOffset(pos);
        block->edit.dwCaretLine = number;
        block->edit.wCaretLineTop = 0;
    }
    uint32_t First() {
        LineCursor lines(block->edit.lpHeap, block->doc.hglbLineTable);
        const LineRecord* last = lines.At(0, 0);
        return PackPos(last->wNextBlock, last->wNextOffset);
    }
};

void PaintScreen(benchmark::State& state, bool middle) {
    View view;
    if (!view.block || !view.middle) {
        state.SkipWithError("the document could not be built");
        return;
    }
    if (middle)
        view.CaretAt(view.middle, kLines / 2);
    else
        view.CaretAt(view.First(), 0);
    for (auto _ : state) {
        InvalidateRect(view.engine, nullptr, FALSE);
        UpdateWindow(view.engine);
    }
}

void BM_PaintFirstScreen(benchmark::State& state) {
    PaintScreen(state, false);
}
void BM_PaintMiddleScreen(benchmark::State& state) {
    PaintScreen(state, true);
}
BENCHMARK(BM_PaintFirstScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintMiddleScreen)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
