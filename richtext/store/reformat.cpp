// The three reformatting walks, the relayout mark and the pagination parameters.
#include <cstring>

#include "richtext/store/caret_context.h"
#include "richtext/store/caret_place.h"
#include "richtext/store/layout_hooks.h"
#include "richtext/store/layout_units.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/notify.h"
#include "richtext/store/notify_helpers.h"
#include "richtext/store/paragraph_break.h"
#include "richtext/store/rulers.h"
#include "richtext/store/store_cursor.h"
#include "richtext/store/view_links.h"

namespace kw::rtc {

using namespace win16;

namespace {

// From re-lays the text around the caret and stops as early as it can, Document runs to the last
// line, and Range covers the paragraphs the selection touches.
enum class Walk { From, Document, Range };


// A copy of a line record, so that no lock is held while the walk inserts lines and moves text. It
// goes stale with any such change and must be read again; ok is false when the line could not be
// locked.
struct LineInfo {
    bool ok = false;
    LineRecord rec{};
};

LineInfo ReadLine(const FitContext& fc, uint32_t pos) {
    LineInfo info;
    if (LineRecord* l = LockLineRecord(fc.doc, fc.heap, PosBlock(pos), PosOffset(pos))) {
        info.rec = *l;
        info.ok = true;
        UnlockLineRecord(fc.doc, fc.heap, PosBlock(pos));
    }
    return info;
}

// Position 0 is the document's last line and the chain is a ring, so its next line is the first.
uint32_t FirstLine(const FitContext& fc) {
    const LineInfo last = ReadLine(fc, 0);
    return last.ok ? PackPos(last.rec.wNextBlock, last.rec.wNextOffset) : 0;
}

uint32_t PrevOf(const LineRecord& l) {
    return PackPos(l.wPrevBlock, l.wPrevOffset);
}
uint32_t NextOf(const LineRecord& l) {
    return PackPos(l.wNextBlock, l.wNextOffset);
}

// Back from a line to the first line of its paragraph; *number follows.
uint32_t ParagraphStart(const FitContext& fc, uint32_t pos, uint32_t* number) {
    // The first line is the one behind the last, which lies at position 0.
    LineInfo cur = ReadLine(fc, pos);
    while (cur.ok && PrevOf(cur.rec) != 0 && *number > 0) {
        const LineInfo prev = ReadLine(fc, PrevOf(cur.rec));
        if (!prev.ok || EndsParagraph(prev.rec)) break;
        pos = PrevOf(cur.rec);
        --*number;
        cur = prev;
    }
    return pos;
}

// The line with a number, stepping from the caret line.
uint32_t LineByNumber(const FitContext& fc, uint32_t number) {
    uint32_t pos = PackPos(fc.es->wCaretLineBlock, fc.es->wCaretLineOffset);
    uint32_t at = fc.es->dwCaretLine;
    while (at > number) {
        const LineInfo l = ReadLine(fc, pos);
        if (!l.ok || pos == FirstLine(fc)) break;
        pos = PrevOf(l.rec);
        --at;
    }
    while (at < number && pos != 0) {
        const LineInfo l = ReadLine(fc, pos);
        if (!l.ok) break;
        pos = NextOf(l.rec);
        ++at;
    }
    return pos;
}

void ReadIndents(const FitContext& fc, const LineRecord& line, BreakParam* bp) {
    LineIndents(fc.es, fc.heap, &line, &bp->lLeftIndent, &bp->lRightIndent, &bp->lFirstIndent);
}

// The caret fields the walk may disturb, saved before it and put back after it.
struct CaretStyle {
    uint8_t attr, color, spacing, align;
    uint16_t font, object;
};

// A pull-up that the fit undoes again must not loop for ever.
constexpr uint32_t kMaxRefits = 4096;

// The loop fits one line at a time. Text that does not fit is pushed down to the next line, which
// is fitted in turn; a line with room pulls words up from the next and is fitted again. Answers 1
// when the layout changed, 0 when nothing did, and -1 when the store failed or the window was
// destroyed.
int16_t RunWalk(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                const PageSetup* given, Walk kind, int16_t flag) {
    if (!LineStoreExists(doc, heap)) return 0;
    PageSetup copy;
    const FitContext fc{hwnd, doc, es, heap, sel, LayoutPageSetup(es, given, &copy)};
    const CaretStyle saved{es->bCaretAttr,  es->bCaretColor, es->bCaretSpacing,
                           es->bCaretAlign, es->wCaretFont,  es->wCaretObject};
    const uint32_t oldScrollX = es->dwScrollX;
    BreakParam bp{};
    uint32_t pos = PackPos(es->wCaretLineBlock, es->wCaretLineOffset);
    uint32_t number = es->dwCaretLine;
    if (kind == Walk::From) {
        if (flag) {
            pos = ParagraphStart(fc, pos, &number);
        } else if (number > 0 && pos != FirstLine(fc)) {
            const LineInfo cur = ReadLine(fc, pos);
            const LineInfo prev = cur.ok ? ReadLine(fc, PrevOf(cur.rec)) : LineInfo{};
            if (prev.ok && !EndsParagraph(prev.rec)) {
                pos = PrevOf(cur.rec);
                --number;
            }
        }
    } else if (kind == Walk::Document) {
        if (flag) {
            pos = ParagraphStart(fc, pos, &number);
        } else {
            pos = FirstLine(fc);
            number = 0;
        }
    } else {
        // The selection's ends may come in either order; the walk starts at the upper one and then
        // backs up to its paragraph's first line.
        number = sel ? (sel->dwLineA < sel->dwLineB ? sel->dwLineA : sel->dwLineB) : es->dwCaretLine;
        pos = LineByNumber(fc, number);
        pos = ParagraphStart(fc, pos, &number);
    }
    bp.dwLine = number;
    {
        const LineInfo start = ReadLine(fc, pos);
        if (!start.ok) return 0;
        ReadIndents(fc, start.rec, &bp);
    }
    ProgressRecord progress{};
    // A parent may destroy the window inside any notification of the walk; nothing touches the
    // block after that.
    auto gone = [hwnd] { return hwnd && !IsWindow(hwnd); };
    const uint32_t total = es->dwLineCount ? es->dwLineCount : 1;
    const uint32_t step = total / 100 ? total / 100 : 1;
    uint32_t processed = 0;
    if (kind == Walk::Document) ProgressBegin(hwnd, es, &progress, IDS_FORMAT);
    if (gone()) return -1;

    int16_t result = 0;
    uint32_t refits = 0;
    for (;;) {
        LineInfo cur = ReadLine(fc, pos);
        if (!cur.ok) break;
        // From keeps the indents of its start line, since it does not go beyond that paragraph.
        if (kind != Walk::From) ReadIndents(fc, cur.rec, &bp);
        const bool last = pos == 0;
        // An empty line that ends its paragraph has nothing to fit or to pull. The document's last
        // line is still fitted, as the loop must end there.
        if (cur.rec.UsedLen == 0 && EndsParagraph(cur.rec) && !last) {
            if (kind == Walk::From) break;
            pos = NextOf(cur.rec);
            ++bp.dwLine;
            continue;
        }
        if (kind == Walk::Document && ++processed % step == 0) {
            ProgressStep(hwnd, es, &progress, static_cast<uint16_t>(processed * 100 / total));
            if (gone()) return -1;
        }
        bp.lLimit = bp.lRightIndent;
        bool fits = TEXTLINEFIT(fc, &bp, pos, &cur.rec);
        // Only From tries the one pass. With 0 the code below breaks this line in the ordinary
        // way; above 0, pos already names the paragraph's last line, so that line is read afresh
        // and treated as fitting.
        if (!fits && kind == Walk::From && !last && (cur.rec.fLineFlags & LF_HARDEND)) {
            bp.bFitFlags |= BF_CHANGED;
            const int16_t broken = BreakParagraphInOnePass(fc, &bp, &pos);
            if (broken < 0) {
                result = -1;
                break;
            }
            if (broken > 0) {
                cur = ReadLine(fc, pos);
                if (!cur.ok) break;
                fits = true;
                refits = 0;
            }
        }
        if (!fits) {
            bp.bFitFlags |= BF_CHANGED;
            uint32_t next = NextOf(cur.rec);
            // The overflow may join the next line only inside the same paragraph. After a hard
            // end, on the last line, or when the tail is too long, a new line is inserted to take
            // it.
            if ((cur.rec.fLineFlags & LF_HARDEND) || (bp.bFitFlags & BF_LONGTAIL) || last) {
                bp.bFitFlags |= BF_CONTINUATION;
                // Both positions go in by address, so pos and next must be used as this call
                // leaves them.
                if (!InsertContinuationLine(fc, &bp, &pos, &next)) {
                    result = -1;
                    break;
                }
            } else {
                bp.bFitFlags &= static_cast<uint8_t>(~BF_CONTINUATION);
            }
            if (!TextWordDown(fc, &bp, pos, next)) {
                result = -1;
                break;
            }
            // The line that received the text is fitted next, so an overflow travels down until a
            // line holds it.
            pos = next;
            ++bp.dwLine;
            refits = 0;
            continue;
        }
        if (last) break;
        const bool hard = cur.rec.fLineFlags & LF_HARDEND;
        if (hard) {
            // Without the flag From stops at the first hard end; with it, only at one that ends
            // the paragraph.
            if (kind == Walk::From && (EndsParagraph(cur.rec) || !flag)) break;
            if (kind == Walk::Range) {
                // The lower end is read anew from the selection at each hard end, not kept from
                // the start of the walk.
                const uint32_t later =
                    sel ? (sel->dwLineA > sel->dwLineB ? sel->dwLineA : sel->dwLineB) : number;
                if (bp.dwLine > later) break;
            }
            pos = NextOf(cur.rec);
            ++bp.dwLine;
            refits = 0;
            continue;
        }
        uint32_t nextPos = NextOf(cur.rec);
        const LineInfo next = ReadLine(fc, nextPos);
        if (!next.ok) break;
        // Such a next line has no words to give, so From is done. The last line is exempt and is
        // visited.
        if (next.rec.UsedLen == 0 && EndsParagraph(next.rec) && kind == Walk::From && nextPos != 0) break;
        // A line that ends at a word may take words from a force-broken line too, so that an
        // edit re-laid out from the caret gives the lines a layout from scratch gives; only a
        // break before an object that did not fit keeps the object down.
        const bool tryPull =
            !(bp.bFitFlags & BF_OBJECTSTOP) || (next.rec.fLineFlags & (LF_HARDEND | LF_SOFTEND));
        // After a pull the same line is fitted again, since it may have room for more. The counter
        // starts afresh whenever the walk moves to another line.
        if (tryPull && refits < kMaxRefits && FitLineHead(fc, &bp, nextPos, &next.rec)) {
            if (!PullLineHeadUp(fc, &bp, &pos, &nextPos)) {
                result = -1;
                break;
            }
            ++refits;
            continue;
        }
        if (kind == Walk::From && !flag && tryPull && bp.dwLine > es->dwCaretLine + 1) break;
        pos = nextPos;
        ++bp.dwLine;
        refits = 0;
    }
    if (gone()) return -1;
    if (kind == Walk::Document) ProgressEnd(hwnd, es, &progress);
    if (gone()) return -1;

    es->bCaretAttr = saved.attr;
    es->bCaretColor = saved.color;
    es->bCaretSpacing = saved.spacing;
    es->bCaretAlign = saved.align;
    es->wCaretFont = saved.font;
    es->wCaretObject = saved.object;
    // The position is read again because the walk may have moved the caret to another line.
    const uint32_t caretPos = PackPos(es->wCaretLineBlock, es->wCaretLineOffset);
    const LineInfo caret = ReadLine(fc, caretPos);
    if (caret.ok)
        es->dwCaretX = static_cast<uint32_t>(
            LineColumnToX(doc, es, heap, fc.ps, caretPos, &caret.rec, es->wCaretColumn));
    // The caret keeps the style it had before the walk.
    UpdateCaretContext(hwnd, doc, es, heap, sel, const_cast<PageSetup*>(fc.ps), caret.ok ? &caret.rec : nullptr, 0,
                       0, 0, 1);
    // Even a failed walk reaches this point, so the caret's x and context fit whatever the store
    // now holds.
    if (result < 0 || gone()) return -1;
    if (!(bp.bFitFlags & BF_CHANGED)) return 0;

    // The parent is told before the flag is set, and only when it was clear, so later changes do
    // not repeat the notice until something clears the flag.
    if ((es->wOptionFlags & OF_NOTIFY) && !(es->wStateFlags & SF_MODIFIED)) {
        NotifyParent(hwnd, VXN_MODIFIED, es);
        if (gone()) return -1;
    }
    es->wStateFlags |= SF_MODIFIED;
    const LayoutHooks& hooks = CurrentLayoutHooks();
    const bool fieldEditor = (es->wStateFlags & SF_HOSTSTYLE) && (es->wOptionFlags & OF_NOFITONDELETE);
    if (kind == Walk::From && fieldEditor && hooks.fieldEditorFitHeight) {
        hooks.fieldEditorFitHeight(hwnd, doc, es, heap);
        if (gone()) return -1;
    }
    if (kind == Walk::Document) {
        es->wStateFlags &= static_cast<uint16_t>(~SF_OBJECTSELECTED);
        SetSelectionActive(es, sel, 0);
    }
    ScrollCaretXIntoView(es);
    MarkRelayoutFrom(es, es->dwCaretLine, es->wPage, es->wCaretLineBlock, es->wCaretLineOffset);
    if (kind == Walk::From && View().rememberViewTop) View().rememberViewTop(hwnd, doc, es, heap);
    if (es->wStateFlags & SF_DRAWING) {
        if (es->dwScrollX != oldScrollX) {
            NotifyHScrolled(hwnd, es, oldScrollX);
            if (gone()) return -1;
            if (View().updateHScrollBar) View().updateHScrollBar(hwnd, doc, es, heap);
        }
        if (View().refreshView) View().refreshView(hwnd, es, 0);
        if (gone()) return -1;
        NoOpHook3(0, 0, 0);
        if (kind == Walk::From) {
            DrawStatusNumbers(hwnd, es);
            if (gone()) return -1;
            if (View().updateVScrollBar) View().updateVScrollBar(hwnd, doc, es, heap);
        }
    }
    return 1;
}

} // namespace

int16_t ReformatFrom(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                     const PageSetup* ps, int16_t fWholeParagraph) {
    return RunWalk(hwnd, doc, es, heap, sel, ps, Walk::From, fWholeParagraph);
}

// With fFromCaret set the walk starts at the first line of the caret's paragraph, otherwise at the
// document's first line.
int16_t ReformatDocument(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                         const PageSetup* ps, int16_t fFromCaret) {
    return RunWalk(hwnd, doc, es, heap, sel, ps, Walk::Document, fFromCaret);
}

int16_t ReformatRange(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                      const PageSetup* ps) {
    return RunWalk(hwnd, doc, es, heap, sel, ps, Walk::Range, 0);
}

void MarkRelayoutFrom(EditState* es, uint32_t line, uint16_t page, uint16_t block, uint16_t offset) {
    if (line > es->dwRelayoutLine && !(es->bRelayoutFlags & RF_FORCE)) return;
    es->dwRelayoutProgress = 0xFFFFFFFF;
    es->dwRelayoutLine = line;
    es->wRelayoutPage = page;
    es->wRelayoutBlock = block;
    es->wRelayoutOffset = offset;
    es->bRelayoutFlags = static_cast<uint8_t>((es->bRelayoutFlags & ~RF_FORCE) | RF_PENDING);
}

void MarkRelayoutFromCaret(EditState* es) {
    MarkRelayoutFrom(es, es->dwCaretLine, es->wPage, es->wCaretLineBlock, es->wCaretLineOffset);
}

void ClearRelayoutMark(EditState* es) {
    es->wRelayoutBlock = 0;
    es->wRelayoutOffset = 0;
    es->dwRelayoutLine = 0;
    es->dwRelayoutProgress = 0;
    es->wRelayoutPage = 0;
    es->bRelayoutFlags = 0;
}

void SetPaginationHeight(EditState* es, uint16_t headerHeight, uint16_t footerHeight) {
    // Bands taller than the text area leave the body one unit rather than wrapping round.
    const int32_t body = static_cast<int32_t>(es->wTextHeight) - headerHeight - footerHeight;
    // A text height of 100 with bands of 60 and 50 gives -10, stored as 1.
    es->dwPageBodyHeight = static_cast<uint32_t>(body < 1 ? 1 : body);
    es->dwPaginateStep = es->dwLineCount / 100 ? es->dwLineCount / 100 : 1;
}

} // namespace kw::rtc
