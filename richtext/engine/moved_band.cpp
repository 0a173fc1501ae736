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

// The lines from the upper end of the move to the lower one with their window tops, laid out
// from the caret line, which stands where the window shows it. False when a line cannot be read
// or the band is too long to walk.
bool CollectBand(const FitContext& w, uint32_t oldLine, std::vector<BandLine>* out) {
    EditState* es = w.es;
    const uint32_t newLine = es->dwCaretLine;
    const bool down = newLine >= oldLine;
    const uint32_t distance = down ? newLine - oldLine : oldLine - newLine;
    if (distance > kLongestBand) return false;
    uint32_t pos = PackPos(es->wCaretLineBlock, es->wCaretLineOffset);
    LineCursor lines(w.heap, w.doc->hglbLineTable);
    const LineRecord* line = lines.At(PosBlock(pos), PosOffset(pos));
    if (!line) return false;
    out->push_back(BandLine{pos, newLine, *line, 0});
    for (uint32_t i = 1; i <= distance; ++i) {
        // The last line is at 0: a walk down may reach it but not pass it; walking up, 0 is no line.
        if (!down && pos == 0) return false;
        const uint16_t b = down ? line->wPrevBlock : line->wNextBlock;
        const uint16_t o = down ? line->wPrevOffset : line->wNextOffset;
        if (down && b == 0 && o == 0) return false;
        pos = PackPos(b, o);
        if (!(line = lines.At(b, o))) return false;
        out->push_back(BandLine{pos, down ? newLine - i : newLine + i, *line, 0});
    }
    // From the caret line outwards: upwards each line ends where the one below it starts.
    int32_t top = es->wCaretLineTop;
    for (size_t i = 0; i < out->size(); ++i) {
        BandLine& b = (*out)[i];
        const int32_t height = LineShown(es, &b.rec) ? LineHeight(b.rec) : 0;
        if (down && i > 0) top -= height;
        b.top = top;
        if (!down) top += height;
    }
    if (down) std::reverse(out->begin(), out->end());
    return true;
}

} // namespace

void InvertMovedBand(const FitContext& w, const CaretSnapshot* snapshot, uint8_t mode) {
    EditState* es = w.es;
    if (!(es->wStateFlags & SF_DRAWING) || !w.hwnd) return;
    std::vector<BandLine> band;
    // Modes 5 and 6 say the view stood still: the old line must stand where the snapshot saw it.
    // After the other modes the window's pixels moved with the view, the old highlight with them.
    const bool still = mode == 5 || mode == 6;
    bool exact = snapshot && w.sel && mode <= 6 && !(es->wOptionFlags & OF_FREESCROLL) &&
                 CollectBand(w, snapshot->dwLine, &band);
    if (exact && still) {
        const BandLine& old = es->dwCaretLine >= snapshot->dwLine ? band.front() : band.back();
        exact = snapshot->dwScrollX == es->dwScrollX && old.top == snapshot->wLineTop;
    }
    if (!exact) {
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
