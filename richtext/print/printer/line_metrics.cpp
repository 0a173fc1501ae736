/*
 * Measures lines in printer pixels by walking a line's chain of runs and keeping the largest
 * ascent, descent and leading met on the way. Their sum is the line's own height, which line
 * spacing can raise but not lower. The sum over a range of lines and the values of the print
 * cursor both come from this one measurement, so the two agree. Blocks of objects and paragraph
 * data are locked just long enough to be read, and their contents are checked against the size of
 * the locked block first.
 */
#include "richtext/print/printer/line_metrics.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "richtext/store/field_record.h"
#include "richtext/store/font_table.h"
#include "richtext/store/layout_units.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/memory_manager.h"
#include "richtext/store/notify.h"
#include "richtext/store/rulers.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc {

using namespace win16;

namespace {

constexpr int64_t kHeld = std::numeric_limits<int32_t>::max();

// Negative values become 0 and large ones stop at the ceiling, so the cast cannot wrap.
int32_t Held(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, kHeld));
}

// The three maxima are independent: the tallest ascent and the deepest descent may come from
// different runs, so a line can be taller than its tallest run. They are 64-bit because heights
// are multiplied by line counts and scales before Held narrows them.
struct Maxima {
    int64_t ascent = 0, descent = 0, leading = 0;
};

// A font's printer metrics for n lines of it, raised for the script positions as the screen
// layout raises them.
void AddFont(Maxima* m, const TEXTMETRIC& tm, uint8_t attr, int64_t n) {
    const int64_t a = tm.tmAscent, d = tm.tmDescent, il = tm.tmInternalLeading;
    m->ascent = std::max(m->ascent, a);
    // The first of the n lines stands on the baseline and the other n - 1 hang below it, so their
    // full height goes to the descent. With a = 40, d = 10 and n = 3 the descent is 30 + 80 = 110,
    // and with the ascent of 40 that makes 150, three lines of 50.
    m->descent = std::max(m->descent, n * d + (n - 1) * a);
    m->leading = std::max(m->leading, n * tm.tmExternalLeading);
    // With a = 40 and il = 6 a superscript line needs 40 + 20 - 6 = 54 above the baseline; with d
    // = 10 a subscript line needs 20 + 10 - 6 = 24 below it.
    if (attr & FS_SUPERSCRIPT) m->ascent = std::max(m->ascent, n * (a + a / 2 - il));
    if (attr & FS_SUBSCRIPT) m->descent = std::max(m->descent, n * (a / 2 + d - il));
}

void AddFontOf(Maxima* m, FontTable* table, uint16_t font, uint8_t attr, int64_t n) {
    LockedFontEntry entry(table, CheckedFontIndex(table, font));
    // A font whose entry cannot be locked leaves the maxima as they are.
    if (entry) AddFont(m, entry->PrinterHalf.tm, attr, n);
}

uint16_t Word(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Adds what a run with an object block needs, reading the block by the run's kind. A missing
// handle, a failed lock or a block too short for the fields read adds nothing, so such a run does
// not stop the measuring of the line.
void AddObject(Maxima* m, DocContext* doc, MemoryManager* heap, const PageSetup* ps, const TextRun* r) {
    if (!r->mhObject || !SegmentOfHandle(heap, r->mhObject)) return;
    const auto* rec = static_cast<const uint8_t*>(LockBlockToRead(heap, r->mhObject));
    if (!rec) return;
    const uint32_t room = LockedBlockBytes(rec);
    if (r->wKind == RK_PICTURE || r->wKind == RK_OBJECT) {
        if (room >= 10) {
            // The scale is in thousandths of printer pixels per stored pixel: at 3125 a stored 64
            // becomes 64 * 3125 / 1000 = 200. The product is taken in 64 bits before the division.
            m->ascent = std::max(m->ascent, int64_t{ps->lLayoutScaleY} * Word(rec + 6) / 1000);
            m->descent = std::max(m->descent, int64_t{ps->lLayoutScaleY} * Word(rec + 8) / 1000);
        }
    } else if (r->wKind >= RK_FIELD) {
        if (room >= sizeof(FieldRecord)) {
            FieldRecord fr;
            std::memcpy(&fr, rec, sizeof fr);
            // A count of 0 is taken as one line; with n = 0 the font's descent and leading would
            // drop out of the line.
            AddFontOf(m, FontTableOf(doc), fr.wFont, fr.bAttr, fr.bFormat ? fr.bFormat : 1);
        }
    } else if (room >= 4) {
        AddFontOf(m, FontTableOf(doc), Word(rec + 2), rec[0], 1);
    }
    UnlockBlock(heap, r->mhObject);
}

} // namespace

// On failure *out is left untouched, so callers must test the answer before using the record.
bool ReadLineRecord(DocContext* doc, MemoryManager* heap, uint32_t pos, LineRecord* out) {
    const LineRecord* at = LockLineRecord(doc, heap, PosBlock(pos), PosOffset(pos));
    if (!at) return false;
    *out = *at;
    UnlockLineRecord(doc, heap, PosBlock(pos));
    return true;
}

bool TakesPrinterHeight(const EditState* es, const LineRecord& line) {
    // The hidden flag wins: such a line takes no height even when the view shows hidden text. That
    // view flag matters just for lines marked as not printing.
    if (line.fLineFlags & LF_HIDDEN) return false;
    return !(line.fLineFlags & LF_NOPRINT) || (es->wViewFlags & VF_SHOWHIDDEN);
}

// A null line, or one that takes no height on paper, gives all zeros. Otherwise the runs are
// measured first and the spacing is applied to the result.
LineMetrics GetLineMetrics(DocContext* doc, EditState* es, MemoryManager* heap, const PageSetup* given,
                           const LineRecord* line) {
    LineMetrics lm{0, 0, 0};
    if (!line || !TakesPrinterHeight(es, *line)) return lm;
    PageSetup copy;
    // The local copy is handed over as storage for the set-up, so it must stay in scope for as
    // long as ps is used.
    const PageSetup* ps = LayoutPageSetup(es, given, &copy);
    Maxima m;
    FontTable* table = FontTableOf(doc);
    RunCursor runs(heap, doc->hglbRunTable, RunCursor::ToRead{});
    uint16_t b = line->wFirstRunBlock, o = line->wFirstRunOffset;
    // Offset 0 ends the chain. The walk limit ends the loop as well if damaged links lead back
    // into the chain.
    for (uint32_t left = RunWalkLimit(doc->hglbRunTable); o != 0 && left > 0; --left) {
        const TextRun* r = runs.At(b, o);
        if (!r) break;
        if (r->wKind < RK_LINE)
            AddFontOf(&m, table, r->wFont, r->bAttr, 1);
        else
            AddObject(&m, doc, heap, ps, r);
        b = r->wNextBlock;
        o = r->wNextOffset;
    }
    const int64_t own = m.leading + m.descent + m.ascent;
    const uint16_t spacing = (line->fLineFlags & LF_SPACINGMASK) >> LF_SPACINGSHIFT;
    const int64_t twelve = ps->w12PointHeight;
    // Spacing 1 is one and a half 12-point lines and 2 is two of them; other values ask for
    // nothing. With a 12-point height of 50 and spacing 1, spaced is 75: a line of 60 gets height
    // 75 and extra 15, while a line of 80 keeps 80 and extra 0.
    const int64_t spaced = spacing == 1 ? twelve * 15 / 10 : spacing == 2 ? 2 * twelve : 0;
    lm.height = Held(std::max(own, spaced));
    lm.extra = Held(spaced > own ? spaced - own : 0);
    lm.ascent = Held(m.ascent);
    return lm;
}

int32_t GetColumnX(DocContext* doc, EditState* es, MemoryManager* heap, const PageSetup* ps, uint32_t linePos,
                   const LineRecord* line, uint16_t column, int32_t* alignOffset) {
    const ColumnX c = MeasureColumnX(doc, es, heap, ps, linePos, line, column);
    if (alignOffset) *alignOffset = c.alignLayout;
    return c.layout + c.alignLayout;
}

void PrepareLineMetrics(DocContext* doc, EditState* es, MemoryManager* heap, const PageSetup* ps,
                        PrintCursor* cursor) {
    const uint32_t pos = PackPos(cursor->wLineBlock, cursor->wLineOffset);
    LineRecord line;
    // The cursor keeps its earlier values when its line cannot be read.
    if (!ReadLineRecord(doc, heap, pos, &line)) return;
    int32_t align = 0;
    const int32_t start = GetColumnX(doc, es, heap, ps, pos, &line, 0, &align);
    int32_t right = 0;
    LineIndents(es, heap, &line, &cursor->lLeftIndent, &right, &cursor->lFirstIndent);
    cursor->wRunBlock = line.wFirstRunBlock;
    cursor->wRunOffset = line.wFirstRunOffset;
    const LineMetrics lm = GetLineMetrics(doc, es, heap, ps, &line);
    cursor->lLineHeight = lm.height;
    cursor->lLineAscent = lm.ascent;
    cursor->lLineExtra = lm.extra;
    // A line whose text ends at column 0 starts at the left edge, whatever indent or alignment
    // column 0 would give.
    cursor->lXStart = TextEndOf(line, pos) > 0 ? start : 0;
    cursor->lX = cursor->lXStart;
}

LRESULT ReportLineItem(HWND hwnd, DocContext*, EditState* es, MemoryManager* heap, const LineRecord* line,
                       uint32_t lineNumber, bool consult) {
    HGLOBAL text = 0;
    uint16_t length = 0;
    if ((line->fLineFlags & LF_PARADATA) && line->mhParaData && SegmentOfHandle(heap, line->mhParaData)) {
        const auto* data = static_cast<const uint8_t*>(LockBlockToRead(heap, line->mhParaData));
        if (data) {
            const uint32_t room = LockedBlockBytes(data);
            if (room >= 4) {
                // The block holds a length word, two more bytes and then the text. The length is
                // cut to what the block can hold: a stored 20 in a block of 16 bytes gives 12.
                length = static_cast<uint16_t>(std::min<uint32_t>(Word(data), room - 4));
                text = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(length) + 1);
                if (auto* p = text ? static_cast<char*>(GlobalLock(text)) : nullptr) {
                    std::memcpy(p, data + 4, length);
                    p[length] = 0;
                    GlobalUnlock(text);
                } else {
                    length = 0;
                }
            }
            UnlockBlock(heap, line->mhParaData);
        }
    }
    const uint16_t code = consult ? VXN_PAGEITEMTEXT2 : VXN_PAGEITEMTEXT;
    // The size passed counts the closing NUL, and is 0 when there is no text. The block is freed
    // right after the call, so the parent has to copy the text while it handles the notification.
    const LRESULT answer = NotifyParent(hwnd, code, es, text, text ? length + 1u : 0u, line->bLineState,
                                        line->bLineMark, lineNumber);
    if (text) GlobalFree(text);
    return consult ? answer : 0;
}

int32_t SumLineHeights(DocContext* doc, EditState* es, MemoryManager* heap, const PageSetup* given,
                       uint32_t from, uint32_t to, bool throughEnd) {
    PageSetup copy;
    const PageSetup* ps = LayoutPageSetup(es, given, &copy);
    int64_t sum = 0;
    uint32_t pos = from;
    LineCursor lines(heap, doc->hglbLineTable, LineCursor::ToRead{});
    // Position 0 is the document's last line, so the walk ends there even if `to` was not met on
    // the way.
    for (uint32_t left = LineWalkLimit(doc->hglbLineTable); left > 0 && (throughEnd || pos != to); --left) {
        const LineRecord* at = lines.At(PosBlock(pos), PosOffset(pos));
        if (!at) break;
        const LineRecord line = *at;
        const bool last = pos == 0;
        if (!last || TextEndOf(line, 0) > 0) sum += GetLineMetrics(doc, es, heap, ps, &line).height;
        // Tested after each addition, so the sum stays within the range of the final cast. A line
        // held at the ceiling trips it as soon as one more pixel is added.
        if (sum > kHeld) return -1;
        if (last) break;
        pos = PackPos(line.wNextBlock, line.wNextOffset);
    }
    return static_cast<int32_t>(sum);
}

} // namespace kw::rtc
