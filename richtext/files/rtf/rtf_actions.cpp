// What each of the 135 control words does when the reader meets it: one row per word.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "richtext/files/rtf/rtf_keywords.h"
#include "richtext/files/rtf/rtf_reader.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Declared ahead because the action's signature refers to the row that holds it.
struct ActionRow;
using Action = void (*)(RtfFilterState*, const ActionRow&, int16_t word);

// The row is handed to its own action, so one function can serve many words and take its
// differences from `code` and `arg`. Actions that must tell words apart beyond that use the word's
// index.
struct ActionRow {
    Action act;
    uint16_t code; // callback sent, when the action sends one
    int16_t arg;   // attribute bit, family code, destination, ...
};

// Inside the style sheet, formatting words describe the style being defined and leave the running
// text format alone.
bool InStyleSheet(const RtfFilterState* s) {
    return s->destination == kwStylesheet;
}

LPARAM Record(const void* p) {
    return reinterpret_cast<LPARAM>(p);
}

// Drops the word together with the text behind it, so that bookmark names do not end up in the
// document.
void Nothing(RtfFilterState*, const ActionRow&, int16_t) {}

void Default(RtfFilterState* s, const ActionRow&, int16_t) {
    RtfDefaultAction(s);
}

// The callback goes out before the text that follows the word, so the receiver knows of the change
// before it gets the text. Most actions here keep this order.
void Notify(RtfFilterState* s, const ActionRow& r, int16_t) {
    RtfNotifyParent(s, r.code);
    RtfTextInTextDestinations(s);
}

void NotifyText(RtfFilterState* s, const ActionRow& r, int16_t) {
    RtfNotifyParent(s, r.code);
    RtfTextInTextDestinations(s);
}

// Passes the number with its sign, for values such as indents and margins that may be negative.
void Signed(RtfFilterState* s, const ActionRow& r, int16_t) {
    RtfNotifyParent(s, r.code, RtfNumber(s));
    RtfTextInTextDestinations(s);
}

// For sizes above 32767: 40000 held in 16 signed bits reads as -25536, and the cast turns it back
// into 40000.
void Unsigned(RtfFilterState* s, const ActionRow& r, int16_t) {
    RtfNotifyParent(s, r.code, static_cast<uint16_t>(RtfNumber(s)));
    RtfTextInTextDestinations(s);
}

// For words whose number does not fit in 16 bits.
void Long(RtfFilterState* s, const ActionRow& r, int16_t) {
    RtfNotifyParent(s, r.code, RtfLongNumber(s));
    RtfTextInTextDestinations(s);
}

// Sends 0, whatever number the word may carry.
void Landscape(RtfFilterState* s, const ActionRow& r, int16_t) {
    RtfNotifyParent(s, r.code, 0);
    RtfTextInTextDestinations(s);
}

// Replaces the current destination directly. The end depth is that of the enclosing group: entered
// at depth 3, it is recorded as 2. The destination is set before the text is handled, because the
// handling depends on it.
void Enter(RtfFilterState* s, const ActionRow& r, int16_t word) {
    s->destination = word;
    s->destinationEndDepth = s->groupDepth - 1;
    RtfNotifyParent(s, r.code);
    RtfTextInTextDestinations(s);
}

// Unlike Enter, this goes through RtfPushDestination, for groups such as fields and pictures that
// occur inside other destinations. The callback and the text come after the switch.
void Push(RtfFilterState* s, const ActionRow& r, int16_t word) {
    RtfPushDestination(s, word);
    RtfNotifyParent(s, r.code);
    RtfTextInTextDestinations(s);
}

void Pict(RtfFilterState* s, const ActionRow& r, int16_t word) {
    RtfPushDestination(s, word);
    // Each picture starts from nothing: no header or data of an earlier one carries over.
    s->picture = {};
    s->bitmapHeader = {};
    // Only the fill count is reset; the buffer itself is kept for the next picture.
    s->pictureData.used = 0;
    s->decodedBytes = 0;
    RtfNotifyParent(s, r.code);
    RtfTextInTextDestinations(s);
}

void Ignorable(RtfFilterState* s, const ActionRow& r, int16_t) {
    // Only the outermost "\*" group ends the ignorable part: its receiver keeps a single flag.
    if (!s->ignorable) {
        s->ignorable = 1;
        // The depth outside the group. A "\*" nested further in leaves it alone, so the inner
        // group's end does not end the ignorable part early.
        s->ignorableEndDepth = s->groupDepth - 1;
    }
    RtfNotifyParent(s, r.code);
    RtfTextInTextDestinations(s);
}

// Drops the optional hyphen and joins the parts of the word. For "\-able" the rest is 5 bytes long
// including the hyphen, so the text starts at index 2 and has 4 bytes.
void Hyphen(RtfFilterState* s, const ActionRow&, int16_t) {
    const int32_t rest = s->token.restLength;
    s->format.text = rest > 1 ? s->work + 2 : nullptr;
    s->format.textLength = rest > 1 ? rest - 1 : 0;
    if (s->format.text && RtfIsTextDestination(s->destination)) RtfDeliverText(s);
}

void Attribute(RtfFilterState* s, const ActionRow& r, int16_t word) {
    const auto bit = static_cast<uint16_t>(r.arg);
    // Fetches the text behind the word into `format`; it is delivered at the end, after the
    // attribute has changed, so that it already has the new look.
    RtfTakeText(s);
    if (InStyleSheet(s)) {
        s->style.attributes |= bit;
        RtfStyleName(s);
        return;
    }
    // Looks at the character directly behind the keyword: in "\b0" the keyword has length 1, so
    // index 2 holds the '0' that turns the attribute off. Without a digit the attribute is turned
    // on.
    const bool off = s->work[1 + RtfKeywordLength[word]] == '0';
    if (off) {
        s->format.attributes = static_cast<uint16_t>(s->format.attributes & ~bit);
        // The group's own set follows the change only below the outermost group.
        if (s->groupDepth > 1) s->groupAttributes = static_cast<uint16_t>(s->groupAttributes & ~bit);
    } else {
        s->format.attributes |= bit;
        if (s->groupDepth > 1) s->groupAttributes |= bit;
    }
    if (s->format.text && RtfIsTextDestination(s->destination)) RtfDeliverText(s);
}

void Plain(RtfFilterState* s, const ActionRow&, int16_t) {
    RtfRunRecord& f = s->format;
    f.attributes = 0;
    // Sizes are in half points, so 24 means 12 point.
    f.size = 24;
    f.raise = f.lower = 0;
    f.colour = 0;
    RtfTextInTextDestinations(s);
}

void FontSize(RtfFilterState* s, const ActionRow&, int16_t) {
    if (InStyleSheet(s)) {
        // In a style sheet the size belongs to the style, and the text behind the word can be the
        // style's name.
        s->style.size = RtfNumber(s);
        RtfStyleName(s);
        return;
    }
    s->format.size = RtfNumber(s);
    RtfTextInTextDestinations(s);
}

void Colour(RtfFilterState* s, const ActionRow&, int16_t) {
    s->format.colour = RtfNumber(s);
    RtfTextInTextDestinations(s);
}

void Up(RtfFilterState* s, const ActionRow&, int16_t) {
    const int16_t n = RtfNumber(s);
    if (n != 0) s->format.lower = 0;
    s->format.raise = n;
    RtfTextInTextDestinations(s);
}

void Down(RtfFilterState* s, const ActionRow&, int16_t) {
    const int16_t n = RtfNumber(s);
    if (n != 0) s->format.raise = 0;
    s->format.lower = n;
    RtfTextInTextDestinations(s);
}

void Super(RtfFilterState* s, const ActionRow&, int16_t) {
    // The shift is a third of the size in force at this moment: 24 gives 8. A later size change
    // does not adjust it, and a size below 3 gives 0 and leaves the other direction alone.
    const auto m = static_cast<int16_t>(s->format.size / 3);
    if (m != 0) s->format.lower = 0;
    s->format.raise = m;
    RtfTextInTextDestinations(s);
}

void Sub(RtfFilterState* s, const ActionRow&, int16_t) {
    const auto m = static_cast<int16_t>(s->format.size / 3);
    if (m != 0) s->format.raise = 0;
    s->format.lower = m;
    RtfTextInTextDestinations(s);
}

void Font(RtfFilterState* s, const ActionRow&, int16_t) {
    // In the font table the number opens an entry and is kept until FontName sends it with the
    // name; elsewhere it selects the font for the text that follows.
    if (s->destination == kwFonttbl) {
        s->font.number = RtfNumber(s);
        RtfTextInTextDestinations(s);
        return;
    }
    s->format.font = RtfNumber(s);
    RtfTextInTextDestinations(s);
}

void FontName(RtfFilterState* s, const ActionRow& r, int16_t) {
    // Words with `arg` 0, such as the character set, keep the family already found.
    if (r.arg) s->font.family = r.arg;
    RtfRunRecord text{};
    RtfTextAfterKeyword(s->work, s->token.restLength, &text);
    // The name follows whichever word comes last. In "\fswiss\fcharset0 Arial;" the first word has
    // no text and only sets the family; the second brings the name, and the entry is sent then.
    if (!text.text) return;
    s->font.name = text.text;
    // Lengths beyond 32767 are cut to fit the 16-bit field.
    s->font.nameLength = static_cast<int16_t>(text.textLength > 0x7FFF ? 0x7FFF : text.textLength);
    RtfNotifyParent(s, RTFN_FONTENTRY, Record(&s->font));
}

void DefaultFont(RtfFilterState* s, const ActionRow&, int16_t) {
    const int16_t n = RtfNumber(s);
    s->defaultFont = n;
    RtfNotifyParent(s, RTFN_DEFF, static_cast<uint16_t>(n));
    // The default also becomes the current font, so text without a font word of its own uses it.
    s->format.font = n;
    RtfTextInTextDestinations(s);
}

// Red and green are only stored; the entry is completed by the blue word, which therefore has to
// come after them.
void Component(RtfFilterState* s, const ActionRow&, int16_t word) {
    (word == kwRed ? s->red : s->green) = RtfNumber(s);
    RtfTextInTextDestinations(s);
}

void Blue(RtfFilterState* s, const ActionRow&, int16_t) {
    s->blue = RtfNumber(s);
    // An entry has no number of its own in the file, so the count of semicolons met so far serves
    // as its index.
    s->colour.number = s->semicolons;
    s->colour.color =
        static_cast<COLORREF>((s->red & 0xFF) | ((s->green & 0xFF) << 8) | ((s->blue & 0xFF) << 16));
    RtfNotifyParent(s, RTFN_COLORENTRY, Record(&s->colour));
    RtfTextInTextDestinations(s);
}

// The text goes to the receiver as a document property in the callback and is not delivered as
// document text.
void Info(RtfFilterState* s, const ActionRow& r, int16_t) {
    RtfTakeText(s);
    s->info.text = s->format.text;
    s->info.length = s->format.textLength;
    RtfNotifyParent(s, r.code, Record(&s->info));
}

// Only notes which date has begun and the depth outside its group. The parts arrive as separate
// words, and no callback is sent here.
void Date(RtfFilterState* s, const ActionRow&, int16_t word) {
    s->dateKind = word;
    s->dateDepth = s->groupDepth - 1;
    RtfTextInTextDestinations(s);
}

void DatePart(RtfFilterState* s, const ActionRow& r, int16_t) {
    // The order must match the `arg` values in the table: yr 0, mo 1, dy 2, hr 3, min 4, sec 5.
    int16_t* fields[] = {&s->date.year, &s->date.month,  &s->date.day,
                         &s->date.hour, &s->date.minute, &s->date.second};
    *fields[r.arg] = RtfNumber(s);
    RtfTextInTextDestinations(s);
}

// Returns the paragraph to its defaults: indents are zeroed, hidden text ends, and line spacing 0
// and left alignment are sent as callbacks of their own before the reset itself.
void Pard(RtfFilterState* s, const ActionRow&, int16_t) {
    s->style.leftIndent = s->style.rightIndent = 0;
    s->format.attributes = static_cast<uint16_t>(s->format.attributes & ~kRtfHidden);
    RtfNotifyParent(s, RTFN_SL, 0);
    RtfNotifyParent(s, RTFN_QL);
    RtfNotifyParent(s, RTFN_PARD);
    RtfTextInTextDestinations(s);
}

void Break(RtfFilterState* s, const ActionRow& r, int16_t) {
    // With no text in the current format, the format is sent alone first, so that an empty
    // paragraph or a tab still gets its formatting.
    if (s->format.textLength == 0 && RtfIsTextDestination(s->destination)) RtfDeliverFormatOnly(s, RTFN_TEXT);
    RtfNotifyParent(s, r.code);
    RtfTextInTextDestinations(s);
}

// Paragraph words whose style-sheet form sets a style field; elsewhere a callback, text always.
void StyleOr(RtfFilterState* s, const ActionRow& r, int16_t word) {
    const int16_t n = RtfNumber(s);
    if (InStyleSheet(s)) {
        RtfStyleRecord& st = s->style;
        switch (word) {
        case kwLi:
        case kwFi: st.leftIndent = n; break;
        // The right indent is taken without its sign, here and in the callback below.
        case kwRi: st.rightIndent = static_cast<int16_t>(std::abs(n)); break;
        case kwLang: st.language = n; break;
        // The alignment words land here with their code in `arg`; the line and page words carry 1,
        // the same as left alignment.
        default: st.alignment = r.arg; break;
        }
        RtfStyleName(s);
        return;
    }
    switch (word) {
    case kwLi:
    case kwFi:
    case kwLang: RtfNotifyParent(s, r.code, n); break;
    case kwRi: RtfNotifyParent(s, r.code, static_cast<int16_t>(std::abs(n))); break;
    default: RtfNotifyParent(s, r.code); break;
    }
    RtfTextAlways(s);
}

void StyleNumber(RtfFilterState* s, const ActionRow&, int16_t word) {
    const int16_t n = RtfNumber(s);
    // The style's number is followed by further style words, while the words for the base and next
    // style may be followed by the name, so those two hand the text to RtfStyleName.
    if (word == kwS) {
        s->style.number = n;
        RtfTextInTextDestinations(s);
        return;
    }
    (word == kwSbasedon ? s->style.basedOn : s->style.next) = n;
    RtfStyleName(s);
}

// Remembers which half of the field is being read, instruction or result, and the depth outside
// its group, before the text is passed on.
void FieldPart(RtfFilterState* s, const ActionRow& r, int16_t word) {
    s->fieldPart = word;
    s->fieldPartDepth = s->groupDepth - 1;
    RtfNotifyParent(s, r.code);
    RtfTextAlways(s);
}

// A new document starts with no saved formats and font 0 as default; the word sends no callback
// and no text.
void Rtf(RtfFilterState* s, const ActionRow&, int16_t) {
    RtfEmptyFormatStack(s);
    s->defaultFont = 0;
}

void WBitmap(RtfFilterState* s, const ActionRow&, int16_t) {
    s->pictureKind = 1;
    // Clears what earlier words set in the picture record, so the size words have to follow this
    // one. The bitmap header is kept and receives the type.
    s->picture = {};
    s->bitmapHeader.bmType = RtfNumber(s);
    RtfTextInTextDestinations(s);
}

void WMetafile(RtfFilterState* s, const ActionRow&, int16_t) {
    s->pictureKind = 2;
    RtfTextInTextDestinations(s);
}

void PictureValue(RtfFilterState* s, const ActionRow&, int16_t word) {
    const int16_t n = RtfNumber(s);
    RtfPictureRecord& p = s->picture;
    BITMAP& bm = s->bitmapHeader;
    switch (word) {
    // Width and height go into both records, because a bitmap is described by its header and other
    // pictures by the picture record.
    case kwPicw: bm.bmWidth = p.width = n; break;
    case kwPich: bm.bmHeight = p.height = n; break;
    case kwWbmwidthbytes: bm.bmWidthBytes = n; break;
    case kwWbmplanes: bm.bmPlanes = static_cast<BYTE>(n); break;
    case kwWbmbitspixel: bm.bmBitsPixel = static_cast<BYTE>(n); break;
    case kwPicwgoal:
    // Both spellings of the goal words set the same field.
    case kwPicwGoalU: p.goalWidth = n; break;
    case kwPichgoal:
    case kwPichGoalU: p.goalHeight = n; break;
    case kwPiccropl: p.cropLeft = n; break;
    case kwPiccropt: p.cropTop = n; break;
    case kwPiccropr: p.cropRight = n; break;
    case kwPiccropb: p.cropBottom = n; break;
    case kwPicscalex: p.scaleX = n; break;
    case kwPicscaley: p.scaleY = n; break;
    default: break;
    }
    RtfTextInTextDestinations(s);
}

// Rows in control-word order (the word's value is its index).
const ActionRow kActions[kRtfKeywordCount] = {
    {Ignorable, RTFN_IGNOREDEST, 0}, // *
    {Hyphen, 0, 0},                  // -
    {Signed, RTFN_ABSW, 0},          // absw
    {Info, RTFN_AUTHOR, 0},          // author
    {Attribute, 0, kRtfBold},        // b
    {Nothing, 0, 0},                 // bkmkend
    {Nothing, 0, 0},                 // bkmkstart
    {Blue, 0, 0},                    // blue
    {Default, 0, 0},                 // break
    {Attribute, 0, kRtfCaps},        // caps
    {NotifyText, RTFN_CELL, 0},      // cell
    {Signed, RTFN_CELLX, 0},         // cellx
    {Colour, 0, 0},                  // cf
    {Enter, RTFN_COLORTBL, 0},       // colortbl
    {Default, 0, 0},                 // comment
    {Date, 0, 0},                    // creatim
    {DefaultFont, 0, 0},             // deff
    {Unsigned, RTFN_DEFTAB, 0},      // deftab
    {Down, 0, 0},                    // dn
    {Info, RTFN_DOCCOMM, 0},         // doccomm
    {DatePart, 0, 2},                // dy
    {Font, 0, 0},                    // f
    {Default, 0, 0},                 // facingp
    {FontName, 0, 0},                // fcharset
    {FontName, 0, kRtfDecor},        // fdecor
    {StyleOr, RTFN_FI, 0},           // fi
    {Push, RTFN_FIELD, 0},           // field
    {Notify, RTFN_FLDDIRTY, 0},      // flddirty
    {Default, 0, 0},                 // fldedit
    {FieldPart, RTFN_FLDINST, 0},    // fldinst
    {Notify, RTFN_FLDMULI, 0},       // fldmuli
    {FieldPart, RTFN_FLDRSLT, 0},    // fldrslt
    {Signed, RTFN_FLDWIDTH, 0},      // fldwidth
    {FontName, 0, kRtfModern},       // fmodern
    {FontName, 0, kRtfNil},          // fnil
    {Enter, RTFN_FONTTBL, 0},        // fonttbl
    {Enter, RTFN_FOOTER, 0},         // footer
    {Enter, RTFN_FOOTERF, 0},        // footerf
    {Enter, RTFN_FOOTERL, 0},        // footerl
    {Enter, RTFN_FOOTERR, 0},        // footerr
    {Unsigned, RTFN_FOOTERY, 0},     // footery
    {FontName, 0, 0},                // fprq
    {FontName, 0, kRtfRoman},        // froman
    {FontSize, 0, 0},                // fs
    {FontName, 0, kRtfScript},       // fscript
    {FontName, 0, kRtfSwiss},        // fswiss
    {FontName, 0, kRtfTech},         // ftech
    {Component, 0, 0},               // green
    {Default, 0, 0},                 // gutter
    {Enter, RTFN_HEADER, 0},         // header
    {Enter, RTFN_HEADERF, 0},        // headerf
    {Enter, RTFN_HEADERL, 0},        // headerl
    {Enter, RTFN_HEADERR, 0},        // headerr
    {Unsigned, RTFN_HEADERY, 0},     // headery
    {DatePart, 0, 3},                // hr
    {Attribute, 0, kRtfItalic},      // i
    {Enter, RTFN_INFO, 0},           // info
    {NotifyText, RTFN_INTBL, 0},     // intbl
    {Info, RTFN_KEYWORDS, 0},        // keywords
    {StyleOr, RTFN_LANG, 0},         // lang
    {Landscape, RTFN_LANDSCAPE, 0},  // landscape
    {StyleOr, RTFN_LI, 0},           // li
    {StyleOr, RTFN_LINE, 1},         // line
    {Signed, RTFN_MARGB, 0},         // margb
    {Signed, RTFN_MARGL, 0},         // margl
    {Signed, RTFN_MARGR, 0},         // margr
    {Signed, RTFN_MARGT, 0},         // margt
    {DatePart, 0, 4},                // min
    {DatePart, 0, 1},                // mo
    {Default, 0, 0},                 // nextfile
    {Default, 0, 0},                 // ogutter
    {Info, RTFN_OPERATOR, 0},        // operator
    {StyleOr, RTFN_PAGE, 1},         // page
    {StyleOr, RTFN_PAGEBB, 1},       // pagebb
    {Unsigned, RTFN_PAPERH, 0},      // paperh
    {Unsigned, RTFN_PAPERW, 0},      // paperw
    {Break, RTFN_PAR, 0},            // par
    {Pard, 0, 0},                    // pard
    {Unsigned, RTFN_PGNSTART, 0},    // pgnstart
    {PictureValue, 0, 0},            // piccropb
    {PictureValue, 0, 0},            // piccropl
    {PictureValue, 0, 0},            // piccropr
    {PictureValue, 0, 0},            // piccropt
    {PictureValue, 0, 0},            // pich
    {PictureValue, 0, 0},            // pichGoal
    {PictureValue, 0, 0},            // pichgoal
    {PictureValue, 0, 0},            // picscalex
    {PictureValue, 0, 0},            // picscaley
    {Pict, RTFN_PICT, 0},            // pict
    {PictureValue, 0, 0},            // picw
    {PictureValue, 0, 0},            // picwGoal
    {PictureValue, 0, 0},            // picwgoal
    {Plain, 0, 0},                   // plain
    {Push, RTFN_PNTEXT, 0},          // pntext
    {Date, 0, 0},                    // printim
    {StyleOr, RTFN_QC, 3},           // qc
    {StyleOr, RTFN_QJ, 4},           // qj
    {StyleOr, RTFN_QL, 1},           // ql
    {StyleOr, RTFN_QR, 2},           // qr
    {Component, 0, 0},               // red
    {Date, 0, 0},                    // revtim
    {StyleOr, RTFN_RI, 0},           // ri
    {Notify, RTFN_ROW, 0},           // row
    {Rtf, 0, 0},                     // rtf
    {StyleNumber, 0, 0},             // s
    {StyleNumber, 0, 0},             // sbasedon
    {Attribute, 0, kRtfSmallCaps},   // scaps
    {DatePart, 0, 5},                // sec
    {Signed, RTFN_SL, 0},            // sl
    {StyleNumber, 0, 0},             // snext
    {Attribute, 0, kRtfStrike},      // strike
    {Enter, RTFN_STYLESHEET, 0},     // stylesheet
    {Sub, 0, 0},                     // sub
    {Info, RTFN_SUBJECT, 0},         // subject
    {Super, 0, 0},                   // super
    {Break, RTFN_TAB, 0},            // tab
    {Info, RTFN_TITLE, 0},           // title
    {Notify, RTFN_TQC, 0},           // tqc
    {Notify, RTFN_TQDEC, 0},         // tqdec
    {Notify, RTFN_TQR, 0},           // tqr
    {Signed, RTFN_TRGAPH, 0},        // trgaph
    {Signed, RTFN_TRLEFT, 0},        // trleft
    {Notify, RTFN_TROWD, 0},         // trowd
    {Signed, RTFN_TX, 0},            // tx
    {Attribute, 0, kRtfUnderline},   // ul
    {Up, 0, 0},                      // up
    {Attribute, 0, kRtfHidden},      // v
    {Long, RTFN_VERN, 0},            // vern
    {Long, RTFN_VERSION, 0},         // version
    {WBitmap, 0, 0},                 // wbitmap
    {PictureValue, 0, 0},            // wbmbitspixel
    {PictureValue, 0, 0},            // wbmplanes
    {PictureValue, 0, 0},            // wbmwidthbytes
    {WMetafile, 0, 0},               // wmetafile
    {DatePart, 0, 0},                // yr
};

} // namespace

// The word is used as an index without a check, so it must lie between 0 and kRtfKeywordCount - 1.
// Table order and keyword numbers have to change together.
void RtfControlWordAction(RtfFilterState* s, int16_t word) {
    const ActionRow& row = kActions[word];
    row.act(s, row, word);
}

namespace {

// The code page 1252 byte of a Unicode character; 0 when the code page has none.
uint8_t Cp1252Of(uint32_t cp) {
    // Built once, on first use, by asking for the character of each byte from 0x80 up; the search
    // below then runs the mapping backwards.
    static const std::array<uint16_t, 128> high = [] {
        std::array<uint16_t, 128> t{};
        for (int b = 0x80; b <= 0xFF; ++b)
            t[b - 0x80] = static_cast<uint16_t>(ext::Cp1252ToUnicode(static_cast<unsigned char>(b)));
        return t;
    }();
    if (cp < 0x80) return static_cast<uint8_t>(cp);
    // Characters 0x80 to 0x9F are control codes in Unicode and are refused even if the table
    // contains them. U+2019 gives 0x92, whereas U+0085 gives 0.
    for (int b = 0x80; b <= 0xFF; ++b)
        if (high[b - 0x80] == cp && !(cp >= 0x80 && cp < 0xA0)) return static_cast<uint8_t>(b);
    return 0;
}

// The words outside the table that stand for characters: \u with its fallback, \uc, and the
// quotes, dashes and bullet of code page 1252.
bool CharacterWord(RtfFilterState* s) {
    static const struct {
        const char* word;
        uint8_t byte;
    } kChars[] = {{"ldblquote", 0x93}, {"rdblquote", 0x94}, {"lquote", 0x91}, {"rquote", 0x92},
                  {"endash", 0x96},    {"emdash", 0x97},    {"bullet", 0x95}};
    const char* w = s->work + 1;
    // The word is the run of letters behind the backslash; digits, blanks and text end it.
    int32_t n = 0;
    while (n < s->token.restLength && ((w[n] >= 'a' && w[n] <= 'z') || (w[n] >= 'A' && w[n] <= 'Z'))) ++n;
    const std::string_view word(w, static_cast<size_t>(n));
    uint8_t byte = 0;
    int32_t skip = 0;
    if (word == "uc") {
        s->unicodeSkip = static_cast<int16_t>(std::max<int16_t>(0, RtfNumber(s)));
        RtfTextInTextDestinations(s);
        return true;
    }
    if (word == "u") {
        // Code points above 32767 are written as negative numbers, and the cast restores them:
        // -3913 becomes 61623.
        byte = Cp1252Of(static_cast<uint16_t>(RtfNumber(s)));
        // Without a character of our own the fallback stays as text.
        if (!byte) {
            RtfTextInTextDestinations(s);
            return true;
        }
        skip = s->unicodeSkip;
    } else {
        for (const auto& c : kChars)
            if (word == c.word) byte = c.byte;
        // An unknown word returns false without touching the text, so the caller can treat it the
        // usual way.
        if (!byte) return false;
    }
    RtfTakeText(s);
    int32_t at = RtfWordLength(s->work, s->token.restLength);
    const int32_t inToken = std::min<int32_t>(skip, s->format.textLength);
    at += inToken;
    // The rest of the fallback comes with later tokens, for instance when it is written as a hex
    // escape, and is left for them to skip.
    s->skipPending = static_cast<int16_t>(skip - inToken);
    // The character goes in front of the text that follows it, in the place of the word's last byte.
    s->work[at - 1] = static_cast<char>(byte);
    s->format.text = s->work + at - 1;
    s->format.textLength = s->token.restLength - at + 2;
    if (RtfIsTextDestination(s->destination)) RtfDeliverText(s);
    return true;
}

} // namespace

void RtfDefaultAction(RtfFilterState* s) {
    // Inside a picture the text is picture data, so character words are not looked for there; only
    // the word for a device-independent bitmap is recognised, by its first 8 letters, whatever
    // number follows.
    if (s->destination == kwPict) {
        if (s->token.restLength >= 8 && std::strncmp(s->work + 1, "dibitmap", 8) == 0)
            s->pictureKind = kRtfPictureDib;
    } else if (CharacterWord(s)) {
        // The character word has already dealt with its text; going on would deliver it twice.
        return;
    }
    RtfTextInTextDestinations(s);
}

} // namespace kw::rtc
