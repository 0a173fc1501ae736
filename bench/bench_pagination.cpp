// Paginating a document of 2000 pages in the foreground, and the background steps that follow one
// character typed on its first page. Each is reported as a ratio to two plain passes over the same
// document measured in the same run: a memcpy of its text and a walk over its lines summing their
// heights (the least a pagination can do).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench_engine_view.h"
#include "bench_sandbox.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/services_print.h"
#include "richtext/print/printer/line_metrics.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/store_cursor.h"

using namespace kw::rtc;
using Clock = std::chrono::steady_clock;

namespace {

// These give 40,000 lines of 60 characters. The lines are all alike, so one measured height serves
// for the whole document and the expected page count is exact.
constexpr int kPages = 2000;
constexpr int kLinesPerPage = 20;
const std::string kLine(60, 'x');

// The constructor leaves a document whose pages hold twenty lines each, with the caret on the
// first line and both baseline times measured. Report divides by those times, so they have to be
// taken before any benchmark loop runs.
struct Document {
    kw::bench::Sandbox sandbox;
    kw::bench::EngineView view;
    std::vector<char> text;
    double memcpySeconds = 0, walkSeconds = 0;

    Document() {
        for (int i = 0; i < kPages * kLinesPerPage; ++i) view.Append(kLine);
        view.CaretToFirstLine();
        EditState* es = Es();
        LineRecord first;
        ReadLineRecord(&view.block->doc, es->lpHeap, PackPos(es->wCaretLineBlock, es->wCaretLineOffset),
                       &first);
        const int32_t h = GetLineMetrics(&view.block->doc, es, es->lpHeap, nullptr, &first).height;
        // The page's text height becomes exactly twenty lines, which is what makes 40,000 lines
        // come to 2000 pages. The product must fit in 16 bits, so a line may be at most 3276 units
        // high: 3276 * 20 is 65,520.
        es->wTextHeight = static_cast<uint16_t>(h * kLinesPerPage);
        es->wStateFlags &= static_cast<uint16_t>(~SF_DRAWING);
        // Only the size matters here, so the buffer is filled with one character: 2000 * 20 * 62
        // is 2,480,000 bytes, counting two more than the text for each line.
        text.assign(static_cast<size_t>(kPages) * kLinesPerPage * (kLine.size() + 2), 'x');
        memcpySeconds = Best([&] {
            std::vector<char> copy(text.size());
            std::memcpy(copy.data(), text.data(), text.size());
            benchmark::DoNotOptimize(copy.data());
        });
        walkSeconds = Best([&] { benchmark::DoNotOptimize(SumHeights()); });
    }
    EditState* Es() { return &view.block->edit; }
    // The lines form a ring through the record at 0:0. The walk starts from that record's next
    // link and stops once it is back there, so the height of 0:0 is added last and each record
    // counts once.
    int64_t SumHeights() {
        EditState* es = Es();
        LineCursor cursor(es->lpHeap, view.block->doc.hglbLineTable, LineCursor::ToRead{});
        int64_t sum = 0;
        uint16_t b = 0, o = 0;
        const LineRecord* line = cursor.At(0, 0);
        do {
            b = line->wNextBlock;
            o = line->wNextOffset;
            line = cursor.At(b, o);
            sum += line->wAscent + line->wDescent;
        } while (b != 0 || o != 0);
        return sum;
    }
    // The shortest of five runs is kept, which drops runs slowed by a cold cache or by other work
    // on the machine.
    template <class F> static double Best(F f) {
        double best = 1e9;
        for (int i = 0; i < 5; ++i) {
            const auto t = Clock::now();
            f();
            best = std::min(best, std::chrono::duration<double>(Clock::now() - t).count());
        }
        return best;
    }
    void Repaginate() {
        EditState* es = Es();
        RepaginateCmd(view.engine, &view.block->doc, es, es->lpHeap, nullptr, 0, 0);
    }
    // The total is turned into a mean per iteration before it is set against the baselines, which
    // are times of a single pass.
    void Report(benchmark::State& state, double seconds) {
        const double each = seconds / static_cast<double>(state.iterations());
        state.counters["pages"] = Es()->wPageCount;
        state.counters["x_memcpy"] = each / memcpySeconds;
        state.counters["x_walk"] = each / walkSeconds;
    }
};

void BM_PaginateForeground(benchmark::State& state) {
    Document d;
    double seconds = 0;
    for (auto _ : state) {
        const auto t = Clock::now();
        d.Repaginate();
        seconds += std::chrono::duration<double>(Clock::now() - t).count();
    }
    // A different page count would mean that the ratios describe another amount of work, so the
    // result is rejected.
    if (d.Es()->wPageCount != kPages) state.SkipWithError("page count");
    d.Report(state, seconds);
}
BENCHMARK(BM_PaginateForeground)->Unit(benchmark::kMillisecond);

void BM_BackgroundStepsAfterTypingOnTheFirstPage(benchmark::State& state) {
    Document d;
    // A full pagination comes first, so that the steps timed below follow from the edit and not
    // from a document that never had pages.
    d.Repaginate();
    EditState* es = d.Es();
    double seconds = 0;
    int64_t steps = 0;
    for (auto _ : state) {
        // SendMessage returns only after the character has been handled. The typing and the
        // marking both come before the clock is read, so the reported ratios cover the background
        // steps alone.
        win16::SendMessage(d.view.engine, win16::WM_CHAR, 'y', 0);
        MarkRelayoutFrom(es, es->dwCaretLine, es->wPage, es->wCaretLineBlock, es->wCaretLineOffset);
        const auto t = Clock::now();
        // A step that gave way to a waiting message posts nothing; the program posts again once idle.
        for (int idle = 0; idle < 100 && !(es->bRelayoutFlags & RF_FORCE); ++idle) {
            // One post can lead to many steps, because the inner loop drains the queue, including
            // whatever the handlers post meanwhile. The outer loop posts again only while RF_FORCE
            // is clear: here that flag being set is the sign that pagination is done. After 100
            // posts without it the benchmark reports an error.
            win16::PostMessage(d.view.engine, VXM_PAGINATESTEP, 0, 0);
            win16::MSG msg;
            while (win16::PeekMessage(&msg, 0, 0, 0, win16::PM_REMOVE)) {
                // Other messages are dispatched as well but not counted, so the steps counter, a
                // mean per iteration, holds pagination steps only.
                if (msg.message == VXM_PAGINATESTEP) ++steps;
                win16::DispatchMessage(&msg);
            }
        }
        seconds += std::chrono::duration<double>(Clock::now() - t).count();
        if (!(es->bRelayoutFlags & RF_FORCE)) state.SkipWithError("pagination did not finish");
    }
    d.Report(state, seconds);
    state.counters["lines"] = es->dwLineCount;
    state.counters["steps"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BackgroundStepsAfterTypingOnTheFirstPage)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
