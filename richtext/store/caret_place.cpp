/*
 * Moves the caret to the start or end of a line or document, or to a numbered line, keeping line
 * address, line number, page, top and X in step. Lines form a ring: address 0, 0 is the last line,
 * and its next link leads to the first. A move sets the line and column, from which CaretX and
 * UpdateCaretContext then work. SelectRange walks the chain and skips whole stretches of lines
 * with the outcome a walk by single lines would have. The rest looks after the chain of selected
 * ranges and counts text.
 */
#include "richtext/store/caret_place.h"

#include <cstring>
#include <vector>

#include "richtext/store/caret_context.h"
#include "richtext/store/field_record.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/line_summary.h"
#include "richtext/store/notify.h"
#include "richtext/store/notify_helpers.h"
#include "richtext/store/store_cursor.h"
#include "richtext/store/view_links.h"

namespace kw::rtc {

using namespace win16;

namespace {

uint32_t CaretPos(const EditState* es) {
    return PackPos(es->wCaretLineBlock, es->wCaretLineOffset);
}

// Where the caret line's top goes when the caret passes a stretch upwards, as line by line: up by
// each shown line while it fits above, and to 0 for good from the first that does not.
void TopAboveStretch(const LineStretch& s, int mode, int32_t* top, bool* repaint) {
    // Lines that are not shown take no height, so such a stretch moves nothing.
    if (s.dwShownLines[mode] == 0) return;
    // With top at 50, shown lines of 30 in all leave 20. Three lines of 20 would go 30, 10 and
    // then fail to fit, which is the 0 set below. The test for a negative top comes first because
    // the cast would turn it into a huge number.
    if (*top >= 0 && s.dwShownHeight[mode] <= static_cast<uint32_t>(*top)) {
        *top -= static_cast<int32_t>(s.dwShownHeight[mode]);
        return;
    }
    *top = 0;
    *repaint = true;
}

// Downwards a shown line adds its height when it still fits above the bottom. False, with
// nothing changed, where lines of mixed heights leave the top where only their order tells.
bool TopBelowStretch(const LineStretch& s, int mode, int32_t bottom, int32_t* top, bool* repaint) {
    if (s.dwShownLines[mode] == 0) return true;
    // Taken in 64 bits so that the difference can't overflow.
    const int64_t room = static_cast<int64_t>(bottom) - *top;
    // The top is already past the bottom, so no line fits, not even one of height 0.
    if (room < 0) {
        *repaint = true;
        return true;
    }
    if (s.dwShownHeight[mode] <= room) {
        *top += static_cast<int32_t>(s.dwShownHeight[mode]);
        return true;
    }
    // From here some line has a height, and the lines' own heights are known only when all show.
    if (!AllShown(s, mode)) return false;
    // Even the lowest line is too high, so the top stays where it is.
    if (s.wMinHeight > room) {
        *repaint = true;
        return true;
    }
    // With equal heights the lines that fit can be counted: room 50 and height 20 give 50 / 20 *
    // 20 = 40. The height is not 0 here, since lines of no height would have fitted above.
    if (s.wMinHeight != s.wMaxHeight) return false;
    *top += static_cast<int32_t>(room / s.wMinHeight * s.wMinHeight);
    *repaint = true;
    return true;
}

void SetCaretLine(EditState* es, uint16_t b, uint16_t o) {
    es->wCaretLineBlock = b;
    es->wCaretLineOffset = o;
}

// Only lines that pass this test count towards the caret's top. A hidden one passes while the view
// shows hidden lines.
bool Shown(const EditState* es, const LineRecord& line) {
    if (!(line.fLineFlags & LF_VISIBLE)) return false;
    return !(line.fLineFlags & LF_HIDDEN) || (es->wViewFlags & VF_SHOWHIDDEN);
}

// Reads the line address and the column from the edit state, so both must be set before the call,
// and the record passed must be the one at that address.
void CaretX(DocContext* doc, EditState* es, MemoryManager* heap, const PageSetup* ps,
            const LineRecord* line) {
    es->dwCaretX =
        static_cast<uint32_t>(LineColumnToX(doc, es, heap, ps, CaretPos(es), line, es->wCaretColumn));
}

// Passes no record, so the context is read from the line the edit state names. Looking back is
// allowed, an object at the caret counts and the style is taken anew.
void Update(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel, PageSetup* ps) {
    UpdateCaretContext(hwnd, doc, es, heap, sel, ps, nullptr, 0, 0, 1, 0);
}

// The bytes of a line, copied.
std::vector<uint8_t> LineText(MemoryManager* heap, const LineRecord& line) {
    // A copy leaves no lock behind for the caller to undo. It is cut to the block's real size, and
    // is empty when the line has no text or the block can't be locked.
    std::vector<uint8_t> out;
    if (!line.UsedLen || !line.mhText || !SegmentOfHandle(heap, line.mhText)) return out;
    const auto* bytes = static_cast<const uint8_t*>(LockBlock(heap, line.mhText));
    if (!bytes) return out;
    const uint32_t n = std::min<uint32_t>(line.UsedLen, LockedBlockBytes(bytes));
    out.assign(bytes, bytes + n);
    UnlockBlock(heap, line.mhText);
    return out;
}

// Puts both ends at the caret, so it has to run before the caret moves. A selection already under
// way keeps its ends.
void StartSelectionAtCaret(EditState* es, Selection* sel) {
    if (es->wStateFlags & SF_SELECTION) return;
    sel->wColumnA = sel->wColumnB = es->wCaretColumn;
    sel->dwLineA = sel->dwLineB = es->dwCaretLine;
    SetSelectionActive(es, sel, 1);
}

} // namespace

// Goes by the first run alone: 1 when its object record is not linked and has a fixed width of 0.
// Anything that can't be read gives 0. Callers then start the line at column 1, behind the object,
// instead of at 0.
int16_t IsLineObjectOnly(DocContext* doc, MemoryManager* heap, const LineRecord* line) {
    RunCursor runs(heap, doc->hglbRunTable, RunCursor::ToRead{});
    const TextRun* first = runs.At(line->wFirstRunBlock, line->wFirstRunOffset);
    if (!first || first->wKind < RK_FIELD || !first->mhObject || !SegmentOfHandle(heap, first->mhObject))
        return 0;
    const auto* rec = static_cast<const uint8_t*>(LockBlockToRead(heap, first->mhObject));
    if (!rec) return 0;
    int16_t result = 0;
    // The size is checked before the copy, so a short block is not read past its end.
    if (LockedBlockBytes(rec) >= sizeof(FieldRecord)) {
        FieldRecord fr;
        std::memcpy(&fr, rec, sizeof fr);
        result = !(fr.fOptions & FO_LINKED) && fr.wFixedWidth == 0 ? 1 : 0;
    }
    UnlockBlock(heap, first->mhObject);
    return result;
}

void CaretToDocumentStart(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                          PageSetup* ps, int16_t fUpdateContext) {
    LineRecord first{};
    uint16_t fb = 0, fo = 0;
    {
        LineCursor lines(heap, doc->hglbLineTable, LineCursor::ToRead{});
        // The last line is the one with a fixed address; its next link gives the first. Both are
        // looked up before the edit state is touched, so a failure changes nothing.
        const LineRecord* last = lines.At(0, 0);
        if (!last) return;
        fb = last->wNextBlock;
        fo = last->wNextOffset;
        const LineRecord* f = lines.At(fb, fo);
        if (!f) return;
        first = *f;
    }
    SetCaretLine(es, fb, fo);
    es->wViewTopBlock = fb;
    es->wViewTopOffset = fo;
    es->wCaretColumn = 0;
    es->qwViewY = Int64{0, 0};
    // Without drawing or free scrolling, the view's origin and the caret's top are left as they
    // are.
    if ((es->wStateFlags & SF_DRAWING) || (es->wOptionFlags & OF_FREESCROLL)) {
        es->qwViewOrigin = Int64{0, 0};
        es->wViewTopY = 0;
        es->wCaretLineTop = 0;
    }
    es->wPage = 0;
    es->dwScrollX = 0;
    es->dwCaretLine = 0;
    es->dwViewTopLine = 0;
    // The column has to be final before CaretX measures it.
    if (IsLineObjectOnly(doc, heap, &first)) es->wCaretColumn = 1;
    CaretX(doc, es, heap, ps, &first);
    if (fUpdateContext) Update(hwnd, doc, es, heap, sel, ps);
}

void PlaceCaretAtLineStart(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                           PageSetup* ps, uint32_t, const LineRecord* line) {
    // Inside the text of a field, the start is the place right behind the first begin marker of
    // the line: a marker at index 3 gives column 4. Without a marker on this line the column
    // stays.
    if (es->wCaretObject == TC_FIELDBEGIN) {
        const std::vector<uint8_t> text = LineText(heap, *line);
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != TC_FIELDBEGIN) continue;
            es->wCaretColumn = static_cast<uint16_t>(i + 1);
            CaretX(doc, es, heap, ps, line);
            break;
        }
    } else {
        es->wCaretColumn = IsLineObjectOnly(doc, heap, line) ? 1 : 0;
        CaretX(doc, es, heap, ps, line);
    }
    Update(hwnd, doc, es, heap, sel, ps);
}

void CaretToDocumentEnd(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                        PageSetup* ps) {
    LineRecord last{};
    {
        LineCursor lines(heap, doc->hglbLineTable, LineCursor::ToRead{});
        const LineRecord* l = lines.At(0, 0);
        if (!l) return;
        last = *l;
    }
    SetCaretLine(es, 0, 0);
    // The counts may be 0, and subtracting 1 from that would wrap round.
    es->wPage = static_cast<uint16_t>(es->wPageCount ? es->wPageCount - 1 : 0);
    es->dwCaretLine = es->dwLineCount ? es->dwLineCount - 1 : 0;
    es->dwScrollX = 0;
    // Puts the document's end at the bottom of the view: height 1000 in a view of 300 gives 700. A
    // document shorter than the view stays at 0.
    const int64_t viewY = Int64Value(es->qwDocHeight) - es->rcView.bottom;
    es->qwViewY = MakeInt64(viewY > 0 ? viewY : 0);
    const int32_t height = LineHeight(last);
    // With free scrolling the last line itself becomes the top of the view.
    if (es->wOptionFlags & OF_FREESCROLL) {
        es->wCaretLineTop = 0;
        es->wViewTopY = 0;
        es->qwViewOrigin = Int64{0, 0};
        es->dwViewTopLine = es->dwCaretLine;
        es->wViewTopBlock = 0;
        es->wViewTopOffset = 0;
    } else if (es->rcView.bottom >= height) {
        // The top the last line would have if it ended exactly at the bottom of the view.
        const int32_t want = es->rcView.bottom - height;
        uint16_t b = 0, o = 0;
        int16_t overshoot = 0, pageEnds = 0;
        int32_t lines = 0;
        // Step from the last line without its own height counted.
        StepLinesByHeight(doc, es, heap, static_cast<int16_t>(-want), &b, &o, &overshoot, &lines, &pageEnds,
                          0);
        // A negative overshoot moves the line up: view 300 and height 20 want 280, and an
        // overshoot of -5 makes it 275.
        if (es->wStateFlags & SF_DRAWING)
            es->wCaretLineTop = static_cast<int16_t>(overshoot < 0 ? want + overshoot : want);
    } else if (es->wStateFlags & SF_DRAWING) {
        es->wCaretLineTop = 0;
    }
    // The caret stands before the last line's final byte, not behind it.
    es->wCaretColumn = static_cast<uint16_t>(last.UsedLen ? last.UsedLen - 1 : 0);
    Update(hwnd, doc, es, heap, sel, ps);
    CaretX(doc, es, heap, ps, &last);
}

void CaretToLineEnd(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                    CaretSnapshot* snapshot, PageSetup* ps, uint32_t linePos, const LineRecord* line,
                    int16_t fShift) {
    // Only a negative value counts as pressed, the form in which GetKeyState reports a key that is
    // down.
    const bool shift = fShift < 0;
    if (line->UsedLen) {
        if (shift) {
            // A column behind the line's end is pulled back first, and the snapshot with it;
            // otherwise the selection would start at a place the line does not have.
            if (es->wCaretColumn > line->UsedLen) {
                es->wCaretColumn = line->UsedLen;
                CaretX(doc, es, heap, ps, line);
                if (snapshot) {
                    snapshot->wColumn = es->wCaretColumn;
                    snapshot->lX = static_cast<int32_t>(es->dwCaretX);
                }
            }
            StartSelectionAtCaret(es, sel);
        }
        // Position 0 is the last line, where the caret stops before the final byte. With 5 bytes
        // used it goes to column 4 there and to 5 on other lines.
        es->wCaretColumn = linePos == 0 ? static_cast<uint16_t>(line->UsedLen - 1) : line->UsedLen;
        CaretX(doc, es, heap, ps, line);
    } else {
        // An empty line has column 0 only, so the caret is put there before a selection may start.
        es->dwScrollX = 0;
        es->wCaretColumn = 0;
        if (snapshot) {
            snapshot->wColumn = 0;
            snapshot->lX = 0;
        }
        CaretX(doc, es, heap, ps, line);
        if (shift) StartSelectionAtCaret(es, sel);
    }
    ScrollCaretXIntoView(es);
    Update(hwnd, doc, es, heap, sel, ps);
}

// Moves the caret to the given column of line number target and ends any selection. Gives 0 when
// edits are barred, a line can't be read or the window goes away on the way, otherwise 1.
int16_t SelectRange(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                    PageSetup* ps, uint16_t column, uint32_t target) {
    if ((es->wStateFlags & SF_FIELDEDITOR) || (es->wOptionFlags & OF_NOEDITS)) return 0;
    const uint32_t oldScrollX = es->dwScrollX;
    const int16_t oldTop = es->wCaretLineTop;
    // Line numbers count from 0, so the highest is one below the count.
    if (es->dwLineCount && target > es->dwLineCount - 1) target = es->dwLineCount - 1;
    const bool drawing = (es->wStateFlags & SF_DRAWING) != 0;
    bool repaint = false;
    LineRecord line{};
    {
        LineCursor lines(heap, doc->hglbLineTable, LineCursor::ToRead{});
        const LineRecord* cur = lines.At(es->wCaretLineBlock, es->wCaretLineOffset);
        if (!cur) return 0;
        // Worked on in 32 bits, as sums of heights may pass the 16-bit range of the field while
        // the walk is under way.
        int32_t top = es->wCaretLineTop;
        const int32_t bottom = es->rcView.bottom;
        const int mode = ShownMode(es);
        LineStretch s{};
        // A stretch of lines that the walk goes beyond is passed without reading it.
        uint16_t pb = cur->wPrevBlock, po = cur->wPrevOffset;
        while (es->dwCaretLine > target) {
            if (pb == 0 && po == 0) break;
            const uint32_t left = es->dwCaretLine - target;
            // Tried only where the line before lies in another block, and taken only if it does
            // not lead past the target. With 800 lines left, a stretch of 120 is skipped; one of
            // 900 is walked line by line.
            if (left >= kStretchSkipFrom && pb != es->wCaretLineBlock && StretchEndingAt(doc, heap, pb, po, &s) &&
                s.dwLines <= left) {
                SetCaretLine(es, pb, s.wFirst);
                es->wPage = static_cast<uint16_t>(es->wPage > s.dwPageEnds ? es->wPage - s.dwPageEnds : 0);
                if (drawing) TopAboveStretch(s, mode, &top, &repaint);
                es->dwCaretLine -= s.dwLines;
                pb = s.wPrevBlock;
                po = s.wPrevOffset;
                // The skipped lines were not read, so there is no current record until one is
                // fetched.
                cur = nullptr;
                continue;
            }
            const LineRecord* prev = lines.At(pb, po);
            if (!prev) break;
            cur = prev;
            SetCaretLine(es, pb, po);
            pb = cur->wPrevBlock;
            po = cur->wPrevOffset;
            // A page changes between a page end line and the one after it. Going up that is on
            // arriving at such a line, going down on leaving it.
            if (IsPageEnd(*cur) && es->wPage) --es->wPage;
            if (drawing && Shown(es, *cur)) {
                const int32_t h = LineHeight(*cur);
                // Going up, the line arrived at is the one whose height comes off; going down, the
                // line left behind adds its own.
                if (top < h) {
                    top = 0;
                    repaint = true;
                } else {
                    top -= h;
                }
            }
            --es->dwCaretLine;
        }
        // The block last asked about, so that a refused stretch is not asked for again at each of
        // its lines.
        uint16_t asked = 0xFFFF;
        while (es->dwCaretLine < target && !(es->wCaretLineBlock == 0 && es->wCaretLineOffset == 0)) {
            const uint32_t left = target - es->dwCaretLine;
            if (left >= kStretchSkipFrom && es->wCaretLineBlock != asked) {
                asked = es->wCaretLineBlock;
                // The block is summarised only while no other lock is on it, the walk's own neither.
                lines.Release();
                cur = nullptr;
                // TopBelowStretch comes last because it changes the top, which is allowed only
                // once the stretch is sure to be skipped. When it can't tell, the lines are walked
                // one by one.
                if (StretchStartingAt(doc, heap, asked, es->wCaretLineOffset, &s) && s.dwLines <= left &&
                    (!drawing || TopBelowStretch(s, mode, bottom, &top, &repaint))) {
                    es->wPage = static_cast<uint16_t>(es->wPage + s.dwPageEnds);
                    SetCaretLine(es, s.wNextBlock, s.wNextOffset);
                    es->dwCaretLine += s.dwLines;
                    cur = nullptr;
                    continue;
                }
            }
            // The record is read again when a release or a skip has dropped it.
            if (!cur && !(cur = lines.At(es->wCaretLineBlock, es->wCaretLineOffset))) break;
            if (IsPageEnd(*cur)) ++es->wPage;
            if (drawing && Shown(es, *cur)) {
                const int32_t h = LineHeight(*cur);
                if (top + h > bottom)
                    repaint = true;
                else
                    top += h;
            }
            const uint16_t nb = cur->wNextBlock, no = cur->wNextOffset;
            const LineRecord* next = lines.At(nb, no);
            if (!next) break;
            cur = next;
            SetCaretLine(es, nb, no);
            ++es->dwCaretLine;
        }
        if (!cur && !(cur = lines.At(es->wCaretLineBlock, es->wCaretLineOffset))) return 0;
        // The target line must be wholly in view: top 290 and height 20 in a view of 300 move it
        // up to 270, though not above 0.
        if (drawing && Shown(es, *cur) && top + LineHeight(*cur) > bottom) {
            top -= LineHeight(*cur);
            if (top < 0) top = 0;
            repaint = true;
        }
        es->wCaretLineTop = static_cast<int16_t>(top);
        line = *cur;
    }
    const bool lastLine = es->wCaretLineBlock == 0 && es->wCaretLineOffset == 0;
    // On the last line the caret may not stand behind the final byte.
    if (lastLine && line.UsedLen && column > line.UsedLen - 1)
        column = static_cast<uint16_t>(line.UsedLen - 1);
    es->wCaretColumn = column;
    CaretX(doc, es, heap, ps, &line);
    if (!ScrollCaretXIntoView(es)) repaint = true;
    UpdateCaretContext(hwnd, doc, es, heap, sel, ps, nullptr, 0, 0, 1, 0);
    // The parent may have destroyed the window in a notification, and the edit state with it. With
    // no window handle the work goes on.
    if (!StillHasBlock(hwnd) && hwnd) return 0;
    // Asked before the selection is dropped, since its highlight still has to be painted over.
    if (es->wStateFlags & SF_SELECTION) repaint = true;
    es->wStateFlags &= ~SF_OBJECTSELECTED;
    SetSelectionActive(es, sel, 0);
    // The origin moves against the caret's top: from 40 to 100 it goes down by 60.
    Int64AddLongInPlace(&es->qwViewOrigin, -(es->wCaretLineTop - oldTop));
    if (!(es->wStateFlags & SF_DRAWING)) return 1;
    const ViewLinks& view = View();
    if (es->dwScrollX != oldScrollX) {
        NotifyParent(hwnd, VXN_HSCROLLED, es, 0, static_cast<uint16_t>(es->rcView.right),
                     static_cast<uint16_t>(oldScrollX - es->dwScrollX));
        // The caret has been moved already, so the answer is 1 even though the window is gone.
        if (hwnd && !StillHasBlock(hwnd)) return 1;
        if (view.updateHScrollBar) view.updateHScrollBar(hwnd, doc, es, heap);
    }
    // A repaint covers the caret as well; only without one is the caret placed by itself. Each
    // view function is tested first, as it may not be set.
    if (repaint) {
        if (view.rememberViewTop) view.rememberViewTop(hwnd, doc, es, heap);
        if (view.refreshView) view.refreshView(hwnd, es, 0);
        NoOpHook3(0, 0, 0);
    } else if (view.placeCaret) {
        view.placeCaret(hwnd, doc, es, heap);
    }
    DrawStatusNumbers(hwnd, es);
    if (view.updateVScrollBar) view.updateVScrollBar(hwnd, doc, es, heap);
    return 1;
}

// Switching on sets the flag alone; the ends are the caller's business. Switching off also frees
// the ranges chained behind the first. The first node is not freed, and a null sel changes only
// the flags.
void SetSelectionActive(EditState* es, Selection* sel, int16_t fOn) {
    if (fOn) {
        es->wStateFlags |= SF_SELECTION;
        return;
    }
    es->wStateFlags &= ~(SF_SELECTION | SF_OBJECTSELECTED);
    Selection* node = sel ? sel->lpNextRange : nullptr;
    while (node) {
        // Read before the node is freed, as the link goes with it.
        Selection* next = node->lpNextRange;
        FreeCHeap(0, node);
        node = next;
    }
    if (sel) sel->lpNextRange = nullptr;
}

void AdjustRangesAfterDelete(Selection* sel) {
    const uint32_t lo = std::min(sel->dwLineA, sel->dwLineB), hi = std::max(sel->dwLineA, sel->dwLineB);
    const uint32_t d = hi - lo;
    for (Selection* node = sel->lpNextRange; node; node = node->lpNextRange) {
        if (node->dwLineA <= sel->dwLineA) continue;
        node->dwLineA -= d;
        node->dwLineB -= d;
    }
}

// Orders the chain by dwLineA, starting over after each exchange until a pass finds nothing to
// move. Equal lines stay in place, or the loop would not end.
void SortRangeChain(Selection* first) {
    if (!first) return;
    for (bool moved = true; moved;) {
        moved = false;
        Selection* before = nullptr; // the node in front of prev
        for (Selection* prev = first; prev && prev->lpNextRange; before = prev, prev = prev->lpNextRange) {
            Selection* node = prev->lpNextRange;
            if (node->dwLineA >= prev->dwLineA) continue;
            // Callers hold the first node by its address, so it has to stay in front; only the
            // contents are exchanged. For 30, 10, 20 this gives 10, 30, 20, and the relinking
            // below then gives 10, 20, 30.
            if (prev == first) {
                std::swap(prev->wColumnA, node->wColumnA);
                std::swap(prev->dwLineA, node->dwLineA);
                std::swap(prev->wColumnB, node->wColumnB);
                std::swap(prev->dwLineB, node->dwLineB);
            } else {
                // The node's own link is used before it is overwritten, or the rest of the chain
                // would be lost.
                prev->lpNextRange = node->lpNextRange;
                node->lpNextRange = prev;
                before->lpNextRange = node;
            }
            moved = true;
            break;
        }
    }
}

// Counts matches that do not overlap: "aa" is found twice in "aaaa". An empty or null text or
// pattern gives -1, not 0, so callers who add up results must keep those cases out.
int16_t CountOccurrences(const uint8_t* text, uint16_t length, const uint8_t* pattern,
                         uint16_t patternLength) {
    if (!text || !pattern || length == 0 || patternLength == 0) return -1;
    // A NUL inside the text ends the search.
    uint16_t n = 0;
    while (n < length && text[n]) ++n;
    int16_t count = 0;
    for (uint32_t at = 0; at + patternLength <= n;) {
        if (std::memcmp(text + at, pattern, patternLength) == 0) {
            ++count;
            at += patternLength;
        } else {
            ++at;
        }
    }
    return count;
}

// Adds up the matches in each line, on one side of the caret only: from it onwards with
// fFromCaret, else up to it. A match that runs over a line's end or across the caret is not found.
uint16_t CountText(DocContext* doc, EditState* es, MemoryManager* heap, const char* text,
                   int16_t fFromCaret) {
    if ((es->wStateFlags & SF_FIELDEDITOR) || (es->wOptionFlags & OF_NOEDITS) || !text) return 0;
    const auto* pattern = reinterpret_cast<const uint8_t*>(text);
    const size_t length = std::strlen(text);
    // Nothing is found of an empty text (counting it line by line would add up refusals).
    if (length == 0 || length > 0xFFFF) return 0;
    const auto patternLength = static_cast<uint16_t>(length);
    uint16_t total = 0;
    auto count = [&](const std::vector<uint8_t>& bytes, size_t from, size_t to) {
        // An empty stretch would be answered with -1 and lower the total.
        if (to <= from) return;
        total = static_cast<uint16_t>(total + CountOccurrences(bytes.data() + from,
                                                               static_cast<uint16_t>(to - from), pattern,
                                                               patternLength));
    };
    LineCursor lines(heap, doc->hglbLineTable);
    const LineRecord* last = lines.At(0, 0);
    if (!last) return 0;
    uint16_t b = last->wNextBlock, o = last->wNextOffset;
    bool afterCaret = false;
    // Bounded by the line count, so that links running in a circle can't hold the loop.
    for (uint32_t guard = 0; guard <= es->dwLineCount + 1; ++guard) {
        const LineRecord* l = lines.At(b, o);
        if (!l) break;
        const LineRecord line = *l;
        const bool isCaret = b == es->wCaretLineBlock && o == es->wCaretLineOffset;
        const std::vector<uint8_t> bytes = LineText(heap, line);
        if (isCaret) {
            const size_t column = es->wCaretColumn;
            if (fFromCaret)
                count(bytes, column < bytes.size() ? column : 0, bytes.size());
            else
                count(bytes, 0, std::min(column, bytes.size()));
            afterCaret = true;
            if (!fFromCaret) break;
        } else if (afterCaret == (fFromCaret != 0)) {
            count(bytes, 0, bytes.size());
        }
        // Address 0, 0 is the last line, and its next link would lead back to the first.
        if (b == 0 && o == 0) break;
        b = line.wNextBlock;
        o = line.wNextOffset;
    }
    return total;
}

// Gives 0 when the byte was replaced and 1 when it is not in the table and stays. A byte may be
// converted once only, as results are old codes too: 1 becomes 5, and a second call would turn 5
// into 1.
int16_t ConvertOldCode(uint8_t* byte) {
    static constexpr uint8_t kFrom[] = {1, 2, 4, 5, 6, 7};
    static constexpr uint8_t kTo[] = {5, 6, 2, 1, 4, 14};
    for (size_t i = 0; i < sizeof kFrom; ++i) {
        if (*byte != kFrom[i]) continue;
        *byte = kTo[i];
        // Leaves at the first hit, since going on could convert the new value again.
        return 0;
    }
    return 1;
}

} // namespace kw::rtc
