// Growing a selection with Shift+Right across a full window, and with Shift+Ctrl+End over a
// document the window holds: each inverts the band the second end crossed. Beside them, the
// whole-window repaint each would otherwise take.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "bench_engine_view.h"
#include "bench_sandbox.h"
#include "richtext/engine/engine_messages.h"
#include "win16/win16.h"

using namespace kw::rtc;
using namespace win16;

namespace {

// At 71 characters the line is longer than the 60 steps BM_ShiftRight takes before going back to
// the start, so its selection stays inside the first line.
const char kLine[] = "A line of the window, selected one character at a time with Shift held.";

// Members are built in order and destroyed in reverse, so drive C: exists for the engine's whole
// life. If there is no engine block the constructor stops early and leaves view.block null, which
// each benchmark tests before its loop.
struct Window {
    kw::bench::Sandbox sandbox; // the heap's swap file needs a drive
    kw::bench::EngineView view;
    explicit Window(int lines) {
        if (!view.block) return;
        view.block->edit.wViewFlags &= static_cast<uint16_t>(~VF_WRAP);
        for (int n = 0; n < lines; ++n)
            if (!view.Append(kLine)) return;
        SetFocus(view.engine);
        SendMessage(view.engine, VXM_CARETTOSTART, 0, 0);
        // Paints what building the document left pending, so the first timed step does not pay for
        // it.
        UpdateWindow(view.engine);
    }
};

// Replaces the whole key table, so any key not set here counts as up: HoldShift(true) also
// releases Ctrl, and HoldShift(false) releases both. 0x80 is the bit that marks a key as down.
void HoldShift(bool down, bool ctrl = false) {
    std::array<uint8_t, 256> keys{};
    keys[VK_SHIFT] = down ? 0x80 : 0;
    keys[VK_CONTROL] = ctrl ? 0x80 : 0;
    ext::SetQueueKeyState(keys.data());
}

void BM_ShiftRight(benchmark::State& state) {
    Window w(40);
    if (!w.view.block) {
        state.SkipWithError("no engine window");
        return;
    }
    int steps = 0;
    bool selected = false;
    for (auto _ : state) {
        // Needed on every pass, since the return to the start below lets go of Shift.
        HoldShift(true);
        SendMessage(w.view.engine, WM_KEYDOWN, VK_RIGHT, 1);
        UpdateWindow(w.view.engine);
        // Looked at on the first step of each round of 60, that is on iterations 1, 61, 121 and so
        // on; the latest round's answer is the one kept.
        if (++steps == 1) selected = (w.view.block->edit.wStateFlags & SF_SELECTION) != 0;
        if (steps == 60) {
            // The way back and its repaint are left out of the time; Shift is released first so
            // that the caret jumps with no key held.
            state.PauseTiming();
            HoldShift(false);
            SendMessage(w.view.engine, VXM_CARETTOSTART, 0, 0);
            UpdateWindow(w.view.engine);
            steps = 0;
            state.ResumeTiming();
        }
    }
    HoldShift(false);
    if (!selected) state.SkipWithError("the moves did not select");
}
BENCHMARK(BM_ShiftRight)->Unit(benchmark::kMicrosecond);

void BM_ShiftCtrlEnd(benchmark::State& state) {
    Window w(8);
    if (!w.view.block) {
        state.SkipWithError("no engine window");
        return;
    }
    bool selected = true;
    for (auto _ : state) {
        HoldShift(true, true);
        SendMessage(w.view.engine, WM_KEYDOWN, VK_END, 1);
        UpdateWindow(w.view.engine);
        state.PauseTiming();
        // Read before the caret goes back. One iteration without a selection is enough to fail the
        // run, unlike in BM_ShiftRight.
        selected = selected && (w.view.block->edit.wStateFlags & SF_SELECTION);
        HoldShift(false);
        SendMessage(w.view.engine, VXM_CARETTOSTART, 0, 0);
        UpdateWindow(w.view.engine);
        state.ResumeTiming();
    }
    HoldShift(false);
    if (!selected) state.SkipWithError("the moves did not select");
}
BENCHMARK(BM_ShiftCtrlEnd)->Unit(benchmark::kMicrosecond);

void BM_RepaintWindow(benchmark::State& state) {
    Window w(40);
    if (!w.view.block) {
        state.SkipWithError("no engine window");
        return;
    }
    for (auto _ : state) {
        InvalidateRect(w.view.engine, nullptr, FALSE);
        // Paints at once; otherwise the invalidations of successive iterations would merge into
        // one pending repaint.
        UpdateWindow(w.view.engine);
    }
}
BENCHMARK(BM_RepaintWindow)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
