// Line fitting against random paragraphs (text, spaces, hyphens, tabs, pictures, rulers, widths,
// alignments) and random edits re-laid out from the caret: the text and the paragraph ends are
// never changed by a layout, the line count and the document height always add up, and the
// caret stays on a line of the document.
#include <fuzzer/FuzzedDataProvider.h>

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_sandbox.h"
#include "richtext/store/engine_block.h"
#include "richtext/store/font_table.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/line_store.h"
#include "richtext/store/rulers.h"
#include "richtext/store/store_cursor.h"
#include "win16/kernel/files.h"
#include "win16/layer.h"

using namespace kw::rtc;

namespace {

// Lays out a document held in memory, without a window, and tests the store after each layout.
// Store owns the heap, the line table and one random font; its Append links paragraphs in, Walk
// follows the chain of lines, and Flat turns that chain into text that does not depend on where
// lines wrap. The font has to be made before the first Append, which measures the new line at
// once. The entry function takes the expected text before a layout and gives it to Check
// afterwards. Later passes either change the text width or insert one character, with the caret
// set before ReformatFrom runs.
const char kAlphabet[] = {'a', 'b', 'c', ' ', ' ', '-', '\t', '\x04', ',', '.', '1', 'i'};

// Members are destroyed in reverse order, after the destructor body, so the sandbox outlives the
// block and the heap inside it.
struct Store {
    kw::bench::Sandbox sandbox;
    std::unique_ptr<EngineBlock> block = std::make_unique<EngineBlock>();
    FontTable fonts{};
    PageSetup ps{};

    Store() {
        es()->lpHeap = heap();
        es()->wFillChar = 0xA4;
        OpenSwapFile(0, heap(), kSegmentData);
        CreateLineStore(0, doc(), es(), heap());
        // The size and the capacity below must agree: 18 bytes plus 128 times 18 gives 2322 bytes
        // for a capacity of 128.
        doc()->lpJustifyTable = AllocCHeap(0, 0, 18 + 128 * 18);
        es()->wJustifyCap = 128;
    }
    ~Store() {
        // The document drops its pointer first, so that FreeLineStore cannot reach a font table
        // whose entries are already freed. The unlock pairs with the lock that MakeFont leaves in
        // place.
        doc()->lpFontTable = nullptr;
        if (fonts.hglbEntries) {
            win16::GlobalUnlock(fonts.hglbEntries);
            win16::GlobalFree(fonts.hglbEntries);
        }
        FreeCHeap(0, doc()->lpJustifyTable);
        doc()->lpJustifyTable = nullptr;
        FreeLineStore(doc(), es());
        // Comes last because the calls above still work on this heap. The font entry and the
        // picture records get no free of their own here.
        ReleaseAllBlocks(heap());
    }
    EditState* es() { return &block->edit; }
    DocContext* doc() { return &block->doc; }
    MemoryManager* heap() { return &block->heap; }

    void MakeFont(FuzzedDataProvider& in) {
        fonts.hglbEntries = win16::GlobalAlloc(win16::GMEM_MOVEABLE | win16::GMEM_ZEROINIT, 10);
        fonts.lpHeap = heap();
        fonts.wCount = 1;
        auto* keys = static_cast<FontTableEntry*>(win16::GlobalLock(fonts.hglbEntries));
        keys[0].mhFontEntry = AllocBlock(heap(), sizeof(FontEntry));
        auto* e = static_cast<FontEntry*>(LockBlock(heap(), keys[0].mhFontEntry));
        std::memset(e, 0, sizeof *e);
        const uint16_t wide = in.ConsumeIntegralInRange<uint16_t>(0, 300);
        const uint16_t narrow = in.ConsumeIntegralInRange<uint16_t>(0, 60);
        // Space and 'i' share one width and the other bytes share another, and both may be 0.
        // Screen widths are half the printer's, rounded down: 75 becomes 37 and 1 becomes 0.
        for (int b = 0; b < 256; ++b) {
            e->PrinterHalf.awWidths[b] = (b == ' ' || b == 'i') ? narrow : wide;
            e->ScreenHalf.awWidths[b] = static_cast<uint16_t>(e->PrinterHalf.awWidths[b] / 2);
        }
        e->ScreenHalf.tm.tmAscent = in.ConsumeIntegralInRange<int16_t>(0, 40);
        e->ScreenHalf.tm.tmDescent = in.ConsumeIntegralInRange<int16_t>(0, 10);
        e->ScreenHalf.tm.tmInternalLeading = in.ConsumeIntegralInRange<int16_t>(0, 5);
        UnlockBlock(heap(), keys[0].mhFontEntry);
        fonts.lpEntries = keys; // a table keeps its array locked while it lives
        doc()->lpFontTable = &fonts;
    }

    uint32_t Append(const std::string& text, uint16_t flags) {
        uint16_t pb = 0, po = 0;
        {
            LineCursor lines(heap(), doc()->hglbLineTable);
            const LineRecord* last = lines.At(0, 0);
            pb = last->wPrevBlock;
            po = last->wPrevOffset;
        }
        uint16_t b = 0, o = 0;
        if (!InsertLineRecord(0, doc(), es(), heap(), PackPos(pb, po), 0, 0, &b, &o)) abort();
        ++es()->dwLineCount;
        LineRecord* line = LockLineRecord(doc(), heap(), b, o);
        line->UsedLen = static_cast<uint16_t>(text.size());
        line->fLineFlags = flags;
        if (!text.empty()) {
            line->mhText = GrowBlock16(0, doc(), heap(), 0, static_cast<uint32_t>(text.size()));
            std::memcpy(LockBlock(heap(), line->mhText), text.data(), text.size());
            UnlockBlock(heap(), line->mhText);
        }
        uint32_t prev = 0;
        bool first = true;
        // Links one run after the previous one; only the first call passes true for the last
        // argument. Kinds from RK_LINE up also get a zeroed 36-byte record.
        auto addRun = [&](uint16_t kind, uint16_t length) {
            uint16_t rb = 0, ro = 0;
            if (!InsertRunRecord(0, doc(), es(), heap(), line, PackPos(b, o), PosBlock(prev), PosOffset(prev),
                                 &rb, &ro, first))
                abort();
            TextRun* r = LockRunRecord(doc(), heap(), rb, ro);
            r->wKind = kind;
            r->wStyleLen = length;
            if (kind >= RK_LINE) {
                r->mhObject = AllocBlock(heap(), 36);
                auto* rec = static_cast<uint8_t*>(LockBlock(heap(), r->mhObject));
                std::memset(rec, 0, 36);
                // Only the low byte is kept, so the value does not simply grow with the text: 40
                // characters give 280, stored as 24.
                rec[4] = static_cast<uint8_t>(text.size() * 7);
                rec[6] = 12;
                rec[8] = 3;
                UnlockBlock(heap(), r->mhObject);
            }
            UnlockRunRecord(doc(), heap(), rb);
            prev = PackPos(rb, ro);
            first = false;
        };
        // A tab or picture character gets a run of its own with length 1, and the stretch between
        // two of them becomes one text run. "ab", a tab and "c" give lengths 2, 1 and 1, which add
        // up to the 4 characters.
        for (size_t i = 0; i < text.size();) {
            if (text[i] == '\t' || text[i] == '\x04') {
                addRun(text[i] == '\t' ? RK_TAB : RK_PICTURE, 1);
                ++i;
                continue;
            }
            size_t j = i;
            while (j < text.size() && text[j] != '\t' && text[j] != '\x04') ++j;
            addRun(RK_TEXT, static_cast<uint16_t>(j - i));
            i = j;
        }
        // An empty paragraph still gets one run, of length 0.
        if (text.empty()) addRun(RK_TEXT, 0);
        // Measured only now, because the height is taken from a line whose text and runs are in
        // place.
        es()->qwDocHeight =
            MakeInt64(Int64Value(es()->qwDocHeight) + CALCLINEHEIGHT(doc(), es(), heap(), line, 1));
        UnlockLineRecord(doc(), heap(), b);
        return PackPos(b, o);
    }

    std::vector<uint32_t> Walk() {
        std::vector<uint32_t> out;
        LineCursor lines(heap(), doc()->hglbLineTable);
        uint16_t b = lines.At(0, 0)->wNextBlock, o = lines.At(0, 0)->wNextOffset;
        for (;;) {
            out.push_back(PackPos(b, o));
            if ((b == 0 && o == 0) || out.size() > 1000000) break;
            const LineRecord* l = lines.At(b, o);
            b = l->wNextBlock;
            o = l->wNextOffset;
        }
        return out;
    }
    // The text with '\n' after every paragraph end.
    std::string Flat() {
        std::string out;
        for (uint32_t pos : Walk()) {
            // The record is copied so that the cursor is gone before the text block is locked.
            LineRecord l;
            {
                LineCursor lines(heap(), doc()->hglbLineTable);
                l = *lines.At(PosBlock(pos), PosOffset(pos));
            }
            if (l.mhText && l.UsedLen) {
                out.append(static_cast<const char*>(LockBlock(heap(), l.mhText)), l.UsedLen);
                UnlockBlock(heap(), l.mhText);
            }
            // A soft end does not count as a paragraph end. "abc def" wrapped after the space
            // still reads as one piece with a single '\n'.
            if ((l.fLineFlags & LF_HARDEND) && !(l.fLineFlags & LF_SOFTEND)) out += '\n';
        }
        return out;
    }
    void Check(const std::string& expected) {
        if (Flat() != expected) abort();
        const std::vector<uint32_t> lines = Walk();
        if (lines.size() != es()->dwLineCount) abort();
        int64_t sum = 0;
        bool caretFound = false;
        // Compared by packed position, so a layout that drops the caret's line without moving the
        // caret fails here.
        const uint32_t caret = PackPos(es()->wCaretLineBlock, es()->wCaretLineOffset);
        LineCursor cursor(heap(), doc()->hglbLineTable);
        for (uint32_t pos : lines) {
            sum += LineHeight(*cursor.At(PosBlock(pos), PosOffset(pos)));
            if (pos == caret) caretFound = true;
        }
        if (sum != Int64Value(es()->qwDocHeight) || !caretFound) abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    Store s;
    s.MakeFont(in);
    s.ps.lLayoutScale = in.ConsumeIntegralInRange<int32_t>(0, 5000);
    s.ps.wLayoutDpiX = 300;
    s.es()->wTextWidth = in.ConsumeIntegralInRange<uint16_t>(1, 3000);
    s.es()->wDefTab = in.ConsumeIntegralInRange<uint16_t>(1, 600);
    s.es()->wSpacingBase = 16;
    s.es()->wViewFlags = VF_WRAP;
    s.es()->rcView = {0, 0, 640, 480};
    // Once the input is used up, each draw gives the low end of its range: an empty input makes
    // one empty paragraph in a width of 1.
    const int paragraphs = in.ConsumeIntegralInRange<int>(1, 6);
    uint32_t first = 0;
    for (int p = 0; p < paragraphs; ++p) {
        std::string text;
        const int n = in.ConsumeIntegralInRange<int>(0, 200);
        for (int i = 0; i < n; ++i)
            text += kAlphabet[in.ConsumeIntegralInRange<size_t>(0, sizeof kAlphabet - 1)];
        const uint16_t flags =
            static_cast<uint16_t>(LF_VISIBLE | LF_HARDEND | in.ConsumeIntegralInRange<int>(0, 3) |
                                  (in.ConsumeIntegralInRange<int>(0, 3) << LF_SPACINGSHIFT));
        const uint32_t pos = s.Append(text, flags);
        if (p == 0) first = pos;
        if (in.ConsumeBool()) {
            const int entries = in.ConsumeIntegralInRange<int>(1, 6);
            const MemHandle h = AllocBlock(s.heap(), entries * kRulerEntryBytes + kRulerHeadBytes);
            auto* r = static_cast<uint8_t*>(LockBlock(s.heap(), h));
            r[0] = static_cast<uint8_t>(entries);
            r[1] = 0;
            // Positions add up, so they never decrease but may repeat: draws of 100, 0 and 300
            // give 100, 100 and 400. Six draws of 800 reach 4800, beyond the widest text width of
            // 3000.
            int32_t at = 0;
            for (int e = 0; e < entries; ++e) {
                at += in.ConsumeIntegralInRange<int32_t>(0, 800);
                *RulerEntryAt(r, e) = RulerEntry{at, 0, in.ConsumeIntegralInRange<uint8_t>(0, 10), 0};
            }
            UnlockBlock(s.heap(), h);
            LineRecord* l = LockLineRecord(s.doc(), s.heap(), PosBlock(pos), PosOffset(pos));
            // Handle and flag are set together, so LF_RULER stands only on a line that has a
            // ruler.
            l->mhRuler = h;
            l->fLineFlags |= LF_RULER;
            UnlockLineRecord(s.doc(), s.heap(), PosBlock(pos));
        }
    }
    s.es()->wCaretLineBlock = PosBlock(first);
    s.es()->wCaretLineOffset = PosOffset(first);
    std::string expected = s.Flat();
    ReformatDocument(0, s.doc(), s.es(), s.heap(), &s.block->selection, &s.ps, 0);
    s.Check(expected);
    // Each pass draws at least one Boolean, which uses up a byte, so the loop ends. The lines are
    // walked again each time because a layout can change them.
    while (in.remaining_bytes() > 2) {
        const std::vector<uint32_t> lines = s.Walk();
        const size_t n = in.ConsumeIntegralInRange<size_t>(0, lines.size() - 1);
        const uint32_t pos = lines[n];
        if (in.ConsumeBool()) {
            s.es()->wTextWidth = in.ConsumeIntegralInRange<uint16_t>(1, 3000);
            ReformatDocument(0, s.doc(), s.es(), s.heap(), &s.block->selection, &s.ps, 0);
            s.Check(expected);
            continue;
        }
        LineRecord* l = LockLineRecord(s.doc(), s.heap(), PosBlock(pos), PosOffset(pos));
        const uint16_t used = pos == 0 && l->UsedLen ? static_cast<uint16_t>(l->UsedLen - 1) : l->UsedLen;
        const uint16_t column = in.ConsumeIntegralInRange<uint16_t>(0, used);
        // Only the first six letters of the alphabet are drawn, which leaves out the tab and the
        // picture character; those would need runs of their own.
        const char c = kAlphabet[in.ConsumeIntegralInRange<size_t>(0, 5)];
        if (c == '\t' || l->UsedLen >= 4000 || l->wFirstRunOffset == 0) {
            UnlockLineRecord(s.doc(), s.heap(), PosBlock(pos));
            continue;
        }
        // The block grows before the tail moves. With "abcd" and column 1, three bytes move up by
        // one and the new character lands at index 1.
        l->mhText = GrowBlock16(0, s.doc(), s.heap(), l->mhText, l->UsedLen + 1u);
        auto* t = static_cast<char*>(LockBlock(s.heap(), l->mhText));
        std::memmove(t + column + 1, t + column, l->UsedLen - column);
        t[column] = c;
        UnlockBlock(s.heap(), l->mhText);
        ++l->UsedLen;
        // Runs are adjusted once the text and UsedLen include the new character, so that they
        // cover the line again before it is laid out.
        AdjustRunsAfterEdit(0, s.doc(), s.es(), s.heap(), l, column, 1, 1);
        UnlockLineRecord(s.doc(), s.heap(), PosBlock(pos));
        // ReformatFrom gets no line argument, so the caret must already stand on the edited line,
        // just after the new character. The line number is the zero-based index in Walk.
        s.es()->wCaretLineBlock = PosBlock(pos);
        s.es()->wCaretLineOffset = PosOffset(pos);
        s.es()->wCaretColumn = static_cast<uint16_t>(column + 1);
        s.es()->dwCaretLine = static_cast<uint32_t>(n);
        // Read back after the edit and before the layout, so the comparison tests the layout
        // alone.
        expected = s.Flat();
        ReformatFrom(0, s.doc(), s.es(), s.heap(), &s.block->selection, &s.ps, 0);
        s.Check(expected);
    }
    return 0;
}
