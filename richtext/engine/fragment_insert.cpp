#include "richtext/engine/fragment_insert.h"

#include <cstring>
#include <optional>

#include "richtext/engine/fields.h"
#include "richtext/engine/fragment_reader.h"
#include "richtext/engine/fragment_undo.h"
#include "richtext/engine/scrolling.h"
#include "richtext/engine/typing.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/caret_context.h"
#include "richtext/store/edit_record.h"
#include "richtext/store/font_table.h"
#include "richtext/store/layout_units.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/notify.h"
#include "richtext/store/notify_helpers.h"
#include "richtext/store/picture_lists.h"
#include "richtext/store/view_links.h"

namespace kw::rtc {

using namespace win16;

namespace {

constexpr uint16_t kParagraphFormat = LF_ALIGNMASK | LF_SPACINGMASK;

void AddDocHeight(EditState* es, int32_t delta) {
    if (delta) es->qwDocHeight = MakeInt64(Int64Value(es->qwDocHeight) + delta);
}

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

// A paragraph break at the caret that neither records nor repaints, in insert mode whatever the
// view's mode; the caret then stands on the tail.
bool BreakAtCaret(const FitContext& w) {
    EditState* es = w.es;
    const uint16_t mode = es->wViewFlags & VF_INSERT;
    es->wViewFlags |= VF_INSERT;
    const uint32_t before = es->dwLineCount;
    const int16_t ok = InsertBreak(w, 0, 1, 0, 1);
    es->wViewFlags = static_cast<uint16_t>((es->wViewFlags & ~VF_INSERT) | mode);
    return ok && es->dwLineCount == before + 1;
}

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

// The lines of the fragment at the caret; the Selection gets the inserted range. 1, or 0 on a
// failure, which leaves what went in so far.
int16_t InsertLines(FragmentReader& r, const CaretMark& at, uint32_t* headPos, bool* broke) {
    const FitContext& w = r.w;
    EditState* es = w.es;
    Selection* sel = w.sel;
    uint32_t caretPos = CaretLinePos(es);
    if (r.lines == 1) {
        uint16_t used = 0;
        WithLine(w, caretPos, [&](LineRecord* l) { used = l->UsedLen; });
        if (uint32_t{used} + r.NextLength() + 16 >= kMaxTypedLine) {
            if (!BreakAtCaret(w)) return 0;
            caretPos = PrevLine(w, CaretLinePos(es));
            es->wCaretColumn = at.column;
            *broke = true;
        }
        *headPos = caretPos;
        if (!InsertInto(r, caretPos, true, 2)) return 0;
        if (sel) {
            sel->dwLineA = sel->dwLineB = at.line;
            sel->wColumnB = at.column;
            sel->wColumnA = es->wCaretColumn;
        }
        return 1;
    }
    if (!BreakAtCaret(w)) return 0;
    const uint32_t tailPos = CaretLinePos(es);
    *headPos = PrevLine(w, tailPos);
    const uint16_t first = r.NextFlags();
    WithLine(w, *headPos, [&](LineRecord* head) {
        if (!(first & LF_HARDEND)) {
            if (!r.older)
                head->fLineFlags = static_cast<uint16_t>((head->fLineFlags & ~LF_HARDEND) | LF_SOFTEND);
            return;
        }
        // The first line ends a paragraph of the fragment: the head paragraph takes its format, as
        // it takes its ruler.
        auto format = [&](LineRecord* l, uint16_t mask) {
            l->fLineFlags = static_cast<uint16_t>((l->fLineFlags & ~mask) | (first & mask));
        };
        format(head, kParagraphFormat | LF_NOHEIGHT);
        ForOtherParagraphLines(w, *headPos, head, [&](LineRecord* l) { format(l, kParagraphFormat); });
    });
    es->wCaretColumn = at.column;
    if (!InsertInto(r, *headPos, false, r.firstState)) return 0;
    ProgressRecord progress{};
    const bool drawing = es->wStateFlags & SF_DRAWING;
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
        if (ok) ok = InsertInto(r, PackPos(b, o), false, r.firstState);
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
    WithLine(w, tailPos, [&](LineRecord* tail) { TidyRuns(w.doc, w.heap, tail); });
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

bool FragmentReader::BeginCurrent() {
    const uint8_t* head = frag.Take(12);
    if (!head) return false;
    lines = ReadU32(head + 4);
    layout = FragmentLayout{static_cast<uint16_t>(ReadU32(head + 8) >> 16),
                            static_cast<uint16_t>(ReadU32(head + 8))};
    if (layout.ParaData()) {
        const uint8_t* s = frag.Take(8);
        if (!s) return false;
        firstState = s[0];
        firstMark = s[4];
    } else {
        const uint8_t* s = frag.Take(4);
        if (!s) return false;
        const uint16_t word = ReadU16(s);
        firstState = word ? 1 : 2;
        firstMark = static_cast<uint8_t>(word);
    }
    const uint8_t* slots = frag.Take(28);
    const uint8_t* count = slots ? frag.Take(4) : nullptr;
    if (!count) return false;
    xDpi = ReadU16(slots);
    const uint16_t fontCount = ReadU16(count);
    const uint8_t* records = frag.Take(fontCount * 58ull);
    const uint8_t* colourCount = records ? frag.Take(4) : nullptr;
    const uint8_t* values = colourCount ? frag.Take(ReadU32(colourCount) * 4ull) : nullptr;
    if (!values || ReadU32(colourCount) > 0xFF) return false;
    if (lines == 0) return true;
    MarkDocumentModified(w.hwnd, w.es);
    EditState* es = w.es;
    FontTable* table = FontTableOf(w.doc);
    const uint8_t savedAttr = es->bCaretAttr;
    const uint16_t savedFont = es->wCaretFont;
    for (uint16_t i = 0; i < fontCount; ++i) {
        const uint8_t* rec = records + i * 58u;
        FontRecord font{};
        std::memcpy(&font.lf, rec + 4, sizeof font.lf);
        const auto size = static_cast<int16_t>(ReadU32(rec));
        if (size) font.lf.lfHeight = size;
        font.nSize = size;
        const auto style = static_cast<uint8_t>(ReadU32(rec + 54));
        es->bCaretAttr = style;
        const int16_t index = table ? FindOrAddFont(&font, style, size ? 2 : 1, table) : -1;
        if (index < 0) NotifyParent(w.hwnd, VXN_FONTTABLEFULL, es);
        fonts.push_back(index < 0 ? 0 : static_cast<uint16_t>(index));
    }
    es->bCaretAttr = savedAttr;
    es->wCaretFont = savedFont;
    // No colour is added to the document: one it does not hold comes out in colour 0.
    const auto* table2 = static_cast<const COLORREF*>(w.doc->lpColorTable);
    const uint16_t docColours = table2 ? es->wColorCount : 0;
    for (uint32_t i = 0; i < ReadU32(colourCount); ++i) {
        uint8_t mapped = 0;
        if (layout.V1(0x1400)) {
            mapped = i < docColours ? static_cast<uint8_t>(i) : 0;
        } else {
            const COLORREF value = ReadU32(values + i * 4);
            for (uint16_t c = 0; c < docColours; ++c)
                if (table2[c] == value) {
                    mapped = static_cast<uint8_t>(c);
                    break;
                }
        }
        colours.push_back(mapped);
    }
    return true;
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

int16_t FragmentReader::InsertCurrentLine(uint32_t pos, LineRecord* line, bool keepEnd, uint8_t state) {
    const uint8_t* h = frag.Take(layout.LineHeader());
    if (!h) return 0;
    const uint16_t length = ReadU16(h);
    uint16_t flags = ReadU16(h + 6);
    if (layout.hi == 1) {
        uint16_t clear = 0;
        if (layout.lo < 0x0C00 || layout.lo == 0x0C20) clear |= LF_PROTECTED;
        if (layout.lo < 0x0E00) clear |= 0x0040;
        if (layout.lo < 0x1900) clear |= LF_NOHEIGHT;
        flags &= static_cast<uint16_t>(~clear);
        line->fLineFlags &= static_cast<uint16_t>(~clear);
    }
    if (!layout.ParaData()) flags &= static_cast<uint16_t>(~LF_PARADATA);
    NewLineFlags(line, flags, keepEnd, 0);
    if (layout.ParaData() && state != 2) {
        line->bLineState = h[9];
        line->bLineMark = h[8];
    }
    LineFill fill(w, line);
    if (!fill.Open(length)) return 0;
    std::vector<RulerEntry> entries;
    uint8_t spare = 0;
    const bool shortEntries = layout.RulerEntry() == 4;
    if (flags & LF_RULER) {
        const uint8_t* c = frag.Take(2);
        if (!c) return 0;
        spare = c[1];
        PageSetup copy;
        const PageSetup* ps = LayoutPageSetup(w.es, w.ps, &copy);
        const int32_t dpi = ps && ps->wLayoutDpiX ? ps->wLayoutDpiX : 1;
        for (uint8_t i = 0; i < c[0]; ++i) {
            const uint8_t* e = frag.Take(layout.RulerEntry());
            if (!e) return 0;
            RulerEntry entry{};
            if (shortEntries) {
                entry.lPos = ReadU16(e);
                entry.lPosDoc = (entry.lPos * static_cast<int32_t>(w.es->wUnit) * 10 + 5) / (dpi * 10);
                entry.bKind = e[2];
            } else {
                std::memcpy(&entry, e, sizeof entry);
            }
            entries.push_back(entry);
        }
    }
    if (flags & LF_PARADATA) {
        const uint8_t* n = frag.Take(4);
        const uint8_t* bytes = n ? frag.Take(ReadU32(n)) : nullptr;
        if (!bytes) return 0;
        const MemHandle data = AllocBlock(w.heap, ReadU32(n));
        auto* p = data ? static_cast<uint8_t*>(LockBlock(w.heap, data)) : nullptr;
        if (p) {
            std::memcpy(p, bytes, ReadU32(n));
            UnlockBlock(w.heap, data);
            if ((line->fLineFlags & LF_PARADATA) && line->mhParaData) FreeBlock(w.heap, line->mhParaData);
            line->mhParaData = data;
            line->fLineFlags |= LF_PARADATA;
        } else if (data) {
            FreeBlock(w.heap, data);
        }
    }
    bool demoted = false;
    if (!CurrentRuns(fill, &demoted)) return 0;
    fill.Close();
    SkipLineEnds(flags, line);
    return PutRuler(pos, line, std::move(entries), spare, shortEntries,
                    (flags & LF_RULER) && (flags & LF_HARDEND) && !demoted);
}

int16_t FragmentReader::CurrentRuns(LineFill& fill, bool* demoted) {
    EditState* es = w.es;
    const bool shortRuns = layout.ShortRuns();
    bool inField = false;
    for (;;) {
        const uint8_t* run = frag.Take(shortRuns ? 11 : 12);
        if (!run) return 0;
        const uint16_t kind = shortRuns ? run[4] : ReadU16(run + 4);
        if (kind >= RK_LINE) {
            if (!CurrentObject(fill, kind, run)) return 0;
        } else {
            const uint16_t length = shortRuns ? ReadU16(run + 5) : ReadU16(run + 6);
            const uint8_t* bytes = text.Take(length);
            if (!bytes) return 0;
            uint16_t own = kind;
            if (kind == RK_TEXT2 && !inField) {
                own = RK_TEXT;
                *demoted = true;
            }
            if (kind == RK_TAB && length && bytes[0] == TC_FIELDBEGIN) inField = true;
            es->bCaretAttr = shortRuns ? run[7] : run[8];
            uint8_t colour = shortRuns ? run[8] : run[9];
            MapColour(&colour);
            es->bCaretColor = colour;
            es->wCaretFont = MapFont(shortRuns ? ReadU16(run + 9) : ReadU16(run + 10));
            es->wCaretObject = own;
            if (!fill.Text(bytes, length)) return 0;
        }
        if (ReadU16(run + 2) == 0) return 1;
    }
}

int16_t FragmentReader::CurrentObject(LineFill& fill, uint16_t kind, const uint8_t* run) {
    (void)run;
    EditState* es = w.es;
    // The record's style is the caret style of its run, mapped onto this document's tables.
    auto style = [&](uint8_t* rec) {
        MapColour(&rec[1]);
        const uint16_t font = MapFont(ReadU16(rec + 2));
        rec[2] = static_cast<uint8_t>(font);
        rec[3] = static_cast<uint8_t>(font >> 8);
        es->bCaretAttr = rec[0];
        es->bCaretColor = rec[1];
        es->wCaretFont = font;
        es->wCaretObject = kind;
    };
    if (kind == RK_LINE) {
        const uint8_t* src = frag.Take(16);
        if (!src || !text.Take(1)) return 0;
        uint8_t rec[16];
        std::memcpy(rec, src, sizeof rec);
        style(rec);
        const MemHandle record = SegmentRecord(rec, ReadU32(src + 12));
        if (!record) return 0;
        if (fill.Object(TC_LINE, record, ReadU16(rec + 6), ReadU16(rec + 8))) return 1;
        DropRecord(kind, record);
        return 0;
    }
    if (kind == RK_PICTURE) {
        const uint32_t size = layout.PictureRecord();
        const uint8_t* src = frag.Take(size);
        if (!src) return 0;
        uint8_t rec[36] = {};
        std::memcpy(rec, src, size);
        if (size < 36 && layout.V1(0x1600)) rec[20] = rec[21] = 0;
        HGLOBAL dib = 0;
        HMETAFILE metafile = 0;
        if (layout.BitmapData()) {
            dib = BitmapData();
        } else {
            const uint8_t* n = frag.Take(4);
            if (!n) return 0;
            if (ReadU16(rec + 22) != 0) {
                const uint8_t* bits = frag.Take(ReadU32(n));
                if (!bits) return 0;
                metafile = MetafileFromBits(bits, ReadU32(n));
            } else if (ReadU32(n) != 0) {
                const uint32_t bytes = FragmentDibBytes(frag.data + frag.at, frag.size - frag.at);
                const uint8_t* bits = bytes ? frag.Take(bytes) : nullptr;
                if (!bits) return 0;
                dib = GlobalBlockOf(bits, bytes);
            }
        }
        if (!text.Take(1)) {
            FreePictureHandles(dib, metafile);
            return 0;
        }
        style(rec);
        const MemHandle record = PictureRecord(rec, dib, metafile);
        if (!record) return 0;
        if (!fill.Object(TC_PICTURE, record, ReadU16(rec + 6), ReadU16(rec + 8))) {
            DropRecord(kind, record);
            return 0;
        }
        KeepPicture(record, dib, metafile);
        return 1;
    }
    if (kind == RK_OBJECT) {
        const uint8_t* src = frag.Take(14);
        const uint8_t* tail = src ? frag.Take(6) : nullptr;
        if (!tail || !frag.Take(ReadU32(tail + 2)) || !text.Take(1)) return 0;
        uint8_t rec[14];
        std::memcpy(rec, src, sizeof rec);
        std::memset(rec + 10, 0, 4);
        style(rec);
        const MemHandle record = HeapCopy(rec, sizeof rec);
        if (!record) return 0;
        if (fill.Object(TC_OBJECT, record, 0, 0)) return 1;
        DropRecord(kind, record);
        return 0;
    }
    const uint32_t size = layout.FieldRecord();
    const uint8_t* src = frag.Take(size);
    if (!src) return 0;
    uint8_t rec[12] = {};
    std::memcpy(rec, src, size);
    if (size == 9) rec[10] = 1;
    const uint16_t length = ReadU16(rec + 6);
    const uint8_t* name = text.Take(length);
    if (!name) return 0;
    const uint16_t options = ReadU16(rec + 8);
    PageSetup copy;
    const PageSetup* ps = LayoutPageSetup(es, w.ps, &copy);
    if ((!(options & 0x08) || (options & 0x80)) && xDpi && ps && ps->wLayoutDpiX && xDpi != ps->wLayoutDpiX) {
        const auto width = static_cast<uint16_t>(uint32_t{ReadU16(rec + 4)} * ps->wLayoutDpiX / xDpi);
        rec[4] = static_cast<uint8_t>(width);
        rec[5] = static_cast<uint8_t>(width >> 8);
    }
    style(rec);
    std::vector<uint8_t> bytes(rec, rec + sizeof rec);
    bytes.insert(bytes.end(), name, name + length);
    if (!SetFieldName(w.doc, es, w.heap, reinterpret_cast<const char*>(name), length, kind)) return 0;
    const MemHandle record = HeapCopy(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (!record) return 0;
    if (fill.Object(TC_FIELD, record, 0, 0)) return 1;
    DropRecord(kind, record);
    return 0;
}

int16_t InsertFragment(const FitContext& w, const uint8_t* fragment, uint32_t fragSize, const uint8_t* text,
                       uint32_t textSize, int16_t fUndo) {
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
    ParagraphSnapshot before;
    if (fUndo) before = TakeParagraphSnapshot(w);
    const uint16_t drawing = es->wStateFlags & SF_DRAWING;
    es->wStateFlags &= static_cast<uint16_t>(~SF_DRAWING);
    uint32_t headPos = CaretLinePos(es);
    bool broke = false;
    const int16_t ok = InsertLines(r, at, &headPos, &broke);
    at.Restore(es, headPos);
    es->wStateFlags |= drawing;
    if (!ok) return 0;
    if (fUndo && w.sel) {
        // The break a long line needed goes with the text.
        Selection range = *w.sel;
        if (broke) {
            range.dwLineA = at.line + 1;
            range.wColumnA = 0;
        }
        RecordFragmentInsert(w, range, std::move(before));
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
    }
    MarkRelayoutFrom(es, es->dwCaretLine, es->wPage, es->wCaretLineBlock, es->wCaretLineOffset);
    RememberViewTop(w.doc, es, w.heap);
    RefreshView(w.hwnd, es, 0);
    if (es->wStateFlags & SF_DRAWING) {
        if (View().updateVScrollBar) View().updateVScrollBar(w.hwnd, w.doc, es, w.heap);
        DrawStatusNumbers(w.hwnd, es);
    }
    return 1;
}

} // namespace kw::rtc
