// Copying a whole document of n lines into a fragment and its text, and reading it back as one
// text with WM_GETTEXT: both should grow with n, not with its square.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_engine_view.h"
#include "bench_sandbox.h"
#include "richtext/engine/document_text.h"
#include "richtext/engine/fragment_writer.h"

using namespace kw::rtc;

namespace {

const std::string kLine(60, 'x');

// n lines in front of the last one, the caret on the first.
void Fill(kw::bench::EngineView& view, int lines) {
    for (int i = 0; i < lines; ++i) view.Append(kLine);
    view.CaretToFirstLine();
}

void BM_CopyWholeDocument(benchmark::State& state) {
    kw::bench::Sandbox sandbox;
    kw::bench::EngineView view;
    const auto lines = static_cast<int>(state.range(0));
    Fill(view, lines);
    EditState* es = &view.block->edit;
    Selection all{0, 0, 0, static_cast<uint32_t>(lines), nullptr};
    es->wStateFlags = static_cast<uint16_t>((es->wStateFlags | SF_SELECTION) & ~SF_DRAWING);
    for (auto _ : state) {
        win16::HGLOBAL text = 0, fragment = 0;
        const int16_t ok = CopyRangeToGlobal(view.engine, &view.block->doc, es, es->lpHeap, &all, nullptr,
                                             &text, &fragment, nullptr, nullptr, nullptr, nullptr, 0);
        if (!ok || win16::GlobalSize(text) < kLine.size() * static_cast<size_t>(lines))
            state.SkipWithError("copy");
        win16::GlobalFree(text);
        win16::GlobalFree(fragment);
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_CopyWholeDocument)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_GetWholeText(benchmark::State& state) {
    kw::bench::Sandbox sandbox;
    kw::bench::EngineView view;
    const auto lines = static_cast<int>(state.range(0));
    Fill(view, lines);
    std::vector<char> buffer(static_cast<size_t>(lines) * (kLine.size() + 2) + 16);
    for (auto _ : state) {
        const uint32_t n = GetDocumentText(&view.block->doc, &view.block->edit, view.block->edit.lpHeap,
                                           buffer.data(), static_cast<uint32_t>(buffer.size()));
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buffer.size()));
}
BENCHMARK(BM_GetWholeText)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
