// What an engine does with each callback of the filter while it imports: one row per code, with
// where the code goes (to the header and footer engines as well, to an open header or footer
// group, or only here) and when it is left out.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "richtext/engine/engine_messages.h"
#include "richtext/engine/field_attributes.h"
#include "richtext/engine/fields.h"
#include "richtext/engine/paragraph_load.h"
#include "richtext/engine/services_files.h"
#include "richtext/engine/services_print.h"
#include "richtext/engine/typing.h"
#include "richtext/files/rtf/rtf_export.h"
#include "richtext/files/rtf/rtf_import_state.h"
#include "richtext/store/caret_context.h"
#include "richtext/store/char_format.h"
#include "richtext/store/colour_table.h"
#include "richtext/store/font_table.h"
#include "richtext/store/memory_manager.h"
#include "richtext/store/paragraph_flags.h"
#include "richtext/store/ruler_ops.h"
#include "richtext/store/rulers.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Set by every \deff of any import.
int16_t gDefaultFont = 0;

// One callback on its way to its handler: the engine's context, the import's state, and the
// argument, which by code is a number or a pointer to a record. TakeImportCallback makes one for
// each callback, so whatever must last until the next belongs in the state.
struct Import {
    FitContext w;
    RtfImportState& st;
    LPARAM arg;
    uint16_t code;

    EditState* es() const { return w.es; }
    int32_t Unit() const { return w.es->wUnit ? w.es->wUnit : 1000; }
    int32_t Doc(int32_t twips) const {
        const int64_t n = static_cast<int64_t>(twips) * Unit() / 1440;
        return static_cast<int32_t>((n + (n < 0 ? -5 : 5)) / 10 * 10);
    }
    // Good only for codes whose argument is a run record, and null when the filter gave none.
    const RtfRunRecord* Run() const { return reinterpret_cast<const RtfRunRecord*>(arg); }
    int32_t Value() const { return static_cast<int32_t>(arg); }
};

using Handler = int16_t (*)(Import& x, uint16_t code);

// Where a code goes when the engine has header and footer engines.
enum class Route : uint8_t { Here, AllParts, OpenGroup };

// When a row is left out.
constexpr uint8_t kSkipped = 0x01;    // inside a dropped header or footer group
constexpr uint8_t kIgnorable = 0x02;  // inside an ignorable group
constexpr uint8_t kStyleSheet = 0x04; // inside the style sheet
constexpr uint8_t kPageFirst = 0x08;  // the pending page set-up is applied first

// Where a callback goes, when it is left out and who handles it. A handler answers 0 when reading
// can go on and -1 when the engine could not take the content; Done and OpenFailed have answers of
// their own.
struct ImportRow {
    uint16_t code;
    Route route;
    uint8_t guard;
    Handler handle;
};

// For codes that are known but change nothing, such as the table row settings.
int16_t Nothing(Import&, uint16_t) {
    return 0;
}

// The page set-up of the RTF text, once, at the first content.
void ApplyPageSetup(Import& x) {
    RtfImportState& st = x.st;
    // Cleared before the work, so page values that come after the first content are stored but no
    // longer change the layout.
    if (!st.pagePending) return;
    st.pagePending = false;
    EditState* es = x.es();
    // Margins that together exceed the paper leave no width, so the right one is given up: paper
    // 12240 with 7000 and 6000 leaves a text width of 5240 twips.
    if (st.left + st.right > st.paperWidth) st.right = 0;
    const int32_t u = x.Unit();
    // Twips to document units in steps of 10: 1800 at 1000 units an inch give 1250.
    auto t = [u](int32_t v) {
        const auto twips = static_cast<uint16_t>(v);
        return static_cast<uint16_t>((twips * u / 1440 + 5) / 10 * 10);
    };
    // Document units to layout pixels: 1250 units at 300 dots an inch give 3750005 / 10000 = 375.
    // The pixel values are made from the rounded units, so the two sets agree.
    auto p = [u](uint16_t d, int32_t dpi) {
        return static_cast<uint16_t>((static_cast<int64_t>(d) * dpi * 10 + 5) / (u * 10));
    };
    es->wLeftMarginDoc = t(st.left);
    es->wTopMarginDoc = t(st.top);
    es->wTextWidthDoc = t(st.paperWidth - st.left - st.right);
    es->wTextHeightDoc = t(st.paperHeight - st.top - st.bottom);
    es->wLeftMargin = p(es->wLeftMarginDoc, st.ps.wLayoutDpiX);
    es->wTextWidth = p(es->wTextWidthDoc, st.ps.wLayoutDpiX);
    es->wTopMargin = p(es->wTopMarginDoc, st.ps.wLayoutDpiY);
    es->wTextHeight = p(es->wTextHeightDoc, st.ps.wLayoutDpiY);
}

// Engine style bits of a run: italic 0x04, bold 0x01, strike-through 0x08, underline 0x02,
// raised 0x20, else lowered 0x10.
uint8_t RunStyle(const RtfRunRecord& r) {
    uint8_t s = 0;
    if (r.attributes & kRtfItalic) s |= 0x04;
    if (r.attributes & kRtfBold) s |= 0x01;
    if (r.attributes & kRtfStrike) s |= 0x08;
    if (r.attributes & kRtfUnderline) s |= 0x02;
    // The distance itself is not kept, only its direction, and raised wins when both are given.
    if (r.raise > 0)
        s |= 0x20;
    else if (r.lower > 0)
        s |= 0x10;
    return s;
}

uint8_t FamilyBits(int16_t family) {
    switch (family) {
    case kRtfSwiss: return FF_SWISS;
    case kRtfModern: return FF_MODERN;
    case kRtfRoman: return FF_ROMAN;
    case kRtfScript: return FF_SCRIPT;
    case kRtfDecor: return FF_DECORATIVE;
    default: return FF_DONTCARE;
    }
}

// Null when no font table has come or the number is not in it; the caret then keeps its font. Of
// two entries with one number the first is taken.
ImportFont* FontOf(RtfImportState& st, int16_t number) {
    if (!st.hasFontTable) return nullptr;
    for (ImportFont& f : st.fonts)
        if (f.number == number) return &f;
    return nullptr;
}

// The document colour of an RTF colour number; numbers outside the map, and indexes outside
// the document's table, give colour 0.
uint8_t ColourOf(const Import& x, int16_t number) {
    const RtfImportState& st = x.st;
    if (number < 0) return 0;
    // Until a colour entry has come, the number itself is used as the index. After that a number
    // above the highest one seen gives colour 0.
    uint32_t index = static_cast<uint16_t>(number);
    if (st.hasColourMap)
        index = number <= st.highestColour && static_cast<size_t>(number) < st.colourMap.size()
                    ? st.colourMap[static_cast<size_t>(number)]
                    : 0;
    return index < x.es()->wColorCount ? static_cast<uint8_t>(index) : 0;
}

// Keeps the last eight fonts found; once the list is full the oldest is overwritten in turn.
void RememberFontChoice(RtfImportState& st, RtfImportState::FontChoice choice) {
    constexpr size_t kChoices = 8;
    if (st.fontChoices.size() < kChoices) {
        st.fontChoices.push_back(std::move(choice));
        return;
    }
    st.fontChoices[st.nextFontChoice] = std::move(choice);
    st.nextFontChoice = (st.nextFontChoice + 1) % kChoices;
}

// The caret takes the run's style, font and colour; -1 when the font table is full.
int16_t TakeFormat(Import& x, const RtfRunRecord& r, bool keepSizeZero) {
    EditState* es = x.es();
    // Sizes in half-points; none above the 1638 points a font can have.
    constexpr int16_t kLargestSize = 3276;
    // A run without a size gets 20 half-points, 10 points. A field asks to keep the zero, and then
    // takes the size of the caret's font further down.
    int16_t size = std::min(r.size, kLargestSize);
    if (size <= 0 && !keepSizeZero) size = 20;
    const uint8_t style = RunStyle(r);
    // Set before the remembered formats are tried, since a hit restores just the font and the
    // colour.
    es->bCaretAttr = style;
    const int16_t asked = size;
    const FontTable* fonts = FontTableOf(x.w.doc);
    // A remembered format holds only while the tables it came from are unchanged. The counts
    // notice additions, and tableChanges goes up with each font or colour code, since those can
    // give a number another meaning.
    auto same = [&](const RtfImportState::FormatMemo& m) {
        return m.known && m.font == r.font && m.size == asked && m.style == style && m.colour == r.colour &&
               m.table == fonts && m.tableCount == fonts->wCount && m.colourCount == es->wColorCount &&
               m.tableChanges == x.st.tableChanges;
    };
    // The two formats that came last are looked at first.
    uint8_t* const recent = x.st.recentFormats;
    // Takes over a remembered format and moves its slot to the front. A format whose font number
    // was unknown leaves the caret's font alone, as the long way would.
    auto hit = [&](uint8_t i) {
        const RtfImportState::FormatMemo& m = x.st.formats[i];
        if (!same(m)) return false;
        if (m.setsFont) es->wCaretFont = m.caretFont;
        es->bCaretColor = m.caretColour;
        if (recent[0] != i) {
            recent[1] = recent[0];
            recent[0] = i;
        }
        return true;
    };
    // The older of the two is asked first: text that alternates between two formats always needs
    // the one it did not use last.
    if (hit(recent[1]) || hit(recent[0])) return 0;
    for (uint8_t i = 0; i < std::size(x.st.formats); ++i)
        if (i != recent[0] && i != recent[1] && hit(i)) return 0;
    // Only a format that came from the table as it stands is kept: a size taken from the caret's
    // font, or a font without a face, is looked up again each time.
    bool keep = true;
    ImportFont* const f = FontOf(x.st, r.font);
    if (f) {
        if (size <= 0) {
            keep = false;
            LockedFontEntry caret(FontTableOf(x.w.doc), es->wCaretFont);
            size = caret ? static_cast<int16_t>(caret.key()->nSize / 2) : 20;
        }
        // Below zero means the printer has not been asked yet; the answer stays with the font, so
        // each face is asked about once.
        if (f->onPrinter < 0)
            f->onPrinter =
                static_cast<int8_t>(x.st.printerIC && EnumFontsDriver(x.st.printerIC, f->face.c_str()));
        // The font table counts quarter-points: 24 half-points, a 12-point font, become 48.
        const auto height = static_cast<int16_t>(2 * size);
        FontTable* table = FontTableOf(x.w.doc);
        // A choice counts only while the table has as many fonts as when it was noted. Once a font
        // is added, the older choices miss and are found again through the table.
        auto fits = [&](const RtfImportState::FontChoice& c) {
            return c.size == height && c.style == style && c.tableCount == table->wCount && !f->face.empty() &&
                   c.face == f->face;
        };
        // Runs take a few formats by turns; at most one choice fits, and mostly the last that did.
        std::vector<RtfImportState::FontChoice>& choices = x.st.fontChoices;
        size_t known = x.st.lastFontChoice;
        // The choice that fitted last is tried first, then the list from its start; known equal to
        // the list's size means that none fits.
        if (known >= choices.size() || !fits(choices[known]))
            for (known = 0; known < choices.size() && !fits(choices[known]); ++known) {
            }
        if (known < choices.size()) {
            x.st.lastFontChoice = known;
            es->wCaretFont = choices[known].index;
        } else {
            // The record is only made for a format the choices do not know.
            FontRecord record{};
            record.nSize = height;
            LOGFONT& lf = record.lf;
            lf.lfHeight = record.nSize;
            lf.lfWeight = (style & 0x01) ? FW_BOLD : FW_NORMAL;
            lf.lfItalic = (style & 0x04) ? 1 : 0;
            lf.lfUnderline = (style & 0x02) ? 1 : 0;
            lf.lfStrikeOut = (style & 0x08) ? 1 : 0;
            lf.lfCharSet = DEFAULT_CHARSET;
            // A face the printer does not have is asked for as a TrueType font.
            lf.lfOutPrecision = f->onPrinter ? 0 : OUT_TT_PRECIS;
            lf.lfClipPrecision = 0;
            lf.lfQuality = DRAFT_QUALITY;
            lf.lfPitchAndFamily = FamilyBits(f->family);
            // One byte less than the field is copied at most; the record was zeroed, so the name
            // stays terminated.
            std::memcpy(lf.lfFaceName, f->face.data(), std::min<size_t>(f->face.size(), LF_FACESIZE - 1));
            // A full table is told to the parent after the runs before this one are in.
            PutQueuedRuns(x.st);
            const int16_t font = FindOrAddFont(&record, style, kSizeQuarterPoints, table);
            if (font < 0) {
                NotifyParent(x.w.hwnd, VXN_FONTTABLEFULL, es);
                return -1;
            }
            es->wCaretFont = static_cast<uint16_t>(font);
            // An entry without a face takes the caret's, which changes.
            const bool faced = !f->face.empty();
            if (faced) RememberFontChoice(x.st, {f->face, record.nSize, style, table->wCount, es->wCaretFont});
            keep = keep && faced;
        }
    }
    es->bCaretColor = ColourOf(x, r.colour);
    // Remembers the result for the next run of this format; the oldest slot is reused when all are
    // taken.
    if (const FontTable* now = FontTableOf(x.w.doc); keep && now) {
        RtfImportState::FormatMemo& m = x.st.formats[x.st.nextFormat];
        x.st.nextFormat = static_cast<uint8_t>((x.st.nextFormat + 1) % std::size(x.st.formats));
        m = RtfImportState::FormatMemo{};
        m.known = true;
        m.font = r.font;
        // The size as asked for, since that is what the next run is compared by.
        m.size = asked;
        m.colour = r.colour;
        m.style = style;
        m.table = now;
        m.tableCount = now->wCount;
        m.colourCount = es->wColorCount;
        m.tableChanges = x.st.tableChanges;
        m.setsFont = f != nullptr;
        m.caretFont = es->wCaretFont;
        m.caretColour = es->bCaretColor;
    }
    return 0;
}

// How many bytes from the start are all typed bytes; eight at a time, for nearly every byte of
// an import's text is one.
size_t TypedPrefix(const char* text, size_t length) {
    // The constants repeat one byte eight times, so that one subtraction tests eight bytes
    // together.
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    // A byte below 0x20 (bytes from 0x80 up never count), or a byte equal to 0x7F, among eight.
    auto untyped = [&](size_t at) {
        uint64_t v = 0;
        std::memcpy(&v, text + at, 8);
        // The top bit of a byte is set where it is below 0x20: 0x0D less 0x20 borrows and sets it,
        // 0x41 leaves 0x21 and does not, and 0xE9 is masked out by ~v. A borrow can mark the byte
        // above as well, but only when a lower one is truly below, so the yes or no is right
        // although the place may not be.
        const uint64_t low = (v - 0x20 * kOnes) & ~v & kHighs;
        // The exclusive or turns a 0x7F into zero, which the same kind of test then finds.
        const uint64_t del = v ^ (0x7F * kOnes);
        return (low | ((del - kOnes) & ~del & kHighs)) != 0;
    };
    size_t n = 0;
    // Stops at the first eight that hold an untyped byte; the byte loop at the end finds the exact
    // place. For 20 clean bytes this leaves n at 16, and the last eight, 12 to 19, settle the
    // rest.
    for (; n + 8 <= length; n += 8)
        if (untyped(n)) break;
    // The last few bytes are looked at as the last eight.
    if (n < length && n + 8 > length && length >= 8 && !untyped(length - 8)) return length;
    while (n < length && IsTypedByte(static_cast<uint8_t>(text[n]))) ++n;
    return n;
}

// A run of text at the caret in its format; control bytes of the text are not the engine's to
// take, so they are left out.
int16_t InsertRun(Import& x, const RtfRunRecord& r, const char* text, size_t length) {
    // Hidden text goes before the caret's format is touched.
    if (r.attributes & kRtfHidden) return 0;
    if (TakeFormat(x, r, false) < 0) return -1;
    size_t typed = TypedPrefix(text, length);
    std::string kept;
    // Text is copied only when something must be left out. The copy lives until this function
    // returns, and what is queued is copied again into the state.
    if (typed < length) {
        kept.assign(text, typed);
        for (size_t i = typed; i < length; ++i)
            if (IsTypedByte(static_cast<uint8_t>(text[i]))) kept += text[i];
        text = kept.data();
        length = kept.size();
    }
    // Even a run without text has given the caret its format by now.
    if (length == 0) return 0;
    RtfImportState& st = x.st;
    // Notes that the caret's place on the line is yet to be worked out; SettleImportCaret does it
    // when a later code needs it.
    st.unsettled = x.w;
    // Runs that wait for another engine, or wait in front of a text too long to queue, go in first
    // so that the order is kept.
    if (!st.holder || *st.holder != &st || length > kMaxInsertLine) PutQueuedRuns(st);
    // Without a session there is no queue, and a long text does not wait in it either: both are
    // inserted at once.
    if (!st.holder || length > kMaxInsertLine)
        return InsertTextUnsettled(x.w, text, static_cast<uint32_t>(length), 1) ? 0 : -1;
    *st.holder = &st;
    st.queuedAt = x.w;
    const EditState* es = x.es();
    // The run is noted by its offset, not by a pointer, because the joined text may move in memory
    // as it grows.
    st.queued.push_back(
        {st.queuedText.size(), static_cast<uint16_t>(length), es->wCaretFont, es->bCaretAttr, es->bCaretColor});
    st.queuedText.append(text, length);
    // What a code other than text puts in goes in before the code's next step.
    if (x.code != RTFN_TEXT) return PutQueuedRuns(st) ? 0 : -1;
    return 0;
}

int16_t InsertRecord(Import& x, const RtfRunRecord& r) {
    // A record without text becomes an empty run, which still sets the caret's format.
    return InsertRun(x, r, r.text ? r.text : "",
                     r.text && r.textLength > 0 ? static_cast<size_t>(r.textLength) : 0);
}

// The pending result goes in at once, so that the caller can tell whether it did.
int16_t FlushResult(Import& x) {
    RtfImportState& st = x.st;
    if (!st.hasResult) return 0;
    // Cleared first, so a result whose insertion fails is not tried again by a later flush.
    st.hasResult = false;
    PutQueuedRuns(st);
    if (InsertRun(x, st.resultRun, st.result.data(), st.result.size()) < 0) return -1;
    return PutQueuedRuns(st) ? 0 : -1;
}

// A row is left out only for the states its own guard names. The skip counts come from
// HeaderFooter, the depth from StyleSheet and the flag from IgnorableFlag.
bool Suppressed(const RtfImportState& st, uint8_t guard) {
    if ((guard & kSkipped) && (st.headerSkip > 0 || st.footerSkip > 0)) return true;
    if ((guard & kStyleSheet) && st.styleDepth > 0) return true;
    return (guard & kIgnorable) && st.ignorable;
}

// Sends a piece of text where the field state wants it: to the name of an open field, to its held
// result, or straight into the document. Pieces of a field wait because the engine's field can be
// made only at its end, when name and result are both known.
int16_t Text(Import& x, uint16_t) {
    RtfImportState& st = x.st;
    const RtfRunRecord* r = x.Run();
    if (!r) return 0;
    const std::string_view piece(r->text && r->textLength > 0
                                     ? std::string_view(r->text, static_cast<size_t>(r->textLength))
                                     : std::string_view());
    // Looked at before the ignorable flag, since an instruction commonly stands in an ignorable
    // group; for the same reason the row for text has no such guard.
    if (st.fieldDepth == 1 && st.inInstruction) {
        if (piece.empty()) return 0;
        if (!st.hasInstruction) {
            // The name is kept in braces, the form a linked field has in the engine and which the
            // export takes off again: \"NAME\" becomes \"{NAME}\".
            st.instruction.assign(1, '{').append(piece).push_back('}');
            st.instructionRun = *r;
            st.hasInstruction = true;
            return 0;
        }
        // A further piece while a name is held means that the instruction is no single name: the
        // name is let go and this piece goes in as ordinary text.
        st.hasInstruction = false;
        return st.ignorable ? 0 : InsertRecord(x, *r);
    }
    if (st.ignorable) return 0;
    // The first piece of an outermost field's result is held for the field.
    if (st.fieldDepth == 1 && st.inResult && !st.resultSpilled) {
        if (piece.empty()) return 0;
        if (!st.hasResult) {
            st.result.assign(piece);
            st.resultRun = *r;
            st.hasResult = true;
            return 0;
        }
        // A multi-line field joins its pieces with line ends: \"one\" and \"two\" become
        // \"one\\r\\ntwo\".
        if (st.multiLine) {
            st.result += "\r\n";
            st.result += piece;
            return 0;
        }
        // A result in several pieces, which may differ in format, does not fit the engine's field.
        // The name is dropped, so no field is made, and the held piece and the ones after it go in
        // as plain text.
        st.hasInstruction = false;
        st.resultSpilled = true;
        if (FlushResult(x) < 0) return -1;
        return InsertRecord(x, *r);
    }
    // A result held for the outer field stands before this text and has to go in first.
    if (st.fieldDepth > 1 && st.inResult && FlushResult(x) < 0) return -1;
    return InsertRecord(x, *r);
}

int16_t Tab(Import& x, uint16_t) {
    if (FlushResult(x) < 0) return -1;
    if (x.st.inInstruction) return 0;
    return InsertTab(x.w, 0, 1) ? 0 : -1;
}

// True when the waiting runs belong to this engine rather than to another one of the session.
bool HoldsOwnRuns(const RtfImportState& st) {
    return st.holder && *st.holder == &st && st.queuedAt && !st.queued.empty();
}

// A paragraph of text runs alone is built in front of the last line at once: 1 built, 0 failed,
// -1 not taken.
int16_t BuildQueuedParagraph(Import& x) {
    RtfImportState& st = x.st;
    // Cases the normal way treats otherwise: a multi-line field makes no paragraph, a held result
    // has to go in first, and an instruction is no content.
    if ((st.fieldDepth > 0 && st.multiLine) || st.hasResult || st.inInstruction) return -1;
    std::vector<TextPiece>& pieces = st.builtPieces;
    pieces.clear();
    // The pieces point into queuedText, which must stay unchanged until the paragraph is built.
    for (const RtfImportState::QueuedRun& q : st.queued)
        pieces.push_back({st.queuedText.data() + q.offset, q.length, q.font, q.attr, q.colour});
    const int16_t built = BuildStyledParagraph(x.w, pieces.data(), pieces.size(), st.rulerChanged);
    // Only a built paragraph empties the queue. When it was not taken, Par still finds the runs
    // there and puts them in the usual way.
    if (built > 0) {
        *st.holder = nullptr;
        st.queued.clear();
        st.queuedText.clear();
        st.unsettled.reset();
    }
    return built;
}

// TakeImportCallback leaves the queue alone for this code when the runs are this engine's, so that
// text and break can be built in one step. Failing that, the runs go in first and the break after
// them.
int16_t Par(Import& x, uint16_t) {
    RtfImportState& st = x.st;
    if (HoldsOwnRuns(st)) {
        const int16_t built = BuildQueuedParagraph(x);
        if (built >= 0) return built ? 0 : -1;
        PutQueuedRuns(st);
    }
    // Inside a multi-line field the break is not an engine paragraph; Text adds the line end when
    // the next piece comes.
    if (st.fieldDepth > 0 && st.multiLine) return 0;
    if (FlushResult(x) < 0) return -1;
    // Laid out once broken off, so that the paragraph gets the lines a full relayout gives it. The
    // break puts the caret at the start of the next line, so its place on this one is not settled.
    if (!InsertBreak(x.w, 0, st.rulerChanged ? 1 : 0, 1, 1)) return -1;
    st.unsettled.reset();
    return FitParagraphAboveCaret(x.w) ? 0 : -1;
}

// Serves the end of a table row as well, so each row becomes a line of its own.
int16_t Line(Import& x, uint16_t) {
    return InsertBreak(x.w, 0, 1, 1, 0) ? 0 : -1;
}

// Ends the paragraph outside fields and does nothing inside one.
int16_t PageBreakBefore(Import& x, uint16_t code) {
    return x.st.fieldDepth > 0 ? 0 : Par(x, code);
}

// A page ends after a line: the one before the caret when the caret starts a fresh line, else
// the caret's, which a paragraph break closes first so that the text after it starts the page.
int16_t Page(Import& x, uint16_t code) {
    EditState* es = x.es();
    auto caretLine = [&](LineCursor& lines) { return lines.At(es->wCaretLineBlock, es->wCaretLineOffset); };
    bool fresh = false;
    {
        LineCursor lines(x.w.heap, x.w.doc->hglbLineTable);
        const LineRecord* l = caretLine(lines);
        if (!l) return 0;
        const bool last = es->wCaretLineBlock == 0 && es->wCaretLineOffset == 0;
        // The document's last line counts its end mark in UsedLen, so it is empty at 1, where
        // other lines are empty at 0. A caret on the first line is never fresh, as no line stands
        // before it to take the flag.
        fresh = es->dwCaretLine > 0 && es->wCaretColumn == 0 && l->UsedLen <= (last ? 1 : 0);
    }
    if (!fresh && Par(x, code) < 0) return -1;
    // Read again, because Par may have moved the caret to a new line.
    if (es->dwCaretLine == 0) return 0;
    uint32_t pos = 0;
    {
        LineCursor lines(x.w.heap, x.w.doc->hglbLineTable);
        const LineRecord* l = caretLine(lines);
        if (!l) return 0;
        pos = PackPos(l->wPrevBlock, l->wPrevOffset);
    }
    LineRecord* line = LockLineRecord(x.w.doc, x.w.heap, PosBlock(pos), PosOffset(pos));
    if (!line) return 0;
    // A line is flagged and counted just once, which keeps wPageCount in step with the flags when
    // two page codes follow each other.
    if (!(line->fLineFlags & LF_PAGEEND)) {
        line->fLineFlags |= LF_PAGEEND;
        ++es->wPageCount;
    }
    UnlockLineRecord(x.w.doc, x.w.heap, PosBlock(pos));
    return 0;
}

// A table cell's end becomes one blank between the cells' texts, in font number 0 and, for want of
// a size, at 10 points.
int16_t Cell(Import& x, uint16_t) {
    RtfRunRecord blank{};
    return InsertRun(x, blank, " ", 1);
}

int16_t Pard(Import& x, uint16_t) {
    RtfImportState& st = x.st;
    EditState* es = x.es();
    // Inside the text of a list number the paragraph's ruler is kept; alignment and spacing are
    // reset all the same.
    if (!st.listText) {
        const uint32_t pos = PackPos(es->wCaretLineBlock, es->wCaretLineOffset);
        MemHandle ruler = 0;
        {
            LineCursor lines(x.w.heap, x.w.doc->hglbLineTable);
            const LineRecord* l = lines.At(PosBlock(pos), PosOffset(pos));
            if (l && (l->fLineFlags & LF_RULER)) ruler = l->mhRuler;
        }
        if (ruler) {
            // The ruler is taken off the paragraph before its block is freed, so that no line is
            // left with a handle to a freed block. One this import did not make may be in use
            // elsewhere and is just taken off.
            ApplyParagraphRuler(x.w, 0, 0);
            // A ruler this import made belongs to this paragraph alone.
            if (st.rulerChanged) FreeBlock(x.w.heap, ruler);
        }
        // The paragraph starts without a ruler of its own again; TabStop and Indent set the flag
        // when they give it one.
        st.rulerChanged = false;
    }
    es->wCaretObject = 0;
    es->bCaretAlign = 0;
    es->bCaretSpacing = 0;
    return 0;
}

int16_t Align(Import& x, uint16_t code) {
    // Counts on the four codes following one another from RTFN_QL in the order of the engine's
    // alignments: left, right, centred, justified.
    SetAlignment(x.w, static_cast<uint16_t>(code - RTFN_QL));
    return 0;
}

int16_t Spacing(Import& x, uint16_t) {
    // A negative \\sl is an exact height, and its size alone is looked at. 240 gives single, 360
    // one and a half and 480 double, the values the export writes.
    const int32_t v = std::abs(x.Value());
    SetSpacing(x.w, v < 360 ? 0 : v < 480 ? 1 : 2);
    return 0;
}

int16_t TabKind(Import& x, uint16_t code) {
    // Kept for the next tab stop, since RTF names the kind before the position.
    x.st.nextTabKind = code == RTFN_TQR     ? RULER_RIGHTTAB
                       : code == RTFN_TQDEC ? RULER_DECIMALTAB
                                            : RULER_CENTRETAB;
    return 0;
}

int16_t TabStop(Import& x, uint16_t) {
    RulerChange c{};
    c.position = x.Doc(x.Value());
    c.kind = x.st.nextTabKind;
    c.fDocUnits = 1;
    // A kind applies to one stop; the next without its own is a plain left tab.
    x.st.nextTabKind = 0;
    // Tells Pard that the ruler now belongs to this import and is to be freed with the paragraph's
    // settings.
    x.st.rulerChanged = true;
    return ApplyRulerEntry(x.w, &c) == kNothingAdded ? -1 : 0;
}

// Turns an RTF indent, which is a distance, into the position the ruler keeps. The paragraph's
// present left indent is read first because \\fi and the frame width count from it, so a left
// indent has to come before them in the text.
int16_t Indent(Import& x, uint16_t code) {
    EditState* es = x.es();
    int32_t left = 0, right = 0, first = 0;
    {
        LineRecord copy{};
        {
            LineCursor lines(x.w.heap, x.w.doc->hglbLineTable);
            const LineRecord* l = lines.At(es->wCaretLineBlock, es->wCaretLineOffset);
            if (!l) return 0;
            // Copied so that the line cursor is let go before the ruler is locked.
            copy = *l;
        }
        const uint8_t* ruler = LockLineRuler(x.w.heap, &copy);
        ReadRulerIndentsPS(es, x.w.ps, ruler, &left, &right, &first);
        if (ruler) UnlockBlock(x.w.heap, copy.mhRuler);
    }
    x.st.rulerChanged = true;
    const int32_t v = x.Doc(x.Value());
    uint8_t change[kIndentChangeBytes] = {};
    int32_t position = v;
    uint8_t kind = RULER_LEFTINDENT;
    switch (code) {
    case RTFN_RI:
        // With a text width of 6000 units, 720 twips from the right are 500 units and give
        // position 5500.
        position = es->wTextWidthDoc - v;
        kind = RULER_RIGHTINDENT;
        break;
    case RTFN_FI:
        // A hanging first line has a negative value: left 500 and -360 twips, which are -250
        // units, give position 250.
        position = left + v;
        kind = RULER_FIRSTINDENT;
        break;
    case RTFN_ABSW:
        position = left + v;
        kind = RULER_RIGHTINDENT;
        break;
    default: break;
    }
    // SetIndent takes a block of bytes: the position in the first four, the kind in byte 12 and
    // the rest zero.
    std::memcpy(change, &position, 4);
    change[12] = kind;
    return SetIndent(x.w, change) ? 0 : -1;
}

// Follows a field from its start to its end by flags and a depth. Text fills in the name and the
// result between the codes, and RTFN_ENDFIELD makes the engine's field from them. Only the
// outermost field is made; those inside it leave their text.
int16_t Field(Import& x, uint16_t code) {
    RtfImportState& st = x.st;
    switch (code) {
    case RTFN_FIELD:
        st.inResult = false;
        ++st.fieldDepth;
        if (st.fieldDepth == 1) {
            st.multiLine = false;
            st.fieldWidth = 0;
            st.resultSpilled = false;
            return 0;
        }
        // A field that begins inside another puts the outer one's held result into the document
        // first, so that the text keeps its order.
        return FlushResult(x);
    case RTFN_FLDINST: st.inInstruction = true; return 0;
    case RTFN_ENDFLDINST: st.inInstruction = false; return 0;
    case RTFN_FLDRSLT:
        st.inResult = true;
        // Whatever was held from an earlier result is forgotten.
        st.hasResult = false;
        st.result.clear();
        return 0;
    case RTFN_ENDFLDRSLT: st.inResult = false; return 0;
    case RTFN_FLDMULI: st.multiLine = true; return 0;
    case RTFN_FLDDIRTY: st.dirty = true; return 0;
    case RTFN_FLDWIDTH: {
        // Twips to layout pixels, in tenths: 1440 twips at 300 dots an inch give 300.
        const int64_t n = static_cast<int64_t>(x.Value()) * st.ps.wLayoutDpiX * 10;
        st.fieldWidth = static_cast<int16_t>((n + (n < 0 ? -5 : 5)) / 14400);
        return 0;
    }
    default: break;
    }
    // RTFN_ENDFIELD
    if (st.fieldDepth > 0) --st.fieldDepth;
    // The end of an inner field leaves the outer one's flags and name as they are.
    if (st.fieldDepth > 0) return FlushResult(x);
    st.inInstruction = st.inResult = false;
    // Without a name there is no field to make, and a held result goes in as ordinary text.
    if (!st.hasInstruction) return FlushResult(x);
    st.hasInstruction = false;
    const std::string name = st.instruction, value = st.hasResult ? st.result : std::string();
    // The format comes from the result, or from the instruction when the field has none. A size of
    // zero is kept, so that the field takes the size at the caret.
    const RtfRunRecord run = st.hasResult ? st.resultRun : st.instructionRun;
    st.hasResult = false;
    if (TakeFormat(x, run, true) < 0) return -1;
    EditState* es = x.es();
    const uint16_t id = NextFieldId(x.w.doc, es, x.w.heap, name.c_str());
    // No number could be had for the name: the field is left out, and reading goes on.
    if (id < kFirstFieldId) return 0;
    uint16_t options = 0x24;
    if (st.multiLine) options |= FO_MULTILINE;
    if (st.fieldWidth >= 1) options |= FO_FIXEDWIDTH;
    auto* ps = const_cast<PageSetup*>(x.w.ps);
    if (!InsertInputField(x.w.hwnd, x.w.doc, es, x.w.heap, x.w.sel, ps, name.c_str(), id, es->bCaretAttr,
                          es->bCaretColor, options, es->wCaretFont, 0))
        return -1;
    // Width and value are set on a field that is already in the document, so both come after the
    // insertion.
    if (st.fieldWidth) {
        SetFieldWidth(x.w.hwnd, x.w.doc, es, x.w.heap, x.w.sel, ps, static_cast<uint16_t>(st.fieldWidth), 0);
        st.fieldWidth = 0;
    }
    SetFieldData(x.w.hwnd, x.w.doc, es, x.w.heap, x.w.sel, ps, id, value.c_str(),
                 static_cast<int32_t>(value.size()));
    // A field fills one column, so one step puts the caret behind it for the text that follows.
    ++es->wCaretColumn;
    UpdateCaretContext(x.w.hwnd, x.w.doc, es, x.w.heap, x.w.sel, ps, nullptr, 0, 0, 1, 0);
    return 0;
}

// Twips to pixels with the percentage applied, 0 meaning none: 2880 twips at 96 dots an inch are
// 192 pixels, and 96 at 50 percent. The clamp keeps the result within 0 and 0x7FFF, which fits the
// 16-bit sizes of the callers.
int32_t PictureSide(int16_t goal, int32_t dpi, int16_t scale) {
    const int64_t n = static_cast<int64_t>(goal) * dpi * 10;
    int64_t side = (n + (n < 0 ? -5 : 5)) / 14400;
    if (scale) side = side * scale / 100;
    return static_cast<int32_t>(std::clamp<int64_t>(side, 0, 0x7FFF));
}

int16_t Picture(Import& x, uint16_t code) {
    const auto* p = reinterpret_cast<const RtfPictureRecord*>(x.arg);
    if (!p) return 0;
    EditState* es = x.es();
    // As in the export, a foreign device context is only borrowed, while the window's own is given
    // back at once.
    const HDC dc = es->hdcForeign ? es->hdcForeign : GetDC(x.w.hwnd);
    const int32_t dpiX = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96,
                  dpiY = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc && !es->hdcForeign) ReleaseDC(x.w.hwnd, dc);
    const auto width = static_cast<uint16_t>(PictureSide(p->goalWidth, dpiX, p->scaleX));
    const auto height = static_cast<uint16_t>(PictureSide(p->goalHeight, dpiY, p->scaleY));
    auto* ps = const_cast<PageSetup*>(x.w.ps);
    if (code == RTFN_PICTBITMAP)
        return InsertBitmapHandle(x.w.hwnd, x.w.doc, es, x.w.heap, x.w.sel, ps, p->bitmap, 1, 1, width,
                                  height)
                   ? 0
                   : -1;
    if (!p->metafileBits) return 0;
    const HMETAFILE mf = SetMetaFileBits(p->metafileBits);
    // The bits were handed over with the callback, so if no metafile comes of them they have to be
    // freed here. The picture is left out, and reading goes on.
    if (!mf) {
        GlobalFree(p->metafileBits);
        return 0;
    }
    uint32_t key = 0;
    std::memcpy(&key, p->placeableHeader, 4);
    PLACEABLEMETAHEADER header{};
    std::memcpy(&header, p->placeableHeader, sizeof header);
    // This key marks a placeable metafile, whose header carries its own extent. For any other, the
    // goal size without scaling is passed as the natural size and the header stays out.
    const bool placeable = key == 0x9AC6CDD7u;
    const int16_t ok =
        InsertMetafileObject(x.w.hwnd, x.w.doc, es, x.w.heap, x.w.sel, ps, mf, 1, 1, width, height,
                             placeable ? 0 : static_cast<uint16_t>(PictureSide(p->goalWidth, dpiX, 0)),
                             placeable ? 0 : static_cast<uint16_t>(PictureSide(p->goalHeight, dpiY, 0)),
                             placeable ? &header : nullptr);
    return ok ? 0 : -1;
}

int16_t FontTableStart(Import& x, uint16_t) {
    // The numbers may now stand for other faces, so the formats TakeFormat remembers no longer
    // apply.
    ++x.st.tableChanges;
    x.st.hasFontTable = true;
    x.st.fonts.clear();
    return 0;
}

int16_t FontEntry(Import& x, uint16_t) {
    ++x.st.tableChanges;
    const auto* f = reinterpret_cast<const RtfFontRecord*>(x.arg);
    // Entries count only after a font table has begun.
    if (!x.st.hasFontTable || !f) return 0;
    std::string face(f->name ? f->name : "",
                     f->name && f->nameLength > 0 ? static_cast<size_t>(f->nameLength) : 0);
    // The semicolon ends an entry in RTF and is no part of the name. The name is then cut to what
    // a LOGFONT holds, so that names compare equal later.
    if (!face.empty() && face.back() == ';') face.pop_back();
    if (face.size() > LF_FACESIZE - 1) face.resize(LF_FACESIZE - 1);
    x.st.fonts.push_back(ImportFont{f->number, f->family, face});
    return 0;
}

int16_t DefaultFont(Import& x, uint16_t) {
    gDefaultFont = static_cast<int16_t>(x.Value());
    return 0;
}

int16_t ColourTable(Import& x, uint16_t) {
    ++x.st.tableChanges;
    // Inserted text must not disturb the colours the document already uses; its entries are
    // matched to the document's table one by one in ColourEntry.
    if (x.st.insert) return 0;
    return ResetColorTable(x.w.doc, x.es()) ? 0 : -1;
}

int16_t ColourEntry(Import& x, uint16_t) {
    ++x.st.tableChanges;
    const auto* c = reinterpret_cast<const RtfColorRecord*>(x.arg);
    if (!c || c->number < 0) return 0;
    RtfImportState& st = x.st;
    const auto n = static_cast<uint16_t>(c->number);
    // Numbers may come in any order. The map grows to the highest seen, a number passed over
    // stands for colour 0, and a number given twice keeps its last colour.
    st.highestColour = std::max(st.highestColour, n);
    st.hasColourMap = true;
    if (st.colourMap.size() < static_cast<size_t>(st.highestColour) + 1u)
        st.colourMap.resize(st.highestColour + 1u, 0);
    st.colourMap[n] = ColorIndexFor(x.w.hwnd, x.w.doc, x.es(), c->color);
    return 0;
}

// A document information slot takes a new block; the one it held goes.
void SetInfo(Import& x, int slot, const char* text, size_t length) {
    MemoryManager* heap = x.w.heap;
    MemHandle& h = x.es()->amhDocInfo[slot];
    // The old block goes first, so a failed allocation leaves the slot empty rather than with its
    // old text.
    if (h) FreeBlock(heap, h);
    // One byte more for the closing zero; an empty text therefore still gets a block.
    h = AllocBlock(heap, static_cast<uint32_t>(length + 1));
    auto* p = h ? static_cast<char*>(LockBlock(heap, h)) : nullptr;
    if (!p) {
        h = 0;
        return;
    }
    if (length) std::memcpy(p, text, length);
    p[length] = 0;
    UnlockBlock(heap, h);
}

int16_t InfoText(Import& x, uint16_t code) {
    const auto* t = reinterpret_cast<const RtfInfoText*>(x.arg);
    if (!t) return 0;
    // The title has slot 0, and the others follow from slot 1 in the order of their codes,
    // starting at RTFN_SUBJECT.
    const int slot = code == RTFN_TITLE ? 0 : code - RTFN_SUBJECT + 1;
    SetInfo(x, slot, t->text ? t->text : "", t->text && t->length > 0 ? static_cast<size_t>(t->length) : 0);
    return 0;
}

int16_t InfoDate(Import& x, uint16_t code) {
    const auto* d = reinterpret_cast<const RtfDateRecord*>(x.arg);
    if (!d) return 0;
    // The limits keep each part within its digits, so a text such as \"2024-01-31-08.30.00\" is 19
    // characters and fits the buffer.
    auto part = [](int16_t v, int limit) { return static_cast<unsigned>(std::clamp<int>(v, 0, limit)); };
    char text[24];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u-%02u.%02u.%02u", part(d->year, 9999), part(d->month, 12),
                  part(d->day, 31), part(d->hour, 23), part(d->minute, 59), part(d->second, 59));
    SetInfo(x, kDocInfoCreated + (code - RTFN_CREATIM), text, std::strlen(text));
    return 0;
}

int16_t Version(Import& x, uint16_t code) {
    (code == RTFN_VERN ? x.es()->dwSavedWithVersion : x.es()->dwSaveCount) = static_cast<uint32_t>(x.arg);
    return 0;
}

// Values are only stored here. They may come in any order and the text width needs three of them,
// so ApplyPageSetup works them all out at the first content.
int16_t PageValue(Import& x, uint16_t code) {
    RtfImportState& st = x.st;
    const int32_t v = x.Value();
    switch (code) {
    case RTFN_PAPERW: st.paperWidth = static_cast<uint16_t>(v); break;
    case RTFN_PAPERH: st.paperHeight = static_cast<uint16_t>(v); break;
    // Of a negative margin just the size is used.
    case RTFN_MARGL: st.left = std::abs(v); break;
    case RTFN_MARGR: st.right = std::abs(v); break;
    case RTFN_MARGT: st.top = std::abs(v); break;
    default: st.bottom = std::abs(v); break;
    }
    return 0;
}

int16_t DefaultTab(Import& x, uint16_t) {
    EditState* es = x.es();
    // A tab width of zero is raised to 1, here and in pixels, as in BeginState.
    const int32_t d = std::max<int32_t>(1, x.Doc(static_cast<uint16_t>(x.Value())));
    es->wDefTabDoc = static_cast<uint16_t>(d);
    es->wDefTab = static_cast<uint16_t>(
        std::max<int64_t>(1, (static_cast<int64_t>(d) * x.st.ps.wLayoutDpiX * 10 + 5) / (x.Unit() * 10)));
    return 0;
}

int16_t StyleSheet(Import& x, uint16_t code) {
    int16_t& depth = x.st.styleDepth;
    // Counted rather than flagged, and a stray end cannot take the count below zero.
    depth = static_cast<int16_t>(code == RTFN_STYLESHEET ? depth + 1 : std::max(0, depth - 1));
    return 0;
}

bool HasParts(const EditState* es) {
    return (es->wPaneFlags & PF_HEADERFOOTER) && es->hwndHeader && es->hwndFooter;
}

// 12 to 27: the plain header and footer open a group for their engine when there is one; every
// other kind, and both without the engines, are dropped with their content.
int16_t HeaderFooter(Import& x, uint16_t code) {
    RtfImportState& st = x.st;
    const bool footer = code >= RTFN_FOOTER;
    const uint16_t base = footer ? RTFN_FOOTER : RTFN_HEADER;
    // Each kind has two codes, opening and closing, so an even distance from the base opens:
    // RTFN_HEADER opens and RTFN_ENDHEADER closes.
    const bool opening = (code - base) % 2 == 0;
    const bool plain = code == base || code == base + 1;
    bool& open = footer ? st.footerOpen : st.headerOpen;
    int16_t& skip = footer ? st.footerSkip : st.headerSkip;
    // The end of a plain group comes here only if its start did; otherwise it has to lower the
    // skip count that its start raised.
    if (plain && HasParts(x.es()) && (opening || open)) {
        open = opening;
        return 0;
    }
    skip = static_cast<int16_t>(opening ? skip + 1 : std::max(0, skip - 1));
    return 0;
}

int16_t ListText(Import& x, uint16_t code) {
    // Pard looks at this flag to leave the paragraph's ruler alone.
    x.st.listText = code == RTFN_PNTEXT;
    return 0;
}

int16_t IgnorableFlag(Import& x, uint16_t code) {
    x.st.ignorable = code == RTFN_IGNOREDEST;
    return 0;
}

int16_t Progress(Import& x, uint16_t) {
    // Only the engine LoadRtfFile reads into has a progress record; a read from memory has none.
    if (x.st.progress) ProgressStep(x.w.hwnd, x.es(), x.st.progress, static_cast<uint16_t>(x.arg));
    return 0;
}

int16_t Done(Import&, uint16_t) {
    // LoadRtfFile turns this answer into -5.
    return 11;
}

int16_t OpenFailed(Import&, uint16_t) {
    // LoadRtfFile turns this answer into -1.
    return 4;
}

// The guard of ordinary content, which counts neither in dropped groups nor in ignorable ones nor
// in the style sheet.
constexpr uint8_t kContent = kSkipped | kIgnorable | kStyleSheet;

// The order of the rows is free as long as a code has one row; were there two, RowOf would use the
// first. Field codes have no ignorable guard, for the parts of a field often stand in ignorable
// groups. A row that adds content before any other should carry kPageFirst, or the text is laid
// out at the old page width.
const ImportRow kRows[] = {
    {RTFN_DONE, Route::Here, 0, Done},
    {RTFN_FONTENTRY, Route::AllParts, 0, FontEntry},
    {RTFN_FONTTBL, Route::AllParts, 0, FontTableStart},
    {RTFN_STYLESHEET, Route::Here, 0, StyleSheet},
    {RTFN_ENDSTYLESHEET, Route::Here, 0, StyleSheet},
    {RTFN_PICTBITMAP, Route::OpenGroup, kContent | kPageFirst, Picture},
    {RTFN_HEADER, Route::Here, kPageFirst, HeaderFooter},
    {RTFN_ENDHEADER, Route::Here, 0, HeaderFooter},
    {RTFN_HEADERL, Route::Here, kPageFirst, HeaderFooter},
    {RTFN_ENDHEADERL, Route::Here, 0, HeaderFooter},
    {RTFN_HEADERR, Route::Here, kPageFirst, HeaderFooter},
    {RTFN_ENDHEADERR, Route::Here, 0, HeaderFooter},
    {RTFN_HEADERF, Route::Here, kPageFirst, HeaderFooter},
    {RTFN_ENDHEADERF, Route::Here, 0, HeaderFooter},
    {RTFN_FOOTER, Route::Here, kPageFirst, HeaderFooter},
    {RTFN_ENDFOOTER, Route::Here, 0, HeaderFooter},
    {RTFN_FOOTERL, Route::Here, kPageFirst, HeaderFooter},
    {RTFN_ENDFOOTERL, Route::Here, 0, HeaderFooter},
    {RTFN_FOOTERR, Route::Here, kPageFirst, HeaderFooter},
    {RTFN_ENDFOOTERR, Route::Here, 0, HeaderFooter},
    {RTFN_FOOTERF, Route::Here, kPageFirst, HeaderFooter},
    {RTFN_ENDFOOTERF, Route::Here, 0, HeaderFooter},
    {RTFN_VERN, Route::Here, 0, Version},
    {RTFN_TITLE, Route::Here, 0, InfoText},
    {RTFN_CREATIM, Route::Here, 0, InfoDate},
    {RTFN_REVTIM, Route::Here, 0, InfoDate},
    {RTFN_PRINTIM, Route::Here, 0, InfoDate},
    {RTFN_SUBJECT, Route::Here, 0, InfoText},
    {RTFN_OPERATOR, Route::Here, 0, InfoText},
    {RTFN_AUTHOR, Route::Here, 0, InfoText},
    {RTFN_KEYWORDS, Route::Here, 0, InfoText},
    {RTFN_DOCCOMM, Route::Here, 0, InfoText},
    {RTFN_VERSION, Route::Here, 0, Version},
    {RTFN_PAPERW, Route::AllParts, 0, PageValue},
    {RTFN_PAPERH, Route::AllParts, 0, PageValue},
    {RTFN_MARGL, Route::AllParts, 0, PageValue},
    {RTFN_MARGR, Route::AllParts, 0, PageValue},
    {RTFN_MARGT, Route::AllParts, 0, PageValue},
    {RTFN_MARGB, Route::AllParts, 0, PageValue},
    {RTFN_DEFTAB, Route::AllParts, 0, DefaultTab},
    {RTFN_PARD, Route::OpenGroup, kContent | kPageFirst, Pard},
    {RTFN_QL, Route::OpenGroup, kContent, Align},
    {RTFN_QR, Route::OpenGroup, kContent, Align},
    {RTFN_QC, Route::OpenGroup, kContent, Align},
    {RTFN_QJ, Route::OpenGroup, kContent, Align},
    {RTFN_LI, Route::OpenGroup, kContent | kPageFirst, Indent},
    {RTFN_RI, Route::OpenGroup, kContent | kPageFirst, Indent},
    {RTFN_SL, Route::OpenGroup, kContent, Spacing},
    {RTFN_TQR, Route::OpenGroup, 0, TabKind},
    {RTFN_TQC, Route::OpenGroup, 0, TabKind},
    {RTFN_TQDEC, Route::OpenGroup, 0, TabKind},
    {RTFN_TX, Route::OpenGroup, kContent, TabStop},
    {RTFN_FONTCHECK, Route::OpenGroup, 0, Nothing},
    {RTFN_TEXT, Route::OpenGroup, kSkipped | kStyleSheet | kPageFirst, Text},
    {RTFN_COLORTBL, Route::AllParts, 0, ColourTable},
    {RTFN_COLORENTRY, Route::AllParts, 0, ColourEntry},
    {RTFN_TAB, Route::OpenGroup, kContent | kPageFirst, Tab},
    {RTFN_PAR, Route::OpenGroup, kContent | kPageFirst, Par},
    {RTFN_FIELD, Route::OpenGroup, kSkipped | kPageFirst, Field},
    {RTFN_ENDFIELD, Route::OpenGroup, kSkipped, Field},
    {RTFN_PROGRESS, Route::Here, 0, Progress},
    {RTFN_FLDINST, Route::OpenGroup, kSkipped, Field},
    {RTFN_ENDFLDINST, Route::OpenGroup, kSkipped, Field},
    {RTFN_FLDRSLT, Route::OpenGroup, kSkipped, Field},
    {RTFN_ENDFLDRSLT, Route::OpenGroup, kSkipped, Field},
    {RTFN_DEFF, Route::AllParts, 0, DefaultFont},
    {RTFN_LINE, Route::OpenGroup, kContent | kPageFirst, Line},
    {RTFN_PAGE, Route::OpenGroup, kContent, Page},
    {RTFN_FI, Route::OpenGroup, kContent | kPageFirst, Indent},
    {RTFN_PICTMETAFILE, Route::OpenGroup, kContent | kPageFirst, Picture},
    {RTFN_FLDDIRTY, Route::OpenGroup, kSkipped, Field},
    {RTFN_OPENFAILED, Route::Here, 0, OpenFailed},
    {RTFN_TROWD, Route::OpenGroup, 0, Nothing},
    {RTFN_CELLX, Route::OpenGroup, 0, Nothing},
    {RTFN_CELL, Route::OpenGroup, kContent, Cell},
    {RTFN_ROW, Route::OpenGroup, kContent, Line},
    {RTFN_INTBL, Route::OpenGroup, 0, Nothing},
    {RTFN_IGNOREDEST, Route::OpenGroup, 0, IgnorableFlag},
    {RTFN_ENDIGNOREDEST, Route::OpenGroup, 0, IgnorableFlag},
    {RTFN_ABSW, Route::OpenGroup, kContent | kPageFirst, Indent},
    {RTFN_FLDMULI, Route::OpenGroup, kSkipped, Field},
    {RTFN_FLDWIDTH, Route::OpenGroup, kSkipped, Field},
    {RTFN_PNTEXT, Route::OpenGroup, kPageFirst, ListText},
    {RTFN_ENDPNTEXT, Route::OpenGroup, 0, ListText},
    {RTFN_PAGEBB, Route::OpenGroup, kContent | kPageFirst, PageBreakBefore},
};

// Every callback looks its row up, so the rows are found by code rather than by a walk.
constexpr uint16_t kCodeLimit = 128;

const ImportRow* RowOf(uint16_t code) {
    // Built at the first call and kept. Codes from kCodeLimit up have no place in it and are
    // looked for row by row; an unknown code gives null.
    static const auto* const kByCode = [] {
        static const ImportRow* table[kCodeLimit] = {};
        for (const ImportRow& r : kRows)
            if (r.code < kCodeLimit && !table[r.code]) table[r.code] = &r;
        return table;
    }();
    if (code < kCodeLimit) return kByCode[code];
    for (const ImportRow& r : kRows)
        if (r.code == code) return &r;
    return nullptr;
}

// A procedure put in front of the filter hears RTFM_GETARG.
LPARAM CallbackArgument(const RtfImportState& st, const LPARAM* argument) {
    // The argument handed along is used only while the filter has its own procedure. Otherwise the
    // one of the callback now running is taken, and failing that the filter is asked by message.
    LPARAM arg = 0;
    if (argument && GetWindowLong(st.filter, GWL_WNDPROC) == reinterpret_cast<LRESULT>(&RTFWNDFN))
        arg = *argument;
    else if (!RtfRunningCallbackArgument(st.filter, &arg))
        arg = SendMessage(st.filter, RTFM_GETARG, 0, 0);
    return arg;
}

} // namespace

int16_t RtfImportSink(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                      PageSetup* ps, uint16_t code) {
    // This code belongs to an export, so it is answered before any import state is looked for.
    if (code == RTFN_RTFREADY) return RtfExportReady(es);
    RtfImportState* st = FindImportState(es);
    // Without a state or a living filter there is nothing to take the callback's argument from,
    // and 0 is the answer.
    if (!st || !IsWindow(st->filter)) return 0;
    return TakeImportCallback(hwnd, doc, es, heap, sel, ps, *st, code, nullptr);
}

// Takes one callback through fixed steps: find its row, pass it to the header and footer engines,
// leave it out if a guard says so, put in waiting runs, settle the caret, apply the page set-up,
// and only then call the handler. The handlers rely on this order, as they read the caret's line
// and column.
int16_t TakeImportCallback(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                           PageSetup* ps, RtfImportState& st, uint16_t code, const LPARAM* argument) {
    const ImportRow* row = RowOf(code);
    if (!row) return 0;
    if (HasParts(es) && row->route != Route::Here) {
        // Fonts, colours and page values are needed by all three engines, so the callback goes to
        // both parts and is then handled here as well. The parts get no argument with the message
        // and fetch it for themselves.
        if (row->route == Route::AllParts) {
            SendMessage(es->hwndHeader, VXM_RTFCALLBACK, code, 0);
            SendMessage(es->hwndFooter, VXM_RTFCALLBACK, code, 0);
        } else if (st.headerOpen || st.footerOpen) {
            // Content of an open group belongs to that part alone, and its answer is passed on;
            // this engine does nothing more.
            return static_cast<int16_t>(
                SendMessage(st.headerOpen ? es->hwndHeader : es->hwndFooter, VXM_RTFCALLBACK, code, 0));
        }
    }
    if (Suppressed(st, row->guard)) {
        // The bits of a metafile are handed over with the callback.
        if (code == RTFN_PICTMETAFILE)
            if (const auto* p = reinterpret_cast<const RtfPictureRecord*>(CallbackArgument(st, argument));
                p && p->metafileBits)
                GlobalFree(p->metafileBits);
        return 0;
    }
    // A paragraph's end takes its runs in itself when it can build the paragraph at once.
    if (code != RTFN_TEXT && !(code == RTFN_PAR && HoldsOwnRuns(st))) PutQueuedRuns(st);
    const LPARAM arg = CallbackArgument(st, argument);
    // Without a page set-up from the caller, the one BeginState read for this import is used.
    Import x{FitContext{hwnd, doc, es, heap, sel, ps ? ps : &st.ps}, st, arg, code};
    // Text and paragraph ends leave the caret unsettled, which saves working out its place after
    // each run; the other handlers need it.
    if (code != RTFN_TEXT && code != RTFN_PAR) SettleImportCaret(st);
    // The widths must be in place before the first content is laid out.
    if ((row->guard & kPageFirst) && !(code == RTFN_PARD && st.styleDepth > 0)) ApplyPageSetup(x);
    return row->handle(x, code);
}

// Puts in the waiting runs of the session, which may belong to another engine than the one asked;
// the caret whose format is kept is therefore that of the holder. True when nothing was waiting,
// false when not all of it went in.
bool PutQueuedRuns(RtfImportState& st) {
    RtfImportState* holder = st.holder ? *st.holder : nullptr;
    if (!holder) return true;
    *st.holder = nullptr;
    // The queue is already marked as free here, so a call that comes in during the insertion does
    // not put the same runs in again.
    RtfImportState& h = *holder;
    if (h.queued.empty() || !h.queuedAt) return true;
    std::vector<TextPiece> pieces;
    pieces.reserve(h.queued.size());
    // The pieces point into the joined text, which is cleared only after the insertion.
    for (const RtfImportState::QueuedRun& q : h.queued)
        pieces.push_back({h.queuedText.data() + q.offset, q.length, q.font, q.attr, q.colour});
    EditState* es = h.es;
    // The caret keeps the format the last run code gave it, which need not be the last piece's.
    const uint16_t font = es->wCaretFont;
    const uint8_t attr = es->bCaretAttr, colour = es->bCaretColor;
    const bool all = InsertPiecesUnsettled(*h.queuedAt, pieces.data(), pieces.size(), 1) != 0;
    h.queued.clear();
    h.queuedText.clear();
    // The window may have gone during the insertion, and the edit state with it; then nothing more
    // is written to it.
    if (h.queuedAt->hwnd && !StillHasBlock(h.queuedAt->hwnd)) return all;
    es->wCaretFont = font;
    es->bCaretAttr = attr;
    es->bCaretColor = colour;
    return all;
}

void SettleImportCaret(RtfImportState& st) {
    if (!st.unsettled) return;
    // Copied and cleared before the caret is settled, so the same place is not settled twice.
    const FitContext w = *st.unsettled;
    st.unsettled.reset();
    SettleCaret(w);
}

} // namespace kw::rtc
