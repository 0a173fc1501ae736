// Pasting a copied fragment of many lines (with a ruler on every paragraph) at the end of the
// document, and the undo that takes it out again.
#include <benchmark/benchmark.h>

#include "bench_engine_view.h"
#include "bench_sandbox.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/store/caret_place.h"
#include "richtext/store/ruler_block.h"

using namespace kw::rtc;
using namespace win16;

namespace {

// The document is filled and copied whole once, before the loop. Each pass then pastes that copy
// at the end and undoes it, so the next pass should start from the same number of lines.
void BM_PasteAndUndoLines(benchmark::State& state) {
    kw::bench::Sandbox sandbox;
    kw::bench::EngineView v;
    if (!v.block) {
        state.SkipWithError("no engine window");
        return;
    }
    EditState* es = &v.block->edit;
    const auto lines = static_cast<uint32_t>(state.range(0));
    for (uint32_t n = 0; n < lines; ++n)
        if (!v.Append("A fragment line carries its runs, its ruler and its flags.")) {
            state.SkipWithError("store full");
            return;
        }
    // Undo has to be on before the first paste, since each pass counts on VXM_UNDO returning 1.
    es->wOptionFlags |= OF_UNDO;
    es->wViewFlags = static_cast<uint16_t>((es->wViewFlags | VF_INSERT) & ~VF_WRAP);
    SendMessage(v.engine, VXM_ADDTABSTOP, RULER_LEFTTAB, 2000);
    SendMessage(v.engine, VXM_SELECTALL, 0, 0);
    SendMessage(v.engine, WM_COPY, 0, 0);
    // The selection served only the copy. Its flag is cleared so that the first paste does not
    // begin with the whole document marked as selected.
    es->wStateFlags &= static_cast<uint16_t>(~SF_SELECTION);
    for (auto _ : state) {
        CaretToDocumentEnd(v.engine, &v.block->doc, es, es->lpHeap, &v.block->selection, nullptr);
        SendMessage(v.engine, WM_PASTE, 0, 0);
        // With 100 lines copied, the document must hold at least 200 after the paste.
        if (es->dwLineCount < 2 * lines) state.SkipWithError("the paste fell short");
        if (SendMessage(v.engine, VXM_UNDO, 0, 0) != 1) state.SkipWithError("undo failed");
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_PasteAndUndoLines)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
