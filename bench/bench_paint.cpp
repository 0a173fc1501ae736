// Painting one screen of an engine window showing a 100 000-line document: scrolled to the
// middle it must cost what the first screen costs, since painting starts at the line at the
// window top and stops at the window's bottom.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench_engine_view.h"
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

// The sandbox comes first, so that drive C: is there when the library loads.
struct View : Sandbox, kw::bench::EngineView {
    uint32_t middle = 0;

    View() {
        if (!block) return;
        for (uint32_t n = 0; n < kLines; ++n) {
            const uint32_t pos =
                Append("Line " + std::to_string(n) + " of a long document, painted one screen at a time.");
            if (!pos) return;
            if (n == kLines / 2) middle = pos;
        }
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
