// Plain text read into the store: lines and runs are built in place in front of the caret's line,
// without the undo machinery or per-character insertion.
#include <algorithm>
#include <cstring>

#include "richtext/engine/deletion.h"
#include "richtext/engine/typing.h"
#include "richtext/files/native/plain_text.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/line_store.h"
#include "richtext/store/notify.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Bytes taken per read. A file line may span several reads, so what a block leaves unfinished is
// carried over in the Loader.
constexpr UINT kReadBlock = 4096;
// The store holds no longer line text; a longer file line goes on on a new line.
constexpr uint32_t kMaxLoadLine = kMaxInsertLine;

// For Tab the piece of text includes the tab byte itself; for the others the ending bytes are left
// out. Block means that the buffer ran out in the middle of a line, and a lone CarriageReturn
// closes a run but keeps the line.
enum class PieceEnd { Tab, LineFeed, CarriageReturn, FormFeed, Block };

// Builds lines from blocks of bytes: Block cuts at control bytes, Piece stores the text and
// decides which runs and lines follow. NewLine must succeed once before the first Block, because
// until then the current position is the caret's own line. The attributes set at the start go into
// each run it makes.
struct Loader {
    FitContext w;
    uint16_t kind = RK_TEXT;
    uint8_t attr = 0, colour = 0;
    uint16_t font = 0;
    uint16_t lineBlock = 0, lineOffset = 0; // the current line
    uint16_t runBlock = 0, runOffset = 0;   // its last run, offset 0 for none
    uint32_t pending = 0;                   // text bytes of the line that no run covers yet
    uint32_t linesAdded = 0;
    bool afterLineFeed = false;

    EditState* es() const { return w.es; }

    // A new current line in front of the caret's line.
    bool NewLine() {
        // Inserting directly before the caret's line each time keeps the lines in file order. The
        // current position moves only after the record is linked and flagged, and the run position
        // is cleared so that the next run becomes the line's first.
        uint16_t nb = 0, no = 0;
        if (!InsertLineRecord(w.hwnd, w.doc, w.es, w.heap, PackPos(lineBlock, lineOffset),
                              w.es->wCaretLineBlock, w.es->wCaretLineOffset, &nb, &no))
            return false;
        LineRecord* line = LockLineRecord(w.doc, w.heap, nb, no);
        if (!line) return false;
        line->fLineFlags = LF_HARDEND | LF_VISIBLE;
        UnlockLineRecord(w.doc, w.heap, nb);
        ++w.es->dwLineCount;
        ++linesAdded;
        lineBlock = nb;
        lineOffset = no;
        runBlock = runOffset = 0;
        pending = 0;
        return true;
    }

    // Holds the current line locked while `fn` works on it and unlocks it even when `fn` fails.
    // `fn` must not start a new line, since the unlock uses the current block number.
    template <class F> bool WithLine(F fn) {
        LineRecord* line = LockLineRecord(w.doc, w.heap, lineBlock, lineOffset);
        if (!line) return false;
        const bool ok = fn(line);
        UnlockLineRecord(w.doc, w.heap, lineBlock);
        return ok;
    }

    // Stores bytes without making a run for them; the caller accounts for them through `pending`
    // or the length of its next run. UsedLen is raised last, so a failed growth or lock leaves the
    // old length in force.
    bool AppendText(const uint8_t* text, uint32_t n) {
        if (n == 0) return true;
        return WithLine([&](LineRecord* line) {
            const uint32_t used = line->UsedLen;
            const MemHandle h = GrowBlock16(w.hwnd, w.doc, w.heap, line->mhText, used + n);
            if (!h) return false;
            line->mhText = h;
            auto* bytes = static_cast<uint8_t*>(LockBlock(w.heap, h));
            if (!bytes) return false;
            std::memcpy(bytes + used, text, n);
            UnlockBlock(w.heap, h);
            line->UsedLen = static_cast<uint16_t>(used + n);
            return true;
        });
    }

    bool HasRun() const { return runOffset != 0; }

    // Links a run behind the line's last one and makes it the last. The text it covers must
    // already be stored, since only the length is recorded here.
    bool AppendRun(uint16_t runKind, uint32_t length) {
        return WithLine([&](LineRecord* line) {
            uint16_t nb = 0, no = 0;
            const bool first = !HasRun();
            if (!InsertRunRecord(w.hwnd, w.doc, w.es, w.heap, line, PackPos(runBlock, runOffset), runBlock,
                                 runOffset, &nb, &no, first))
                return false;
            TextRun* run = LockRunRecord(w.doc, w.heap, nb, no);
            if (!run) return false;
            run->wKind = runKind;
            run->wStyleLen = static_cast<uint16_t>(length);
            run->bAttr = attr;
            run->bColor = colour;
            run->wFont = font;
            UnlockRunRecord(w.doc, w.heap, nb);
            runBlock = nb;
            runOffset = no;
            return true;
        });
    }

    bool Measure() {
        return WithLine([&](LineRecord* line) {
            AddDocHeight(w.es, CALCLINEHEIGHT(w.doc, w.es, w.heap, line, 1));
            return true;
        });
    }

    // The run that ends a line's piece of text, and the line's height.
    bool CloseText(uint32_t length) {
        // The run goes in before the line is measured, so that the height takes it into account.
        // Length 0 is allowed: an empty file line gets an empty run that carries the font.
        if (!AppendRun(kind, length) || !Measure()) return false;
        pending = 0;
        return true;
    }

    bool MarkPageEnd(uint16_t b, uint16_t o, uint16_t clear, uint16_t set) {
        LineRecord* line = LockLineRecord(w.doc, w.heap, b, o);
        if (!line) return false;
        // The page is counted only when the line gains the flag, so a second form feed on the same
        // line does not count twice.
        if (!(line->fLineFlags & LF_PAGEEND)) ++w.es->wPageCount;
        line->fLineFlags = static_cast<uint16_t>((line->fLineFlags & ~clear) | set | LF_PAGEEND);
        UnlockLineRecord(w.doc, w.heap, b);
        return true;
    }

    bool FormFeedSeen() {
        // Which line ends the page depends on what came before. In "abc", line feed, form feed,
        // the line feed has already opened a new line, so the mark belongs to the previous one,
        // which keeps its hard end. Otherwise the current line takes it and its hard end turns
        // soft.
        if (!afterLineFeed) return MarkPageEnd(lineBlock, lineOffset, LF_HARDEND, LF_SOFTEND);
        uint16_t pb = 0, po = 0;
        if (!WithLine([&](LineRecord* line) {
                pb = line->wPrevBlock;
                po = line->wPrevOffset;
                return true;
            }))
            return false;
        return MarkPageEnd(pb, po, 0, 0);
    }

    // A piece of text and what ended it. Text that would pass the longest line is cut there: the
    // line ends with a line break and the rest goes on on a new line.
    bool Piece(const uint8_t* text, uint32_t n, PieceEnd end) {
        for (;;) {
            uint32_t used = 0;
            if (!WithLine([&](LineRecord* line) {
                    used = line->UsedLen;
                    return true;
                }))
                return false;
            // With 10 bytes of room and a piece of 25, the first 10 close this line and 15 go on
            // to the next. Because only a piece longer than the room is cut, at least one byte is
            // left, so a tab at the end stays in the final part.
            const uint32_t room = used < kMaxLoadLine ? kMaxLoadLine - used : 0;
            if (n <= room) break;
            if (!AppendText(text, room) || !CloseText(pending + room)) return false;
            if (!WithLine([](LineRecord* line) {
                    line->fLineFlags |= LF_HARDEND | LF_SOFTEND;
                    return true;
                }))
                return false;
            if (!NewLine()) return false;
            text += room;
            n -= room;
        }
        if (!AppendText(text, n)) return false;
        bool ok = true;
        switch (end) {
        case PieceEnd::Tab:
            // `n` counts the tab, which gets a run of its own. "ab" and a tab give n = 3: a text
            // run of 2 and a tab run of 1. A tab with nothing before it gives no text run.
            if (pending + n > 1 && !AppendRun(kind, pending + n - 1)) return false;
            pending = 0;
            ok = AppendRun(RK_TAB, 1);
            break;
        case PieceEnd::FormFeed:
            // The mark went to the previous line and this one is still empty, so there is nothing
            // to close.
            if (afterLineFeed) break;
            // The text before the form feed already has its run, for example after a tab or a
            // carriage return, so no empty run is added.
            if (pending + n == 0 && HasRun()) {
                pending = 0;
                break;
            }
            ok = CloseText(pending + n);
            break;
        case PieceEnd::CarriageReturn: ok = CloseText(pending + n); break;
        case PieceEnd::LineFeed:
            // An earlier form feed may have made this line's end soft; the line feed makes it hard
            // again. This has to happen before NewLine changes the current line.
            ok = CloseText(pending + n) && WithLine([](LineRecord* line) {
                     line->fLineFlags = static_cast<uint16_t>((line->fLineFlags | LF_HARDEND) & ~LF_SOFTEND);
                     return true;
                 }) &&
                 NewLine();
            break;
        // The text is stored but its run waits: "abc" at the end of one block and "de" with a line
        // feed in the next become one run of 5.
        case PieceEnd::Block: pending += n; break;
        }
        afterLineFeed = end == PieceEnd::LineFeed;
        return ok;
    }

    // Splits a block into pieces; ordinary control bytes become blanks.
    bool Block(uint8_t* bytes, uint32_t n) {
        // `start` is the first byte not yet handed to Piece; `i` runs ahead of it to the next
        // control byte.
        uint32_t start = 0;
        for (uint32_t i = 0; i < n;) {
            const uint8_t c = bytes[i];
            if (c == '\t') {
                if (!Piece(bytes + start, i + 1 - start, PieceEnd::Tab)) return false;
                start = ++i;
            } else if (c == '\n') {
                if (!Piece(bytes + start, i - start, PieceEnd::LineFeed)) return false;
                start = ++i;
            } else if (c == '\r') {
                // Several carriage returns before a line feed count as one line end. If the block
                // ends between the two, Piece gets a CarriageReturn now and a LineFeed with the
                // next block, and only the latter opens a new line.
                uint32_t j = i;
                while (j < n && bytes[j] == '\r') ++j;
                const bool lineFeed = j < n && bytes[j] == '\n';
                if (!Piece(bytes + start, i - start,
                           lineFeed ? PieceEnd::LineFeed : PieceEnd::CarriageReturn))
                    return false;
                start = i = j + (lineFeed ? 1 : 0);
            } else if (c == '\f') {
                // FormFeedSeen has to come first: it reads `afterLineFeed`, which Piece then
                // clears.
                if (!FormFeedSeen() || !Piece(bytes + start, i - start, PieceEnd::FormFeed)) return false;
                start = ++i;
            } else {
                afterLineFeed = false;
                if (c < 0x20) bytes[i] = ' ';
                ++i;
            }
        }
        return start >= n || Piece(bytes + start, n - start, PieceEnd::Block);
    }
};

} // namespace

uint32_t LoadTextFile(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                      PageSetup* ps, const char* fileName, int16_t oem) {
    OFSTRUCT of{};
    const HFILE file = OpenFile(fileName, &of, OF_READ | OF_SHARE_DENY_NONE);
    if (file == HFILE_ERROR) return kTextLoadOpenFailed;
    const HGLOBAL hBuffer = GlobalAlloc(GMEM_MOVEABLE, kReadBlock);
    auto* buffer = hBuffer ? static_cast<uint8_t*>(GlobalLock(hBuffer)) : nullptr;
    if (!buffer) {
        if (hBuffer) GlobalFree(hBuffer);
        _lclose(file);
        return kTextLoadFailed;
    }
    // The size serves the progress display only; a failed seek counts as 0 and turns the steps
    // off.
    const LONG size = std::max<LONG>(0, _llseek(file, 0, 2));
    _llseek(file, 0, 0);
    ProgressRecord progress{};
    ProgressBegin(hwnd, es, &progress, IDS_LOAD);
    const uint16_t caretKind = es->wCaretObject;
    const uint8_t caretAttr = es->bCaretAttr;
    Loader l{FitContext{hwnd, doc, es, heap, sel, ps}};
    // An insertion point on something other than text must not pass its kind on to the loaded
    // runs.
    l.kind = IsTextKind(caretKind) ? caretKind : RK_TEXT;
    l.attr = es->bCaretAttr;
    l.colour = es->bCaretColor;
    l.font = es->wCaretFont;
    l.lineBlock = es->wCaretLineBlock;
    l.lineOffset = es->wCaretLineOffset;

    auto load = [&]() {
        // A caret inside a line splits it first, so that whole lines can be put in front of the
        // part behind the caret.
        if (es->wCaretColumn != 0 && !BreakForInsertion(l.w, false)) return false;
        if (!l.NewLine()) return false;
        // Steps of a thousandth of the file: at 8,000,000 bytes the step is 8000, so about every
        // second block reports. Below some 4 MB each block does.
        const uint32_t step = std::max<uint32_t>(1, static_cast<uint32_t>(size) / 1000);
        uint32_t scanned = 0, nextStep = step;
        for (;;) {
            const UINT n = _lread(file, buffer, kReadBlock);
            if (n == 0xFFFF) return false;
            if (n == 0) break;
            if (oem) OemToAnsiBuff(reinterpret_cast<char*>(buffer), reinterpret_cast<char*>(buffer), n);
            if (!l.Block(buffer, n)) return false;
            scanned += n;
            if (scanned >= nextStep && size > 0) {
                ProgressStep(hwnd, es, &progress,
                             static_cast<uint16_t>(std::min<uint64_t>(100, uint64_t{scanned} * 100 / size)));
                nextStep = scanned + step;
            }
        }
        // A file without a final line end leaves text that still needs its run and height.
        return l.pending == 0 || l.CloseText(l.pending);
    };
    const bool loaded = load();
    ProgressEnd(hwnd, es, &progress);
    _lclose(file);
    GlobalUnlock(hBuffer);
    GlobalFree(hBuffer);
    // Done after a failure too, because the lines already inserted stay in the document and push
    // the caret's line down.
    es->dwCaretLine += l.linesAdded;
    if (!loaded) return kTextLoadFailed;

    // The caret goes to the last line built from the file.
    LineRecord last{};
    uint16_t lb = 0, lo = 0;
    {
        LineCursor lines(heap, doc->hglbLineTable);
        const LineRecord* caret = lines.At(es->wCaretLineBlock, es->wCaretLineOffset);
        if (!caret) return kTextLoadFailed;
        lb = caret->wPrevBlock;
        lo = caret->wPrevOffset;
        const LineRecord* p = lines.At(lb, lo);
        if (!p) return kTextLoadFailed;
        last = *p;
    }
    uint16_t tailLength = 0;
    {
        LineCursor lines(heap, doc->hglbLineTable);
        tailLength = lines.At(es->wCaretLineBlock, es->wCaretLineOffset)->UsedLen;
    }
    // The file did not end with a line feed, so its last line must run on into the text behind the
    // caret. Loading "x", line feed, "yz" in front of "tail" should give "x" and "yztail", with
    // the caret at column 2.
    if (last.UsedLen != 0) {
        const uint16_t tb = es->wCaretLineBlock, to = es->wCaretLineOffset;
        es->wCaretLineBlock = lb;
        es->wCaretLineOffset = lo;
        --es->dwCaretLine;
        es->wCaretColumn = last.UsedLen;
        if (static_cast<uint32_t>(last.UsedLen) + tailLength > kMaxLoadLine) {
            // Too long to join: the file's last line ends with a line break instead.
            LineRecord* line = LockLineRecord(doc, heap, lb, lo);
            if (!line) return kTextLoadFailed;
            line->fLineFlags = static_cast<uint16_t>(line->fLineFlags | LF_HARDEND | LF_SOFTEND);
            UnlockLineRecord(doc, heap, lb);
            // Without a join the caret returns to the start of the text that followed it, and its
            // line number is put back.
            es->wCaretLineBlock = tb;
            es->wCaretLineOffset = to;
            ++es->dwCaretLine;
            es->wCaretColumn = 0;
        } else {
            {
                // The join removes a paragraph end, whatever a form feed made of the line's end.
                LineRecord* line = LockLineRecord(doc, heap, lb, lo);
                if (!line) return kTextLoadFailed;
                line->fLineFlags = static_cast<uint16_t>((line->fLineFlags | LF_HARDEND) & ~LF_SOFTEND);
                UnlockLineRecord(doc, heap, lb);
            }
            // With the caret at the end of the file's last line, deleting forward removes the line
            // end and joins the two lines.
            if (!DeleteForward(hwnd, doc, es, heap, sel, ps, 0)) return kTextLoadFailed;
        }
    } else {
        // The file ended with a line feed or was empty, so the last line built holds nothing. It
        // is taken out again along with its share of the line count, height and page count.
        int16_t pageEnd = 0;
        const uint16_t height =
            RemoveLineRecordBefore(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset, &pageEnd);
        --es->dwLineCount;
        --es->dwCaretLine;
        // The height is widened before the sign changes, because an unsigned 16-bit value cannot
        // hold the negative.
        AddDocHeight(es, -static_cast<int64_t>(height));
        if (pageEnd && es->wPageCount) --es->wPageCount;
    }
    // The break and the join may have changed the caret's kind and attributes, so the saved ones
    // return.
    es->wCaretObject = caretKind;
    es->bCaretAttr = caretAttr;
    es->wStateFlags &= static_cast<uint16_t>(~SF_MODIFIED);
    {
        LineCursor lines(heap, doc->hglbLineTable);
        if (const LineRecord* caret = lines.At(es->wCaretLineBlock, es->wCaretLineOffset)) {
            const LineRecord copy = *caret;
            // The cursor lets go of its block before the column is measured, which works on the
            // heap itself; hence the copy.
            lines.Release();
            es->dwCaretX = static_cast<uint32_t>(
                LineColumnToX(doc, es, heap, ps, PackPos(es->wCaretLineBlock, es->wCaretLineOffset), &copy,
                              es->wCaretColumn));
        }
    }
    return 0;
}

} // namespace kw::rtc
