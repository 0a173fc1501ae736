// Typing one character in the middle of a large document, with the reformat of its paragraph
// and the repaint: the cost must stay the same from 1 MB to 10 MB, since only the caret's
// paragraph is laid out again and only the window is painted.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_engine_view.h"
#include "bench_sandbox.h"
#include "richtext/engine/classes.h"
#include "richtext/store/engine_block.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/line_store.h"
#include "win16/gdi/journal.h"
#include "win16/win16.h"

using namespace kw::rtc;
using namespace win16;
using kw::bench::Sandbox;

namespace {

const char kLine[] = "A line of a long document, typed into in its middle one key at a time.";
constexpr int kTargets = 1000;

struct Document {
    Sandbox sandbox;
    kw::bench::PrinterProfile profile{sandbox};
    kw::bench::EngineView view;
    std::vector<uint32_t> targets;
    uint32_t firstTarget = 0;

    explicit Document(size_t bytes) {
        if (!view.block) return;
        const uint32_t lines = static_cast<uint32_t>(bytes / (sizeof kLine - 1));
        firstTarget = lines / 2;
        for (uint32_t n = 0; n < lines; ++n) {
            const uint32_t pos = view.Append(kLine);
            if (!pos) return;
            if (n >= firstTarget && targets.size() < kTargets) targets.push_back(pos);
        }
        SetFocus(view.engine);
    }
    // The caret in the middle of one of the target lines, at the window's middle.
    void PutCaret(size_t i) {
        EditState* es = &view.block->edit;
        es->wCaretLineBlock = PosBlock(targets[i]);
        es->wCaretLineOffset = PosOffset(targets[i]);
        es->dwCaretLine = firstTarget + static_cast<uint32_t>(i);
        es->wCaretColumn = 20;
        es->wCaretLineTop = 200;
        es->dwScrollX = 0;
    }
};

// One message to the engine at each target in turn, with the repaint it causes.
void SendAtTargets(benchmark::State& state, UINT message, WPARAM wParam) {
    Document d(static_cast<size_t>(state.range(0)) << 20);
    if (!d.view.block || d.targets.size() < kTargets) {
        state.SkipWithError("the document could not be built");
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        d.PutCaret(i++ % kTargets);
        state.ResumeTiming();
        SendMessage(d.view.engine, message, wParam, 1);
        UpdateWindow(d.view.engine);
    }
    state.SetLabel(std::to_string(d.view.block->edit.dwLineCount) + " lines");
}

void BM_TypeOneCharacterInTheMiddle(benchmark::State& state) {
    SendAtTargets(state, WM_CHAR, 'x');
}
BENCHMARK(BM_TypeOneCharacterInTheMiddle)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMicrosecond);

// Enter in the middle of a line in the window's middle: the lines below move down with their
// pixels and only the two lines of the split are painted.
void BM_EnterInTheMiddle(benchmark::State& state) {
    SendAtTargets(state, WM_KEYDOWN, VK_RETURN);
}
BENCHMARK(BM_EnterInTheMiddle)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// A selection from the middle of one line to the middle of the line two below, deleted in the
// window's middle: the view is laid out and painted once.
void BM_DeleteASelectionOverLines(benchmark::State& state) {
    Document d(static_cast<size_t>(state.range(0)) << 20);
    if (!d.view.block || d.targets.size() < kTargets) {
        state.SkipWithError("the document could not be built");
        return;
    }
    EditState* es = &d.view.block->edit;
    Selection* sel = &d.view.block->selection;
    uint32_t k = 0;
    const uint32_t before = es->dwLineCount;
    for (auto _ : state) {
        state.PauseTiming();
        // Each deletion takes two lines out of the three it spans; the third is the next's start.
        d.PutCaret(3 * (k % (kTargets / 3)));
        es->dwCaretLine = d.firstTarget + k % (kTargets / 3);
        *sel = Selection{20, es->dwCaretLine, 20, es->dwCaretLine + 2, nullptr};
        es->wStateFlags |= SF_SELECTION;
        ++k;
        state.ResumeTiming();
        SendMessage(d.view.engine, WM_CLEAR, 0, 0);
        UpdateWindow(d.view.engine);
    }
    state.SetLabel(std::to_string(before - es->dwLineCount) + " of " + std::to_string(before) +
                   " lines deleted");
}
BENCHMARK(BM_DeleteASelectionOverLines)->Arg(1)->Iterations(kTargets / 3)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
