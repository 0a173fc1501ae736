/*
 * Gives tests a document that can be measured without real fonts, and the means to fill and read
 * it. SetUp builds on the base fixture, then adds window, page measures, scratch buffers and
 * fonts; TearDown takes these away before the base goes. A test appends paragraphs, which are
 * measured at once, may change widths, objects or rulers, runs the layout and reads the lines back
 * as text or heights. The document points into members of the fixture, so both must be kept in
 * step.
 */
#pragma once
// A store laid out with two synthetic fonts of known widths and metrics (font 0: 10 px and 20
// layout units a byte, a space and 'i' half that; font 1 twice as tall), a page set-up of two
// layout units per pixel at 300 layout units per inch, and a child window whose parent records
// the notifications.
#include <memory>
#include <string>
#include <vector>

#include "richtext/store/font_table.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/rulers.h"
#include "store_fixture.h"
#include "testkit/testparent.h"

namespace kw::rtc::test {

class LayoutTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        parent_ = std::make_unique<kw::test::TestParent>();
        hwnd_ = win16::CreateWindow("Static", "", win16::WS_CHILD, 0, 0, 10, 10, *parent_, 7, 0, nullptr);
        // With wUnit at 1000 this makes the two layout units per pixel that the font widths of 10
        // and 20 also keep.
        ps_.lLayoutScale = 2000;
        ps_.wLayoutDpiX = ps_.wLayoutDpiY = 300;
        es()->wUnit = 1000;
        es()->wTextWidth = 400;
        // The text width again in units of 1000 to the inch: 400 * 1000 / 300 = 1333. The two
        // fields have to change together.
        es()->wTextWidthDoc = 1333;
        es()->wDefTabDoc = 1500;
        es()->wDefTab = DefaultTabLayout(1500, 300, 1000);
        es()->wSpacingBase = 16;
        es()->wViewFlags = VF_WRAP;
        es()->rcView = {0, 0, 640, 480};
        // The capacities set beside the two buffers must match their sizes: 128 entries behind the
        // head here, and 256 bytes for 128 widths of two bytes below.
        doc()->lpJustifyTable = AllocCHeap(0, 0, kJustifyHeadBytes + 128 * kJustifyEntryBytes);
        es()->wJustifyCap = 128;
        doc()->lpCharWidths = static_cast<uint8_t*>(AllocCHeap(0, 0, 256));
        es()->wCharWidthCap = 128;
        MakeFonts();
    }
    void TearDown() override {
        // The table is a member of this fixture, so the document must let go of it before the base
        // class tears the document down.
        doc()->lpFontTable = nullptr;
        win16::GlobalUnlock(table_.hglbEntries);
        win16::GlobalFree(table_.hglbEntries);
        FreeCHeap(0, doc()->lpJustifyTable);
        FreeCHeap(0, doc()->lpCharWidths);
        doc()->lpJustifyTable = nullptr;
        doc()->lpCharWidths = nullptr;
        // The window was created under the parent, so it goes first.
        win16::DestroyWindow(hwnd_);
        parent_.reset();
        StoreTest::TearDown();
    }

    // Font f is f + 1 times as tall as font 0.
    void MakeFonts(uint16_t count = 2) {
        table_.hglbEntries = win16::GlobalAlloc(win16::GMEM_MOVEABLE | win16::GMEM_ZEROINIT, count * 10u);
        table_.lpHeap = heap();
        table_.lpDocContext = doc();
        table_.lpEditState = es();
        table_.wCount = count;
        auto* keys = static_cast<FontTableEntry*>(win16::GlobalLock(table_.hglbEntries));
        for (int f = 0; f < count; ++f) {
            keys[f].mhFontEntry = AllocBlock(heap(), sizeof(FontEntry));
            auto* e = static_cast<FontEntry*>(LockBlock(heap(), keys[f].mhFontEntry));
            std::memset(e, 0, sizeof *e);
            // Every font gets the same widths and only the heights differ; a test that has to tell
            // fonts apart by width calls SetWidth.
            for (int b = 0; b < 256; ++b) {
                e->ScreenHalf.awWidths[b] = 10;
                e->PrinterHalf.awWidths[b] = 20;
            }
            for (uint8_t b : {uint8_t(' '), uint8_t('i')}) {
                e->ScreenHalf.awWidths[b] = 5;
                e->PrinterHalf.awWidths[b] = 10;
            }
            const int scale = f + 1;
            // Ascent and descent add up to 10 in font 0 and to 20 in font 1, so a line's height
            // shows which font set it.
            e->ScreenHalf.tm.tmAscent = 8 * scale;
            e->ScreenHalf.tm.tmDescent = 2 * scale;
            e->ScreenHalf.tm.tmInternalLeading = scale;
            e->PrinterHalf.tm = e->ScreenHalf.tm;
            UnlockBlock(heap(), keys[f].mhFontEntry);
        }
        // A table keeps its array locked while it lives.
        table_.lpEntries = keys;
        doc()->lpFontTable = &table_;
    }

    // Replaces the fonts with a new set. Widths set before are lost, so SetWidth comes after this
    // call.
    void UseFonts(uint16_t count) {
        doc()->lpFontTable = nullptr;
        win16::GlobalUnlock(table_.hglbEntries);
        win16::GlobalFree(table_.hglbEntries);
        MakeFonts(count);
    }

    // Sets both halves, since lines break by the layout width while the screen width can be kept
    // apart from it. The entry stays locked until the function returns.
    void SetWidth(uint16_t font, uint8_t byte, uint16_t screen, uint16_t layout) {
        LockedFontEntry entry(&table_, font);
        FontEntry* e = entry.ToWrite();
        e->ScreenHalf.awWidths[byte] = screen;
        e->PrinterHalf.awWidths[byte] = layout;
    }

    // Holds pointers to the live fixture, so it is valid only until the next TearDown.
    FitContext fc() { return FitContext{hwnd_, doc(), es(), heap(), &block()->selection, &ps_}; }

    // Runs for a text: TAB a tab run, code 4 a picture, code 1 a field, the rest text in font 0.
    static std::vector<RunSpec> RunsFor(const std::string& text, uint8_t attr = 0) {
        std::vector<RunSpec> runs;
        for (char c : text) {
            const uint16_t kind = c == '\t' ? RK_TAB : c == '\x04' ? RK_PICTURE : c == '\x01' ? 10 : RK_TEXT;
            // Neighbouring text bytes share a run, while each tab, picture or field gets its own:
            // "aaaa \x04x" becomes runs of 5, 1 and 1, with the picture as run 1.
            if (kind == RK_TEXT && !runs.empty() && runs.back().kind == RK_TEXT) {
                ++runs.back().length;
                continue;
            }
            runs.push_back(RunSpec{kind, 1, attr});
        }
        // An empty text still gets one run, of length 0, so that no line is without runs.
        if (runs.empty()) runs.push_back(RunSpec{RK_TEXT, 0});
        return runs;
    }
    // Appends a paragraph as a single unbroken line and returns its position. It enters the
    // document height with a provisional 10, which Remeasure then corrects.
    uint32_t Para(const std::string& text, uint16_t flags = LF_VISIBLE | LF_HARDEND) {
        const uint32_t pos = AppendLine(text, RunsFor(text), 10, flags);
        es()->qwDocHeight = MakeInt64(Int64Value(es()->qwDocHeight) + 10);
        Remeasure(pos);
        return pos;
    }
    void Remeasure(uint32_t pos) {
        LineRecord* l = LockLineRecord(doc(), heap(), PosBlock(pos), PosOffset(pos));
        // What CALCLINEHEIGHT returns is added to the total, so it counts as the change in height
        // and not as the height itself.
        es()->qwDocHeight =
            MakeInt64(Int64Value(es()->qwDocHeight) + CALCLINEHEIGHT(doc(), es(), heap(), l, 1));
        UnlockLineRecord(doc(), heap(), PosBlock(pos));
    }
    // Width, ascent and descent of the object record of a line's n-th run.
    void SetObject(uint32_t pos, int run, uint16_t width, uint16_t ascent, uint16_t descent) {
        const MemHandle h = ObjectOf(pos, run);
        auto* rec = static_cast<uint8_t*>(LockBlock(heap(), h));
        // Each value is stored low byte first: 300 becomes 0x2C, 0x01. The line keeps its old
        // height until Remeasure is called.
        for (auto [at, v] : {std::pair{4, width}, std::pair{6, ascent}, std::pair{8, descent}}) {
            rec[at] = static_cast<uint8_t>(v);
            rec[at + 1] = static_cast<uint8_t>(v >> 8);
        }
        UnlockBlock(heap(), h);
    }

    std::string TextOf(uint32_t pos) {
        const LineRecord l = Line(pos);
        // A line may have no text block at all, so the handle is tested before it is locked.
        if (!l.mhText || !l.UsedLen) return "";
        const auto* t = static_cast<const char*>(LockBlock(heap(), l.mhText));
        std::string s(t, l.UsedLen);
        UnlockBlock(heap(), l.mhText);
        return s;
    }
    // The document's lines as "text|text|...", the last line without its end mark.
    std::string Lines() {
        std::string out;
        for (uint32_t pos : Walk()) {
            std::string t = TextOf(pos);
            // Position 0 is the closing line. When it holds nothing but its mark it adds an empty
            // text, which is why most expected strings end in '|'.
            if (pos == 0) t = t.empty() ? t : t.substr(0, t.size() - 1);
            if (!out.empty()) out += '|';
            out += t;
        }
        return out;
    }
    // Adds up the heights in the line records, independently of the running total in qwDocHeight,
    // so that the two can be compared.
    int64_t SumOfHeights() {
        int64_t sum = 0;
        for (uint32_t pos : Walk()) sum += LineHeight(Line(pos));
        return sum;
    }
    // Sets a ruler of the given entries on a line, in layout units.
    void GiveRuler(uint32_t pos, const std::vector<RulerEntry>& entries) {
        // The line must not have a ruler yet, as its handle is simply overwritten. The count is
        // one byte, which limits the list to 255 entries.
        const MemHandle h = AllocBlock(heap(), entries.size() * kRulerEntryBytes + kRulerHeadBytes);
        auto* r = static_cast<uint8_t*>(LockBlock(heap(), h));
        r[0] = static_cast<uint8_t>(entries.size());
        r[1] = 0;
        for (size_t i = 0; i < entries.size(); ++i) *RulerEntryAt(r, static_cast<unsigned>(i)) = entries[i];
        UnlockBlock(heap(), h);
        LineRecord* l = LockLineRecord(doc(), heap(), PosBlock(pos), PosOffset(pos));
        // The handle and LF_RULER go together: the flag tells readers of the record that the ruler
        // is there.
        l->mhRuler = h;
        l->fLineFlags |= LF_RULER;
        UnlockLineRecord(doc(), heap(), PosBlock(pos));
    }

    std::unique_ptr<kw::test::TestParent> parent_;
    win16::HWND hwnd_ = 0;
    PageSetup ps_{};
    // The document holds the address of this member while a test runs, so it is filled in place
    // and never replaced by a copy.
    FontTable table_{};
};

} // namespace kw::rtc::test
