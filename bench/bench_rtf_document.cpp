// A large RTF document loaded into an engine window and laid out, and saved again; beside it the
// filter's reading of the same file alone and WM_SETTEXT of the same text, so that the load's
// cost shows against what it cannot do without.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_engine_view.h"
#include "bench_sandbox.h"
#include "bench_words.h"
#include "richtext/files/rtf/rtf_export.h"
#include "richtext/files/rtf/rtf_import.h"
#include "richtext/files/rtf/rtf_protocol.h"
#include "richtext/store/line_fit.h"

using namespace kw::rtc;
using namespace win16;

namespace {

// About `megabytes` of RTF: paragraphs of 20 to 120 words in which every seventh word is bold,
// italic, red or Arial in a group of its own; `text` receives the same text plain.
std::string Document(int64_t megabytes, std::string* text) {
    static const char* const kGroups[] = {"{\\b ", "{\\i ", "{\\cf1 ", "{\\f1 "};
    std::string rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}\r\n"
        "{\\colortbl;\\red255\\green0\\blue0;}\r\n";
    const size_t size = static_cast<size_t>(megabytes) << 20;
    text->clear();
    std::mt19937 rng(11);
    for (unsigned paragraph = 0; rtf.size() < size; ++paragraph) {
        rtf += paragraph % 5 ? "\\pard\\fs24 " : "\\pard\\li720\\fs24 ";
        const std::vector<std::string> words = kw::bench::ParagraphWords(rng);
        for (size_t w = 0; w < words.size(); ++w) {
            const std::string gap = w + 1 < words.size() ? " " : "";
            if (w % 7 == 3)
                rtf += kGroups[(paragraph + w) % 4] + words[w] + "}" + gap;
            else
                rtf += words[w] + gap;
            *text += words[w] + gap;
        }
        rtf += "\\par\r\n";
        *text += "\r\n";
    }
    return rtf + "}";
}

// The printer's profile makes the page, and so the text width, a document is laid out at.
struct Files {
    kw::bench::Sandbox sandbox;
    kw::bench::PrinterProfile profile{sandbox};
    std::string text;
    explicit Files(int64_t megabytes) {
        const std::string rtf = Document(megabytes, &text);
        std::ofstream(sandbox.root + "/C/DOC.RTF", std::ios::binary) << rtf;
    }
};

// The import lays each paragraph out as it closes it, so the document is laid out as it comes in;
// it is painted once, as WM_SETTEXT paints it.
int16_t Load(kw::bench::EngineView& v) {
    EngineBlock* b = v.block;
    b->edit.wViewFlags |= VF_WRAP;
    const int16_t r = LoadRtfFile(v.engine, &b->doc, &b->edit, b->edit.lpHeap, &b->selection, nullptr,
                                  "C:\\DOC.RTF", false);
    InvalidateRect(v.engine, nullptr, 1);
    UpdateWindow(v.engine);
    return r;
}

void BM_LoadRtfDocument(benchmark::State& state) {
    Files files(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto v = std::make_unique<kw::bench::EngineView>();
        state.ResumeTiming();
        if (Load(*v) != 0) state.SkipWithError("the load failed");
        state.PauseTiming();
        state.counters["lines"] = v->block->edit.dwLineCount;
        state.counters["swapMB"] = static_cast<double>(v->block->edit.lpHeap->qwSwapBytesWritten) / (1 << 20);
        v.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}
BENCHMARK(BM_LoadRtfDocument)->Arg(1)->Arg(2)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SaveRtfDocument(benchmark::State& state) {
    Files files(state.range(0));
    kw::bench::EngineView v;
    if (Load(v) != 0) state.SkipWithError("the load failed");
    EngineBlock* b = v.block;
    for (auto _ : state)
        if (SaveRtf(v.engine, &b->doc, &b->edit, b->edit.lpHeap, &b->selection, nullptr, "C:\\OUT.RTF", false,
                    false, nullptr) != 0)
            state.SkipWithError("the save failed");
    state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}
BENCHMARK(BM_SaveRtfDocument)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

LRESULT QuietParent(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return msg == WM_COMMAND ? 0 : DefWindowProc(hwnd, msg, wParam, lParam);
}

void BM_FilterReadsTheDocument(benchmark::State& state) {
    Files files(state.range(0));
    const HINSTANCE library = LoadLibrary("KWRTC60W.DLL");
    WNDCLASS wc{};
    wc.lpfnWndProc = QuietParent;
    wc.lpszClassName = "BenchQuietParent";
    RegisterClass(&wc);
    const HWND parent =
        CreateWindow("BenchQuietParent", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0, nullptr);
    for (auto _ : state) {
        const HWND f =
            CreateWindow(kRtfFilterClass, "", WS_CHILD, 0, 0, 0, 0, parent, kRtfFilterId, library, nullptr);
        SendMessage(f, RTFM_READFILE, 0, reinterpret_cast<LPARAM>("C:\\DOC.RTF"));
        DestroyWindow(f);
    }
    DestroyWindow(parent);
    FreeLibrary(library);
    state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}
BENCHMARK(BM_FilterReadsTheDocument)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

// The engine's own page and font lay the text out here: 8 inches of 10 point lines, where the
// document asks for a Letter page's 6 inches and 12 points, so the load makes about 1.6 times the
// lines.
void BM_SetTextOfTheDocument(benchmark::State& state) {
    Files files(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto v = std::make_unique<kw::bench::EngineView>();
        v->block->edit.wViewFlags |= VF_WRAP;
        state.ResumeTiming();
        SendMessage(v->engine, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(files.text.c_str()));
        state.PauseTiming();
        state.counters["lines"] = v->block->edit.dwLineCount;
        v.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(files.text.size()));
}
BENCHMARK(BM_SetTextOfTheDocument)->Arg(1)->Arg(2)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
