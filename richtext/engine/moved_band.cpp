// The highlight after the second end of a selection moved: only the band between its old and its
// new place is inverted. The highlight is an inversion, so inverting a line's old highlight and
// then its new one changes exactly the columns that left or joined the selection, with the
// geometry the paint itself uses.
#include <algorithm>
#include <vector>

#include "richtext/engine/caret_move.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/line_paint.h"
#include "richtext/store/line_store.h"
#include "richtext/store/module_data.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/store_cursor.h"
#include "richtext/store/view_draw.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Longer moves are repainted whole rather than walked line by line.
constexpr uint32_t kLongestBand = 4096;

struct BandLine {
    uint32_t pos;
    uint32_t number;
    LineRecord rec;
    int32_t top;
};

// The lines from the upper end of the move to the lower one with their window tops; false when
// the positions do not fit a view that stood still (the view scrolled, or the band leaves the
// window), which the caller repaints whole.
bool CollectBand(const FitContext& w, const CaretSnapshot& old, std::vector<BandLine>* out) {
    EditState* es = w.es;
    const uint32_t newLine = es->dwCaretLine;
    const bool down = newLine >= old.dwLine;
    const uint32_t distance = down ? newLine - old.dwLine : old.dwLine - newLine;
    const int32_t upperTop = down ? old.wLineTop : es->wCaretLineTop;
    const int32_t lowerTop = down ? es->wCaretLineTop : old.wLineTop;
    if (distance > kLongestBand || lowerTop - upperTop > es->rcView.bottom) return false;
    // Walk up from the caret line to the upper end, then lay the lines out downwards.
    uint32_t pos = PackPos(es->wCaretLineBlock, es->wCaretLineOffset);
    LineCursor lines(w.heap, w.doc->hglbLineTable);
    const LineRecord* line = lines.At(PosBlock(pos), PosOffset(pos));
    if (!line) return false;
    if (!down) {
        out->push_back(BandLine{pos, newLine, *line, 0});
        for (uint32_t i = 0; i < distance; ++i) {
            if (line->wNextBlock == 0 && line->wNextOffset == 0) return false;
            pos = PackPos(line->wNextBlock, line->wNextOffset);
            if (!(line = lines.At(PosBlock(pos), PosOffset(pos)))) return false;
            out->push_back(BandLine{pos, newLine + i + 1, *line, 0});
        }
    } else {
        for (uint32_t i = 0; i <= distance; ++i) {
            out->insert(out->begin(), BandLine{pos, newLine - i, *line, 0});
            if (i == distance) break;
            if (line->wPrevBlock == 0 && line->wPrevOffset == 0) return false;
            pos = PackPos(line->wPrevBlock, line->wPrevOffset);
            if (!(line = lines.At(PosBlock(pos), PosOffset(pos)))) return false;
        }
    }
    int32_t top = upperTop;
    for (BandLine& b : *out) {
        b.top = top;
        if (LineShown(es, &b.rec)) top += LineHeight(b.rec);
        if (&b != &out->back() && top > es->rcView.bottom) return false;
    }
    return out->back().top == lowerTop;
}

} // namespace

void InvertMovedBand(const FitContext& w, const CaretSnapshot* snapshot, uint8_t mode) {
    EditState* es = w.es;
    if (!(es->wStateFlags & SF_DRAWING) || !w.hwnd) return;
    std::vector<BandLine> band;
    // A band after a scroll of the view is not where the old highlight stands: repaint.
    const bool still = snapshot && w.sel && (mode == 5 || mode == 6) &&
                       snapshot->dwScrollX == es->dwScrollX && !(es->wOptionFlags & OF_FREESCROLL) &&
                       CollectBand(w, *snapshot, &band);
    if (!still) {
        RefreshView(w.hwnd, es, 0);
        return;
    }
    Selection before{w.sel->wColumnA, w.sel->dwLineA, snapshot->wColumn, snapshot->dwLine, nullptr};
    Selection after{w.sel->wColumnA, w.sel->dwLineA, w.sel->wColumnB, w.sel->dwLineB, nullptr};
    PageSetup ps{};
    if (w.ps)
        ps = *w.ps;
    else
        ReadPageSetup(es->wPageSetupIndex, &ps, EngineModule().lpPageSetupTable);
    DrawingDC dc(w.hwnd, es);
    if (!dc.get()) return;
    HideCaret(w.hwnd);
    const int saved = SaveDC(dc);
    SetClipToRect(dc, es, nullptr);
    RECT box{};
    GetClipBox(dc, &box);
    for (const BandLine& b : band) {
        const int32_t bottom = b.top + LineHeight(b.rec);
        if (!LineShown(es, &b.rec) || bottom <= box.top || b.top >= box.bottom) continue;
        const RECT r{box.left, static_cast<int16_t>(std::max<int32_t>(b.top, box.top)), box.right,
                     static_cast<int16_t>(std::min<int32_t>(bottom, box.bottom))};
        InvertLineRange(dc, &r, w.doc, es, w.heap, &before, &ps, b.pos, &b.rec, b.number);
        if (es->wStateFlags & SF_SELECTION)
            InvertLineRange(dc, &r, w.doc, es, w.heap, &after, &ps, b.pos, &b.rec, b.number);
    }
    RestoreDC(dc, saved);
    if (!(es->wMiscFlags & MF_OBJECTFRAME)) ShowCaret(w.hwnd);
}

} // namespace kw::rtc
