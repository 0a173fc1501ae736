#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "richtext/engine/typing.h"

#include "richtext/engine/deletion.h"
#include "richtext/engine/paragraph_load.h"
#include "richtext/engine/undo_list.h"
#include "richtext/engine/undo_records.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/caret_context.h"
#include "richtext/store/caret_place.h"
#include "richtext/store/char_format.h"
#include "richtext/store/edit_record.h"
#include "richtext/store/format_snapshot.h"
#include "richtext/store/layout_hooks.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/notify.h"
#include "richtext/store/notify_helpers.h"
#include "richtext/store/view_links.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Drawing switched off for the length of an insertion and put back on every way out.
class DrawingOff {
public:
    explicit DrawingOff(EditState* es) : es_(es), was_(es->wStateFlags & SF_DRAWING) {
        es_->wStateFlags &= static_cast<uint16_t>(~SF_DRAWING);
    }
    ~DrawingOff() { es_->wStateFlags |= was_; }
    DrawingOff(const DrawingOff&) = delete;
    DrawingOff& operator=(const DrawingOff&) = delete;

private:
    EditState* es_;
    uint16_t was_;
};

// Line ends, tabs and codes all lie below the blank: eight bytes without one are passed at once.
bool HasByteBelowBlank(const uint8_t* at) {
    uint64_t w;
    std::memcpy(&w, at, sizeof w);
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    return ((w - kOnes * 0x20) & ~w & kHighs) != 0;
}

// Plain text never plants object or field codes without their runs.
uint8_t PlainByte(uint8_t b) {
    return b >= TC_FIELD && b <= TC_OBJECT ? ' ' : b;
}

uint16_t CaretUsedLen(const FitContext& w) {
    LineRecord* line = LockLineRecord(w.doc, w.heap, w.es->wCaretLineBlock, w.es->wCaretLineOffset);
    if (!line) return 0;
    const uint16_t used = line->UsedLen;
    UnlockLineRecord(w.doc, w.heap, w.es->wCaretLineBlock);
    return used;
}

int16_t FitParagraph(const FitContext& w, bool wrap) {
    if (!wrap) return 1;
    return ReformatFrom(w.hwnd, w.doc, w.es, w.heap, w.sel, w.ps, 0) < 0 ? 0 : 1;
}

// A stretch of text without codes into the caret line; long lines end softly at the limit.
int16_t PutStretch(const FitContext& w, const std::string& bytes, bool wrap) {
    size_t at = 0;
    while (at < bytes.size()) {
        const uint16_t used = CaretUsedLen(w);
        if (w.es->wCaretColumn > used) w.es->wCaretColumn = used;
        const size_t room = used < kMaxInsertLine ? kMaxInsertLine - used : 0;
        if (room == 0) {
            // A break that made no new line leaves no room for the rest either.
            if (!BreakForInsertion(w, true) || !FitParagraph(w, wrap)) return 0;
            continue;
        }
        const size_t n = bytes.size() - at < room ? bytes.size() - at : room;
        if (!InsertTextAtCaret(w.hwnd, w.doc, w.es, w.heap, w.es->wCaretLineBlock, w.es->wCaretLineOffset,
                               bytes.data() + at, static_cast<uint16_t>(n)))
            return 0;
        w.es->wCaretColumn = static_cast<uint16_t>(w.es->wCaretColumn + n);
        at += n;
    }
    return 1;
}

// Text goes in at the end of a line whose end the caret stands past; on the last line in front of
// its end mark.
void CaretToTextEnd(const FitContext& w) {
    EditState* es = w.es;
    LineRecord* line = LockLineRecord(w.doc, w.heap, es->wCaretLineBlock, es->wCaretLineOffset);
    if (!line) return;
    const uint16_t end = CaretLinePos(es) == 0 && line->UsedLen ? line->UsedLen - 1 : line->UsedLen;
    if (es->wCaretColumn > end) es->wCaretColumn = end;
    UnlockLineRecord(w.doc, w.heap, es->wCaretLineBlock);
}

// The step an insertion recorded before its text went in takes the caret as its end on every
// way out, so that it covers what went in.
class RangeCloser {
public:
    RangeCloser(DocContext* doc, EditState* es, const UndoRecord* record)
        : list_(RecordingUndoList(doc, es)), es_(es), record_(record) {}
    ~RangeCloser() { CloseInsertRange(list_, record_, es_); }
    RangeCloser(const RangeCloser&) = delete;
    RangeCloser& operator=(const RangeCloser&) = delete;

private:
    UndoList* list_;
    const EditState* es_;
    const UndoRecord* record_;
};

// Records an insertion range starting at the caret; answers the record it added, or null when
// recording added none (undo off, or the step merged into the one before).
const UndoRecord* OpenInsertRange(const FitContext& w, bool takesDeletion) {
    EditState* es = w.es;
    EditRecord range{EditKind::InsertRange, 0, es->wCaretColumn, es->dwCaretLine, es->wCaretColumn,
                     es->dwCaretLine};
    range.fTakesDeletion = takesDeletion;
    const UndoRecord* before = NewestUndoRecord(w.doc, es);
    RecordEdit(w.hwnd, w.doc, es, range);
    const UndoRecord* mine = NewestUndoRecord(w.doc, es);
    return mine != before ? mine : nullptr;
}

// Ends the caret's paragraph: it is broken off first and fitted after, as the line it then is.
// Fitted before, it would still hold the bytes after the caret (on the last line, the end mark)
// and keep lines that a full relayout does not give it.
int16_t EndParagraph(const FitContext& w, bool wrap) {
    if (!BreakForInsertion(w, false)) return 0;
    return wrap ? FitParagraphAboveCaret(w) : 1;
}

} // namespace

int16_t FitParagraphAboveCaret(const FitContext& w) {
    EditState* es = w.es;
    if (es->dwCaretLine == 0) return 1;
    const uint16_t cb = es->wCaretLineBlock, co = es->wCaretLineOffset, column = es->wCaretColumn;
    LineRecord* caret = LockLineRecord(w.doc, w.heap, cb, co);
    if (!caret) return 0;
    const uint16_t pb = caret->wPrevBlock, po = caret->wPrevOffset;
    UnlockLineRecord(w.doc, w.heap, cb);
    const uint32_t lines = es->dwLineCount, number = es->dwCaretLine;
    es->wCaretLineBlock = pb;
    es->wCaretLineOffset = po;
    es->dwCaretLine = number - 1;
    es->wCaretColumn = 0;
    const int16_t fitted = ReformatFrom(w.hwnd, w.doc, es, w.heap, w.sel, w.ps, 1);
    // The paragraph above may have gained or lost lines; the caret's line is the same record.
    es->wCaretLineBlock = cb;
    es->wCaretLineOffset = co;
    es->dwCaretLine = number + es->dwLineCount - lines;
    es->wCaretColumn = column;
    return fitted < 0 ? 0 : 1;
}

namespace {

int16_t DeleteRanges(const FitContext& w, int16_t fUndo, bool* refused);

} // namespace

// A whole field or object selected is the parent's to refuse (answer 1 to 55) and is reported
// after it goes (53), with the kind and place of what it was.
int16_t DeleteSelection(const FitContext& w, int16_t fNotify, int16_t fUndo, bool* refused) {
    EditState* es = w.es;
    *refused = false;
    if (!(es->wStateFlags & SF_SELECTION)) return 1;
    if (!(es->wStateFlags & SF_OBJECTSELECTED)) return DeleteRanges(w, fUndo, refused);
    uint8_t place = 0;
    uint8_t kind = static_cast<uint8_t>(DefaultCallback8(nullptr, &place));
    const LRESULT answer = NotifyParent(w.hwnd, VXN_FIELDEVENT55, es, kind, place);
    if (!StillHasBlock(w.hwnd)) return 1;
    if (answer == 1) {
        *refused = true;
        return 1;
    }
    const int16_t r = DeleteRanges(w, fUndo, refused);
    if (!r || *refused) return r;
    kind = static_cast<uint8_t>(DefaultCallback8(nullptr, &place));
    if (fNotify) NotifyParent(w.hwnd, VXN_FIELDEVENT53, es, kind, place);
    return 1;
}

namespace {

int16_t DeleteRanges(const FitContext& w, int16_t fUndo, bool* refused) {
    EditState* es = w.es;
    Selection* sel = w.sel;
    const CaretStyle style = CaretStyleOf(es);
    if (sel->dwLineA != sel->dwLineB) {
        uint16_t no = 0;
        const int16_t r =
            DeleteSelectedLines(w.hwnd, w.doc, es, w.heap, sel, const_cast<PageSetup*>(w.ps), fUndo, &no);
        *refused = no != 0;
        return r;
    }
    const uint16_t a = sel->wColumnA < sel->wColumnB ? sel->wColumnA : sel->wColumnB;
    uint16_t b = sel->wColumnA < sel->wColumnB ? sel->wColumnB : sel->wColumnA;
    // The columns are the selection's line's, which need not be the caret's.
    const bool onCaretLine = sel->dwLineA == es->dwCaretLine;
    uint16_t lb = es->wCaretLineBlock, lo = es->wCaretLineOffset;
    if (!onCaretLine) {
        int16_t pageEnds = 0;
        Int64 delta{};
        const int64_t want = static_cast<int64_t>(sel->dwLineA) - es->dwCaretLine;
        if (StepLinesByCount(w.doc, es, w.heap, static_cast<int32_t>(want), &lb, &lo, &pageEnds, &delta, 1) !=
            want)
            return 0;
    }
    if (!(es->wStateFlags & SF_OBJECTSELECTED)) {
        // Refused before anything changes; a protected line refuses without a beep.
        LineRecord* line = LockLineRecord(w.doc, w.heap, lb, lo);
        if (!line) return 0;
        const bool locked = !(es->wOptionFlags & OF_IGNOREPROTECT) && (line->fLineFlags & LF_PROTECTED);
        const bool barred = IsFieldLine(es, line) || LineHooksRefuse(w);
        UnlockLineRecord(w.doc, w.heap, lb);
        if (barred) MessageBeep(0);
        if (locked || barred) {
            *refused = true;
            return 1;
        }
    }
    LineRecord* line = LockLineRecord(w.doc, w.heap, lb, lo);
    if (!line) return 0;
    const uint16_t limit = PackPos(lb, lo) == 0 && line->UsedLen ? line->UsedLen - 1 : line->UsedLen;
    if (b > limit) b = limit;
    if (b > a) {
        RecordRangeRemoval(w.hwnd, w.doc, es, w.heap, w.ps,
                           Selection{a, sel->dwLineA, b, sel->dwLineA, nullptr}, fUndo);
        MarkDocumentModified(w.hwnd, es);
        AdjustRunsAfterEdit(w.hwnd, w.doc, es, w.heap, line, a, static_cast<int16_t>(a - b), 1);
        if (auto* t = static_cast<uint8_t*>(LockBlock(w.heap, line->mhText))) {
            std::memmove(t + a, t + b, line->UsedLen - b);
            UnlockBlock(w.heap, line->mhText);
        }
        line->UsedLen = static_cast<uint16_t>(line->UsedLen - (b - a));
    }
    es->wStateFlags &= static_cast<uint16_t>(~SF_OBJECTSELECTED);
    SetSelectionActive(es, sel, 0);
    if (onCaretLine) {
        es->wCaretColumn = a;
        SetCaretX(w, line);
    }
    UpdateCaretContext(w.hwnd, w.doc, es, w.heap, w.sel, const_cast<PageSetup*>(w.ps),
                       onCaretLine ? line : nullptr, 0, 0, 0, 0);
    UnlockLineRecord(w.doc, w.heap, lb);
    return FinishRangeRemoval(w, es->dwLineCount, es->dwCaretLine, style);
}

} // namespace

namespace {

int16_t PutText(const FitContext& w, int16_t fIndentToCaret, const char* text, uint32_t dwLength,
                int16_t fWrapAlways, int16_t fUndo, bool settle) {
    EditState* es = w.es;
    std::optional<WaitCursor> wait;
    if (!(es->wStateFlags & SF_HOSTSTYLE)) wait.emplace();
    if (es->wCaretObject > RK_MARK4) es->wCaretObject = 0;
    if (!MarkDocumentModified(w.hwnd, es)) return 1;
    std::optional<DrawingOff> drawingOff;
    if (text) drawingOff.emplace(es);
    const UndoRecord* newest = NewestUndoRecord(w.doc, es);
    if (es->wStateFlags & SF_SELECTION) {
        bool refused = false;
        if (!DeleteSelection(w, 1, fUndo, &refused)) return 0;
    }
    // A replaced selection and the text are taken back by one undo.
    const UndoRecord* deletion = fUndo ? NewestUndoRecord(w.doc, es) : nullptr;
    const bool deletionRecorded = deletion && deletion != newest;
    if (!text) return 1;
    // A NUL-terminated text is taken whole, however long.
    const size_t length = dwLength == 0xFFFFFFFFu ? std::strlen(text) : dwLength;
    if (length == 0) return 1;
    CaretToTextEnd(w);
    const bool wrap = (es->wViewFlags & VF_WRAP) || fWrapAlways;
    // The step is recorded first, so that every layout step on the way keeps its start true and
    // drops the older steps whose places it moves.
    std::optional<RangeCloser> closer;
    if (fUndo)
        if (const UndoRecord* mine = OpenInsertRange(w, deletionRecorded)) closer.emplace(w.doc, es, mine);
    std::string indent;
    if (fIndentToCaret) {
        LockedFontEntry font(FontTableOf(w.doc), es->wCaretFont);
        const int blank = font ? font->ScreenHalf.awWidths[uint8_t{' '}] : 0;
        // A caret left of the margin gets no indent, and no indent is wider than a line holds.
        const auto x = static_cast<int32_t>(es->dwCaretX);
        if (blank > 0 && x > 0) indent.assign(std::min<int32_t>(x / blank, kMaxInsertLine), ' ');
    }
    std::string stretch;
    auto flush = [&] {
        if (stretch.empty()) return static_cast<int16_t>(1);
        const int16_t ok = PutStretch(w, stretch, wrap);
        stretch.clear();
        return ok;
    };
    ParagraphLoad load(w, wrap, [&](const std::string& paragraph) {
        return static_cast<int16_t>(PutStretch(w, paragraph, wrap) && EndParagraph(w, wrap));
    });
    bool lastTaken = false; // the last paragraph went to the load
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    for (size_t i = 0; i < length; ++i) {
        // The bytes up to the next line end or tab go in as they are, unless they hold codes.
        size_t end = i;
        bool codes = false;
        for (;;) {
            while (end + 8 <= length && !HasByteBelowBlank(bytes + end)) end += 8;
            if (end >= length || bytes[end] == 13 || bytes[end] == TC_TAB) break;
            codes |= bytes[end] <= TC_OBJECT && bytes[end] >= TC_FIELD;
            ++end;
        }
        if (end > i) {
            const size_t from = stretch.size();
            stretch.append(text + i, end - i);
            if (codes)
                for (size_t k = from; k < stretch.size(); ++k)
                    stretch[k] = static_cast<char>(PlainByte(static_cast<uint8_t>(stretch[k])));
            i = end;
            if (i == length) break;
        }
        const uint8_t c = bytes[i];
        if (c == 13) {
            // CR LF ends a paragraph; a lone CR does too, and never skips the byte after it.
            const int16_t taken = load.Put(stretch);
            if (!taken) return 0;
            lastTaken = taken > 0;
            if (taken < 0 && (!flush() || !EndParagraph(w, wrap))) return 0;
            if (i + 1 < length && bytes[i + 1] == 10) ++i;
            stretch = indent;
        } else if (c == TC_TAB) {
            lastTaken = false;
            if (!load.Flush() || !flush()) return 0;
            LineRecord* line = LockLineRecord(w.doc, w.heap, es->wCaretLineBlock, es->wCaretLineOffset);
            if (!line) return 0;
            const bool full = line->UsedLen >= kMaxInsertLine;
            UnlockLineRecord(w.doc, w.heap, es->wCaretLineBlock);
            if (full && (!BreakForInsertion(w, true) || !FitParagraph(w, wrap))) return 0;
            // The tab records nothing of its own, but the layout it makes keeps moving the step's
            // places.
            const uint16_t drawing = es->wStateFlags & SF_DRAWING;
            const int16_t ok = InsertTab(w, 0, 0);
            es->wStateFlags = static_cast<uint16_t>((es->wStateFlags & ~SF_DRAWING) | drawing);
            if (!ok) return 0;
        }
    }
    if (!load.Flush()) return 0;
    if (lastTaken && stretch.empty() && load.BuiltLast()) {
        if (!load.SettleOnLastLine()) return 0;
    } else if (!flush() || !FitParagraph(w, wrap)) {
        return 0;
    }
    drawingOff.reset();
    if (!settle) return 1;
    if (!SettleCaret(w)) return 0;
    if (es->wStateFlags & SF_DRAWING) {
        RefreshView(w.hwnd, es, 0);
        NoOpHook3(0, 0, 0);
        if (View().updateVScrollBar) View().updateVScrollBar(w.hwnd, w.doc, es, w.heap);
        DrawStatusNumbers(w.hwnd, es);
    }
    return 1;
}

} // namespace

int16_t InsertText(const FitContext& w, uint32_t, int16_t fIndentToCaret, const char* text, uint32_t dwLength,
                   int16_t fWrapAlways, int16_t fUndo) {
    return PutText(w, fIndentToCaret, text, dwLength, fWrapAlways, fUndo, true);
}

int16_t InsertTextUnsettled(const FitContext& w, const char* text, uint32_t dwLength, int16_t fUndo) {
    return PutText(w, 0, text, dwLength, 0, fUndo, false);
}

namespace {

enum class Piece : uint8_t { In, Failed, Gone, Elsewhere };

// One piece as PutText puts it when it fits the caret line whole and nothing is selected or
// wrapped; anything else is Elsewhere, before anything changed.
Piece PutPiece(const FitContext& w, const TextPiece& piece, int16_t fUndo, RunAnchor* anchor) {
    EditState* es = w.es;
    if ((es->wStateFlags & SF_SELECTION) || (es->wViewFlags & VF_WRAP) || piece.length == 0)
        return Piece::Elsewhere;
    if (static_cast<uint32_t>(CaretUsedLen(w)) + piece.length > kMaxInsertLine) return Piece::Elsewhere;
    if (es->wCaretObject > RK_MARK4) es->wCaretObject = 0;
    const bool told = (es->wOptionFlags & OF_NOTIFY) && !(es->wStateFlags & SF_MODIFIED);
    if (!MarkDocumentModified(w.hwnd, es)) return Piece::Gone;
    // The parent heard of the change and may have changed the document.
    if (told) *anchor = RunAnchor{};
    DrawingOff drawingOff(es);
    CaretToTextEnd(w);
    std::optional<RangeCloser> closer;
    if (fUndo)
        if (const UndoRecord* mine = OpenInsertRange(w, false)) closer.emplace(w.doc, es, mine);
    if (!InsertTextAtCaret(w.hwnd, w.doc, es, w.heap, es->wCaretLineBlock, es->wCaretLineOffset, piece.text,
                           piece.length, anchor))
        return Piece::Failed;
    es->wCaretColumn = static_cast<uint16_t>(es->wCaretColumn + piece.length);
    return Piece::In;
}

void TakeStyle(EditState* es, const TextPiece& p) {
    es->wCaretFont = p.font;
    es->bCaretAttr = p.attr;
    es->bCaretColor = p.colour;
}

// The pieces from the first on that the caret line takes whole go in with one growth of its text
// and one move of the bytes after the caret; their runs and undo steps follow piece by piece as
// PutPiece makes them. Only when nothing is selected or wrapped and no piece would tell the parent
// of the change, for the parent must not see bytes that no run covers. Answers how many pieces
// went in or failed to, 0 for none.
size_t PutTogether(const FitContext& w, const TextPiece* pieces, size_t count, int16_t fUndo,
                   RunAnchor* anchor, int16_t* all) {
    EditState* es = w.es;
    if ((es->wStateFlags & SF_SELECTION) || (es->wViewFlags & VF_WRAP)) return 0;
    if ((es->wOptionFlags & OF_NOTIFY) && !(es->wStateFlags & SF_MODIFIED)) return 0;
    const uint32_t before = CaretUsedLen(w);
    size_t n = 0;
    uint32_t total = 0;
    while (n < count && pieces[n].length > 0 && before + total + pieces[n].length <= kMaxInsertLine)
        total += pieces[n++].length;
    if (n < 2) return 0;
    if (es->wCaretObject > RK_MARK4) es->wCaretObject = 0;
    MarkDocumentModified(w.hwnd, es);
    DrawingOff drawingOff(es);
    CaretToTextEnd(w);
    const uint16_t lineBlock = es->wCaretLineBlock;
    LineRecord* line = LockLineRecord(w.doc, w.heap, lineBlock, es->wCaretLineOffset);
    if (!line) return 0;
    const uint16_t used = line->UsedLen, column = es->wCaretColumn;
    const MemHandle text = GrowBlock16(w.hwnd, w.doc, w.heap, line->mhText, used + total);
    auto* bytes = text ? static_cast<char*>(LockBlock(w.heap, text)) : nullptr;
    if (!bytes) {
        // One by one then, each as far as memory goes.
        if (text) line->mhText = text;
        UnlockLineRecord(w.doc, w.heap, lineBlock);
        return 0;
    }
    line->mhText = text;
    std::memmove(bytes + column + total, bytes + column, used - column);
    for (size_t k = 0, at = column; k < n;) {
        // Pieces whose bytes follow one another go over in one copy.
        size_t length = pieces[k].length, next = k + 1;
        while (next < n && pieces[next].text == pieces[k].text + length) length += pieces[next++].length;
        std::memcpy(bytes + at, pieces[k].text, length);
        at += length;
        k = next;
    }
    UnlockBlock(w.heap, text);
    line->UsedLen = static_cast<uint16_t>(used + total);
    // The runs go in first, in one turn; the undo steps need only the places of the pieces.
    std::vector<StyledLength> styled;
    styled.reserve(n);
    for (size_t k = 0; k < n; ++k)
        styled.push_back({pieces[k].length, pieces[k].font, pieces[k].attr, pieces[k].colour});
    const size_t covered = SplitMergeRunsInTurn(w.hwnd, w.doc, es, w.heap, line, styled.data(), n, *anchor);
    UndoList* list = fUndo ? RecordingUndoList(w.doc, es) : nullptr;
    uint32_t uncovered = total;
    for (size_t k = 0; k < n; ++k) {
        const TextPiece& p = pieces[k];
        TakeStyle(es, p);
        // Without a list that records, a step opened would record nothing.
        const UndoRecord* mine = list ? OpenInsertRange(w, false) : nullptr;
        if (k == covered) {
            // The bytes no run took leave the text again, so that both stay in step.
            const uint16_t at = es->wCaretColumn;
            if (auto* t = static_cast<char*>(LockBlock(w.heap, line->mhText))) {
                std::memmove(t + at, t + at + uncovered, line->UsedLen - at - uncovered);
                UnlockBlock(w.heap, line->mhText);
            }
            line->UsedLen = static_cast<uint16_t>(line->UsedLen - uncovered);
            if (mine) CloseInsertRange(list, mine, es);
            UnlockLineRecord(w.doc, w.heap, lineBlock);
            NotifyParent(w.hwnd, VXN_OUTOFMEMORY, es);
            *all = 0;
            return k + 1;
        }
        es->wCaretColumn = static_cast<uint16_t>(es->wCaretColumn + p.length);
        uncovered -= p.length;
        if (mine) CloseInsertRange(list, mine, es);
    }
    UnlockLineRecord(w.doc, w.heap, lineBlock);
    return n;
}

} // namespace

int16_t InsertPiecesUnsettled(const FitContext& w, const TextPiece* pieces, size_t count, int16_t fUndo) {
    EditState* es = w.es;
    std::optional<WaitCursor> wait;
    if (!(es->wStateFlags & SF_HOSTSTYLE)) wait.emplace();
    int16_t all = 1;
    RunAnchor anchor;
    uint32_t anchorLine = 0;
    uint16_t anchorColumn = 0;
    for (size_t i = 0; i < count;) {
        // The anchor holds while the caret stands where the last piece left it.
        if (PackPos(es->wCaretLineBlock, es->wCaretLineOffset) != anchorLine ||
            es->wCaretColumn != anchorColumn)
            anchor = RunAnchor{};
        const size_t together = PutTogether(w, pieces + i, count - i, fUndo, &anchor, &all);
        if (together) {
            i += together;
            if (!all && w.hwnd && !StillHasBlock(w.hwnd)) return all;
        } else {
            const TextPiece& p = pieces[i++];
            TakeStyle(es, p);
            const Piece put = PutPiece(w, p, fUndo, &anchor);
            if (put == Piece::Gone) return 1;
            if (put == Piece::Elsewhere) {
                anchor = RunAnchor{};
                if (!PutText(w, 0, p.text, p.length, 0, fUndo, false)) all = 0;
                if (w.hwnd && !StillHasBlock(w.hwnd)) return all;
            } else if (put == Piece::Failed) {
                all = 0;
            }
        }
        anchorLine = PackPos(es->wCaretLineBlock, es->wCaretLineOffset);
        anchorColumn = es->wCaretColumn;
    }
    return all;
}

// The caret's x is measured from its line's start, so settling after every piece of a line of
// many would cost the square of its runs.
int16_t SettleCaret(const FitContext& w) {
    EditState* es = w.es;
    LineRecord* line = LockLineRecord(w.doc, w.heap, es->wCaretLineBlock, es->wCaretLineOffset);
    if (!line) return 0;
    SetCaretX(w, line);
    const uint16_t height = LineHeight(*line);
    if (es->wCaretLineTop + height > es->rcView.bottom) {
        int16_t top = static_cast<int16_t>(es->rcView.bottom - height);
        if (top < 0) top = 0;
        es->qwViewOrigin = MakeInt64(Int64Value(es->qwViewOrigin) - (top - es->wCaretLineTop));
        es->wCaretLineTop = top;
    }
    UpdateCaretContext(w.hwnd, w.doc, es, w.heap, w.sel, const_cast<PageSetup*>(w.ps), line, 0, 0, 0, 1);
    UnlockLineRecord(w.doc, w.heap, es->wCaretLineBlock);
    return 1;
}

} // namespace kw::rtc
