// The walk over an engine window's lines: paragraph formats, rulers, runs, pictures and fields
// as writer messages.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "richtext/engine/services_files.h"
#include "richtext/engine/services_print.h"
#include "richtext/files/rtf/rtf_export.h"
#include "richtext/print/pictures/picture_object.h"
#include "richtext/store/caret_context.h"
#include "richtext/store/field_record.h"
#include "richtext/store/font_table.h"
#include "richtext/store/module_data.h"
#include "richtext/store/paragraph_flags.h"
#include "richtext/store/ruler_block.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc {

using namespace win16;

// Converts a length at perInch units to the inch into twips, of which an inch has 1440. The sum is
// carried out in tenths, and the 5 takes the sign of the value; the division then cuts toward
// zero. At 1000 units an inch, 500 gives 7200005 / 10000 = 720. A perInch of zero or less gives 0
// instead of a division by zero.
int32_t RtfTwips(int32_t value, int32_t perInch) {
    if (perInch <= 0) return 0;
    const int64_t n = static_cast<int64_t>(value) * 14400 + (value < 0 ? -5 : 5);
    return static_cast<int32_t>(n / (10 * static_cast<int64_t>(perInch)));
}

namespace {

// Half-points are 144 to the inch, so 1440 is that number in tenths: 10 pixels at 96 to the inch
// give 14405 / 960 = 15, which is 7.5 points.
int32_t HalfPoints(int32_t pixels, int32_t perInch) {
    if (perInch <= 0) return 0;
    const int64_t n = static_cast<int64_t>(pixels) * 1440 + (pixels < 0 ? -5 : 5);
    return static_cast<int32_t>(n / (10 * static_cast<int64_t>(perInch)));
}

// An inch is 2540 hundredths of a millimetre, again carried in tenths: 96 pixels at 96 to the inch
// give 2438405 / 960 = 2540.
int32_t HundredthsMm(int32_t pixels, int32_t perInch) {
    if (perInch <= 0) return 0;
    return static_cast<int32_t>((static_cast<int64_t>(pixels) * 25400 + 5) /
                                (10 * static_cast<int64_t>(perInch)));
}

// What the helpers below share while one body is written. A zero answer from the filter window
// makes Send false, and the helpers hand that false up until ExportRtfBody gives up with 0. The
// page set-up and the request are held by reference, so both must outlive the walk. WriteLine
// takes the walk as changeable because it keeps lastRulerHandle up to date.
struct Walk {
    HWND hwnd;
    DocContext* doc;
    EditState* es;
    MemoryManager* heap;
    const PageSetup& ps;
    const RtfExportRequest& rq;
    MemHandle lastRulerHandle = 0; // the last ruler written since the last \\pard

    bool Send(UINT msg, LPARAM lParam = 0) const { return SendMessage(rq.filter, msg, rq.mode, lParam) != 0; }
    // Readers reset tab stops and indents at \\pard, so the next paragraph writes its ruler again.
    bool Pard() {
        lastRulerHandle = 0;
        return Send(RTFM_PARD);
    }
    // SendMessage returns only when the receiver has answered, so a record on the caller's stack,
    // and the text it points to, need to last no longer than this call.
    template <class T> bool SendRecord(UINT msg, const T& record) const {
        return Send(msg, reinterpret_cast<LPARAM>(&record));
    }
    int32_t Twips(int32_t documentUnits) const { return RtfTwips(documentUnits, es->wUnit); }
};

// Tab stops and indents of a ruler, in entry order; *closes when a stop closes its line.
bool WriteRuler(const Walk& w, MemHandle mhRuler, bool* closes) {
    // A ruler that cannot be locked is passed over as if written, so the rest of the document
    // still goes out.
    const auto* ruler = static_cast<const uint8_t*>(LockBlock(w.heap, mhRuler));
    if (!ruler) return true;
    const uint8_t count = RulerEntriesInBlock(ruler);
    bool ok = true, leftWritten = false;
    int32_t leftPos = 0;
    // In RTF a tab's kind is a keyword in front of the \\tx it applies to, so the kind has to be
    // sent first. Kind 0 sends no keyword, which leaves a plain left tab.
    auto tab = [&](UINT kind, int32_t pos) {
        return (!kind || w.Send(kind)) && w.Send(RTFM_TX, w.Twips(pos));
    };
    for (uint8_t i = 0; ok && i < count; ++i) {
        const RulerEntry e = *RulerEntryAt(ruler, i);
        switch (e.bKind) {
        case RULER_RIGHTTAB: ok = tab(RTFM_TQR, e.lPosDoc); break;
        case RULER_DECIMALTAB: ok = tab(RTFM_TQDEC, e.lPosDoc); break;
        case RULER_CENTRETAB: ok = tab(RTFM_TQC, e.lPosDoc); break;
        // The marker is written as a plain stop at its position too. The flag is only set here and
        // not cleared, so the caller has to start it at false.
        case RULER_ENDMARKER:
            *closes = true;
            ok = tab(0, e.lPosDoc);
            break;
        case RULER_LEFTINDENT:
            // A first-line indent that came earlier may have written the left indent already; then
            // just the position is noted.
            if (!leftWritten) ok = w.Send(RTFM_LI, w.Twips(e.lPosDoc));
            leftWritten = true;
            leftPos = e.lPosDoc;
            break;
        case RULER_RIGHTINDENT:
            // The ruler keeps the right indent as a position from the left edge of the text, while
            // \\ri is a distance from the right edge: with a text width of 6000, position 5500 is
            // written as 500 units.
            ok = w.Send(RTFM_RI, w.Twips(static_cast<int16_t>(w.es->wTextWidthDoc - e.lPosDoc)));
            break;
        case RULER_FIRSTINDENT:
            if (!leftWritten) {
                for (uint8_t j = i + 1; j < count; ++j) {
                    const RulerEntry* left = RulerEntryAt(ruler, j);
                    if (left->bKind != RULER_LEFTINDENT) continue;
                    ok = w.Send(RTFM_LI, w.Twips(left->lPosDoc));
                    leftWritten = true;
                    leftPos = left->lPosDoc;
                    break;
                }
            }
            ok = ok && w.Send(RTFM_FI, w.Twips(e.lPosDoc - leftPos));
            break;
        default: ok = tab(0, e.lPosDoc); break;
        }
    }
    // A refused message ends the loop rather than the function, so the block is unlocked on that
    // path as well.
    UnlockBlock(w.heap, mhRuler);
    return ok;
}

// Sends a picture at its natural size together with a percentage that brings it to the size shown.
// A missing object, or one with neither a metafile nor a usable bitmap, is left out and counts as
// success.
bool WritePicture(const Walk& w, MemHandle mhObject) {
    PictureObject p{};
    const auto* rec = mhObject ? static_cast<const PictureObject*>(LockBlock(w.heap, mhObject)) : nullptr;
    if (!rec) return true;
    // The record is copied so that its block is unlocked before the filter is called.
    p = *rec;
    UnlockBlock(w.heap, mhObject);
    // A foreign device context is borrowed and must not be released here; one taken from the
    // window is given back as soon as the resolution is read. With neither, 96 dots an inch are
    // assumed.
    HDC dc = w.es->hdcForeign ? w.es->hdcForeign : GetDC(w.hwnd);
    const int32_t dpiX = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96,
                  dpiY = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc && !w.es->hdcForeign) ReleaseDC(w.hwnd, dc);
    const int32_t shownHeight = p.ascent + p.descent;
    // An object without a natural size is described by its shown size, and its scale below then
    // comes out as 0.
    const int32_t width = p.naturalWidth ? p.naturalWidth : p.width;
    const int32_t height = p.naturalHeight ? p.naturalHeight : shownHeight;
    RtfPictureRecord r{};
    // The same size goes out in two units: 192 pixels at 96 to the inch are 5080 hundredths of a
    // millimetre and 2880 twips.
    r.width = static_cast<int16_t>(HundredthsMm(width, dpiX));
    r.height = static_cast<int16_t>(HundredthsMm(height, dpiY));
    r.goalWidth = static_cast<int16_t>(RtfTwips(width, dpiX));
    r.goalHeight = static_cast<int16_t>(RtfTwips(height, dpiY));
    // 0 stands for no scaling, which PictureSide in the import reads the same way. A natural width
    // of 200 shown as 100 gives 50.
    r.scaleX = static_cast<int16_t>(p.width == width || width == 0 ? 0 : p.width * 100 / width);
    r.scaleY = static_cast<int16_t>(shownHeight == height || height == 0 ? 0 : shownHeight * 100 / height);
    if (p.metafile) {
        r.metafile = p.metafile;
        return w.SendRecord(RTFM_PICTMETAFILE, r);
    }
    if (!p.dib) return true;
    // This bitmap is made just for the message and deleted after it, whether or not the message
    // was taken.
    r.bitmap = DibToBitmap(p.dib, 0);
    if (!r.bitmap) return true;
    const bool ok = w.SendRecord(RTFM_PICTBITMAP, r);
    DeleteObject(r.bitmap);
    return ok;
}

// Writes a field as a group with an instruction and, where there is one, a result. Its block holds
// a FieldRecord followed directly by wTextLen bytes of text. For a linked field that text is the
// name between two enclosing characters; for the others it is the content itself.
bool WriteField(const Walk& w, uint16_t id, MemHandle mhObject) {
    const auto* rec = mhObject ? static_cast<const uint8_t*>(LockBlock(w.heap, mhObject)) : nullptr;
    if (!rec) return true;
    FieldRecord f{};
    std::memcpy(&f, rec, sizeof f);
    const std::string text(reinterpret_cast<const char*>(rec) + sizeof f, f.wTextLen);
    UnlockBlock(w.heap, mhObject);
    if (!w.Send(RTFM_FIELD)) return false;
    if ((f.fOptions & FO_MULTILINE) && !w.Send(RTFM_FLDMULI)) return false;
    // The fixed width is in layout pixels, hence the layout resolution rather than the document
    // unit.
    if ((f.fOptions & FO_FIXEDWIDTH) && !w.Send(RTFM_FLDWIDTH, RtfTwips(f.wFixedWidth, w.ps.wLayoutDpiX)))
        return false;
    RtfRunRecord r{};
    FillRunRecord(w.doc, w.ps, w.rq, f.wFont, f.bColor, &r);
    // Instruction and result share the field's format, so each is a copy of one record with its
    // own text. The copy just points to the text, and an empty text is sent as a null pointer.
    auto with = [&r](const char* p, size_t n) {
        RtfRunRecord copy = r;
        copy.text = n ? const_cast<char*>(p) : nullptr;
        copy.textLength = static_cast<int32_t>(n);
        return copy;
    };
    if (f.fOptions & FO_LINKED) {
        // The enclosing characters are dropped, so \"{NAME}\" goes out as \"NAME\"; the import
        // puts braces back around it. A text shorter than two bytes gives an empty instruction.
        const size_t n = text.size() >= 2 ? text.size() - 2 : 0;
        if (!w.SendRecord(RTFM_FLDINST, with(text.data() + 1, n))) return false;
        // Without a stored value the field gets no result group at all. The answer is kept until
        // the value's block is unlocked.
        if (const MemHandle value = FindFieldValue(w.doc, w.es, id)) {
            const auto* v = static_cast<const char*>(LockBlock(w.heap, value));
            const bool ok = !v || w.SendRecord(RTFM_FLDRSLT, with(v, std::strlen(v)));
            if (v) UnlockBlock(w.heap, value);
            if (!ok) return false;
        }
    } else {
        // A field that is not linked is known by its number alone, such as \"VXF300\" for 300, and
        // its text is sent as the result only when it has a fixed width.
        const std::string instruction = "VXF" + std::to_string(id);
        if (!w.SendRecord(RTFM_FLDINST, with(instruction.data(), instruction.size()))) return false;
        if (!w.SendRecord(RTFM_FLDRSLT, with(text.data(), f.wFixedWidth ? text.size() : 0))) return false;
    }
    return w.Send(RTFM_ENDFIELD);
}

// A half-open range of columns, from inclusive and to exclusive. A bound counts only when its clip
// flag is set, so a default span covers the whole line.
struct LineSpan {
    uint16_t from = 0;
    uint16_t to = 0xFFFF;
    bool clipFirst = false, clipLast = false;
};

// The runs of one line; *lineEnds is false when the document's end mark was its last run's only
// character.
bool WriteRuns(const Walk& w, const LineRecord& line, const LineSpan& span, bool finalLine, bool* lineEnds) {
    // Text runs of a line whose text cannot be locked are left out, but its tabs and objects are
    // still written.
    const auto* bytes = line.mhText ? static_cast<const char*>(LockBlock(w.heap, line.mhText)) : nullptr;
    bool ok = true;
    // The document's final line ends with the end mark, which is no text.
    const uint32_t used = finalLine && line.UsedLen ? line.UsedLen - 1u : line.UsedLen;
    RunCursor runs(w.heap, w.doc->hglbRunTable);
    uint16_t b = line.wFirstRunBlock, o = line.wFirstRunOffset;
    uint32_t column = 0;
    // Offset 0 ends the chain of runs; the step limit ends the walk should the chain run in a
    // circle.
    for (uint32_t steps = 0, limit = RunWalkLimit(w.doc->hglbRunTable); ok && o && steps < limit; ++steps) {
        const TextRun* p = runs.At(b, o);
        if (!p) break;
        // Copied because the cursor is released before the filter is called.
        const TextRun run = *p;
        // An object fills one column whatever its length field says.
        const uint32_t length = IsObjectKind(run.wKind) ? 1 : run.wStyleLen;
        const uint32_t end = column + length;
        // The run is taken when it overlaps the span. With a span of 5 to 10, a run over columns 3
        // to 8 is cut to 5 to 8, while one that starts at 10 is left out.
        bool take = (!span.clipFirst || end > span.from) && (!span.clipLast || column < span.to);
        uint32_t from = span.clipFirst ? std::max<uint32_t>(column, span.from) : column;
        uint32_t to = span.clipLast ? std::min<uint32_t>(end, span.to) : end;
        to = std::min(to, used);
        if (take) {
            runs.Release();
            if (IsTextKind(run.wKind)) {
                if (finalLine && run.wNextOffset == 0 && run.wStyleLen == 1) *lineEnds = false;
                if (to > from && bytes) {
                    RtfRunRecord r{};
                    FillRunRecord(w.doc, w.ps, w.rq, run.wFont, run.bColor, &r);
                    r.text = const_cast<char*>(bytes + from);
                    r.textLength = static_cast<int32_t>(to - from);
                    ok = w.SendRecord(RTFM_TEXTRUN, r);
                }
            } else if (run.wKind == RK_TAB) {
                // A field's marks stand in kind-1 runs too; RTF has nothing for them.
                const char c = bytes && column < line.UsedLen ? bytes[column] : '\t';
                if (c != TC_FIELDBEGIN && c != TC_FIELDEND) {
                    RtfRunRecord r{};
                    FillRunRecord(w.doc, w.ps, w.rq, run.wFont, run.bColor, &r);
                    ok = w.SendRecord(RTFM_TAB, r);
                }
            } else if (run.wKind == RK_PICTURE) {
                ok = WritePicture(w, run.mhObject);
            } else if (run.wKind >= RK_FIELD) {
                // Kinds 3 and 4 are one-byte marks: their style bytes are no record to read.
                ok = WriteField(w, run.wKind, run.mhObject);
            }
        }
        // Runs outside the span move the column on too, for the columns count from the start of
        // the line.
        column = end;
        if (run.wNextOffset == 0) break;
        b = run.wNextBlock;
        o = run.wNextOffset;
    }
    runs.Release();
    if (bytes) UnlockBlock(w.heap, line.mhText);
    return ok;
}

// Writes the paragraph settings first, then the content, then the break, and a page break last.
// Spans of the selection cut the content but not the settings.
bool WriteLine(Walk& w, const LineRecord& line, const LineSpan& span, bool finalLine, bool lastOfRange) {
    static constexpr UINT kAlign[] = {RTFM_QL, RTFM_QR, RTFM_QC, RTFM_QJ};
    if (!w.Send(kAlign[line.fLineFlags & LF_ALIGNMASK])) return false;
    // RTF counts 240 twips to a line, so 360 is one and a half and 480 is double. Single spacing
    // is not sent, being what \\pard leaves.
    const uint16_t spacing = (line.fLineFlags & LF_SPACINGMASK) >> LF_SPACINGSHIFT;
    if (spacing == 1 && !w.Send(RTFM_SL, 360)) return false;
    if (spacing == 2 && !w.Send(RTFM_SL, 480)) return false;
    bool closes = false;
    if ((line.fLineFlags & LF_RULER) && line.mhRuler) {
        // The ruler last written still holds for the reader, so it is not sent again for a further
        // line of the same paragraph. Whether it closes the line must still be found out, which
        // the other branch does without writing.
        if (line.mhRuler != w.lastRulerHandle) {
            if (!WriteRuler(w, line.mhRuler, &closes)) return false;
            w.lastRulerHandle = line.mhRuler;
        } else if (const auto* r = static_cast<const uint8_t*>(LockBlock(w.heap, line.mhRuler))) {
            for (uint8_t i = 0, n = RulerEntriesInBlock(r); i < n; ++i)
                if (RulerEntryAt(r, i)->bKind == RULER_ENDMARKER) closes = true;
            UnlockBlock(w.heap, line.mhRuler);
        }
    } else {
        w.lastRulerHandle = 0;
    }
    // Both end flags together mean a line break inside the paragraph; the hard end alone, or a
    // ruler that closes the line, ends the paragraph.
    const bool breakEnd = (line.fLineFlags & LF_HARDEND) && (line.fLineFlags & LF_SOFTEND);
    const bool ends = (line.fLineFlags & LF_HARDEND) || closes;
    // An empty line has no run to carry a format, so the break message takes a record with it: the
    // format of the line's first run, or font 0 and colour 0 when there is none or it is an
    // object.
    if (line.UsedLen == 0) {
        RtfRunRecord r{};
        uint16_t font = 0;
        int16_t colour = 0;
        {
            RunCursor runs(w.heap, w.doc->hglbRunTable);
            if (const TextRun* first =
                    line.wFirstRunOffset ? runs.At(line.wFirstRunBlock, line.wFirstRunOffset) : nullptr;
                first && !IsObjectKind(first->wKind)) {
                font = first->wFont;
                colour = first->bColor;
            }
        }
        FillRunRecord(w.doc, w.ps, w.rq, font, colour, &r);
        if (ends && breakEnd && !w.SendRecord(RTFM_LINE, r)) return false;
        // The last line of the range gets no \\par, which would add an empty paragraph on reading.
        // After any other, \\pard clears the settings before the next paragraph writes its own.
        if (ends && !breakEnd && !lastOfRange && (!w.SendRecord(RTFM_PAR, r) || !w.Pard())) return false;
    } else {
        bool lineEnds = true;
        if (!WriteRuns(w, line, span, finalLine, &lineEnds)) return false;
        if (ends && lineEnds) {
            if (breakEnd) {
                if (!w.Send(RTFM_LINE)) return false;
            } else if (!lastOfRange && (!w.Send(RTFM_PAR) || !w.Pard())) {
                return false;
            }
        }
    }
    return !(line.fLineFlags & LF_PAGEEND) || w.Send(RTFM_PAGE);
}

} // namespace

// Turns a font index and a colour into the record of a run. A font outside the map is sent as
// number 0, and a font the table does not have leaves size and attributes at 0.
void FillRunRecord(DocContext* doc, const PageSetup& ps, const RtfExportRequest& rq, uint16_t fontIndex,
                   int16_t colour, RtfRunRecord* out) {
    *out = RtfRunRecord{};
    out->colour = colour;
    out->font = static_cast<int16_t>(rq.fontMap && fontIndex < rq.fontMapCount ? rq.fontMap[fontIndex] : 0);
    LockedFontEntry e(FontTableOf(doc), fontIndex);
    if (!e) return;
    const uint8_t style = e.key()->bStyle;
    out->attributes =
        static_cast<uint16_t>(((style & 0x01) ? kRtfBold : 0) | ((style & 0x02) ? kRtfUnderline : 0) |
                              ((style & 0x04) ? kRtfItalic : 0) | ((style & 0x08) ? kRtfStrike : 0));
    // The table keeps quarter-points and RTF wants half-points: 48 becomes 24, a 12-point font.
    out->size = static_cast<int16_t>(e.key()->nSize / 2);
    // Raised and lowered text is moved by half the character height without its internal leading:
    // ascent 15 and leading 3 give 6 pixels, or 9 half-points at 96 to the inch.
    if (style & 0x30) {
        const TEXTMETRIC& tm = e->PrinterHalf.tm;
        const auto shift =
            static_cast<int16_t>(HalfPoints((tm.tmAscent - tm.tmInternalLeading) / 2, ps.wLayoutDpiY));
        if (style & 0x20) out->raise = shift;
        if (style & 0x10) out->lower = shift;
    }
}

// Walks the whole document or the selection line by line. Returns 1 when the walk ends and 0 when
// the filter refuses a message or the document's last line cannot be read.
int16_t ExportRtfBody(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, const PageSetup* given,
                      ProgressRecord* progress, const RtfExportRequest& rq) {
    PageSetup ps{};
    if (given)
        ps = *given;
    else
        ReadPageSetup(es->wPageSetupIndex, &ps, EngineModule().lpPageSetupTable);
    Walk w{hwnd, doc, es, heap, ps, rq};
    if (!w.Pard()) return 0;
    const bool selection = (rq.flags & kRtfExportSelection) != 0;
    uint16_t b = 0, o = 0;
    uint32_t count = es->dwLineCount;
    LineSpan first, last;
    // Position 0, 0 is the document's last line, and its next link leads round to the first. The
    // loop below knows the end of the document by the same position.
    if (!selection) {
        LineCursor lines(heap, doc->hglbLineTable);
        const LineRecord* end = lines.At(0, 0);
        if (!end) return 0;
        b = end->wNextBlock;
        o = end->wNextOffset;
    } else {
        const Selection& s = rq.range;
        // A selection may have been made backwards, so its ends are put in order by line and then
        // by column.
        const bool aFirst = s.dwLineA < s.dwLineB || (s.dwLineA == s.dwLineB && s.wColumnA < s.wColumnB);
        const uint32_t lo = aFirst ? s.dwLineA : s.dwLineB, hi = aFirst ? s.dwLineB : s.dwLineA;
        const uint16_t loColumn = aFirst ? s.wColumnA : s.wColumnB,
                       hiColumn = aFirst ? s.wColumnB : s.wColumnA;
        count = hi - lo + 1;
        b = es->wCaretLineBlock;
        o = es->wCaretLineOffset;
        if (count > 1 && es->dwCaretLine > lo) {
            int16_t pageEnds = 0;
            Int64 delta{};
            StepLinesByCount(doc, es, heap, -static_cast<int32_t>(es->dwCaretLine - lo), &b, &o, &pageEnds,
                             &delta, 1);
        }
        // The first line is cut on its left and the last on its right. A selection within one line
        // needs both cuts, and the loop asks for the first span before the last, so this one
        // carries both.
        first = LineSpan{loColumn, 0xFFFF, true, count == 1};
        last = LineSpan{0, hiColumn, false, true};
        if (count == 1) first.to = hiColumn;
    }
    // Progress is told about once per hundredth: for 250 lines at every second one, for fewer than
    // 200 at each.
    const uint32_t step = std::max<uint32_t>(1, count / 100);
    for (uint32_t n = 1; n <= count; ++n) {
        // The line is copied and the cursor let go before any message is sent.
        LineRecord line{};
        {
            LineCursor lines(heap, doc->hglbLineTable);
            const LineRecord* l = lines.At(b, o);
            if (!l) break;
            line = *l;
        }
        const bool finalLine = b == 0 && o == 0;
        // A line left out still counts for the progress and still leads on to the next.
        const bool skipped = (line.fLineFlags & LF_NOPRINT) && !(es->wOptionFlags & OF_EXPORTFLAGGED);
        const LineSpan span = !selection ? LineSpan{} : n == 1 ? first : n == count ? last : LineSpan{};
        if (!skipped && !WriteLine(w, line, span, finalLine, n == count)) return 0;
        if (progress && n % step == 0)
            ProgressStep(hwnd, es, progress, static_cast<uint16_t>(n * 100 / count));
        if (finalLine) break;
        b = line.wNextBlock;
        o = line.wNextOffset;
    }
    return 1;
}

int16_t RtfExportBody(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, uint16_t, uint16_t,
                      uint16_t, uint16_t, LPARAM exportRecord) {
    const auto* rq = reinterpret_cast<const RtfExportRequest*>(exportRecord);
    // No page set-up is handed on, so ExportRtfBody reads the engine's own, and no progress is
    // shown. A missing record or a filter window that is gone gives 0.
    return rq && IsWindow(rq->filter) ? ExportRtfBody(hwnd, doc, es, heap, nullptr, nullptr, *rq) : 0;
}

} // namespace kw::rtc
