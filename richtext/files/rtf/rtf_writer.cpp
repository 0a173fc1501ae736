/*
 * Turns each writer message into RTF text and appends it to a file stream or a growing global
 * block, as wParam selects. RtfWriterMessage builds a construct in a local string, from tables for
 * the regular ones and from a switch for the rest, and Emit then appends it in one piece.
 * RTFM_BEGIN must come first and RTFM_END last, with the same mode in between, because each mode
 * has its own output in the state. Open groups are not tracked: the sender has to pair each
 * opening message with its end message. Failures are reported to the parent through Fail and
 * answered with 0.
 */
#include "richtext/files/rtf/rtf_writer.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "richtext/files/rtf/rtf_keywords.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Both the first size of the memory block and the least it grows by.
constexpr uint32_t kOutputBlock = 1024;

// How a simple construct is written: an optional CR LF (file mode only), "{", the control word,
// its number, "}".
enum : uint8_t {
    kCrLf = 0x01,   // CR LF first, in file mode
    kOpen = 0x02,   // "{" before the word
    kNumber = 0x04, // the 16-bit value of lParam
    kLong = 0x08,   // the 32-bit value of lParam
    kClose = 0x10,  // "}" after
};

struct SimpleRow {
    UINT msg;
    int16_t word; // -1: no word
    uint8_t form;
};

// Rows with no word only close a group that an earlier message opened. A message missing here and
// in the two tables below falls through to the switch in RtfWriterMessage.
const SimpleRow kSimple[] = {
    {RTFM_FONTTBL, kwFonttbl, kCrLf | kOpen},
    {RTFM_ENDFONTTBL, -1, kClose},
    {RTFM_STYLESHEET, kwStylesheet, kCrLf | kOpen},
    {RTFM_ENDSTYLESHEET, -1, kClose},
    {RTFM_INFO, kwInfo, kCrLf | kOpen},
    {RTFM_ENDINFO, -1, kClose},
    {RTFM_HEADER, kwHeader, kOpen},
    {RTFM_ENDHEADER, -1, kClose},
    {RTFM_FOOTER, kwFooter, kOpen},
    {RTFM_ENDFOOTER, -1, kClose},
    {RTFM_VERN, kwVern, kOpen | kLong | kClose},
    {RTFM_VERSION, kwVersion, kOpen | kLong | kClose},
    {RTFM_PAPERW, kwPaperw, kNumber},
    {RTFM_PAPERH, kwPaperh, kNumber},
    {RTFM_MARGL, kwMargl, kNumber},
    {RTFM_MARGR, kwMargr, kNumber},
    {RTFM_MARGT, kwMargt, kNumber},
    {RTFM_MARGB, kwMargb, kNumber},
    {RTFM_PGNSTART, kwPgnstart, kNumber},
    {RTFM_FOOTERY, kwFootery, kNumber},
    {RTFM_HEADERY, kwHeadery, kNumber},
    {RTFM_DEFTAB, kwDeftab, kNumber},
    {RTFM_PARD, kwPard, 0},
    {RTFM_STYLE, kwS, kNumber},
    {RTFM_QL, kwQl, 0},
    {RTFM_QR, kwQr, 0},
    {RTFM_QC, kwQc, 0},
    {RTFM_QJ, kwQj, 0},
    {RTFM_LI, kwLi, kNumber},
    {RTFM_RI, kwRi, kNumber},
    {RTFM_SL, kwSl, kNumber},
    {RTFM_TQR, kwTqr, 0},
    {RTFM_TQC, kwTqc, 0},
    {RTFM_TQDEC, kwTqdec, 0},
    {RTFM_TX, kwTx, kNumber},
    {RTFM_ENDCOLORTBL, -1, kClose},
    {RTFM_FIELD, kwField, kOpen},
    {RTFM_ENDFIELD, -1, kClose},
    {RTFM_DEFF, kwDeff, kNumber},
    {RTFM_PAGE, kwPage, kCrLf},
    {RTFM_FI, kwFi, kNumber},
    {RTFM_TROWD, kwTrowd, kCrLf},
    {RTFM_TRGAPH, kwTrgaph, kNumber},
    {RTFM_TRLEFT, kwTrleft, kNumber},
    {RTFM_CELLX, kwCellx, kNumber},
    {RTFM_ROW, kwRow, 0},
    {RTFM_INTBL, kwIntbl, kCrLf},
    {RTFM_FLDMULI, kwFldmuli, 0},
    {RTFM_FLDWIDTH, kwFldwidth, kNumber},
};

// Groups holding one run: "{", the word, the run without braces, "}".
const struct {
    UINT msg;
    int16_t word;
} kRunGroups[] = {
    {RTFM_HEADERL, kwHeaderl}, {RTFM_HEADERR, kwHeaderr}, {RTFM_HEADERF, kwHeaderf},
    {RTFM_FOOTERL, kwFooterl}, {RTFM_FOOTERR, kwFooterr}, {RTFM_FOOTERF, kwFooterf},
    {RTFM_FLDRSLT, kwFldrslt},
};

// The last three rows take a date record in lParam, the others an RtfInfoText; RtfWriterMessage
// tells them apart by the word.
const struct {
    UINT msg;
    int16_t word;
} kInfoTexts[] = {
    {RTFM_TITLE, kwTitle},     {RTFM_SUBJECT, kwSubject},   {RTFM_OPERATOR, kwOperator},
    {RTFM_AUTHOR, kwAuthor},   {RTFM_KEYWORDS, kwKeywords}, {RTFM_DOCCOMM, kwDoccomm},
    {RTFM_CREATIM, kwCreatim}, {RTFM_REVTIM, kwRevtim},     {RTFM_PRINTIM, kwPrintim},
};

// Indexed by the font record's family less one, so the order is part of the message interface.
const char* const kFamilies[] = {"fswiss", "fmodern", "froman", "fscript", "fdecor", "ftech", "fnil"};

// The low word is read as signed, so that negative indents survive: a low word of 0xFD30 gives
// -720.
int16_t Value(LPARAM l) {
    return static_cast<int16_t>(LOWORD(l));
}

template <class T> const T* Rec(LPARAM l) {
    return reinterpret_cast<const T*>(l);
}

// The 0 is for the sender of the message; whatever the parent answers to the callback is dropped.
LRESULT Fail(RtfFilterState* s) {
    RtfNotifyParent(s, RTFN_WRITEERROR);
    return 0;
}

// Appends a construct's bytes; false when they did not reach the output. A failed file write is
// remembered by the stream, so every later construct, and RTFM_END, answer 0 too.
bool Emit(RtfFilterState* s, bool memory, const std::string& bytes) {
    if (!memory) {
        // The stream buffers, so success here means the bytes were accepted. A disk error may show
        // only at a later construct or when RTFM_END closes the file.
        if (!bytes.empty()) RtfStreamWrite(&s->stream, bytes.data(), static_cast<uint32_t>(bytes.size()));
        return !s->stream.failed && s->stream.file != -1;
    }
    if (!s->block) return false;
    // Room for the bytes and the NUL that RTFM_END appends.
    const uint64_t need = static_cast<uint64_t>(s->outputLength) + bytes.size() + 2;
    // The sum is made in 64 bits so that it cannot wrap before this limit is tested.
    if (need > 0x7FFFFFFF) return false;
    if (need > s->blockCapacity) {
        // Growing by half the capacity keeps reallocations few in a long document. A full
        // 1024-byte block that needs 1100 becomes 2048, since 1024 + 1024 exceeds 1100 + 100; one
        // of 4096 that needs 4200 becomes 6144.
        const uint64_t grown =
            std::max<uint64_t>(need + 100, s->blockCapacity + std::max(kOutputBlock, s->blockCapacity / 2));
        const HGLOBAL moved =
            GlobalReAlloc(s->block, static_cast<DWORD>(std::min<uint64_t>(grown, 0x7FFFFFFF)), GMEM_MOVEABLE);
        // The old block is still valid and still held by the state, so RtfReleaseOutput can free
        // it later.
        if (!moved) return false;
        s->block = moved;
        s->blockCapacity = static_cast<uint32_t>(std::min<uint64_t>(grown, 0x7FFFFFFF));
    }
    auto* p = static_cast<char*>(GlobalLock(s->block));
    if (!bytes.empty()) std::memcpy(p + s->outputLength, bytes.data(), bytes.size());
    GlobalUnlock(s->block);
    s->outputLength += static_cast<uint32_t>(bytes.size());
    return true;
}

LRESULT Begin(RtfFilterState* s, bool memory, LPARAM l) {
    // Output left from an earlier document that was never ended is closed or freed before the new
    // one starts.
    RtfReleaseOutput(s);
    if (memory) {
        s->block = GlobalAlloc(GMEM_MOVEABLE, kOutputBlock);
        if (!s->block) return Fail(s);
        s->blockCapacity = kOutputBlock;
        s->outputLength = 0;
    } else {
        OFSTRUCT of{};
        const char* name = reinterpret_cast<const char*>(l);
        if (!name || RtfStreamOpen(&s->stream, kRtfStreamBuffer, name, &of,
                                   OF_CREATE | OF_SHARE_DENY_NONE | OF_READWRITE) == -1)
            return Fail(s);
    }
    // The group opened here is the whole document; End writes its closing brace.
    return Emit(s, memory, "{\\rtf1\\ansi") ? 1 : Fail(s);
}

LRESULT End(RtfFilterState* s, bool memory) {
    if (!memory) {
        const bool wrote = Emit(s, false, "}");
        // Noted before the close, which clears both fields.
        const bool open = s->stream.file != -1 || s->stream.bufferHandle;
        RtfStreamClose(&s->stream);
        // Closing flushes the last buffered bytes and can itself fail, so the flag is read after
        // the close and before the reset wipes it.
        const bool ok = wrote && !s->stream.failed;
        RtfStreamReset(&s->stream);
        return ok && open ? 1 : Fail(s);
    }
    if (!Emit(s, true, "}")) return Fail(s);
    auto* p = static_cast<char*>(GlobalLock(s->block));
    // Emit reserved two bytes beyond the text, so this index lies inside the block.
    p[s->outputLength] = 0;
    GlobalUnlock(s->block);
    // The receiver keeps the block: give it the text's size, not the growth allowance.
    if (const HGLOBAL fitted = GlobalReAlloc(s->block, s->outputLength + 1, GMEM_MOVEABLE)) s->block = fitted;
    // The state lets go of the block before the callback. If the parent starts a new document or
    // destroys the window from inside it, RtfReleaseOutput then finds nothing to free and the
    // receiver's block survives.
    const HGLOBAL handed = s->block;
    s->block = 0;
    s->blockCapacity = 0;
    s->outputLength = 0;
    RtfNotifyParent(s, RTFN_RTFREADY, handed);
    return 1;
}

void FontEntry(std::string& out, const RtfFontRecord& f, bool memory, bool* badFamily) {
    out += "{\\f";
    RtfWriteNumber(out, f.number);
    out += '\\';
    *badFamily = f.family < 1 || f.family > 7;
    if (*badFamily && !memory) return;
    if (!*badFamily) out += kFamilies[f.family - 1];
    out += ' ';
    if (f.name && f.nameLength > 0) out.append(f.name, static_cast<size_t>(f.nameLength));
    out += ";}";
}

void StyleEntry(std::string& out, const RtfStyleRecord& st) {
    out += '{';
    // A negative number means the property is not set and its word is left out; the same holds for
    // the list of numbers below.
    if (st.number >= 0) RtfWriteWordNumber(out, kwS, st.number);
    RtfWriteAttributes(out, st.attributes);
    static const int16_t kAlign[] = {kwQl, kwQr, kwQc, kwQj};
    // Alignment counts from 1, so 3 picks kwQc; values outside 1 to 4 write no word.
    if (st.alignment >= 1 && st.alignment <= 4) RtfWriteWord(out, kAlign[st.alignment - 1]);
    const std::pair<int16_t, int16_t> numbers[] = {{kwF, st.font},           {kwFs, st.size},
                                                   {kwSbasedon, st.basedOn}, {kwSnext, st.next},
                                                   {kwLi, st.leftIndent},    {kwRi, st.rightIndent}};
    for (const auto& [word, n] : numbers)
        if (n >= 0) RtfWriteWordNumber(out, word, n);
    // The space ends the last control word, so a name that begins with a letter or digit is not
    // read as part of it.
    out += ' ';
    if (st.name && st.nameLength > 0) out.append(st.name, static_cast<size_t>(st.nameLength));
    out += '}';
}

// Negative fields are skipped: with hour, minute and second at -1, only year, month and day are
// written.
void Date(std::string& out, const RtfDateRecord& d) {
    const std::pair<int16_t, int16_t> parts[] = {{kwYr, d.year}, {kwMo, d.month},   {kwDy, d.day},
                                                 {kwHr, d.hour}, {kwMin, d.minute}, {kwSec, d.second}};
    for (const auto& [word, n] : parts)
        if (n >= 0) RtfWriteWordNumber(out, word, n);
}

void ColourEntry(RtfFilterState* s, std::string& out, const RtfColorRecord& c) {
    // A colour's number is its position in the table, so skipped numbers become empty entries. If
    // the first entry is number 2, two semicolons come before it and nextColour becomes 3. Entries
    // must arrive in ascending order, as a lower number cannot move back.
    for (int32_t k = s->nextColour; k < c.number; ++k) out += ';';
    s->nextColour = static_cast<int16_t>(c.number + 1);
    RtfWriteWordNumber(out, kwRed, GetRValue(c.color));
    RtfWriteWordNumber(out, kwGreen, GetGValue(c.color));
    RtfWriteWordNumber(out, kwBlue, GetBValue(c.color));
    out += ';';
}

// Tab, paragraph and line break: in the run's format when a record is given.
void Break(std::string& out, int16_t word, const RtfRunRecord* run, bool crlf, bool memory) {
    // A tab without a record needs no group, having no format to confine; the other breaks get
    // braces even then.
    if (!run && word == kwTab) {
        RtfWriteWord(out, word);
        return;
    }
    out += '{';
    if (run) RtfWriteRun(out, *run, false);
    if (crlf && !memory) out += "\r\n";
    RtfWriteWord(out, word);
    out += '}';
}

} // namespace

void RtfReleaseOutput(RtfFilterState* s) {
    if (s->stream.file != -1 || s->stream.bufferHandle) RtfStreamClose(&s->stream);
    RtfStreamReset(&s->stream);
    // During a read, block is the reader's locked work block, so it is neither freed nor forgotten
    // here. ReleaseAll clears reading first, which lets the block go when the window ends.
    if (s->block && !s->reading) GlobalFree(s->block);
    if (!s->reading) {
        s->block = 0;
        s->blockCapacity = 0;
        s->outputLength = 0;
    }
}

LRESULT RtfWriterMessage(RtfFilterState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The mode comes with every message and is not remembered; one sent in the mode that was not
    // begun finds no output and fails.
    const bool memory = wParam == kRtfMemoryMode;
    if (msg == RTFM_BEGIN) return Begin(s, memory, lParam);
    if (msg == RTFM_END) return End(s, memory);
    std::string out;
    const auto simple = std::find_if(std::begin(kSimple), std::end(kSimple),
                                     [&](const SimpleRow& r) { return r.msg == msg; });
    if (simple != std::end(kSimple)) {
        if ((simple->form & kCrLf) && !memory) out += "\r\n";
        if (simple->form & kOpen) out += '{';
        if (simple->word >= 0) RtfWriteWord(out, simple->word);
        if (simple->form & kNumber) RtfWriteNumber(out, Value(lParam));
        // Version numbers need the full 32 bits, where Value would keep just the low word.
        if (simple->form & kLong) RtfWriteNumber(out, static_cast<int32_t>(lParam));
        if (simple->form & kClose) out += '}';
        return Emit(s, memory, out) ? 1 : Fail(s);
    }
    for (const auto& g : kRunGroups) {
        if (g.msg != msg) continue;
        // The record is checked before anything is emitted, so a null one leaves the output as it
        // was, with no half-open group.
        if (!lParam) return Fail(s);
        out += '{';
        RtfWriteWord(out, g.word);
        RtfWriteRun(out, *Rec<RtfRunRecord>(lParam), false);
        out += '}';
        return Emit(s, memory, out) ? 1 : Fail(s);
    }
    for (const auto& t : kInfoTexts) {
        if (t.msg != msg) continue;
        if (!lParam) return Fail(s);
        out += '{';
        RtfWriteWord(out, t.word);
        if (t.word == kwCreatim || t.word == kwRevtim || t.word == kwPrintim) {
            Date(out, *Rec<RtfDateRecord>(lParam));
        } else {
            const auto* info = Rec<RtfInfoText>(lParam);
            // The space separates the word from its text; without it, leading digits would be read
            // as the word's number.
            out += ' ';
            if (info->text) RtfWriteEscaped(out, info->text, static_cast<uint16_t>(info->length), false);
        }
        out += '}';
        return Emit(s, memory, out) ? 1 : Fail(s);
    }
    switch (msg) {
    case RTFM_FONTENTRY: {
        if (!lParam) return Fail(s);
        bool badFamily = false;
        FontEntry(out, *Rec<RtfFontRecord>(lParam), memory, &badFamily);
        const bool wrote = Emit(s, memory, out);
        return wrote && !(badFamily && !memory) ? 1 : Fail(s);
    }
    case RTFM_STYLEENTRY:
        if (!lParam) return Fail(s);
        StyleEntry(out, *Rec<RtfStyleRecord>(lParam));
        break;
    case RTFM_COLORTBL:
        if (!memory) out += "\r\n";
        out += "{\\colortbl";
        // Numbering starts again with each table; ColourEntry counts on from here.
        s->nextColour = 0;
        break;
    case RTFM_COLORENTRY:
        if (!lParam) return Fail(s);
        ColourEntry(s, out, *Rec<RtfColorRecord>(lParam));
        break;
    case RTFM_LANDSCAPE:
        RtfWriteWord(out, kwLandscape);
        if (LOWORD(lParam) == 102) out += '0';
        break;
    case RTFM_FLDINST:
        if (!lParam) return Fail(s);
        // The \* mark lets a reader that does not know the destination skip the whole group.
        out += "{\\*";
        RtfWriteWord(out, kwFldinst);
        RtfWriteRun(out, *Rec<RtfRunRecord>(lParam), false);
        out += '}';
        break;
    case RTFM_TEXTRUN:
        if (!lParam) return Fail(s);
        RtfWriteRun(out, *Rec<RtfRunRecord>(lParam), true);
        break;
    case RTFM_TAB: Break(out, kwTab, Rec<RtfRunRecord>(lParam), false, memory); break;
    case RTFM_PAR: Break(out, kwPar, Rec<RtfRunRecord>(lParam), true, memory); break;
    case RTFM_LINE: Break(out, kwLine, Rec<RtfRunRecord>(lParam), false, memory); break;
    case RTFM_CELL:
        // The run is optional, since an empty cell is just its end mark. The word follows the run
        // as a separate piece.
        if (lParam) RtfWriteRun(out, *Rec<RtfRunRecord>(lParam), true);
        RtfWriteWord(out, kwCell);
        break;
    case RTFM_PICTBITMAP:
    case RTFM_PICTMETAFILE:
        if (!lParam) return Fail(s);
        out += "{";
        RtfWriteWord(out, kwPict);
        // The opening brace is still only in the local string, so a picture that cannot be written
        // leaves no trace in the output.
        if (!RtfWritePicture(out, *Rec<RtfPictureRecord>(lParam), msg == RTFM_PICTBITMAP)) return Fail(s);
        out += '}';
        break;
    // An unhandled message answers 0 without a write error to the parent.
    default: return 0;
    }
    return Emit(s, memory, out) ? 1 : Fail(s);
}

} // namespace kw::rtc
