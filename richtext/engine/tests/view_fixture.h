#pragma once
// An engine window with a small document built straight into its store, measured with the
// window's own fonts, for the painting and caret tests.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/store_cursor.h"
#include "richtext/store/tests/store_fixture.h"
#include "testkit/journal_view.h"

namespace kw::rtc::test {

class ViewTest : public EngineTest, public DocBuilder {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (HasFatalFailure()) return;
        view_.emplace(engine_);
        ASSERT_TRUE(*view_);
        Bind(doc(), es(), es()->lpHeap);
    }
    void TearDown() override {
        view_.reset();
        EngineTest::TearDown();
    }

    EditState* es() { return &view_->get()->edit; }
    DocContext* doc() { return &view_->get()->doc; }
    Selection* sel() { return &view_->get()->selection; }
    MemoryManager* heap() { return es()->lpHeap; }

    // Measures every line's height with its runs' fonts and puts the caret on the first line.
    void Measure() {
        for (uint32_t pos : Walk()) {
            LineRecord* line = LockLineRecord(doc(), heap(), PosBlock(pos), PosOffset(pos));
            CALCLINEHEIGHT(doc(), es(), heap(), line, 1);
            UnlockLineRecord(doc(), heap(), PosBlock(pos));
        }
        const uint32_t first = Walk().front();
        PutCaret(first, 0, 0);
        es()->wCaretLineTop = 0;
    }
    // A font of the table: the first font at another size and style.
    uint16_t Font(int16_t quarterPoints, uint8_t style) {
        FontRecord record{};
        record.nSize = quarterPoints;
        record.lf.lfHeight = quarterPoints;
        record.lf.lfWeight = (style & FS_BOLD) ? win16::FW_BOLD : win16::FW_NORMAL;
        record.lf.lfPitchAndFamily = 18;
        std::strcpy(record.lf.lfFaceName, "Tms Rmn");
        const int16_t n = FindOrAddFont(&record, style, kSizeQuarterPoints, FontTableOf(doc()));
        EXPECT_GE(n, 0);
        return static_cast<uint16_t>(n);
    }
    int32_t XOf(uint32_t pos, uint16_t column) {
        const LineRecord line = Line(pos);
        return LineColumnToX(doc(), es(), heap(), nullptr, pos, &line, column);
    }
    int ScreenWidth(uint16_t font, uint8_t ch) {
        LockedFontEntry entry(FontTableOf(doc()), font);
        return entry ? entry->ScreenHalf.awWidths[ch] : 0;
    }
    // Repaints the whole window and answers what the paint drew.
    std::vector<win16::gdi::JournalEntry> Paint() {
        kw::test::clearJournal(engine_);
        win16::InvalidateRect(engine_, nullptr, win16::FALSE);
        win16::UpdateWindow(engine_);
        return kw::test::journal(engine_);
    }
    std::vector<win16::COLORREF> Row(int y, int from, int to) {
        std::vector<win16::COLORREF> out;
        for (int x = from; x < to; ++x) out.push_back(win16::ext::WindowPixel(engine_, x, y));
        return out;
    }

    // Every pixel of the view, row by row.
    std::vector<win16::COLORREF> ViewPixels() {
        std::vector<win16::COLORREF> out;
        for (int y = 0; y < es()->rcView.bottom; ++y) {
            const auto row = Row(y, 0, es()->rcView.right);
            out.insert(out.end(), row.begin(), row.end());
        }
        return out;
    }

    std::optional<BlockView> view_;
};

} // namespace kw::rtc::test
