// Typing one character in the middle of a large document, with the reformat of its paragraph
// and the repaint: the cost must stay the same from 1 MB to 10 MB, since only the caret's
// paragraph is laid out again and only the window is painted.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
    HINSTANCE library = 0;
    HWND top = 0;
    HWND engine = 0;
    HGLOBAL handle = 0;
    EngineBlock* block = nullptr;
    std::vector<uint32_t> targets;
    uint32_t firstTarget = 0;

    explicit Document(size_t bytes) {
        // The layout measures against the default printer, as a program with one installed does.
        std::filesystem::create_directories(sandbox.root + "/C/WINDOWS");
        std::ofstream(sandbox.root + "/C/WINDOWS/WIN.INI")
            << "[windows]\r\ndevice=Test Printer,KWPRN,LPT1:\r\n";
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
        const uint32_t lines = static_cast<uint32_t>(bytes / (sizeof kLine - 1));
        firstTarget = lines / 2;
        uint16_t pb = 0, po = 0;
        for (uint32_t n = 0; n < lines; ++n) {
            uint16_t b = 0, o = 0;
            if (InsertLineRecord(0, doc, es, heap, PackPos(pb, po), 0, 0, &b, &o) != 1) return;
            ++es->dwLineCount;
            LineRecord* line = LockLineRecord(doc, heap, b, o);
            line->UsedLen = sizeof kLine - 1;
            line->fLineFlags = LF_VISIBLE | LF_HARDEND;
            line->mhText = GrowBlock16(0, doc, heap, 0, line->UsedLen);
            auto* text = static_cast<char*>(LockBlock(heap, line->mhText));
            std::memcpy(text, kLine, line->UsedLen);
            UnlockBlock(heap, line->mhText);
            uint16_t rb = 0, ro = 0;
            InsertRunRecord(0, doc, es, heap, line, 0, 0, 0, &rb, &ro, 1);
            TextRun* run = LockRunRecord(doc, heap, rb, ro);
            run->wKind = RK_TEXT;
            run->wStyleLen = line->UsedLen;
            UnlockRunRecord(doc, heap, rb);
            CALCLINEHEIGHT(doc, es, heap, line, 1);
            UnlockLineRecord(doc, heap, b);
            if (n >= firstTarget && targets.size() < kTargets) targets.push_back(PackPos(b, o));
            pb = b;
            po = o;
        }
        SetFocus(engine);
    }
    ~Document() {
        if (block) GlobalUnlock(handle);
        if (top) DestroyWindow(top);
        if (library >= 32) FreeLibrary(library);
        gdi::SetJournalDefault(true);
    }
    // The caret in the middle of one of the target lines, at the window's middle.
    void PutCaret(size_t i) {
        EditState* es = &block->edit;
        es->wCaretLineBlock = PosBlock(targets[i]);
        es->wCaretLineOffset = PosOffset(targets[i]);
        es->dwCaretLine = firstTarget + static_cast<uint32_t>(i);
        es->wCaretColumn = 20;
        es->wCaretLineTop = 200;
        es->dwScrollX = 0;
    }
};

void BM_TypeOneCharacterInTheMiddle(benchmark::State& state) {
    Document d(static_cast<size_t>(state.range(0)) << 20);
    if (!d.block || d.targets.size() < kTargets) {
        state.SkipWithError("the document could not be built");
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        d.PutCaret(i++ % kTargets);
        state.ResumeTiming();
        SendMessage(d.engine, WM_CHAR, 'x', 1);
        UpdateWindow(d.engine);
    }
    state.SetLabel(std::to_string(d.block->edit.dwLineCount) + " lines");
}
BENCHMARK(BM_TypeOneCharacterInTheMiddle)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
