#include "richtext/engine/paragraph_load.h"

#include <algorithm>
#include <cstring>

#include "richtext/store/caret_context.h"
#include "richtext/store/fit_parts.h"
#include "richtext/store/font_table.h"
#include "richtext/store/layout_units.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/notify_helpers.h"
#include "richtext/store/rulers.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc {

namespace {

bool directLoad = true;

// Taken paragraphs are built once they hold this much, so that a load of any size holds a bounded
// copy of its text.
constexpr size_t kBatchBytes = 1u << 20;

// Where a fit names its line: anywhere but the last line, which lies at 0.
constexpr uint32_t kFittedLine = 0x00010001u;

constexpr uint8_t kScriptBits = FS_SUPERSCRIPT | FS_SUBSCRIPT;


// What a piece asks of the height of a line it is on, from its font as the fits hold it.
LineExtent PieceExtent(DocContext* doc, HeldFonts* fonts, uint16_t fontWord, uint8_t attr) {
    LineExtent e;
    if (const FontEntry* held = fonts->Find(fontWord)) {
        e.AddText(TextHeightsOf(*held), attr);
    } else {
        FontTable* table = FontTableOf(doc);
        LockedFontEntry font(table, CheckedFontIndex(table, fontWord));
        if (font) e.AddText(TextHeightsOf(*font.get()), attr);
    }
    return e;
}

} // namespace

void SetDirectParagraphLoad(bool on) {
    directLoad = on;
}

ParagraphLoad::Scratch* ParagraphLoad::Lease(std::unique_ptr<Scratch>* own) {
    // The window's thread is the only one that lays out.
    static Scratch shared;
    if (!shared.busy) {
        shared.busy = true;
        return &shared;
    }
    *own = std::make_unique<Scratch>();
    return own->get();
}

ParagraphLoad::ParagraphLoad(const FitContext& w, bool wrap, OneByOne oneByOne)
    : w_(w), wrap_(wrap), oneByOne_(std::move(oneByOne)), s_(*Lease(&own_)), bytes_(s_.bytes),
      pieces_(s_.pieces), paragraphs_(s_.paragraphs), lines_(s_.lines) {
    Reset();
}

ParagraphLoad::~ParagraphLoad() {
    Reset();
    if (!own_) s_.busy = false;
}

void ParagraphLoad::Reset() {
    bytes_.clear();
    pieces_.clear();
    paragraphs_.clear();
    lines_.clear();
}

// The caret at the start of the document's last line, which holds only its end mark in one text
// run after a paragraph's end; nothing selected, drawn or fitted to a parent that the paragraphs
// would move. Plain text comes in the end mark's style on a left-aligned line without a ruler;
// styled pieces may meet any alignment and ruler, and come without undo.
bool ParagraphLoad::Ready(bool styled) {
    const FitContext& fc = w_;
    const EditState* es = fc.es;
    if (!directLoad || (!styled && !wrap_)) return false;
    if (!(es->wStateFlags & SF_MODIFIED) || (es->wStateFlags & (SF_SELECTION | SF_DRAWING))) return false;
    if ((es->wStateFlags & SF_HOSTSTYLE) &&
        ((es->wOptionFlags & OF_NOFITONDELETE) || (es->wMiscFlags & MF_FITPARENT)))
        return false;
    if ((es->wOptionFlags & OF_FREESCROLL) || es->wCaretObject) return false;
    if (styled && UndoOn(fc)) return false;
    if (PackPos(es->wCaretLineBlock, es->wCaretLineOffset) != 0 || es->wCaretColumn != 0 ||
        es->dwCaretLine == 0)
        return false;
    LineCursor lines(fc.heap, fc.doc->hglbLineTable, LineCursor::ToRead{});
    const LineRecord* last = lines.At(0, 0);
    if (!last) return false;
    last_ = *last;
    constexpr uint16_t kOwnEnd = LF_PROTECTED | LF_PAGEEND | LF_FORCEDPAGEEND | LF_PARADATA;
    if (last_.UsedLen != 1 || last_.bLineState || last_.mhParaData || (last_.fLineFlags & kOwnEnd))
        return false;
    if (styled) {
        // A ruler handed on goes with the paragraph the line ends.
        if ((last_.fLineFlags & LF_RULER) && !EndsParagraph(last_)) return false;
    } else if (last_.mhRuler || (last_.fLineFlags & (LF_RULER | LF_ALIGNMASK))) {
        return false;
    }
    const LineRecord* before = lines.At(last_.wPrevBlock, last_.wPrevOffset);
    if (!before || !EndsParagraph(*before)) return false;
    textBefore_ = before->mhText;
    RunCursor runs(fc.heap, fc.doc->hglbRunTable, RunCursor::ToRead{});
    const TextRun* r = runs.At(last_.wFirstRunBlock, last_.wFirstRunOffset);
    if (!r || r->wKind != RK_TEXT || r->wStyleLen != 1 || r->wNextOffset) return false;
    if (!styled && (r->wFont != es->wCaretFont || r->bAttr != es->bCaretAttr || r->bColor != es->bCaretColor))
        return false;
    lastRun_ = *r;
    lastRunPos_ = PackPos(last_.wFirstRunBlock, last_.wFirstRunOffset);
    return true;
}

int16_t ParagraphLoad::Put(const std::string& bytes) {
    // An empty paragraph or one longer than a line takes runs and breaks of its own making.
    if (bytes.empty() || bytes.size() >= kMaxInsertLine || (paragraphs_.empty() && !Ready(false))) {
        if (!Flush()) return 0;
        return -1;
    }
    const auto length = static_cast<uint16_t>(bytes.size());
    paragraphs_.push_back(
        {static_cast<uint32_t>(bytes_.size()), length, static_cast<uint32_t>(pieces_.size()), 1, 0, 0, {}});
    pieces_.push_back({0, length, lastRun_.wFont, lastRun_.bAttr, lastRun_.bColor});
    bytes_ += bytes;
    return bytes_.size() >= kBatchBytes ? Flush() : 1;
}

int16_t ParagraphLoad::Flush() {
    if (paragraphs_.empty()) return 1;
    const int16_t built = Build();
    builtLast_ = built > 0;
    if (built < 0) {
        Reset();
        return 0;
    }
    // What the store could not take at once, or what a selection end holds, goes in one by one.
    std::vector<Paragraph> oneByOne = built == 0 ? std::move(paragraphs_) : std::move(left_);
    left_.clear();
    if (!oneByOne.empty()) {
        builtLast_ = false;
        const std::string bytes = std::move(bytes_);
        Reset();
        for (const Paragraph& p : oneByOne)
            if (!oneByOne_(bytes.substr(p.from, p.length))) return 0;
    }
    Reset();
    return 1;
}

int16_t ParagraphLoad::SettleOnLastLine() {
    const FitContext& fc = w_;
    EditState* es = fc.es;
    LineRecord last{};
    {
        LineCursor lines(fc.heap, fc.doc->hglbLineTable, LineCursor::ToRead{});
        const LineRecord* l = lines.At(0, 0);
        if (!l) return 0;
        last = *l;
    }
    es->dwCaretX =
        static_cast<uint32_t>(LineColumnToX(fc.doc, es, fc.heap, layout_, 0, &last, es->wCaretColumn));
    UpdateCaretContext(fc.hwnd, fc.doc, es, fc.heap, fc.sel, const_cast<PageSetup*>(layout_), &last, 0, 0, 0,
                       1);
    return WindowGone(fc) ? 0 : 1;
}

int16_t BuildStyledParagraph(const FitContext& w, const TextPiece* pieces, size_t count, bool keepRuler) {
    ParagraphLoad load(w, false, nullptr);
    load.styled_ = true;
    load.keepRuler_ = keepRuler;
    // Neighbours in one style share a run, as they do put in one after another; pieces whose bytes
    // follow each other are read where they are, else they are copied.
    uint32_t at = 0;
    bool together = true;
    for (size_t i = 0; i < count; ++i) {
        const TextPiece& t = pieces[i];
        if (t.length == 0) return -1;
        if (i && t.text != pieces[i - 1].text + pieces[i - 1].length) together = false;
        if (!load.pieces_.empty()) {
            ParagraphLoad::Piece& prev = load.pieces_.back();
            if (prev.font == t.font && prev.attr == t.attr && prev.colour == t.colour) {
                prev.length = static_cast<uint16_t>(prev.length + t.length);
                at += t.length;
                continue;
            }
        }
        load.pieces_.push_back({at, t.length, t.font, t.attr, t.colour});
        at += t.length;
    }
    if (count == 0 || at >= kMaxInsertLine || !load.Ready(true)) return -1;
    if (together) {
        load.text_ = pieces[0].text;
    } else {
        for (size_t i = 0; i < count; ++i) load.bytes_.append(pieces[i].text, pieces[i].length);
    }
    ParagraphLoad::Paragraph p{0, static_cast<uint16_t>(at), 0, 0, 0, 0, {}};
    p.pieceCount = static_cast<uint32_t>(load.pieces_.size());
    load.paragraphs_.push_back(p);
    const int16_t built = load.Build();
    return built > 0 ? 1 : built == 0 ? -1 : 0;
}

// Each paragraph's breaks, found as the walk from its start finds them: its first line as a
// paragraph's start, each rest by the fit of the rest as the line it would become.
bool ParagraphLoad::Fit() {
    const FitContext& fc = w_;
    EditState* es = fc.es;
    const PageSetup* ps = layout_;
    LineRecord head{};
    head.fLineFlags = SplitHeadFlags(last_, true);
    head.bLineMark = last_.bLineMark;
    head.mhRuler = (last_.fLineFlags & LF_RULER) ? last_.mhRuler : 0;
    head.wFirstRunBlock = PosBlock(lastRunPos_);
    head.wFirstRunOffset = PosOffset(lastRunPos_);
    LineRecord rest = head;
    rest.fLineFlags =
        static_cast<uint16_t>((head.fLineFlags & kContinuedFlags) | (LineShown(es, last_) ? LF_VISIBLE : 0));
    BreakParam start{};
    LineIndents(es, fc.heap, &head, &start.lLeftIndent, &start.lRightIndent, &start.lFirstIndent);
    HeldFonts fonts(fc.doc);
    const uint8_t* ruler = LockLineRuler(fc.heap, &head);
    std::vector<TextRun>& runs = s_.runs;
    // Each piece's extent is read while the fits hold its font.
    s_.extents.resize(pieces_.size());
    for (size_t j = 0; j < pieces_.size(); ++j)
        s_.extents[j] = PieceExtent(fc.doc, &fonts, pieces_[j].font, pieces_[j].attr);
    for (Paragraph& p : paragraphs_) {
        const auto* text = reinterpret_cast<const uint8_t*>(Bytes() + p.from);
        const Piece* piece = pieces_.data() + p.firstPiece;
        runs.resize(p.pieceCount);
        for (uint32_t j = 0; j < p.pieceCount; ++j) {
            TextRun& r = runs[j];
            r = lastRun_;
            r.wNextBlock = 0;
            r.wNextOffset = j + 1 < p.pieceCount ? 1 : 0;
            r.wStyleLen = piece[j].length;
            r.wFont = piece[j].font;
            r.bAttr = piece[j].attr;
            r.bColor = piece[j].colour;
        }
        // The run that holds byte s, shortened to start there, and the runs after it.
        uint32_t j = 0;
        TextRun headRun{};
        auto runsFrom = [&](uint16_t s, FitSource* src) {
            while (piece[j].at + piece[j].length <= s) ++j;
            headRun = runs[j];
            headRun.wStyleLen = static_cast<uint16_t>(piece[j].at + piece[j].length - s);
            src->head = &headRun;
            src->after = j + 1 < p.pieceCount ? &runs[j + 1] : nullptr;
        };
        const uint16_t used = p.length;
        p.firstLine = static_cast<uint32_t>(lines_.size());
        BreakParam bp = start;
        bp.lLimit = bp.lRightIndent;
        head.UsedLen = used;
        FitSource first{&head, kFittedLine, text, text, ruler, ps, nullptr, true, &fonts};
        runsFrom(0, &first);
        uint16_t at = 0;
        if (!FitLineSource(fc, &bp, first)) {
            bp.bFitFlags |= BF_CHANGED;
            BreakParam probe = bp;
            uint16_t s = bp.Offset;
            lines_.push_back({0, s, static_cast<uint8_t>(bp.bFitFlags & kBreakFitBits)});
            for (;;) {
                rest.UsedLen = static_cast<uint16_t>(used - s);
                probe.lLimit = probe.lRightIndent;
                FitSource src{&rest, kFittedLine, text + s, text + s, ruler, ps, nullptr, false, &fonts};
                runsFrom(s, &src);
                if (FitLineSource(fc, &probe, src)) break;
                lines_.push_back({s, probe.Offset, static_cast<uint8_t>(probe.bFitFlags & kBreakFitBits)});
                s = static_cast<uint16_t>(s + probe.Offset);
            }
            at = s;
        }
        lines_.push_back({at, static_cast<uint16_t>(used - at), 0});
        p.lineCount = static_cast<uint32_t>(lines_.size()) - p.firstLine;
        p.fit = bp;
    }
    if (ruler) UnlockBlock(fc.heap, head.mhRuler);
    return !WindowGone(fc);
}

// 1 built, 0 the store could not take them (nothing changed), -1 the window went.
int16_t ParagraphLoad::Build() {
    const FitContext& fc = w_;
    EditState* es = fc.es;
    DocContext* doc = fc.doc;
    MemoryManager* heap = fc.heap;
    layout_ = LayoutPageSetup(es, fc.ps, &layoutCopy_);
    if (!Fit()) return -1;
    // Selection ends below a paragraph's first line move down with the lines it breaks into; one
    // on that first line has the walk break it line by line: from there on, the general way.
    size_t take = paragraphs_.size();
    if (fc.sel) {
        uint32_t a = fc.sel->dwLineA, b = fc.sel->dwLineB, number = es->dwCaretLine;
        for (size_t q = 0; q < paragraphs_.size(); ++q) {
            const uint32_t more = paragraphs_[q].lineCount - 1;
            if (more && (a == number || b == number)) {
                take = q;
                break;
            }
            if (more && a > number) a += more;
            if (more && b > number) b += more;
            number += more + 1;
        }
    }
    if (take == 0) return 0;
    if (take < paragraphs_.size()) {
        left_.assign(paragraphs_.begin() + static_cast<std::ptrdiff_t>(take), paragraphs_.end());
        lines_.resize(paragraphs_[take].firstLine);
        paragraphs_.resize(take);
    }
    const size_t n = lines_.size();
    // A line holds a run for each piece it meets.
    size_t runCount = 0;
    for (const Paragraph& p : paragraphs_) {
        uint32_t j = p.firstPiece;
        for (uint32_t k = 0; k < p.lineCount; ++k) {
            const Line& line = lines_[p.firstLine + k];
            while (pieces_[j].at + pieces_[j].length <= line.at) ++j;
            uint32_t e = j;
            while (pieces_[e].at + pieces_[e].length < static_cast<uint32_t>(line.at) + line.length) ++e;
            runCount += e - j + 1;
        }
    }
    std::vector<uint32_t>& lineSlots = s_.lineSlots;
    std::vector<uint32_t>& runSlots = s_.runSlots;
    // Each line's slot after the one before, the first near the last line's.
    lineSlots.assign(n, kHintTakenBefore);
    lineSlots[0] = 0;
    runSlots.assign(runCount, kHintTakenBefore);
    if (!TakeLineSlots(fc.hwnd, doc, es, heap, lineSlots.data(), n, lineSlots.data()) || WindowGone(fc))
        return WindowGone(fc) ? -1 : 0;
    runSlots[0] = lastRunPos_;
    if (!TakeRunSlots(fc.hwnd, doc, es, heap, runSlots.data(), runCount, runSlots.data()) || WindowGone(fc)) {
        if (WindowGone(fc)) return -1;
        GiveBackSlots(doc, heap, false, lineSlots.data(), n);
        return 0;
    }
    std::vector<uint16_t>& sizes = s_.sizes;
    sizes.resize(n);
    for (size_t i = 0; i < n; ++i) sizes[i] = lines_[i].length;
    std::vector<MemHandle>& blocks = s_.blocks;
    blocks.assign(n, 0);
    MemHandle lastRuler = last_.mhRuler;
    bool rulerCopied = false;
    const bool handsRuler = styled_ && (last_.fLineFlags & LF_RULER);
    if (handsRuler && keepRuler_) {
        MemHandle copy = 0;
        rulerCopied = CopyRuler(heap, last_.mhRuler, &copy) && copy;
        if (rulerCopied) lastRuler = copy;
    }
    if (GrowBlocks16(fc.hwnd, doc, heap, sizes.data(), n, textBefore_, blocks.data()) < n || WindowGone(fc)) {
        if (WindowGone(fc)) return -1;
        for (MemHandle h : blocks)
            if (h) FreeBlock(heap, h);
        if (rulerCopied) FreeBlock(heap, lastRuler);
        GiveBackSlots(doc, heap, false, lineSlots.data(), n);
        GiveBackSlots(doc, heap, true, runSlots.data(), runCount);
        return 0;
    }

    const uint16_t headFlags = SplitHeadFlags(last_, true);
    const uint16_t restFlags =
        static_cast<uint16_t>((headFlags & kContinuedFlags) | (LineShown(es, last_) ? LF_VISIBLE : 0));
    const MemHandle paragraphRuler = handsRuler ? last_.mhRuler : 0;
    std::vector<LineRecord>& records = s_.records;
    records.resize(n);
    // Each paragraph's height as one line, before it is broken.
    std::vector<uint16_t>& wholeHeights = s_.wholeHeights;
    wholeHeights.resize(paragraphs_.size());
    {
        RunCursor runs(heap, doc->hglbRunTable);
        size_t slot = 0;
        for (size_t q = 0; q < paragraphs_.size(); ++q) {
            const Paragraph& p = paragraphs_[q];
            const char* text = Bytes() + p.from;
            const Piece* piece = pieces_.data() + p.firstPiece;
            bool uniform = true;
            LineExtent whole;
            const LineExtent* extents = s_.extents.data() + p.firstPiece;
            for (uint32_t j = 0; j < p.pieceCount; ++j) {
                whole.Add(extents[j]);
                if (piece[j].font != piece[0].font ||
                    (piece[j].attr & kScriptBits) != (piece[0].attr & kScriptBits))
                    uniform = false;
            }
            LineRecord unbroken{};
            unbroken.fLineFlags = headFlags;
            SetLineHeight(es, &unbroken, whole);
            wholeHeights[q] = LineHeight(unbroken);
            uint32_t j = 0;
            for (uint32_t k = 0; k < p.lineCount; ++k) {
                const size_t i = p.firstLine + k;
                const Line& line = lines_[i];
                const uint32_t end = static_cast<uint32_t>(line.at) + line.length;
                while (piece[j].at + piece[j].length <= line.at) ++j;
                LineExtent extent;
                const uint32_t firstRun = runSlots[slot];
                for (uint32_t e = j;; ++e) {
                    const uint32_t from = std::max<uint32_t>(piece[e].at, line.at);
                    const uint32_t to = std::min<uint32_t>(piece[e].at + piece[e].length, end);
                    extent.Add(extents[e]);
                    const bool lastOfLine = piece[e].at + piece[e].length >= end;
                    if (TextRun* r = runs.At(PosBlock(runSlots[slot]), PosOffset(runSlots[slot]))) {
                        *r = TextRun{};
                        r->wKind = lastRun_.wKind;
                        r->wStyleLen = static_cast<uint16_t>(to - from);
                        r->bAttr = piece[e].attr;
                        r->bColor = piece[e].colour;
                        r->wFont = piece[e].font;
                        if (!lastOfLine) {
                            r->wNextBlock = PosBlock(runSlots[slot + 1]);
                            r->wNextOffset = PosOffset(runSlots[slot + 1]);
                        }
                    }
                    ++slot;
                    if (lastOfLine) break;
                }
                if (void* to = LockBlock(heap, blocks[i])) {
                    std::memcpy(to, text + line.at, line.length);
                    UnlockBlock(heap, blocks[i]);
                }
                LineRecord& l = records[i];
                l = LineRecord{};
                l.fLineFlags = k == 0 ? headFlags : restFlags;
                l.mhRuler = paragraphRuler;
                l.mhText = blocks[i];
                l.UsedLen = line.length;
                l.wFirstRunBlock = PosBlock(firstRun);
                l.wFirstRunOffset = PosOffset(firstRun);
                l.bLineMark = last_.bLineMark;
                // Heights as the walks give them: a paragraph left whole as one line, a head as its
                // runs make it, the rest as high as the head in one font and script, or else
                // measured without the spacing and the spacing added.
                if (p.lineCount == 1) {
                    l.wAscent = unbroken.wAscent;
                    l.wDescent = unbroken.wDescent;
                } else if (k == 0) {
                    SetLineHeight(es, &l, extent);
                } else if (uniform) {
                    l.wAscent = records[p.firstLine].wAscent;
                    l.wDescent = records[p.firstLine].wDescent;
                } else if (!(l.fLineFlags & LF_SPACINGMASK)) {
                    SetLineHeight(es, &l, extent);
                } else {
                    LineRecord bare = l;
                    bare.fLineFlags &= static_cast<uint16_t>(~LF_SPACINGMASK);
                    SetLineHeight(es, &bare, extent);
                    l.wAscent = bare.wAscent;
                    l.wDescent = bare.wDescent;
                    l.wAscent = static_cast<uint16_t>(l.wAscent + LineSpacingExtra(es, &l));
                }
                if (k + 1 < p.lineCount) {
                    // A break after a word ends its line softly, one inside a word not.
                    l.fLineFlags &= static_cast<uint16_t>(~LF_HARDEND);
                    const bool forced = line.fitBits & BF_FORCED;
                    if (forced || BreaksAfterCode(reinterpret_cast<const uint8_t*>(text), lines_[i + 1].at))
                        l.fLineFlags &= static_cast<uint16_t>(~LF_SOFTEND);
                    else
                        l.fLineFlags |= LF_SOFTEND;
                }
            }
        }
    }
    if (!LinkLineRecords(doc, heap, 0, 0, lineSlots.data(), records.data(), n)) return -1;
    if (handsRuler) {
        LineRecord* last = LockLineRecord(doc, heap, 0, 0);
        if (!last) return -1;
        if (rulerCopied) {
            last->mhRuler = lastRuler;
        } else {
            last->fLineFlags &= static_cast<uint16_t>(~LF_RULER);
            last->mhRuler = 0;
        }
        last_ = *last;
        UnlockLineRecord(doc, heap, 0);
    }
    return Settle();
}

// The caret, view, counts and undo list as each paragraph put in one by one leaves them: split off
// the last line, then broken into its lines from its start with the caret on its first line.
int16_t ParagraphLoad::Settle() {
    const std::vector<uint32_t>& lineSlots = s_.lineSlots;
    const std::vector<LineRecord>& records = s_.records;
    const std::vector<uint16_t>& wholeHeights = s_.wholeHeights;
    const FitContext& fc = w_;
    EditState* es = fc.es;
    DocContext* doc = fc.doc;
    MemoryManager* heap = fc.heap;
    const PageSetup* layout = layout_;
    const uint16_t lastHeight = LineHeight(last_);
    const auto undo = UndoOn(fc) ? CurrentLayoutHooks().undoAdjustForInsert : nullptr;
    // Plain paragraphs all put the caret at the same places on the last line and on their first.
    int32_t headX = 0, lastX = 0;
    if (!styled_) {
        const uint32_t scroll = es->dwScrollX;
        es->dwScrollX = 0;
        LineCursor lines(heap, doc->hglbLineTable, LineCursor::ToRead{});
        if (const LineRecord* first = lines.At(PosBlock(lineSlots[0]), PosOffset(lineSlots[0])))
            headX = LineColumnToX(doc, es, heap, layout, lineSlots[0], first, 0);
        lastX = LineColumnToX(doc, es, heap, fc.ps, 0, &last_, 0);
        es->dwScrollX = scroll;
    }
    auto noteHeight = [es](uint16_t h) {
        if (h == es->wCaretLineHeight) return;
        es->wCaretLineHeight = h;
        es->wStateFlags |= SF_HEIGHTCHANGED;
    };
    for (size_t q = 0; q < paragraphs_.size(); ++q) {
        const Paragraph& p = paragraphs_[q];
        const uint32_t headPos = lineSlots[p.firstLine];
        const uint16_t whole = wholeHeights[q];
        int64_t height = 0;
        for (uint32_t k = 0; k < p.lineCount; ++k) height += LineHeight(records[p.firstLine + k]);
        // Split off the last line.
        const uint32_t number = es->dwCaretLine;
        ++es->dwLineCount;
        AddDocHeight(es, whole);
        noteHeight(lastHeight);
        es->wCaretColumn = 0;
        es->dwScrollX = 0;
        ++es->dwCaretLine;
        es->dwCaretX =
            static_cast<uint32_t>(styled_ ? LineColumnToX(doc, es, heap, fc.ps, 0, &last_, 0) : lastX);
        if (es->wCaretLineTop + whole + lastHeight <= es->rcView.bottom) {
            es->wCaretLineTop = static_cast<int16_t>(es->wCaretLineTop + whole);
            es->qwViewOrigin = MakeInt64(Int64Value(es->qwViewOrigin) - whole);
        }
        if (styled_) {
            UpdateCaretContext(fc.hwnd, doc, es, heap, fc.sel, const_cast<PageSetup*>(fc.ps), &last_, 0, 0, 0,
                               1);
            if (WindowGone(fc)) return -1;
        }
        MarkRelayoutFromCaret(es);
        ScrollCaretXIntoView(es);
        if (es->wCaretLineTop + lastHeight > es->rcView.bottom) {
            int16_t top = static_cast<int16_t>(es->rcView.bottom - lastHeight);
            if (top < 0) top = 0;
            es->qwViewOrigin = MakeInt64(Int64Value(es->qwViewOrigin) - (top - es->wCaretLineTop));
            es->wCaretLineTop = top;
        }
        // Broken into its lines.
        const uint32_t lastNumber = es->dwCaretLine;
        const uint32_t more = p.lineCount - 1;
        es->wCaretLineBlock = PosBlock(headPos);
        es->wCaretLineOffset = PosOffset(headPos);
        es->dwCaretLine = number;
        es->dwLineCount += more;
        AddDocHeight(es, height - whole);
        if (undo) {
            BreakParam bp = p.fit;
            bp.dwLine = number;
            for (uint32_t k = 0; k < more; ++k) {
                const Line& line = lines_[p.firstLine + k];
                if (k) bp.bFitFlags = static_cast<uint8_t>((bp.bFitFlags & ~kBreakFitBits) | line.fitBits);
                bp.bFitFlags |= BF_CHANGED | BF_CONTINUATION;
                const auto moveLen = static_cast<uint16_t>(p.length - lines_[p.firstLine + k + 1].at);
                bp.Offset = line.length;
                if (line.length < moveLen)
                    bp.bFitFlags |= BF_LONGTAIL;
                else
                    bp.bFitFlags &= static_cast<uint8_t>(~BF_LONGTAIL);
                undo(doc, es, &bp, moveLen);
                ++bp.dwLine;
            }
        }
        if (more && fc.sel) {
            if (fc.sel->dwLineA > number) fc.sel->dwLineA += more;
            if (fc.sel->dwLineB > number) fc.sel->dwLineB += more;
        }
        if (styled_) {
            LineRecord head{};
            {
                LineCursor lines(heap, doc->hglbLineTable, LineCursor::ToRead{});
                const LineRecord* l = lines.At(PosBlock(headPos), PosOffset(headPos));
                if (!l) return -1;
                head = *l;
            }
            es->dwCaretX = static_cast<uint32_t>(LineColumnToX(doc, es, heap, layout, headPos, &head, 0));
            UpdateCaretContext(fc.hwnd, doc, es, heap, fc.sel, const_cast<PageSetup*>(layout), &head, 0, 0, 0,
                               1);
            if (WindowGone(fc)) return -1;
        } else {
            es->dwCaretX = static_cast<uint32_t>(headX - static_cast<int32_t>(es->dwScrollX));
            noteHeight(LineHeight(records[p.firstLine]));
        }
        if (more) {
            ScrollCaretXIntoView(es);
            MarkRelayoutFrom(es, es->dwCaretLine, es->wPage, PosBlock(headPos), PosOffset(headPos));
        }
        es->wCaretLineBlock = 0;
        es->wCaretLineOffset = 0;
        es->dwCaretLine = lastNumber + more;
        es->wCaretColumn = 0;
    }
    return 1;
}

} // namespace kw::rtc
