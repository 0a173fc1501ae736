/*
 * Applies fonts, attributes and colours to the runs of a line and keeps the run chain in step with
 * the line's bytes when text goes in. The caret style fields of EditState are the shared input:
 * the format setters write the wanted style there first, then carry it to the selection, line by
 * line and run by run, or to the object or field at the caret. Insertion puts the bytes into the
 * line's text and then gives them to a run that has the caret style, or to a fresh one. Both paths
 * change line heights and pass the difference on to the document height. Several helpers use the
 * caret style as scratch space, so the order in which it is set, read and restored matters.
 */
#include "richtext/store/char_format.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "richtext/store/colour_table.h"
#include "richtext/store/engine_block.h"
#include "richtext/store/format_links.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/memory_manager.h"
#include "richtext/store/notify.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Doubles as the limit on the table size: with 255 entries the last index is 254, so a stored
// colour never gets the reserved value.
constexpr uint16_t kMaxColors = kNoColorIndex; // 0xFF stands for "no colour"

// Both format setters ask this before they touch any state, so a refused request leaves the caret
// style and the modified flag alone.
bool MayFormat(const EditState* es) {
    return (es->wStateFlags & SF_READY) && !(es->wOptionFlags & OF_NOEDITS) &&
           !(es->wStateFlags & SF_FIELDEDITOR);
}

// The parent hears only of the step from unmodified to modified, and hears of it before the flag
// is set. The flag itself is set whether or not notifications are on.
void MarkModified(HWND hwnd, EditState* es) {
    if ((es->wOptionFlags & OF_NOTIFY) && !(es->wStateFlags & SF_MODIFIED))
        NotifyParent(hwnd, VXN_MODIFIED, es);
    es->wStateFlags |= SF_MODIFIED;
}

// An object run stands for one byte of the line's text whatever its wStyleLen holds, so column
// sums over runs go through here.
uint16_t BytesOf(const TextRun& run) {
    return IsObjectKind(run.wKind) ? 1 : run.wStyleLen;
}

// Only a weight equal to FW_BOLD counts as bold; a weight of 600 gives no FS_BOLD. LOGFONT has no
// field for subscript or superscript, so those bits come out clear.
uint8_t AttrFromLogFont(const LOGFONT& lf) {
    return static_cast<uint8_t>((lf.lfItalic ? FS_ITALIC : 0) | (lf.lfUnderline ? FS_UNDERLINE : 0) |
                                (lf.lfStrikeOut ? FS_STRIKEOUT : 0) | (lf.lfWeight == FW_BOLD ? FS_BOLD : 0));
}

// The reverse of AttrFromLogFont. The weight becomes one of two values, and the script bits have
// no field to go to.
void StyleFieldsFromAttr(LOGFONT& lf, uint8_t attr) {
    lf.lfItalic = (attr & FS_ITALIC) ? 1 : 0;
    lf.lfUnderline = (attr & FS_UNDERLINE) ? 1 : 0;
    lf.lfStrikeOut = (attr & FS_STRIKEOUT) ? 1 : 0;
    lf.lfWeight = (attr & FS_BOLD) ? FW_BOLD : FW_NORMAL;
}

// Carries over just the fields that attribute bits stand for; the face, height and width of the
// target stay.
void CopyStyleFields(LOGFONT& to, const LOGFONT& from) {
    to.lfWeight = from.lfWeight;
    to.lfItalic = from.lfItalic;
    to.lfUnderline = from.lfUnderline;
    to.lfStrikeOut = from.lfStrikeOut;
}

struct ScriptMetrics {
    int32_t ascent = 0;
    int32_t descent = 0;
};

// The heights text in the caret style needs, raised or lowered for the script bits.
ScriptMetrics CaretMetrics(DocContext* doc, EditState* es, bool raised, bool* found = nullptr) {
    ScriptMetrics m;
    FontTable* table = FontTableOf(doc);
    LockedFontEntry e(table, CheckedFontIndex(table, es->wCaretFont));
    // Zero heights alone do not tell a missing font entry from a real answer, so a caller that
    // keeps the result asks through found.
    if (found) *found = static_cast<bool>(e);
    if (!e) return m;
    const TEXTMETRIC& tm = e->ScreenHalf.tm;
    m.ascent = tm.tmAscent;
    m.descent = tm.tmDescent;
    // With ascent 12, descent 4 and internal leading 2, subscript needs a descent of 6 + 4 - 2 = 8
    // and superscript an ascent of 12 + 6 - 2 = 16. The raised and plain forms come to the same
    // numbers, because m already holds the font's own heights. With both bits set, subscript wins.
    if (es->bCaretAttr & FS_SUBSCRIPT)
        m.descent = raised ? tm.tmAscent / 2 + tm.tmDescent - tm.tmInternalLeading
                           : m.descent + tm.tmAscent / 2 - tm.tmInternalLeading;
    else if (es->bCaretAttr & FS_SUPERSCRIPT)
        m.ascent = raised ? tm.tmAscent + tm.tmAscent / 2 - tm.tmInternalLeading
                          : m.ascent + tm.tmAscent / 2 - tm.tmInternalLeading;
    return m;
}

// Replaces the heights, so the line may also shrink; use it where no other run of the line needs
// more. Negative values become 0 before they go into the unsigned fields, and the old height is
// read first because the document height takes a difference.
void SetLineHeights(EditState* es, LineRecord* line, const ScriptMetrics& m) {
    const int32_t before = LineHeight(*line);
    line->wAscent = static_cast<uint16_t>(m.ascent < 0 ? 0 : m.ascent);
    line->wDescent = static_cast<uint16_t>(m.descent < 0 ? 0 : m.descent);
    AddDocHeight(es, LineHeight(*line) - before);
}

// An object run never matches, even in the same style, so bytes are not added to one. The length
// plays no part in the comparison.
bool HasCaretStyle(const EditState* es, const TextRun& run) {
    return run.wKind == es->wCaretObject && !IsObjectKind(run.wKind) && run.bAttr == es->bCaretAttr &&
           run.wFont == es->wCaretFont && run.bColor == es->bCaretColor;
}

bool CaretIsText(const EditState* es) {
    return IsTextKind(es->wCaretObject);
}

// Offset 0 marks the end of the chain. A run that cannot be reached gives the same answer as the
// end, so callers must look at *exists and not at the returned position.
uint32_t NextRun(DocContext* doc, MemoryManager* heap, uint32_t pos, bool* exists) {
    RunCursor runs(heap, doc->hglbRunTable);
    const TextRun* r = runs.At(PosBlock(pos), PosOffset(pos));
    *exists = r && r->wNextOffset != 0;
    return *exists ? PackPos(r->wNextBlock, r->wNextOffset) : 0;
}

// What CALCLINEHEIGHT returns is added to the document height as a change, not as the line's full
// height.
void RecalcLineHeight(DocContext* doc, EditState* es, MemoryManager* heap, LineRecord* line) {
    AddDocHeight(es, CALCLINEHEIGHT(doc, es, heap, line, 1));
}

} // namespace

// Leaves the links and the object handle as they are, so a run already in the chain can be
// restyled in place.
void GiveCaretStyle(const EditState* es, TextRun& run, uint16_t n) {
    run.wKind = es->wCaretObject;
    run.wStyleLen = n;
    run.bAttr = es->bCaretAttr;
    run.bColor = es->bCaretColor;
    run.wFont = es->wCaretFont;
}

// Looks for the colour first and appends it only when it is new. With no table, a full table or a
// failed growth it falls back to index 0, so callers never get kNoColorIndex from here.
uint8_t ColorIndexFor(HWND hwnd, DocContext* doc, EditState* es, COLORREF rgb) {
    const uint8_t found = FindColorIndex(hwnd, doc, es, rgb);
    if (found != kNoColorIndex) return found;
    if (!doc->lpColorTable || es->wColorCount >= kMaxColors) return 0;
    // The result goes to a local first, so a failed growth leaves the document's table pointer and
    // the count unchanged.
    auto* grown = static_cast<COLORREF*>(ReAllocCHeap(
        0, doc->lpColorTable, static_cast<uint16_t>((es->wColorCount + 1) * sizeof(COLORREF)), 0));
    if (!grown) return 0;
    doc->lpColorTable = grown;
    grown[es->wColorCount] = rgb;
    return static_cast<uint8_t>(es->wColorCount++);
}

// Works out the new style of one run. The three pointers hold the run's style on entry and the new
// one on success; on failure they may be partly changed, so callers write them back only after a
// 1. The caret font or caret attributes are overwritten on the way, which is why
// ApplyCharFormatToLine saves them.
int16_t ApplyCharFormatToRun(HWND, DocContext* doc, EditState* es, MemoryManager*, uint8_t mask,
                             const FontRecord* record, uint16_t* font, uint8_t* attr, uint8_t* colour) {
    FontTable* table = FontTableOf(doc);
    *font = CheckedFontIndex(table, *font);
    // Attributes without face or size: the run keeps its own font as the base, made the caret font
    // before the lookup, and takes the caret's attributes.
    if ((mask & FM_ATTRIBUTES) && !(mask & (FM_FACE | FM_SIZE))) {
        es->wCaretFont = *font;
        const int16_t index = FindOrAddFont(nullptr, es->bCaretAttr, mask & FM_SIZEMODE, table);
        if (index < 0) return 0;
        *font = static_cast<uint16_t>(index);
        *attr = es->bCaretAttr;
    } else if (record && (mask & (FM_FACE | FM_SIZE))) {
        // With all FM_ALL bits set the run's own font and attributes are dropped for the caret's,
        // so the style fields copied below come from the caret font's entry.
        if ((mask & FM_ALL) == FM_ALL) {
            *attr = es->bCaretAttr;
            *font = CheckedFontIndex(table, es->wCaretFont);
        }
        FontRecord r = *record;
        {
            // The entry is held only while r is filled from it. The lookup below works on the same
            // table and gets the finished copy.
            LockedFontEntry e(table, *font);
            if (!e) return 0;
            const LOGFONT& printer = e->PrinterHalf.lf;
            // Take a bold run and a record with another face and height. Both bits give the new
            // face and height, still bold; size alone keeps the run's face and takes the new
            // height; face alone keeps the run's height and takes the new face.
            if ((mask & FM_FACE) && (mask & FM_SIZE)) {
                CopyStyleFields(r.lf, printer);
            } else if (mask & FM_SIZE) {
                r.lf = printer;
                r.nSize = record->nSize;
                r.lf.lfHeight = record->lf.lfHeight;
            } else {
                r.nSize = e.key()->nSize;
                r.lf.lfHeight = printer.lfHeight;
                CopyStyleFields(r.lf, printer);
            }
        }
        // Width 0 lets GDI choose the width that suits the height; a width kept from another
        // height would stretch the characters.
        r.lf.lfWidth = 0;
        es->bCaretAttr = *attr;
        const int16_t index = FindOrAddFont(&r, *attr, mask & FM_SIZEMODE, table);
        if (index < 0) return 0;
        *font = static_cast<uint16_t>(index);
    }
    // The colour is no part of the font entry, so it needs no lookup and goes with any of the
    // cases above.
    if (mask & FM_COLOR) *colour = es->bCaretColor;
    return 1;
}

// Formats the bytes from first up to but not including end. Runs are cut at both ends so that the
// range covers whole runs, each is restyled, equal neighbours are joined, and the line height is
// worked out last. Having nothing to do counts as success. A failure part way leaves the runs
// already restyled as they are.
int16_t ApplyCharFormatToLine(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                              LineRecord* line, uint16_t first, uint16_t end, uint8_t mask,
                              const FontRecord* record) {
    const uint16_t savedFont = es->wCaretFont;
    const uint8_t savedAttr = es->bCaretAttr;
    // A range of 0 to 0 goes on, which lets the run of an empty line take the style; an empty
    // range further in changes nothing.
    if (first == end && first != 0) return 1;
    if (!line || line->wFirstRunOffset == 0) return 1;
    // ApplyCharFormatToRun overwrites these fields, so each failure exit after this point puts the
    // caller's values back.
    auto fail = [&] {
        es->wCaretFont = savedFont;
        es->bCaretAttr = savedAttr;
        return static_cast<int16_t>(0);
    };
    uint16_t start = 0, b = 0, o = 0;
    // Looks up the byte before the range, which finds the run that ends at or contains first. That
    // run becomes the anchor, kept so that the first restyled run can be joined to it.
    LocateTextPos(doc, heap, line, first ? static_cast<uint16_t>(first - 1) : 0, &start, &b, &o);
    if (o == 0) return 1;
    bool hasAnchor = false;
    uint32_t anchor = 0, cur = PackPos(b, o);
    if (first != 0) {
        uint16_t length = 0;
        {
            RunCursor runs(heap, doc->hglbRunTable);
            const TextRun* r = runs.At(b, o);
            if (!r) return fail();
            length = BytesOf(*r);
        }
        // With runs of 5 and 7 bytes, first = 5 finds the run at 0, which ends there, and no cut
        // is needed. With first = 3 that run is cut into 3 and 2, and the walk begins at the part
        // of 2.
        if (start + length != first && !SplitRun(hwnd, doc, es, heap, line, cur, first - start))
            return fail();
        anchor = cur;
        hasAnchor = true;
        bool exists = false;
        cur = NextRun(doc, heap, anchor, &exists);
        if (!exists) return 1;
    }
    uint32_t prev = anchor;
    bool hasPrev = hasAnchor;
    uint32_t pos = first;
    for (;;) {
        // A copy, so that no cursor is held on the run while it is split and its font looked up.
        TextRun run{};
        {
            RunCursor runs(heap, doc->hglbRunTable);
            const TextRun* r = runs.At(PosBlock(cur), PosOffset(cur));
            if (!r) return fail();
            run = *r;
        }
        // The range ends inside this run: with pos 5, end 9 and a run of 7 bytes, the first 4 are
        // cut off and only they are restyled. Kinds from RK_LINE on are not cut.
        if (end - pos < run.wStyleLen && run.wKind < RK_LINE) {
            if (!SplitRun(hwnd, doc, es, heap, line, cur, static_cast<uint16_t>(end - pos))) return fail();
            run.wStyleLen = static_cast<uint16_t>(end - pos);
            // The copy was taken before the split, so its link is out of date. The link is only
            // compared with 0 below; 1 is not a real offset.
            run.wNextOffset = 1; // a run follows now
        }
        // An object carries its style in the first four bytes of its own block: attributes,
        // colour, then the font index low byte first, so index 0x0102 is stored as 02 01.
        if (IsObjectKind(run.wKind)) {
            auto* rec = run.mhObject ? static_cast<uint8_t*>(LockBlock(heap, run.mhObject)) : nullptr;
            if (!rec) return fail();
            uint8_t attr = rec[0], colour = rec[1];
            uint16_t font = static_cast<uint16_t>(rec[2] | (rec[3] << 8));
            UnlockBlock(heap, run.mhObject);
            if (!ApplyCharFormatToRun(hwnd, doc, es, heap, mask, record, &font, &attr, &colour)) {
                NotifyParent(hwnd, VXN_FONTTABLEFULL, es);
                return fail();
            }
            // Locked a second time because the block was released for the font lookup; the earlier
            // pointer must not be used again.
            if ((rec = static_cast<uint8_t*>(LockBlock(heap, run.mhObject)))) {
                rec[0] = attr;
                rec[1] = colour;
                rec[2] = LOBYTE(font);
                rec[3] = HIBYTE(font);
                UnlockBlock(heap, run.mhObject);
            }
        } else {
            uint16_t font = run.wFont;
            uint8_t attr = run.bAttr, colour = run.bColor;
            if (!ApplyCharFormatToRun(hwnd, doc, es, heap, mask, record, &font, &attr, &colour)) {
                NotifyParent(hwnd, VXN_FONTTABLEFULL, es);
                return fail();
            }
            RunCursor runs(heap, doc->hglbRunTable);
            if (TextRun* r = runs.At(PosBlock(cur), PosOffset(cur))) {
                r->wFont = font;
                r->bAttr = attr;
                r->bColor = colour;
            }
        }
        pos += BytesOf(run);
        if (pos >= end || run.wNextOffset == 0) break;
        bool exists = false;
        // Joins each restyled run to the one before it where they match. After a join the current
        // run is gone and prev stays, so the walk goes on from prev; otherwise prev moves up to
        // the current run.
        if (hasPrev && MergeEqualRuns(doc, heap, line, prev)) {
            cur = NextRun(doc, heap, prev, &exists);
        } else {
            prev = cur;
            hasPrev = true;
            cur = NextRun(doc, heap, prev, &exists);
        }
        if (!exists) {
            cur = prev;
            break;
        }
    }
    // Equal neighbours at both ends of the range become one run again.
    uint32_t tail = cur;
    // If prev took the last run in, prev is the tail; either way the tail is then tried against
    // the run behind the range.
    if (hasPrev && prev != cur && MergeEqualRuns(doc, heap, line, prev)) tail = prev;
    MergeEqualRuns(doc, heap, line, tail);
    if (hasAnchor && anchor != prev) MergeEqualRuns(doc, heap, line, anchor);
    es->wCaretFont = savedFont;
    // Has to wait until the runs have their final fonts, since the height is taken from them.
    RecalcLineHeight(doc, es, heap, line);
    return 1;
}

// Formats the selected lines in document order and then brings the cached caret height and
// position up to date. A line that fails ends the walk: the lines before it keep the new format,
// and the caret update is skipped.
int16_t ApplyCharFormatToSelection(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                   Selection* sel, PageSetup* ps, uint8_t mask, const FontRecord* record) {
    WaitCursor wait;
    // Kept for comparison at the end, as formatting can change the width of an object at the
    // caret.
    const uint16_t metricBefore = es->wCaretObjectWidth;
    if (sel->dwLineA == sel->dwLineB) {
        LineRecord* line = LockLineRecord(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset);
        if (!line) return 0;
        const uint16_t lo = sel->wColumnA < sel->wColumnB ? sel->wColumnA : sel->wColumnB;
        const uint16_t hi = sel->wColumnA < sel->wColumnB ? sel->wColumnB : sel->wColumnA;
        const int16_t ok = ApplyCharFormatToLine(hwnd, doc, es, heap, line, lo, hi, mask, record);
        UnlockLineRecord(doc, heap, es->wCaretLineBlock);
        if (!ok) return 0;
    } else {
        // The caret stands at the B end; the walk starts at the earlier end.
        const bool aFirst = sel->dwLineA < sel->dwLineB;
        const uint32_t count = (aFirst ? sel->dwLineB - sel->dwLineA : sel->dwLineA - sel->dwLineB) + 1;
        const uint16_t startColumn = aFirst ? sel->wColumnA : sel->wColumnB;
        const uint16_t endColumn = aFirst ? sel->wColumnB : sel->wColumnA;
        uint16_t b = es->wCaretLineBlock, o = es->wCaretLineOffset;
        if (aFirst) {
            int16_t pageEnds = 0;
            Int64 pixels{0, 0};
            StepLinesByCount(doc, es, heap, -static_cast<int32_t>(count - 1), &b, &o, &pageEnds, &pixels, 1);
        }
        for (uint32_t i = 0; i < count; ++i) {
            const bool last = i + 1 == count;
            LineRecord* line = LockLineRecord(doc, heap, b, o);
            if (!line) return 0;
            // Each line but the last is formatted up to its last used byte.
            const uint16_t endCol = last ? endColumn : line->UsedLen;
            // A selection that ends at column 0 holds no byte of its last line. Without this test
            // a range of 0 to 0 would reach ApplyCharFormatToLine, which does not treat it as
            // empty.
            if (last && endCol == 0) {
                UnlockLineRecord(doc, heap, b);
                break;
            }
            const int16_t ok = ApplyCharFormatToLine(hwnd, doc, es, heap, line, i == 0 ? startColumn : 0,
                                                     endCol, mask, record);
            // The link to the next line is read while the record is still locked.
            const uint16_t nb = line->wNextBlock, no = line->wNextOffset;
            UnlockLineRecord(doc, heap, b);
            if (!ok) return 0;
            if (b == 0 && o == 0) break;
            b = nb;
            o = no;
        }
    }
    // Lines above the caret may have shrunk: the caret line stays where the document can put it.
    CloseGapAboveFirstLine(doc, es, heap);
    if (LineRecord* caret = LockLineRecord(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset)) {
        const uint16_t height = LineHeight(*caret);
        if (height != es->wCaretLineHeight || es->wCaretObjectWidth != metricBefore) {
            es->wCaretLineHeight = height;
            es->wStateFlags |= SF_HEIGHTCHANGED;
        }
        // The column has not changed, but the text before it may be wider or narrower, so the
        // pixel position has to be measured again.
        es->dwCaretX = static_cast<uint32_t>(LineColumnToX(
            doc, es, heap, ps, PackPos(es->wCaretLineBlock, es->wCaretLineOffset), caret, es->wCaretColumn));
        UnlockLineRecord(doc, heap, es->wCaretLineBlock);
    }
    return 1;
}

namespace {

// The selection, or the object or field at the caret, takes the format just set into the caret style.
int16_t ApplyToTarget(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                      PageSetup* ps, uint8_t mask, const FontRecord* record) {
    if (es->wStateFlags & SF_SELECTION) {
        if (!ApplyCharFormatToSelection(hwnd, doc, es, heap, sel, ps, mask, record)) return 0;
        // New fonts change the text widths, so wrapped lines have to be broken anew.
        if (es->wViewFlags & VF_WRAP) ReformatRange(hwnd, doc, es, heap, sel, ps);
        return 1;
    }
    // Reports a full font table for the two hooks below; on the selection path
    // ApplyCharFormatToLine sends that notification itself.
    auto notFull = [&](int16_t ok) {
        if (!ok) NotifyParent(hwnd, VXN_FONTTABLEFULL, es);
        return ok;
    };
    // Objects are tested before the wider field range. Where a hook is not set, the call still
    // succeeds with only the caret style changed.
    if (es->wCaretObject == RK_OBJECT && Links().formatCaretObject)
        return notFull(Links().formatCaretObject(hwnd, doc, es, heap, mask, record));
    if (es->wCaretObject >= RK_FIELD && Links().formatCaretField)
        return notFull(Links().formatCaretField(hwnd, doc, es, heap, mask, record));
    return 1;
}

void Refresh(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel) {
    if (Links().refreshView) Links().refreshView(hwnd, doc, es, heap, sel);
}

} // namespace

// A w of 0 clears the attributes, 0xFF leaves them alone, and another value sets them; an l of all
// ones leaves the colour alone. The caret style changes even without a selection, and that is the
// style inserted text takes.
int16_t SetCharAttributes(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                          PageSetup* ps, WPARAM w, LPARAM l) {
    if (!MayFormat(es)) return 0;
    MarkModified(hwnd, es);
    uint8_t mask = 0;
    if (w == 0) {
        mask = FM_ATTRIBUTES;
        es->bCaretAttr = 0;
    } else if (w != 0xFF) {
        mask = FM_ATTRIBUTES;
        // The low four bits pass as they are. The script bits are tested one after the other, so
        // when both are asked for subscript is the one added.
        uint8_t attr = static_cast<uint8_t>(w & 0x0F);
        if (w & FS_SUBSCRIPT)
            attr |= FS_SUBSCRIPT;
        else if (w & FS_SUPERSCRIPT)
            attr |= FS_SUPERSCRIPT;
        es->bCaretAttr = attr;
    }
    if (static_cast<uint32_t>(l) != 0xFFFFFFFFu) {
        mask |= FM_COLOR;
        es->bCaretColor = ColorIndexFor(hwnd, doc, es, static_cast<COLORREF>(l));
    }
    const int16_t font = FindOrAddFont(nullptr, es->bCaretAttr, 0, FontTableOf(doc));
    if (font < 0) {
        NotifyParent(hwnd, VXN_FONTTABLEFULL, es);
        return 0;
    }
    es->wCaretFont = static_cast<uint16_t>(font);
    const bool selection = es->wStateFlags & SF_SELECTION;
    // With plain text at the caret and nothing selected, no existing run changes, so there is
    // nothing to apply or redraw.
    if (selection || es->wCaretObject == RK_OBJECT || es->wCaretObject >= RK_FIELD) {
        if (!ApplyToTarget(hwnd, doc, es, heap, sel, ps, mask, nullptr)) return 0;
        Refresh(hwnd, doc, es, heap, sel);
    }
    if (selection || es->wCaretObject >= RK_LINE) NotifyParent(hwnd, VXN_CHARFORMATCHANGED, es);
    return 1;
}

// Sets face, size, attributes and colour as the mask asks. The part of the font that is not asked
// for is filled in from the caret font, so the lookup gets a complete record; the same record then
// goes to the selection or the object at the caret.
int16_t SetCharFontByNameMsg(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                             PageSetup* ps, uint8_t mask, const FontRecord* record) {
    if (!MayFormat(es) || !(mask & FM_ALL) || !record) return 0;
    MarkModified(hwnd, es);
    if (mask & FM_ATTRIBUTES) es->bCaretAttr = AttrFromLogFont(record->lf);
    FontTable* table = FontTableOf(doc);
    const uint16_t mode = mask & FM_SIZEMODE;
    FontRecord r{};
    const bool face = mask & FM_FACE, size = mask & FM_SIZE;
    if (face || size) {
        r = *record;
        if (!(face && size)) {
            LockedFontEntry caret(table, CheckedFontIndex(table, es->wCaretFont));
            if (!caret) return 0;
            // A font entry holds separate screen and printer LOGFONTs. The mode decides which one
            // supplies the missing part, so that a screen height is not mixed into a printer font.
            const LOGFONT& caretLf = mode == kSizeScreenPixels ? caret->ScreenHalf.lf : caret->PrinterHalf.lf;
            if (face) {
                r.nSize = caret.key()->nSize;
                r.lf.lfHeight = caretLf.lfHeight;
            } else {
                r.lf = caretLf;
                r.nSize = record->nSize;
                r.lf.lfHeight = record->lf.lfHeight;
            }
            r.lf.lfWidth = 0;
        }
        // The attributes were not asked for, so the record's own weight, italic, underline and
        // strikeout give way to those of the caret.
        if (!(mask & FM_ATTRIBUTES)) StyleFieldsFromAttr(r.lf, es->bCaretAttr);
    }
    // Null when only attributes or colour are asked for; ApplyCharFormatToRun then keeps each
    // run's own face and size.
    const FontRecord* working = face || size ? &r : nullptr;
    const int16_t font = FindOrAddFont(working ? &r : nullptr, es->bCaretAttr, mode, table);
    if (font < 0) {
        NotifyParent(hwnd, VXN_FONTTABLEFULL, es);
        return 0;
    }
    es->wCaretFont = static_cast<uint16_t>(font);
    if (mask & FM_COLOR) es->bCaretColor = ColorIndexFor(hwnd, doc, es, record->crColor);
    if (!ApplyToTarget(hwnd, doc, es, heap, sel, ps, mask, working)) return 0;
    NotifyParent(hwnd, VXN_FONTCHANGED, es);
    NotifyParent(hwnd, VXN_CHARFORMATCHANGED, es);
    Refresh(hwnd, doc, es, heap, sel);
    return 1;
}

namespace {

// CaretMetrics raised, from the anchor's heights when it knows the caret style's.
ScriptMetrics RaisedCaretMetrics(DocContext* doc, EditState* es, RunAnchor& anchor) {
    const FontTable* table = FontTableOf(doc);
    if (!table) return CaretMetrics(doc, es, true);
    // Remembered heights count only for the same table with the same number of fonts; a change in
    // either empties them all.
    if (anchor.heightsTable != table || anchor.heightsCount != table->wCount) {
        for (RunAnchor::Heights& h : anchor.heights) h = RunAnchor::Heights{};
        anchor.heightsTable = table;
        anchor.heightsCount = table->wCount;
    }
    for (const RunAnchor::Heights& h : anchor.heights)
        if (h.known && h.font == es->wCaretFont && h.attr == es->bCaretAttr) return ScriptMetrics{h.ascent, h.descent};
    bool found = false;
    const ScriptMetrics m = CaretMetrics(doc, es, true, &found);
    // The zeros of a missing entry are not remembered, or a later call would take them for real
    // heights.
    if (found) {
        // The slots are refilled in a circle, so the oldest entry is the one replaced.
        anchor.heights[anchor.nextHeights] = RunAnchor::Heights{es->wCaretFont, es->bCaretAttr, true, m.ascent, m.descent};
        anchor.nextHeights = static_cast<uint8_t>((anchor.nextHeights + 1) % std::size(anchor.heights));
    }
    return m;
}

// A run in the caret style put into the line: the line is as high as the style needs at least.
void RaiseToCaretStyle(DocContext* doc, EditState* es, LineRecord* line, RunAnchor& anchor) {
    const ScriptMetrics m = RaisedCaretMetrics(doc, es, anchor);
    const int32_t before = LineHeight(*line);
    // Only ever raises, since other runs of the line may need more: heights of 12 and 4 against a
    // style that needs 10 and 5 become 12 and 5.
    if (m.ascent > line->wAscent) line->wAscent = static_cast<uint16_t>(m.ascent);
    if (m.descent > line->wDescent) line->wDescent = static_cast<uint16_t>(m.descent);
    AddDocHeight(es, LineHeight(*line) - before);
}

} // namespace

namespace {

// Who takes bytes in the caret style put in inside a run or at its end: the run when it has the
// style, else the run after it when the bytes go in at the run's end (next() names it then, null
// otherwise) and it has the style, else a fresh run.
enum class Taker : uint8_t { Run, Next, Fresh };
// The run itself comes before the run after it. next is a callable so that the following run is
// looked up only when the first one does not match. A caret that is not on text always gets a
// fresh run.
template <class NextRun> Taker TakerOf(const EditState* es, const TextRun& run, NextRun next) {
    if (!CaretIsText(es)) return Taker::Fresh;
    if (HasCaretStyle(es, run)) return Taker::Run;
    const TextRun* after = next();
    return after && HasCaretStyle(es, *after) ? Taker::Next : Taker::Fresh;
}

// Makes the run chain account for n more bytes at the caret column; the line's text and the caret
// column are left to the caller. On entry took may name the run that holds the byte before the
// caret, with offset 0 meaning unknown; on success it names the run that took the bytes.
int16_t SplitMergeRunsAt(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, LineRecord* line,
                         uint16_t n, RunAnchor& took) {
    const uint16_t givenStart = took.start, givenBlock = took.block, givenOffset = took.offset;
    // The heights known stay with the anchor wherever it moves.
    auto place = [&took](uint16_t start, uint16_t block, uint16_t offset) {
        took.start = start;
        took.block = block;
        took.offset = offset;
    };
    // Cleared before any work, so a failure leaves no place behind that the chain may no longer
    // match.
    place(0, 0, 0);
    if (line->wFirstRunOffset == 0) {
        uint16_t nb = 0, no = 0;
        if (!InsertRunRecord(hwnd, doc, es, heap, line, 0, 0, 0, &nb, &no, 1, n)) return 0;
        SetLineHeights(es, line, CaretMetrics(doc, es, false));
        place(0, nb, no);
        return 1;
    }
    const uint16_t column = es->wCaretColumn;
    uint16_t start = 0, b = 0, o = 0;
    if (column != 0 && givenOffset != 0) {
        // Where the walk from the line's start would end, and what it would leave behind.
        start = givenStart;
        b = givenBlock;
        o = givenOffset;
        doc->wRunBlock = b;
    } else {
        // As the byte before the caret is looked up, a caret between two runs finds the left one;
        // at column 0 the first run is found.
        LocateTextPos(doc, heap, line, column ? static_cast<uint16_t>(column - 1) : 0, &start, &b, &o);
    }
    uint16_t runEnd = 0;
    {
        // The run and the one after it are mostly in one block: one cursor holds it for both.
        RunCursor runs(heap, doc->hglbRunTable);
        TextRun* r = runs.At(b, o);
        if (!r) return 0;
        // A run without bytes has no style worth keeping, so it is restyled instead of getting a
        // neighbour, and the line's heights are replaced, not raised.
        if (r->wStyleLen == 0 && !IsObjectKind(r->wKind)) {
            GiveCaretStyle(es, *r, n);
            runs.Release();
            SetLineHeights(es, line, CaretMetrics(doc, es, false));
            place(start, b, o);
            return 1;
        }
        runEnd = static_cast<uint16_t>(start + BytesOf(*r));
        const uint16_t nextBlock = r->wNextBlock, nextOffset = r->wNextOffset;
        TextRun* next = nullptr;
        // Example: a bold run of 5 bytes, a plain one of 7, a plain caret style at column 5. The
        // bold run does not match, the caret is at its end, so the plain run grows to 7 + n and
        // the anchor starts at 5. At column 3 the next run would not be offered.
        switch (TakerOf(es, *r, [&] {
            return column == runEnd && nextOffset != 0 ? next = runs.At(nextBlock, nextOffset) : nullptr;
        })) {
        case Taker::Run:
            r->wStyleLen = static_cast<uint16_t>(r->wStyleLen + n);
            place(start, b, o);
            return 1;
        case Taker::Next:
            next->wStyleLen = static_cast<uint16_t>(next->wStyleLen + n);
            place(runEnd, nextBlock, nextOffset);
            return 1;
        case Taker::Fresh: break;
        }
    }
    const uint32_t pos = PackPos(b, o);
    // A caret inside a run of another style needs a cut: a run of 8 bytes with the caret 3 into it
    // becomes 3 and 5, and the fresh run goes between them.
    if (column != 0 && column != runEnd && !SplitRun(hwnd, doc, es, heap, line, pos, column - start))
        return 0;
    uint16_t nb = 0, no = 0;
    // At column 0 the fresh run goes ahead of the first run, elsewhere behind the run found.
    if (!InsertRunRecord(hwnd, doc, es, heap, line, pos, b, o, &nb, &no, column == 0 ? 1 : 0, n)) return 0;
    place(column, nb, no);
    RaiseToCaretStyle(doc, es, line, took);
    return 1;
}

// The anchor's run and the one after it while the anchor's run is text that ends at the caret
// column: the next piece then needs neither a walk nor a look at them to find its place.
struct RunTail {
    // Stays false when the shortcut does not apply. The two runs are copies, good only as long as
    // the chain is not changed by other means.
    bool known = false;
    TextRun last{};
    bool hasNext = false;
    TextRun next{};
};

RunTail TailAt(DocContext* doc, EditState* es, MemoryManager* heap, const RunAnchor& anchor) {
    RunTail tail;
    if (anchor.offset == 0) return tail;
    RunCursor runs(heap, doc->hglbRunTable);
    const TextRun* r = runs.At(anchor.block, anchor.offset);
    // A run without bytes is left out because the next piece restyles it instead of following it.
    // The end test matters just as much: a run of 4 bytes that starts at 6 counts only with the
    // caret at column 10.
    if (!r || !IsTextKind(r->wKind) || r->wStyleLen == 0 || anchor.start + r->wStyleLen != es->wCaretColumn)
        return tail;
    tail.known = true;
    tail.last = *r;
    if (r->wNextOffset != 0)
        if (const TextRun* next = runs.At(r->wNextBlock, r->wNextOffset)) {
            tail.hasNext = true;
            tail.next = *next;
        }
    return tail;
}

// The caret's kind is not touched, so all the pieces of a turn go in as the same kind of run. The
// caller finds its caret style changed afterwards.
void TakeStyleOf(EditState* es, const StyledLength& p) {
    es->wCaretFont = p.font;
    es->bCaretAttr = p.attr;
    es->bCaretColor = p.colour;
}

// The line is as high as the fresh runs of a stretch need, each raising it in its turn.
void RaiseFresh(DocContext* doc, EditState* es, LineRecord* line, RunAnchor& took, const StyledLength* pieces,
                const size_t* freshAt, size_t fresh) {
    // The line only grows meanwhile: a style it was raised to once needs no second look. A turn's
    // runs mostly take a few styles by turns.
    struct Raised {
        uint16_t font;
        uint8_t attr;
    } raised[4];
    size_t known = 0;
    for (size_t i = 0; i < fresh; ++i) {
        const StyledLength& p = pieces[freshAt[i]];
        bool seen = false;
        for (size_t k = 0; k < known && !seen; ++k)
            seen = raised[k].font == p.font && raised[k].attr == p.attr;
        if (seen) continue;
        // When all four places are taken an older one is overwritten. Forgetting a style costs
        // only a repeated raise, which leaves the heights as they are.
        raised[known < std::size(raised) ? known++ : i % std::size(raised)] = Raised{p.font, p.attr};
        TakeStyleOf(es, p);
        RaiseToCaretStyle(doc, es, line, took);
    }
}

// The most fresh runs one stretch of a turn takes its slots for at once.
constexpr size_t kFreshAtOnce = 64;

// SplitMergeRunsAt for the pieces from the first on while each goes in right after the tail's
// run, the caret text: the fresh runs among them take their slots together, where one take after
// another would put them, and each is written once. Answers how many pieces went in, and with
// *failed that the runs of the one after could not be had.
size_t PutAfterTail(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, LineRecord* line,
                    const StyledLength* pieces, size_t count, RunAnchor& took, RunTail& tail, bool* failed) {
    *failed = false;
    const uint16_t block = took.block, offset = took.offset;
    const uint32_t nextPos = PackPos(tail.last.wNextBlock, tail.last.wNextOffset);
    // Which pieces begin a fresh run; those between go into the run before, and a last piece that
    // the run after the tail takes ends the stretch.
    size_t freshAt[kFreshAtOnce];
    uint16_t freshLength[kFreshAtOnce];
    // Bytes that the tail's own run takes before the first fresh run begins.
    uint16_t tailLength = 0;
    size_t m = 0, fresh = 0;
    bool endsInNext = false;
    {
        // This copy plays the newest run of the chain, so the whole stretch is planned before the
        // store is touched.
        TextRun last = tail.last;
        // Example: the tail has style X, the run after it another style, and the pieces are X of 3
        // bytes, Y of 2, Y of 4 and X of 1. The tail grows by 3, and two fresh runs of 6 and 1
        // bytes begin at pieces 1 and 3.
        while (m < count) {
            const StyledLength& p = pieces[m];
            TakeStyleOf(es, p);
            // The run after the tail can be offered each time, because each piece ends right in
            // front of it.
            const Taker taker = TakerOf(es, last, [&tail] { return tail.hasNext ? &tail.next : nullptr; });
            if (taker == Taker::Fresh) {
                // Leaves before m is counted up, so this piece starts the next stretch.
                if (fresh == kFreshAtOnce) break;
                freshAt[fresh] = m;
                freshLength[fresh++] = p.length;
                GiveCaretStyle(es, last, p.length);
            } else if (taker == Taker::Run) {
                uint16_t& length = fresh ? freshLength[fresh - 1] : tailLength;
                length = static_cast<uint16_t>(length + p.length);
            }
            ++m;
            if (taker == Taker::Next) {
                endsInNext = true;
                break;
            }
            // A run without bytes is restyled by the next piece, not joined.
            if (taker == Taker::Fresh && p.length == 0) break;
        }
    }
    uint32_t slots[kFreshAtOnce];
    size_t got = 0;
    if (fresh) {
        uint32_t hints[kFreshAtOnce];
        // The first slot is wanted near the tail's run, each further one near the slot taken
        // before it.
        hints[0] = PackPos(block, offset);
        std::fill(hints + 1, hints + fresh, kHintTakenBefore);
        got = TakeRunSlotsAsFar(hwnd, doc, es, heap, hints, fresh, slots);
    }
    // The caret has the style of the piece whose runs could not be had.
    auto fail = [&](size_t done) {
        // Dropping the anchor makes the next insertion walk from the line's start instead of
        // trusting a place that may be wrong.
        TakeStyleOf(es, pieces[done]);
        took.start = took.block = took.offset = 0;
        *failed = true;
        return done;
    };
    // Too few slots: the stretch is cut back to the pieces before the first one without a slot.
    // With fresh runs at pieces 1 and 3 and only one slot, pieces 0 to 2 still go in and 3 is
    // reported as the one that failed.
    if (got < fresh) {
        m = freshAt[got];
        fresh = got;
        endsInNext = false;
        *failed = true;
    }
    RunCursor runs(heap, doc->hglbRunTable);
    // The fresh runs first, each linked to the one after it, then the tail's run to the first: a
    // block that cannot be had leaves the chain as it was.
    TextRun last{};
    for (size_t i = 0; i < fresh; ++i) {
        TextRun* r = runs.At(PosBlock(slots[i]), PosOffset(slots[i]));
        if (!r) {
            runs.Release();
            GiveBackSlots(doc, heap, true, slots, got);
            return fail(0);
        }
        const StyledLength& p = pieces[freshAt[i]];
        // GiveCaretStyle reads the caret fields, so the style of the piece has to be there first.
        TakeStyleOf(es, p);
        *r = TextRun{};
        GiveCaretStyle(es, *r, freshLength[i]);
        const uint32_t after = i + 1 < fresh ? slots[i + 1] : nextPos;
        r->wNextBlock = PosBlock(after);
        r->wNextOffset = PosOffset(after);
        last = *r;
    }
    TextRun* r = runs.At(block, offset);
    if (!r) {
        runs.Release();
        GiveBackSlots(doc, heap, true, slots, got);
        return fail(0);
    }
    // The tail's run is changed only now that the fresh runs are complete; linking it to the first
    // slot brings them all into the chain at once.
    r->wStyleLen = static_cast<uint16_t>(r->wStyleLen + tailLength);
    if (fresh) {
        r->wNextBlock = PosBlock(slots[0]);
        r->wNextOffset = PosOffset(slots[0]);
    } else {
        last = *r;
    }
    {
        // The block of the run the last piece tried found its place after.
        const size_t tried = *failed ? m : m - 1;
        // Counts the fresh runs begun before the piece tried last. With fresh runs at pieces 1 and
        // 3 and piece 3 tried last, that is one, so the block of the first slot is noted.
        size_t before = 0;
        while (before < fresh && freshAt[before] < tried) ++before;
        doc->wRunBlock = before ? PosBlock(slots[before - 1]) : block;
    }
    // Bytes for the run after the tail are not in this sum. In the example of 3, 6 and 1 the caret
    // moves on by 10.
    uint32_t intoRuns = tailLength;
    for (size_t i = 0; i < fresh; ++i) intoRuns += freshLength[i];
    es->wCaretColumn = static_cast<uint16_t>(es->wCaretColumn + intoRuns);
    if (endsInNext) {
        TextRun* next = runs.At(PosBlock(nextPos), PosOffset(nextPos));
        if (!next) {
            runs.Release();
            // The fresh runs are already linked in, so the line must fit them even though the last
            // piece failed.
            RaiseFresh(doc, es, line, took, pieces, freshAt, fresh);
            return fail(m - 1);
        }
        next->wStyleLen = static_cast<uint16_t>(next->wStyleLen + pieces[m - 1].length);
        tail.known = false; // the run now goes on past the bytes
    }
    runs.Release();
    RaiseFresh(doc, es, line, took, pieces, freshAt, fresh);
    if (*failed) return fail(m);
    // RaiseFresh leaves the caret fields at the style of some fresh run; the last piece's style is
    // put back.
    TakeStyleOf(es, pieces[m - 1]);
    if (endsInNext) {
        // The following run now starts where the earlier pieces end, so its start is noted before
        // the caret moves past the last piece.
        took.start = es->wCaretColumn;
        took.block = PosBlock(nextPos);
        took.offset = PosOffset(nextPos);
        es->wCaretColumn = static_cast<uint16_t>(es->wCaretColumn + pieces[m - 1].length);
        return m;
    }
    // The anchor follows the last run of the stretch, and its start is counted back from the
    // caret: column 10 with a last run of 1 byte gives 9.
    const uint32_t lastPos = fresh ? slots[fresh - 1] : PackPos(block, offset);
    tail.last = last;
    took.start = static_cast<uint16_t>(es->wCaretColumn - last.wStyleLen);
    took.block = PosBlock(lastPos);
    took.offset = PosOffset(lastPos);
    return m;
}

} // namespace

// Puts several styled pieces in one after another and answers how many went in, so on a short
// count the caller knows which piece failed. The caret column moves along during the work and is
// put back, but the caret style stays that of the last piece tried. Only the runs change, not the
// line's text.
size_t SplitMergeRunsInTurn(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, LineRecord* line,
                            const StyledLength* pieces, size_t count, RunAnchor& anchor) {
    if (!line) return 0;
    const uint16_t column = es->wCaretColumn;
    RunTail tail;
    size_t k = 0;
    while (k < count) {
        const StyledLength& p = pieces[k];
        TakeStyleOf(es, p);
        // The quick way needs a text run with bytes that ends at the caret; other cases, such as
        // the first piece, go through SplitMergeRunsAt.
        if (tail.known && tail.last.wStyleLen != 0 && es->wCaretColumn != 0 && CaretIsText(es)) {
            bool failed = false;
            // Either takes at least one piece or reports a failure, so the loop always gets on.
            k += PutAfterTail(hwnd, doc, es, heap, line, pieces + k, count - k, anchor, tail, &failed);
            if (failed) break;
            continue;
        }
        if (!SplitMergeRunsAt(hwnd, doc, es, heap, line, p.length, anchor)) break;
        es->wCaretColumn = static_cast<uint16_t>(es->wCaretColumn + p.length);
        // Read afresh, because the insertion may have split, grown or added runs.
        tail = TailAt(doc, es, heap, anchor);
        ++k;
    }
    es->wCaretColumn = column;
    return k;
}

int16_t SplitMergeRuns(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, LineRecord* line,
                       uint16_t n, RunAnchor* spot) {
    if (!line) return 0;
    if (spot) return SplitMergeRunsAt(hwnd, doc, es, heap, line, n, *spot);
    // Made only on this path: it is not small, and a run put in with an anchor comes often.
    RunAnchor unused;
    return SplitMergeRunsAt(hwnd, doc, es, heap, line, n, unused);
}

// Replaces the line's heights instead of raising them, so it suits a line whose runs all have the
// caret style.
void SetHeightsInCaretStyle(DocContext* doc, EditState* es, LineRecord* line) {
    if (line) SetLineHeights(es, line, CaretMetrics(doc, es, false));
}

// Puts n bytes into the line's text and gives them to the runs in the caret style; either both
// happen or the used text is put back as it was. The caret column is not moved. Failures after the
// line is locked are reported to the parent as out of memory.
int16_t InsertTextAtCaret(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, uint16_t lineBlock,
                          uint16_t lineOffset, const char* bytes, uint16_t n, RunAnchor* spot) {
    LineRecord* line = LockLineRecord(doc, heap, lineBlock, lineOffset);
    if (!line) return 0;
    const uint16_t used = line->UsedLen;
    const uint16_t column = es->wCaretColumn <= used ? es->wCaretColumn : used;
    auto outOfMemory = [&] {
        UnlockLineRecord(doc, heap, lineBlock);
        NotifyParent(hwnd, VXN_OUTOFMEMORY, es);
        return static_cast<int16_t>(0);
    };
    // Line lengths are 16 bits wide: 65000 used bytes and 600 new ones make 65600, over 65535, and
    // are refused before anything changes.
    if (static_cast<uint32_t>(used) + n > 0xFFFF) return outOfMemory();
    const MemHandle text = GrowBlock16(hwnd, doc, heap, line->mhText, static_cast<uint32_t>(used) + n);
    if (!text) return outOfMemory();
    // Stored at once, so that the line names the grown block on the failure paths too.
    line->mhText = text;
    if (auto* p = static_cast<char*>(LockBlock(heap, text))) {
        // Makes room first: with 8 bytes used, column 3 and n = 2, bytes 3 to 7 move to 5 to 9.
        // The areas overlap, hence memmove.
        std::memmove(p + column + n, p + column, used - column);
        std::memcpy(p + column, bytes, n);
        UnlockBlock(heap, text);
    } else {
        return outOfMemory();
    }
    line->UsedLen = static_cast<uint16_t>(used + n);
    if (SplitMergeRuns(hwnd, doc, es, heap, line, n, spot)) {
        UnlockLineRecord(doc, heap, lineBlock);
        return 1;
    }
    // The runs did not take the bytes: the text gives them back so both stay in step.
    if (auto* p = static_cast<char*>(LockBlock(heap, text))) {
        // Closes the gap again: in the example above bytes 5 to 9 go back to 3. The block keeps
        // its larger size, and UsedLen alone tells how much of it counts.
        std::memmove(p + column, p + column + n, used - column);
        UnlockBlock(heap, text);
    }
    line->UsedLen = used;
    return outOfMemory();
}

// Message form of SetCharAttributes; w and l keep the meaning they have there, and no page setup
// is at hand, so null is passed.
LRESULT OnSetCharFormat(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM lParam) {
    return SetCharAttributes(hwnd, &b->doc, &b->edit, b->edit.lpHeap, &b->selection, nullptr, wParam, lParam);
}

// The low byte of wParam is the mask and lParam is a pointer to a FontRecord, which must stay
// valid during the call; a null one is answered with 0.
LRESULT OnSetFont(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM lParam) {
    return SetCharFontByNameMsg(hwnd, &b->doc, &b->edit, b->edit.lpHeap, &b->selection, nullptr,
                                static_cast<uint8_t>(wParam), reinterpret_cast<const FontRecord*>(lParam));
}

} // namespace kw::rtc
