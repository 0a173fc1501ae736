#include "richtext/engine/fragment_insert.h"

#include <cstring>
#include <optional>

#include "richtext/engine/fragment_reader.h"
#include "richtext/engine/fragment_undo.h"
#include "richtext/engine/scrolling.h"
#include "richtext/engine/typing.h"
#include "richtext/engine/undo_list.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/caret_context.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/notify.h"
#include "richtext/store/notify_helpers.h"
#include "richtext/store/view_links.h"

namespace kw::rtc {

using namespace win16;

namespace {

constexpr uint16_t kParagraphFormat = LF_ALIGNMASK | LF_SPACINGMASK;

void CountPageEnd(EditState* es, bool before, bool after) {
    if (after && !before) ++es->wPageCount;
    if (before && !after && es->wPageCount) --es->wPageCount;
}

// The caret as the insertion found it; the caret goes back there when it is done.
struct CaretMark {
    uint32_t line;
    uint16_t column;
    int16_t top;
    uint16_t kind;
    uint8_t attr, color;
    uint16_t font;
    uint16_t block, offset;

    explicit CaretMark(const EditState* es)
        : line(es->dwCaretLine), column(es->wCaretColumn), top(es->wCaretLineTop), kind(es->wCaretObject),
          attr(es->bCaretAttr), color(es->bCaretColor), font(es->wCaretFont), block(es->wCaretLineBlock),
          offset(es->wCaretLineOffset) {}
    void Restore(EditState* es, uint32_t headPos) const {
        es->dwCaretLine = line;
        es->wCaretColumn = column;
        es->wCaretLineTop = top;
        es->wCaretObject = kind;
        es->bCaretAttr = attr;
        es->bCaretColor = color;
        es->wCaretFont = font;
        es->wCaretLineBlock = PosBlock(headPos);
        es->wCaretLineOffset = PosOffset(headPos);
    }
};

uint32_t PrevLine(const FitContext& w, uint32_t pos) {
    const LineRecord* line = LockLineRecord(w.doc, w.heap, PosBlock(pos), PosOffset(pos));
    if (!line) return pos;
    const uint32_t prev = PackPos(line->wPrevBlock, line->wPrevOffset);
    UnlockLineRecord(w.doc, w.heap, PosBlock(pos));
    return prev;
}

// One record into the line at pos; the line is locked for the call.
int16_t InsertInto(FragmentReader& r, uint32_t pos, bool keepEnd, uint8_t state) {
    LineRecord* line = LockLineRecord(r.w.doc, r.w.heap, PosBlock(pos), PosOffset(pos));
    if (!line) return 0;
    const int16_t ok = r.InsertLine(pos, line, keepEnd, state);
    UnlockLineRecord(r.w.doc, r.w.heap, PosBlock(pos));
    return ok;
}

template <class F> void WithLine(const FitContext& w, uint32_t pos, F fn) {
    if (LineRecord* line = LockLineRecord(w.doc, w.heap, PosBlock(pos), PosOffset(pos))) {
        fn(line);
        UnlockLineRecord(w.doc, w.heap, PosBlock(pos));
    }
}

void DropPageEnd(EditState* es, LineRecord* line) {
    const bool before = IsPageEnd(*line);
    line->fLineFlags &= static_cast<uint16_t>(~LF_PAGEEND);
    CountPageEnd(es, before, IsPageEnd(*line));
}

// A caret line of state 1 or 6 that has no paragraph end closes the paragraph in front of it;
// frontFlags gets that line's flags as they were.
void EndFrontParagraph(const FitContext& w, uint32_t headPos, std::optional<uint16_t>* frontFlags) {
    uint32_t front = 0;
    bool ends = false;
    WithLine(w, headPos, [&](LineRecord* l) {
        ends = !(l->fLineFlags & LF_HARDEND) && (l->bLineState == 1 || l->bLineState == 6);
        front = PackPos(l->wPrevBlock, l->wPrevOffset);
    });
    // The first line has the document's last line in front of it.
    if (!ends || front == 0) return;
    WithLine(w, front, [&](LineRecord* l) {
        *frontFlags = l->fLineFlags;
        l->fLineFlags = static_cast<uint16_t>((l->fLineFlags & ~LF_SOFTEND) | LF_HARDEND);
    });
}

void TakeParagraphFormat(LineRecord* line, uint16_t from, uint16_t mask) {
    line->fLineFlags = static_cast<uint16_t>((line->fLineFlags & ~mask) | (from & mask));
}

// The lines in front of the line at pos take the paragraph format of `flags`, the flags of the
// fragment record that ends their paragraph (the lines after it are of the next one): with
// `wrappedOnly` only those up to a line break in front.
void FormatParagraphFront(const FitContext& w, uint32_t pos, uint16_t flags, bool wrappedOnly) {
    auto format = [&](LineRecord* l) {
        TakeParagraphFormat(l, flags, kParagraphFormat);
        AddDocHeight(w.es, CALCLINEHEIGHT(w.doc, w.es, w.heap, l, 1));
    };
    WithLine(w, pos, [&](LineRecord* line) {
        if (wrappedOnly)
            ForWrappedLinesInFront(w, line, format);
        else
            ForOtherParagraphLines(w, pos, line, format, false);
    });
}

// The lines of the fragment at the caret; the Selection gets the inserted range. 1, or 0 on a
// failure, which leaves what went in so far.
int16_t InsertLines(FragmentReader& r, const CaretMark& at, bool drawing, uint32_t* headPos, bool* broke,
                    std::optional<uint16_t>* frontFlags) {
    const FitContext& w = r.w;
    EditState* es = w.es;
    Selection* sel = w.sel;
    uint32_t caretPos = CaretLinePos(es);
    if (r.lines == 1) {
        uint16_t used = 0;
        WithLine(w, caretPos, [&](LineRecord* l) { used = l->UsedLen; });
        if (uint32_t{used} + r.NextLength() + 16 >= kMaxTypedLine) {
            if (!BreakForInsertion(w, false)) return 0;
            caretPos = PrevLine(w, CaretLinePos(es));
            es->wCaretColumn = at.column;
            *broke = true;
        }
        *headPos = caretPos;
        if (!InsertInto(r, caretPos, true, 2)) return 0;
        EndFrontParagraph(w, caretPos, frontFlags);
        if (sel) {
            sel->dwLineA = sel->dwLineB = at.line;
            sel->wColumnB = at.column;
            sel->wColumnA = es->wCaretColumn;
        }
        return 1;
    }
    if (!BreakForInsertion(w, false)) return 0;
    const uint32_t tailPos = CaretLinePos(es);
    *headPos = PrevLine(w, tailPos);
    const uint16_t first = r.NextFlags();
    // The head paragraph takes the format of the fragment's first paragraph, as it takes its
    // ruler, from the record that ends it.
    bool formatted = (first & LF_HARDEND) != 0;
    WithLine(w, *headPos, [&](LineRecord* head) {
        if (!formatted) {
            if (!r.older)
                head->fLineFlags = static_cast<uint16_t>((head->fLineFlags & ~LF_HARDEND) | LF_SOFTEND);
            return;
        }
        // A line break in the fragment stays a line break.
        TakeParagraphFormat(head, first, kParagraphFormat | LF_NOPRINT | LF_SOFTEND);
    });
    // A paste makes the whole paragraph it goes into one of its own. An undo puts back what a
    // removal took, which left the lines before a line break in front their own format.
    const auto* undo = static_cast<const UndoList*>(w.doc->lpUndoList);
    if (formatted) FormatParagraphFront(w, *headPos, first, undo && undo->wBusy);
    es->wCaretColumn = at.column;
    if (!InsertInto(r, *headPos, false, r.firstState)) return 0;
    ProgressRecord progress{};
    if (drawing) ProgressBegin(w.hwnd, es, &progress, IDS_INSERT);
    const uint32_t step = r.lines / 100 ? r.lines / 100 : 1;
    int16_t ok = 1;
    for (uint32_t i = 1; ok && i + 1 < r.lines; ++i) {
        if (drawing && i % step == 0)
            ProgressStep(w.hwnd, es, &progress, static_cast<uint16_t>(i * 100 / r.lines));
        uint16_t b = PosBlock(tailPos), o = PosOffset(tailPos);
        ok = SplitRunAt(w.hwnd, w.doc, es, w.heap, sel, const_cast<PageSetup*>(w.ps), &b, &o, 0, 0, 0,
                        LF_VISIBLE | LF_HARDEND, 0);
        es->wCaretColumn = 0;
        const uint16_t flags = r.NextFlags();
        if (ok) ok = InsertInto(r, PackPos(b, o), false, r.firstState);
        if (ok && !formatted && (flags & LF_HARDEND)) {
            // The fragment's first line is a wrapped piece: the lines up to it are of its paragraph.
            FormatParagraphFront(w, PackPos(b, o), flags, true);
            formatted = true;
        }
    }
    uint16_t tailColumns = 0;
    // An empty last record still gives an empty tail the style and format it carries.
    uint16_t tailUsed = 0;
    WithLine(w, tailPos, [&](LineRecord* tail) { tailUsed = tail->UsedLen; });
    if (ok && (r.NextLength() != 0 || tailUsed == 0)) {
        es->wCaretColumn = 0;
        ok = InsertInto(r, tailPos, true, r.firstState);
        tailColumns = es->wCaretColumn;
    }
    if (drawing) ProgressEnd(w.hwnd, es, &progress);
    WithLine(w, tailPos, [&](LineRecord* tail) {
        TidyRuns(w.doc, w.heap, tail);
        // A record that does not end its paragraph brings no ruler: the lines the fragment's last
        // paragraph starts with hold the one the tail goes on with.
        if (!(tail->fLineFlags & LF_RULER) || !tail->mhRuler) return;
        const MemHandle ruler = tail->mhRuler;
        ForOtherParagraphLines(
            w, tailPos, tail,
            [&](LineRecord* l) {
                if ((l->fLineFlags & LF_RULER) && l->mhRuler) return;
                l->mhRuler = ruler;
                l->fLineFlags |= LF_RULER;
            },
            false);
    });
    if (!ok) return 0;
    if (sel) {
        sel->dwLineB = at.line;
        sel->wColumnB = at.column;
        sel->dwLineA = at.line + r.lines - 1;
        sel->wColumnA = tailColumns;
    }
    // An older fragment's head, a current one's line before the tail, never ends a page.
    WithLine(w, r.older ? *headPos : PrevLine(w, tailPos), [&](LineRecord* l) { DropPageEnd(es, l); });
    return 1;
}

} // namespace

bool FragmentReader::Begin() {
    const uint16_t marker = frag.size >= 2 ? ReadU16(frag.data) : 1;
    older = marker == 0;
    if (older) return BeginOlder();
    if (marker != kFragmentMarker) return false;
    return BeginCurrent();
}

uint16_t FragmentReader::NextLength() const {
    const uint32_t need = older ? 6 : layout.LineHeader();
    return frag.size - frag.at >= need ? ReadU16(frag.data + frag.at) : 0;
}

uint16_t FragmentReader::NextFlags() const {
    const uint32_t need = older ? 6 : layout.LineHeader();
    return frag.size - frag.at >= need ? ReadU16(frag.data + frag.at + (older ? 4 : 6)) : 0;
}

int16_t FragmentReader::InsertLine(uint32_t pos, LineRecord* line, bool keepEnd, uint8_t state) {
    const bool pageEnd = IsPageEnd(*line);
    const int16_t ok =
        older ? InsertOlderLine(pos, line, keepEnd) : InsertCurrentLine(pos, line, keepEnd, state);
    TidyRuns(w.doc, w.heap, line);
    CountPageEnd(w.es, pageEnd, IsPageEnd(*line));
    AddDocHeight(w.es, CALCLINEHEIGHT(w.doc, w.es, w.heap, line, 1));
    return ok;
}

int16_t InsertFragment(const FitContext& w, const uint8_t* fragment, uint32_t fragSize, const uint8_t* text,
                       uint32_t textSize, int16_t fUndo, int16_t fTakesDeletion) {
    EditState* es = w.es;
    const uint32_t textLength =
        text ? static_cast<uint32_t>(strnlen(reinterpret_cast<const char*>(text), textSize)) : 0;
    FragmentReader r{w, {fragment, fragSize}, {text, textLength}};
    if (!r.Begin()) return 0;
    if (r.lines == 0) return 1;
    std::optional<WaitCursor> wait;
    if (!(es->wStateFlags & SF_HOSTSTYLE)) wait.emplace();
    // Nothing goes in behind the document's end mark.
    if (CaretLinePos(es) == 0)
        WithLine(w, 0, [&](LineRecord* last) {
            if (last->UsedLen && es->wCaretColumn >= last->UsedLen)
                es->wCaretColumn = static_cast<uint16_t>(last->UsedLen - 1);
        });
    const CaretMark at(es);
    uint16_t usedBefore = at.column;
    WithLine(w, CaretLinePos(es), [&](LineRecord* line) { usedBefore = line->UsedLen; });
    ParagraphSnapshot before;
    if (fUndo) before = TakeParagraphSnapshot(w);
    const uint16_t drawing = es->wStateFlags & SF_DRAWING;
    es->wStateFlags &= static_cast<uint16_t>(~SF_DRAWING);
    uint32_t headPos = CaretLinePos(es);
    bool broke = false;
    std::optional<uint16_t> frontFlags;
    const int16_t ok = InsertLines(r, at, drawing != 0, &headPos, &broke, &frontFlags);
    at.Restore(es, headPos);
    es->wStateFlags |= drawing;
    if (!ok) return 0;
    if (fUndo && w.sel) {
        // The break a long line needed goes with the text.
        Selection range = *w.sel;
        if (broke) {
            range.dwLineA = at.line + 1;
            range.wColumnA = 0;
        } else if (at.column > usedBefore) {
            // So do the blanks that filled the line up to the caret.
            if (range.dwLineB == at.line && range.wColumnB == at.column)
                range.wColumnB = usedBefore;
            else if (range.dwLineA == at.line && range.wColumnA == at.column)
                range.wColumnA = usedBefore;
        }
        before.frontFlags = frontFlags;
        RecordFragmentInsert(w, range, std::move(before), fTakesDeletion != 0);
    }
    int16_t laidOut = 0;
    if (es->wViewFlags & VF_WRAP) {
        laidOut = ReformatRange(w.hwnd, w.doc, es, w.heap, w.sel, w.ps);
        if (laidOut < 0) return 0;
    }
    if (!laidOut) {
        WithLine(w, CaretLinePos(es), [&](LineRecord* line) {
            SetCaretX(w, line);
            UpdateCaretContext(w.hwnd, w.doc, es, w.heap, w.sel, const_cast<PageSetup*>(w.ps), line, 0, 0, 0,
                               1);
        });
        // A reformat that changed lines has marked the relayout and repainted already.
        MarkRelayoutFrom(es, es->dwCaretLine, es->wPage, es->wCaretLineBlock, es->wCaretLineOffset);
        RememberViewTop(w.doc, es, w.heap);
        RefreshView(w.hwnd, es, 0);
    }
    if (es->wStateFlags & SF_DRAWING) {
        if (View().updateVScrollBar) View().updateVScrollBar(w.hwnd, w.doc, es, w.heap);
        DrawStatusNumbers(w.hwnd, es);
    }
    return 1;
}

} // namespace kw::rtc
