// The line store at document scale: building a document of 100 000 lines, walking it, and
// appending and inserting lines in the middle of it.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_sandbox.h"
#include "richtext/store/engine_block.h"
#include "richtext/store/line_store.h"
#include "richtext/store/store_cursor.h"
#include "win16/kernel/files.h"
#include "win16/layer.h"

using namespace kw::rtc;
using kw::bench::Sandbox;

namespace {

// Times the line store by itself, with no layout: lines with text and a run are built directly,
// then walked or added to. The lines form a ring through the record at (0, 0), which follows the
// last line, so inserting before it appends, and following the next links leads back to it. Each
// benchmark makes its Sandbox before its Document, so the document is torn down first.
constexpr int kLines = 100000;
const char kText[] = "The quick brown fox";

struct Document {
    std::unique_ptr<EngineBlock> block = std::make_unique<EngineBlock>();
    // Packed position of the newest appended line, handed to the next Append as its hint; 0 before
    // the first.
    uint32_t lastAppended = 0;

    Document() {
        es()->lpHeap = heap();
        es()->wFillChar = 0xA4;
        OpenSwapFile(0, heap(), kSegmentData);
        CreateLineStore(0, doc(), es(), heap());
    }
    ~Document() {
        // The store is taken down while its blocks still exist; only then does the heap release
        // everything.
        FreeLineStore(doc(), es());
        ReleaseAllBlocks(heap());
    }
    EditState* es() { return &block->edit; }
    DocContext* doc() { return &block->doc; }
    MemoryManager* heap() { return &block->heap; }

    // A line of text with one run in front of the line at (b, o).
    uint32_t InsertBefore(uint16_t b, uint16_t o, uint32_t hint) {
        uint16_t nb = 0, no = 0;
        // A failed insert returns 0, which is also the packed form of (0, 0), and leaves the line
        // count alone.
        if (!InsertLineRecord(0, doc(), es(), heap(), hint, b, o, &nb, &no)) return 0;
        ++es()->dwLineCount;
        LineRecord* line = LockLineRecord(doc(), heap(), nb, no);
        // sizeof counts the ending zero, so 20 - 1 = 19 bytes of text are stored.
        line->UsedLen = sizeof kText - 1;
        line->fLineFlags = LF_VISIBLE | LF_HARDEND;
        line->mhText = GrowBlock16(0, doc(), heap(), 0, sizeof kText - 1);
        if (auto* text = LockBlock(heap(), line->mhText)) {
            std::memcpy(text, kText, sizeof kText - 1);
            UnlockBlock(heap(), line->mhText);
        }
        uint16_t rb = 0, ro = 0;
        if (InsertRunRecord(0, doc(), es(), heap(), line, 0, 0, 0, &rb, &ro, 1)) {
            TextRun* run = LockRunRecord(doc(), heap(), rb, ro);
            run->wKind = RK_TEXT;
            run->wStyleLen = sizeof kText - 1;
            UnlockRunRecord(doc(), heap(), rb);
        }
        // The line stays locked until here because InsertRunRecord works through the pointer to
        // it.
        UnlockLineRecord(doc(), heap(), nb);
        return PackPos(nb, no);
    }
    uint32_t Append() { return lastAppended = InsertBefore(0, 0, lastAppended); }
    void Fill(int lines) {
        for (int i = 0; i < lines; ++i) Append();
    }
    // The line `n` lines after the first.
    uint32_t LineAt(int n) {
        // LineAt(0) is the record after (0, 0), and each step follows one link. The cost grows
        // with n, so the caller looks the line up before its timed loop.
        LineCursor lines(heap(), doc()->hglbLineTable);
        const LineRecord* line = lines.At(0, 0);
        uint16_t b = line->wNextBlock, o = line->wNextOffset;
        for (int i = 0; i < n; ++i) {
            line = lines.At(b, o);
            b = line->wNextBlock;
            o = line->wNextOffset;
        }
        return PackPos(b, o);
    }
};

void BM_BuildDocument(benchmark::State& state) {
    Sandbox sandbox;
    for (auto _ : state) {
        // Made inside the loop, so creating and tearing down the store are timed along with the
        // 100000 appends.
        Document d;
        d.Fill(kLines);
        benchmark::DoNotOptimize(d.es()->dwLineCount);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_BuildDocument)->Unit(benchmark::kMillisecond);

void BM_WalkDocument(benchmark::State& state) {
    Sandbox sandbox;
    Document d;
    d.Fill(kLines);
    for (auto _ : state) {
        LineCursor lines(d.heap(), d.doc()->hglbLineTable);
        uint64_t bytes = 0;
        const LineRecord* last = lines.At(0, 0);
        uint16_t b = last->wNextBlock, o = last->wNextOffset;
        for (;;) {
            const LineRecord* line = lines.At(b, o);
            bytes += line->UsedLen;
            // Tested after the bytes are added, so the record at (0, 0) is visited too; hence
            // kLines + 1 items per pass.
            if (b == 0 && o == 0) break;
            b = line->wNextBlock;
            o = line->wNextOffset;
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * (kLines + 1));
}
BENCHMARK(BM_WalkDocument)->Unit(benchmark::kMillisecond);

void BM_AppendLine(benchmark::State& state) {
    Sandbox sandbox;
    Document d;
    d.Fill(kLines);
    // Appended lines stay, so the document keeps growing while this runs.
    for (auto _ : state) benchmark::DoNotOptimize(d.Append());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendLine);

void BM_InsertLineInTheMiddle(benchmark::State& state) {
    Sandbox sandbox;
    Document d;
    d.Fill(kLines);
    const uint32_t middle = d.LineAt(kLines / 2);
    // Every new line goes directly before the same middle line, which also serves as the hint, so
    // no search from the start is timed here.
    for (auto _ : state)
        benchmark::DoNotOptimize(d.InsertBefore(PosBlock(middle), PosOffset(middle), middle));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InsertLineInTheMiddle);

} // namespace

BENCHMARK_MAIN();
