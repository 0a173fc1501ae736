// Layout at document scale: breaking a document of 1, 10 and 100 MB of text into lines from
// scratch, and re-laying it out after one character is typed in its middle. The second must
// cost the same at every size. One paragraph of 4, 8 and 16 KB broken into lines of about ten
// letters must cost in proportion to its length.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "bench_sandbox.h"
#include "richtext/store/engine_block.h"
#include "richtext/store/font_table.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/line_store.h"
#include "richtext/store/store_cursor.h"
#include "win16/layer.h"

using namespace kw::rtc;
using kw::bench::Sandbox;

namespace {

// Builds a document directly in the line store, then times ReformatDocument over all of it or
// ReformatFrom after a one-byte edit. Document owns the engine block, a hand-made font table and
// the page setup; its constructor appends the paragraphs as unbroken lines and remembers the
// middle one. LayOut has to run before EditMiddle is timed, so that the edit meets a document
// already broken into lines. A Sandbox is made before each Document and outlives it.
constexpr uint32_t kMB = 1024 * 1024;
constexpr uint16_t kParagraph = 600;

// A document of paragraphs of text, each one unbroken line as a reader leaves it, with one font
// of 10 px and 20 layout units a byte on an 8-inch text width.
struct Document {
    std::unique_ptr<EngineBlock> block = std::make_unique<EngineBlock>();
    FontTable fonts{};
    PageSetup ps{};
    uint32_t middle = 0;
    uint32_t middleNumber = 0;

    explicit Document(uint32_t bytes, uint32_t paragraph = kParagraph, uint16_t width = 2400) {
        es()->lpHeap = heap();
        es()->wFillChar = 0xA4;
        // In layout units: 2400 at 300 dpi is 8 inches, while the 240 of the long-paragraph
        // benchmark holds twelve letters of 20 units.
        es()->wTextWidth = width;
        es()->wDefTab = 450;
        es()->wViewFlags = VF_WRAP;
        es()->rcView = {0, 0, 800, 600};
        ps.lLayoutScale = 2000;
        ps.wLayoutDpiX = ps.wLayoutDpiY = 300;
        OpenSwapFile(0, heap(), kSegmentData);
        CreateLineStore(0, doc(), es(), heap());
        // The 128 in this size and in wJustifyCap must change together, or the capacity would no
        // longer match the memory behind it.
        doc()->lpJustifyTable = AllocCHeap(0, 0, 18 + 128 * 18);
        es()->wJustifyCap = 128;
        MakeFont();
        // A fixed seed gives the same text on every run, so timings can be compared.
        std::mt19937 rng(7);
        std::string text;
        // Rounds down: 1 MB at 600 bytes gives 1747 paragraphs, with number 873 as the middle.
        // When bytes equals paragraph there is exactly one, and it is the middle.
        const uint32_t paragraphs = bytes / paragraph;
        for (uint32_t p = 0; p < paragraphs; ++p) {
            // Words are one repeated letter, 1 to 10 long, plus a blank. Adding stops once fewer
            // than 13 bytes remain, so a 600-byte paragraph ends up 588 to 598 bytes long and
            // never overshoots.
            text.clear();
            while (text.size() + 12 < paragraph) text += std::string(1 + rng() % 10, 'a' + rng() % 26) + ' ';
            const uint32_t pos = Append(text);
            if (p == paragraphs / 2) {
                middle = pos;
                middleNumber = es()->dwLineCount - 2;
            }
        }
        // The caret's line is set just once, here; EditMiddle updates only its column and number.
        es()->wCaretLineBlock = PosBlock(middle);
        es()->wCaretLineOffset = PosOffset(middle);
    }
    ~Document() {
        // The table is a member of this struct, not of the block, so the document lets go of it
        // before its array is freed.
        doc()->lpFontTable = nullptr;
        win16::GlobalUnlock(fonts.hglbEntries);
        win16::GlobalFree(fonts.hglbEntries);
        FreeCHeap(0, doc()->lpJustifyTable);
        doc()->lpJustifyTable = nullptr;
        FreeLineStore(doc(), es());
        // Comes last, after the line store has been taken down. The font entry made in MakeFont
        // has no free of its own and goes here.
        ReleaseAllBlocks(heap());
    }
    EditState* es() { return &block->edit; }
    DocContext* doc() { return &block->doc; }
    MemoryManager* heap() { return &block->heap; }

    // Fills in the widths by hand instead of measuring a font, so line breaks do not depend on
    // installed fonts. A printer width is twice the screen width: 20 against 10 for a letter, 10
    // against 5 for a blank.
    void MakeFont() {
        fonts.hglbEntries = win16::GlobalAlloc(win16::GMEM_MOVEABLE | win16::GMEM_ZEROINIT, 10);
        fonts.lpHeap = heap();
        fonts.wCount = 1;
        auto* keys = static_cast<FontTableEntry*>(win16::GlobalLock(fonts.hglbEntries));
        keys[0].mhFontEntry = AllocBlock(heap(), sizeof(FontEntry));
        auto* e = static_cast<FontEntry*>(LockBlock(heap(), keys[0].mhFontEntry));
        std::memset(e, 0, sizeof *e);
        for (int b = 0; b < 256; ++b) {
            e->ScreenHalf.awWidths[b] = b == ' ' ? 5 : 10;
            e->PrinterHalf.awWidths[b] = b == ' ' ? 10 : 20;
        }
        // 8 + 2 makes the 10-pixel line height; Append repeats these numbers in each line and adds
        // 10 to the document height.
        e->ScreenHalf.tm.tmAscent = 8;
        e->ScreenHalf.tm.tmDescent = 2;
        UnlockBlock(heap(), keys[0].mhFontEntry);
        fonts.lpEntries = keys; // a table keeps its array locked while it lives
        doc()->lpFontTable = &fonts;
    }

    // Adds a paragraph at the end of the document by inserting before the record at (0, 0), whose
    // previous link names the last line. Returns the new packed position, or 0 if the insert
    // fails.
    uint32_t Append(const std::string& text) {
        uint16_t prevBlock = 0, prevOffset = 0;
        {
            // The inner scope ends the cursor before the insert changes the store, so the position
            // is copied out rather than the pointer kept.
            LineCursor lines(heap(), doc()->hglbLineTable);
            const LineRecord* last = lines.At(0, 0);
            prevBlock = last->wPrevBlock;
            prevOffset = last->wPrevOffset;
        }
        uint16_t b = 0, o = 0;
        if (!InsertLineRecord(0, doc(), es(), heap(), PackPos(prevBlock, prevOffset), 0, 0, &b, &o)) return 0;
        ++es()->dwLineCount;
        LineRecord* line = LockLineRecord(doc(), heap(), b, o);
        // UsedLen has 16 bits, so a paragraph must stay below 65536 bytes; the longest here is
        // under 16000.
        line->UsedLen = static_cast<uint16_t>(text.size());
        line->wAscent = 8;
        line->wDescent = 2;
        line->fLineFlags = LF_VISIBLE | LF_HARDEND;
        line->mhText = GrowBlock16(0, doc(), heap(), 0, static_cast<uint32_t>(text.size()));
        if (auto* t = LockBlock(heap(), line->mhText)) {
            std::memcpy(t, text.data(), text.size());
            UnlockBlock(heap(), line->mhText);
        }
        uint16_t rb = 0, ro = 0;
        if (InsertRunRecord(0, doc(), es(), heap(), line, PackPos(b, o), 0, 0, &rb, &ro, 1)) {
            TextRun* run = LockRunRecord(doc(), heap(), rb, ro);
            run->wKind = RK_TEXT;
            run->wStyleLen = static_cast<uint16_t>(text.size());
            UnlockRunRecord(doc(), heap(), rb);
        }
        UnlockLineRecord(doc(), heap(), b);
        es()->qwDocHeight = MakeInt64(Int64Value(es()->qwDocHeight) + 10);
        return PackPos(b, o);
    }

    int16_t LayOut() { return ReformatDocument(0, doc(), es(), heap(), &block->selection, &ps, 0); }

    // Types or takes back one byte at column 3 of the middle paragraph's first line.
    void EditMiddle(bool insert) {
        LineRecord* l = LockLineRecord(doc(), heap(), PosBlock(middle), PosOffset(middle));
        if (insert) {
            // The text is grown while unlocked, and the handle is stored again because growing can
            // return a different one.
            l->mhText = GrowBlock16(0, doc(), heap(), l->mhText, l->UsedLen + 1u);
            auto* t = static_cast<char*>(LockBlock(heap(), l->mhText));
            // Moves the tail from column 3 up by one: "abcdef" becomes "abcxdef". The line needs
            // at least 3 bytes, 4 when taking back, or the unsigned length would wrap to a huge
            // number.
            std::memmove(t + 4, t + 3, l->UsedLen - 3u);
            t[3] = 'x';
            UnlockBlock(heap(), l->mhText);
            ++l->UsedLen;
            AdjustRunsAfterEdit(0, doc(), es(), heap(), l, 3, 1, 1);
        } else {
            auto* t = static_cast<char*>(LockBlock(heap(), l->mhText));
            std::memmove(t + 3, t + 4, l->UsedLen - 4u);
            UnlockBlock(heap(), l->mhText);
            --l->UsedLen;
            // Column 4 is the position just after the removed byte, where the insert above passes
            // the position before the new one.
            AdjustRunsAfterEdit(0, doc(), es(), heap(), l, 4, -1, 1);
        }
        // Unlocked before ReformatFrom, which works on the same line records.
        UnlockLineRecord(doc(), heap(), PosBlock(middle));
        es()->wCaretColumn = insert ? 4 : 3;
        es()->dwCaretLine = middleNumber;
        ReformatFrom(0, doc(), es(), heap(), &block->selection, &ps, 0);
    }
};

// Lays out a document made afresh for each iteration; only the layout is timed.
void LayOutAfresh(benchmark::State& state, uint32_t bytes, uint32_t paragraph, uint16_t width) {
    Sandbox sandbox;
    for (auto _ : state) {
        // Building and freeing the document stay off the clock.
        state.PauseTiming();
        auto document = std::make_unique<Document>(bytes, paragraph, width);
        state.ResumeTiming();
        benchmark::DoNotOptimize(document->LayOut());
        state.PauseTiming();
        state.counters["lines"] = document->es()->dwLineCount;
        document.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

void BM_LayOutFromScratch(benchmark::State& state) {
    LayOutAfresh(state, static_cast<uint32_t>(state.range(0)) * kMB, kParagraph, 2400);
}
BENCHMARK(BM_LayOutFromScratch)->Arg(1)->Arg(10)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LayOutOneLongParagraph(benchmark::State& state) {
    const auto bytes = static_cast<uint32_t>(state.range(0)) * 1000;
    // Passing the size as the paragraph length too yields a single paragraph.
    LayOutAfresh(state, bytes, bytes, 240);
}
BENCHMARK(BM_LayOutOneLongParagraph)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_RelayoutAfterOneCharacter(benchmark::State& state) {
    Sandbox sandbox;
    Document document(static_cast<uint32_t>(state.range(0)) * kMB);
    document.LayOut();
    // Typing and taking back alternate, so the line never drifts by more than one byte however
    // many iterations run.
    bool insert = true;
    for (auto _ : state) {
        document.EditMiddle(insert);
        insert = !insert;
    }
}
BENCHMARK(BM_RelayoutAfterOneCharacter)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
