// A paragraph's line broken into all its lines at once. Line by line, every new line would take
// the rest of the paragraph on, split its runs from its start and have its height measured twice;
// here the breaks are found first, by the same fit on the rest of the text, and then each line's
// text is copied once, the run chain split once and each height measured once (once for all of a
// paragraph in one font). Paragraphs of text runs take this way; others go line by line.
#include "richtext/store/paragraph_break.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "richtext/store/fit_parts.h"
#include "richtext/store/font_table.h"
#include "richtext/store/layout_units.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/rulers.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc {

namespace {

bool onePass = true;

constexpr uint8_t kScriptBits = FS_SUPERSCRIPT | FS_SUBSCRIPT;

struct Piece {
    uint32_t pos;
    uint16_t start;
    TextRun run;
};

struct Split {
    uint16_t headLen;  // of the run split, which ends the line
    uint16_t restLen;  // of the fresh run, which starts the next
    const TextRun* style;
};

struct Break {
    uint16_t at;     // in the paragraph's bytes
    uint8_t fitBits; // of the fit that found it
};

// Kept from paragraph to paragraph so that a load allocates them once.
struct Scratch {
    std::vector<Piece> pieces;
    std::vector<uint8_t> text;
    std::vector<Break> breaks;
    std::vector<uint32_t> firstRun, lastRun, lines, hints, fresh;
    std::vector<Split> splits;
    std::vector<MemHandle> blocks;
    std::vector<uint16_t> heights, restHeights, sizes;
    std::vector<LineRecord> bare, records;
    std::vector<LineExtent> extents;
};

// What each piece asks of the height of a line it is on; a font's metrics are read once.
void ReadExtents(const FitContext& fc, const std::vector<Piece>& pieces, std::vector<LineExtent>* extents) {
    FontTable* table = FontTableOf(fc.doc);
    constexpr size_t kSeen = 8;
    uint16_t fonts[kSeen];
    bool known[kSeen];
    TextHeights heights[kSeen];
    size_t seen = 0;
    extents->resize(pieces.size());
    LineExtent* out = extents->data();
    for (const Piece& piece : pieces) {
        const TextRun& r = piece.run;
        const uint16_t index = CheckedFontIndex(table, r.wFont);
        size_t i = 0;
        while (i < seen && fonts[i] != index) ++i;
        bool has = false;
        TextHeights h{};
        if (i < seen) {
            has = known[i];
            h = heights[i];
        } else {
            LockedFontEntry font(table, index);
            has = static_cast<bool>(font);
            if (has) h = TextHeightsOf(*font.get());
            if (seen < kSeen) {
                fonts[seen] = index;
                known[seen] = has;
                heights[seen++] = h;
            }
        }
        LineExtent e;
        if (has) e.AddText(h, r.bAttr);
        *out++ = e;
    }
}

// The paragraph's runs when they are all text, none of them empty, and cover its bytes; *uniform
// when they are of one font and script, so that all its lines are as high.
bool ReadPieces(const FitContext& fc, const LineRecord& p, std::vector<Piece>* pieces, bool* uniform) {
    pieces->clear();
    *uniform = true;
    RunCursor runs(fc.heap, fc.doc->hglbRunTable);
    uint16_t b = p.wFirstRunBlock, o = p.wFirstRunOffset;
    uint32_t start = 0;
    for (uint32_t left = runs.WalkLimit(); o != 0; --left) {
        if (left == 0) return false;
        const TextRun* r = runs.At(b, o);
        if (!r || r->wKind != RK_TEXT || r->wStyleLen == 0) return false;
        if (!pieces->empty()) {
            const TextRun& first = pieces->front().run;
            if (r->wFont != first.wFont || (r->bAttr & kScriptBits) != (first.bAttr & kScriptBits))
                *uniform = false;
        }
        pieces->push_back({PackPos(b, o), static_cast<uint16_t>(start), *r});
        start += r->wStyleLen;
        b = r->wNextBlock;
        o = r->wNextOffset;
    }
    return start == p.UsedLen;
}

uint16_t PieceEnd(const Piece& piece) {
    return static_cast<uint16_t>(piece.start + piece.run.wStyleLen);
}

// Splits the runs at every break; first[i] and last[i] name line i's first and last runs. The
// slots are taken as splitting one run after another takes them, and then each record written once.
bool SplitAtBreaks(const FitContext& fc, const std::vector<Piece>& pieces, const std::vector<Break>& breaks,
                   Scratch* own) {
    std::vector<uint32_t>& first = own->firstRun;
    std::vector<uint32_t>& last = own->lastRun;
    std::vector<Split>& splits = own->splits;
    std::vector<uint32_t>& hints = own->hints;
    std::vector<uint32_t>& fresh = own->fresh;
    const size_t n = breaks.size();
    first.assign(n + 1, 0);
    last.assign(n + 1, 0);
    first[0] = pieces.front().pos;
    splits.clear();
    hints.clear();
    size_t j = 0;
    uint32_t curPos = pieces[0].pos;
    uint16_t curStart = 0, curEnd = PieceEnd(pieces[0]);
    bool curFresh = false; // curPos is the slot of the split before, not taken yet
    // Until the slots are had, a run made by split s is named kMade | s.
    constexpr uint32_t kMade = 0x80000000u; // no slot's offset reaches 0x8000
    auto madeBefore = [&] { return kMade | static_cast<uint32_t>(splits.size() - 1); };
    for (size_t i = 0; i < n; ++i) {
        const uint16_t k = breaks[i].at;
        while (curEnd < k) {
            ++j;
            curPos = pieces[j].pos;
            curStart = pieces[j].start;
            curEnd = PieceEnd(pieces[j]);
            curFresh = false;
        }
        last[i] = curFresh ? madeBefore() : curPos;
        if (curEnd == k) {
            ++j;
            curPos = pieces[j].pos;
            curStart = pieces[j].start;
            curEnd = PieceEnd(pieces[j]);
            curFresh = false;
            first[i + 1] = curPos;
        } else {
            // SplitRun's record and order, with the style at hand.
            splits.push_back({static_cast<uint16_t>(k - curStart),
                              static_cast<uint16_t>(curEnd - k), &pieces[j].run});
            hints.push_back(curFresh ? kHintTakenBefore : curPos);
            curStart = k;
            curFresh = true;
            first[i + 1] = madeBefore();
        }
    }
    fresh.resize(splits.size());
    if (!TakeRunSlots(fc.hwnd, fc.doc, fc.es, fc.heap, hints.data(), splits.size(), fresh.data())) return false;
    RunCursor runs(fc.heap, fc.doc->hglbRunTable), rest(fc.heap, fc.doc->hglbRunTable);
    for (size_t s = 0; s < splits.size(); ++s) {
        const Split& sp = splits[s];
        const uint32_t at = hints[s] == kHintTakenBefore ? fresh[s - 1] : hints[s];
        TextRun* r = runs.At(PosBlock(at), PosOffset(at));
        TextRun* f = rest.At(PosBlock(fresh[s]), PosOffset(fresh[s]));
        if (!r || !f) return false;
        *f = TextRun{};
        f->wNextBlock = r->wNextBlock;
        f->wNextOffset = r->wNextOffset;
        f->wKind = sp.style->wKind;
        f->wStyleLen = sp.restLen;
        f->bAttr = sp.style->bAttr;
        f->bColor = sp.style->bColor;
        f->wFont = sp.style->wFont;
        r->wNextBlock = PosBlock(fresh[s]);
        r->wNextOffset = PosOffset(fresh[s]);
        r->wStyleLen = sp.headLen;
    }
    for (std::vector<uint32_t>* v : {&first, &last})
        for (uint32_t& pos : *v)
            if (pos & kMade) pos = fresh[pos & ~kMade];
    return true;
}

// Gives the head back the bytes it gave up for the new lines' blocks.
void RestoreHead(const FitContext& fc, LineRecord* p, const std::vector<uint8_t>& text,
                 const std::vector<MemHandle>& blocks) {
    for (MemHandle h : blocks)
        if (h) FreeBlock(fc.heap, h);
    if (WindowGone(fc)) return;
    const uint16_t used = static_cast<uint16_t>(text.size());
    if (const MemHandle h = GrowBlock16(fc.hwnd, fc.doc, fc.heap, p->mhText, used)) p->mhText = h;
    if (uint8_t* to = LockText(fc.heap, p)) {
        if (LockedBlockBytes(to) >= used) {
            std::memcpy(to, text.data(), used);
            p->UsedLen = used;
        }
        UnlockBlock(fc.heap, p->mhText);
    }
}

} // namespace

void SetOnePassParagraphBreak(bool on) {
    onePass = on;
}

int16_t BreakParagraphInOnePass(const FitContext& fc, BreakParam* bp, uint32_t* pos) {
    EditState* es = fc.es;
    const uint32_t linePos = *pos;
    // A caret on the line stays there unless a break passes it.
    if (!onePass || linePos == 0 || (CaretOn(es, linePos) && es->wCaretColumn > bp->Offset)) return 0;
    if (fc.sel && (fc.sel->dwLineA == bp->dwLine || fc.sel->dwLineB == bp->dwLine)) return 0;
    LineRecord p{}, next{};
    {
        LineCursor lines(fc.heap, fc.doc->hglbLineTable, LineCursor::ToRead{});
        const LineRecord* l = lines.At(PosBlock(linePos), PosOffset(linePos));
        if (!l) return 0;
        p = *l;
        const LineRecord* n = lines.At(p.wNextBlock, p.wNextOffset);
        if (!n) return 0;
        next = *n;
    }
    const uint16_t used = p.UsedLen;
    if (!(p.fLineFlags & LF_HARDEND) || bp->Offset == 0 || bp->Offset >= used) return 0;
    // The window's thread is the only one that lays out.
    static Scratch scratch;
    Scratch& own = scratch;
    std::vector<Piece>& pieces = own.pieces;
    bool uniform = true;
    if (!ReadPieces(fc, p, &pieces, &uniform)) return 0;
    std::vector<uint8_t>& text = own.text;
    if (const auto* t = p.mhText && SegmentOfHandle(fc.heap, p.mhText)
                            ? static_cast<const uint8_t*>(LockBlockToRead(fc.heap, p.mhText))
                            : nullptr) {
        const bool whole = LockedBlockBytes(t) >= used;
        if (whole) text.assign(t, t + used);
        UnlockBlock(fc.heap, p.mhText);
        if (!whole) return 0;
    } else {
        return 0;
    }
    const uint16_t flags =
        static_cast<uint16_t>((p.fLineFlags & kContinuedFlags) | (LineShown(es, next) ? LF_VISIBLE : 0));

    // The breaks, each found by the fit of the paragraph's rest as the line it would become.
    std::vector<Break>& breaks = own.breaks;
    breaks.clear();
    breaks.push_back({bp->Offset, static_cast<uint8_t>(bp->bFitFlags & kBreakFitBits)});
    BreakParam probe = *bp;
    {
        // The fits measure the paragraph's runs, the one split by a break twice: their fonts are
        // locked once for all of them.
        HeldFonts fonts(fc.doc);
        PageSetup copy;
        const PageSetup* ps = LayoutPageSetup(es, fc.ps, &copy);
        const uint8_t* ruler = LockLineRuler(fc.heap, &p);
        size_t j = 0;
        for (uint16_t s = bp->Offset;;) {
            while (PieceEnd(pieces[j]) <= s) ++j;
            TextRun head = pieces[j].run;
            head.wStyleLen = static_cast<uint16_t>(PieceEnd(pieces[j]) - s);
            LineRecord rest = p;
            rest.UsedLen = static_cast<uint16_t>(used - s);
            rest.fLineFlags = flags;
            rest.wFirstRunBlock = PosBlock(pieces[j].pos);
            rest.wFirstRunOffset = PosOffset(pieces[j].pos);
            probe.lLimit = probe.lRightIndent;
            const uint8_t* bytes = text.data() + s;
            if (FitLineSource(fc, &probe, {&rest, linePos, bytes, bytes, ruler, ps, &head, false, &fonts})) break;
            s = static_cast<uint16_t>(s + probe.Offset);
            breaks.push_back({s, static_cast<uint8_t>(probe.bFitFlags & kBreakFitBits)});
        }
        if (ruler) UnlockBlock(fc.heap, p.mhRuler);
    }
    const size_t n = breaks.size();

    // The store: runs split, line slots taken, text moved into blocks of their own, and then each
    // new line's record written once.
    if (!SplitAtBreaks(fc, pieces, breaks, &own) || WindowGone(fc)) return -1;
    const std::vector<uint32_t>& firstRun = own.firstRun;
    const std::vector<uint32_t>& lastRun = own.lastRun;
    const uint32_t nextPos = PackPos(p.wNextBlock, p.wNextOffset);
    std::vector<uint32_t>& lines = own.lines;
    lines.assign(n + 1, nextPos);
    if (!TakeLineSlots(fc.hwnd, fc.doc, es, fc.heap, lines.data() + 1, n, lines.data() + 1) || WindowGone(fc))
        return -1;
    lines[0] = linePos;
    LineRecord* head = LockLineRecord(fc.doc, fc.heap, PosBlock(linePos), PosOffset(linePos));
    if (!head) return -1;
    auto lengthOf = [&](size_t i) {
        const uint16_t end = i < n ? breaks[i].at : used;
        return static_cast<uint16_t>(end - (i ? breaks[i - 1].at : 0));
    };
    head->UsedLen = breaks[0].at;
    FitTextBlock(fc.heap, head);
    std::vector<MemHandle>& blocks = own.blocks;
    blocks.assign(n + 1, 0);
    blocks[0] = head->mhText;
    std::vector<uint16_t>& sizes = own.sizes;
    sizes.resize(n);
    for (size_t i = 1; i <= n; ++i) sizes[i - 1] = lengthOf(i);
    if (GrowBlocks16(fc.hwnd, fc.doc, fc.heap, sizes.data(), n, blocks[0], blocks.data() + 1) < n) {
        blocks[0] = 0;
        if (!WindowGone(fc)) {
            GiveBackSlots(fc.doc, fc.heap, false, lines.data() + 1, n);
            RestoreHead(fc, head, text, blocks);
            UnlockLineRecord(fc.doc, fc.heap, PosBlock(linePos));
        }
        return -1;
    }
    {
        RunCursor runs(fc.heap, fc.doc->hglbRunTable);
        for (size_t i = 0; i < n; ++i)
            if (TextRun* r = runs.At(PosBlock(lastRun[i]), PosOffset(lastRun[i])))
                r->wNextBlock = r->wNextOffset = 0;
    }
    // A break after a word ends its line softly, one inside a word or beside an object code not.
    auto endLine = [&](LineRecord* l, size_t i) {
        const uint16_t k = breaks[i].at;
        const bool forced = breaks[i].fitBits & BF_FORCED;
        l->fLineFlags &= static_cast<uint16_t>(~LF_HARDEND);
        if (forced || BreaksAfterCode(text.data(), k))
            l->fLineFlags &= static_cast<uint16_t>(~LF_SOFTEND);
        else
            l->fLineFlags |= LF_SOFTEND;
    };
    const uint8_t state = head->bLineState;
    const bool stateMoves = state == 5 || state == 8;
    // A line's height from its pieces' fonts, as its runs would give it.
    std::vector<LineExtent>& extents = own.extents;
    ReadExtents(fc, pieces, &extents);
    size_t firstPiece = 0;
    auto extentOf = [&](size_t i) {
        const uint16_t from = i ? breaks[i - 1].at : 0, to = i < n ? breaks[i].at : used;
        while (PieceEnd(pieces[firstPiece]) <= from) ++firstPiece;
        LineExtent e;
        for (size_t j = firstPiece; j < pieces.size() && pieces[j].start < to; ++j) e.Add(extents[j]);
        return e;
    };
    AddDocHeight(es, SetLineHeight(es, head, extentOf(0)));
    const uint16_t headHeight = LineHeight(*head);
    // One font and script: every line is as high as the head, unless a page break below adds to it.
    const bool likeHead = uniform && !(head->fLineFlags & LF_PAGEEND);
    uint16_t ascent = head->wAscent, descent = head->wDescent;
    endLine(head, 0);
    if (state == 5)
        head->bLineState = 7;
    else if (state == 8)
        head->bLineState = 0;
    UnlockLineRecord(fc.doc, fc.heap, PosBlock(linePos));
    // Line by line each rest of the paragraph is measured as the line it moves to, and the caret
    // below moves down by that height: the highest of the rest's lines, with the spacing added.
    std::vector<uint16_t>& heights = own.heights;
    std::vector<uint16_t>& restHeights = own.restHeights;
    heights.assign(n + 1, headHeight);
    restHeights.assign(n + 1, 0);
    std::vector<LineRecord>& bare = own.bare;
    bare.resize(n + 1);
    std::vector<LineRecord>& records = own.records;
    records.resize(n);
    for (size_t i = 1; i <= n; ++i) {
        LineRecord* l = &records[i - 1];
        *l = LineRecord{};
        l->fLineFlags = flags;
        l->mhRuler = p.mhRuler;
        const uint16_t len = lengthOf(i);
        l->mhText = blocks[i];
        if (uint8_t* to = LockText(fc.heap, l)) {
            std::memcpy(to, text.data() + breaks[i - 1].at, len);
            UnlockBlock(fc.heap, l->mhText);
        }
        l->UsedLen = len;
        l->wFirstRunBlock = PosBlock(firstRun[i]);
        l->wFirstRunOffset = PosOffset(firstRun[i]);
        l->bLineMark = p.bLineMark;
        if (stateMoves && i == n) l->bLineState = 8;
        if (!uniform) {
            // Measured once without the spacing, which a new line (never a page end) adds on top.
            bare[i] = *l;
            bare[i].fLineFlags &= static_cast<uint16_t>(~LF_SPACINGMASK);
            SetLineHeight(es, &bare[i], extentOf(i));
            l->wAscent = bare[i].wAscent;
            l->wDescent = bare[i].wDescent;
            l->wAscent = static_cast<uint16_t>(l->wAscent + LineSpacingExtra(es, l));
            AddDocHeight(es, LineHeight(*l));
        } else if (i == 1 && !likeHead) {
            AddDocHeight(es, SetLineHeight(es, l, extentOf(i)));
        } else {
            l->wAscent = ascent;
            l->wDescent = descent;
            AddDocHeight(es, LineHeight(*l));
        }
        ascent = l->wAscent;
        descent = l->wDescent;
        heights[i] = LineHeight(*l);
        if (i < n) endLine(l, i);
    }
    if (!LinkLineRecords(fc.doc, fc.heap, p.wNextBlock, p.wNextOffset, lines.data() + 1, records.data(), n))
        return -1;
    es->dwLineCount += static_cast<uint32_t>(n);

    if (uniform) {
        for (size_t i = 1; i <= n; ++i) restHeights[i] = heights[1];
    } else {
        LineRecord rest = bare[n];
        rest.fLineFlags = flags;
        for (size_t i = n; i >= 1; --i) {
            rest.wAscent = std::max(rest.wAscent, bare[i].wAscent);
            rest.wDescent = std::max(rest.wDescent, bare[i].wDescent);
            LineRecord spaced = rest;
            spaced.wAscent = static_cast<uint16_t>(spaced.wAscent + LineSpacingExtra(es, &spaced));
            restHeights[i] = LineHeight(spaced);
        }
    }

    // The caret, selection, undo list and fit flags as each step of the walk leaves them.
    const bool fieldEditor = (es->wStateFlags & SF_HOSTSTYLE) && (es->wOptionFlags & OF_NOFITONDELETE);
    const auto undo = UndoOn(fc) ? CurrentLayoutHooks().undoAdjustForInsert : nullptr;
    uint32_t endsBelow = 0;
    for (size_t i = 0; i < n; ++i) {
        if (i) bp->bFitFlags = static_cast<uint8_t>((bp->bFitFlags & ~kBreakFitBits) | breaks[i].fitBits);
        bp->bFitFlags |= BF_CHANGED | BF_CONTINUATION;
        const uint16_t k = lengthOf(i);
        const uint16_t moveLen = static_cast<uint16_t>(used - breaks[i].at);
        bp->Offset = k;
        if (k < moveLen)
            bp->bFitFlags |= BF_LONGTAIL;
        else
            bp->bFitFlags &= static_cast<uint8_t>(~BF_LONGTAIL);
        if (bp->dwLine < es->dwCaretLine) {
            ++es->dwCaretLine;
            const uint16_t heightNext = restHeights[i + 1];
            MoveCaretTopDown(es, bp, fieldEditor, heights[i], heightNext, heightNext);
        }
        ++endsBelow;
        if (undo) undo(fc.doc, es, bp, moveLen);
        ++bp->dwLine;
    }
    if (fc.sel) {
        const uint32_t line = bp->dwLine - static_cast<uint32_t>(n);
        if (fc.sel->dwLineA > line) fc.sel->dwLineA += endsBelow;
        if (fc.sel->dwLineB > line) fc.sel->dwLineB += endsBelow;
    }
    bp->bFitFlags = static_cast<uint8_t>((bp->bFitFlags & ~kBreakFitBits) | (probe.bFitFlags & kBreakFitBits));
    bp->lSpare = probe.lSpare;
    bp->Offset = probe.Offset;
    *pos = lines[n];
    return 1;
}

} // namespace kw::rtc
