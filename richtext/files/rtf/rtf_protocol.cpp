/*
 * Holds two constant tables, one of the window messages the filter answers and one of the codes it
 * sends its parent, and looks rows up by number. Both are kept in rising order, because the
 * lookups are binary searches that end in an exact comparison. A row ties a number to its name as
 * text and to a kind: how a message is handled, or how a callback's argument is to be read. The
 * tables are static, so row pointers handed out stay valid while the module is loaded.
 */
#include "richtext/files/rtf/rtf_protocol.h"

#include <algorithm>
#include <iterator>

namespace kw::rtc {

namespace {

using K = RtfMessageKind;

// The enumerator is written once and gives both the number and, through #, its spelling, so the
// two cannot differ: ROW(RTFM_TAB, Writer) becomes { RTFM_TAB, "RTFM_TAB", K::Writer }.
#define ROW(name, kind)                                                                                      \
    { name, #name, K::kind }
// Rows must rise by number, read left to right and then down, or the search in Find can miss some.
// A new message goes in at its numeric place, not beside a related name. The numbers have holes:
// 1028 and 1037, for instance, have no row.
const RtfMessageRow kMessages[] = {
    ROW(RTFM_READFILE, Read),       ROW(RTFM_GETARG, GetArg),
    ROW(RTFM_READMEMORY, Read),     ROW(RTFM_FONTENTRY, Writer),
    ROW(RTFM_FONTTBL, Writer),      ROW(RTFM_ENDFONTTBL, Writer),
    ROW(RTFM_STYLESHEET, Writer),   ROW(RTFM_ENDSTYLESHEET, Writer),
    ROW(RTFM_INFO, Writer),         ROW(RTFM_ENDINFO, Writer),
    ROW(RTFM_PICTBITMAP, Writer),   ROW(RTFM_HEADER, Writer),
    ROW(RTFM_ENDHEADER, Writer),    ROW(RTFM_HEADERL, Writer),
    ROW(RTFM_HEADERR, Writer),      ROW(RTFM_HEADERF, Writer),
    ROW(RTFM_FOOTER, Writer),       ROW(RTFM_ENDFOOTER, Writer),
    ROW(RTFM_FOOTERL, Writer),      ROW(RTFM_FOOTERR, Writer),
    ROW(RTFM_FOOTERF, Writer),      ROW(RTFM_VERN, Writer),
    ROW(RTFM_TITLE, Writer),        ROW(RTFM_CREATIM, Writer),
    ROW(RTFM_REVTIM, Writer),       ROW(RTFM_PRINTIM, Writer),
    ROW(RTFM_SUBJECT, Writer),      ROW(RTFM_OPERATOR, Writer),
    ROW(RTFM_AUTHOR, Writer),       ROW(RTFM_KEYWORDS, Writer),
    ROW(RTFM_DOCCOMM, Writer),      ROW(RTFM_VERSION, Writer),
    ROW(RTFM_PAPERW, Writer),       ROW(RTFM_PAPERH, Writer),
    ROW(RTFM_MARGL, Writer),        ROW(RTFM_MARGR, Writer),
    ROW(RTFM_MARGT, Writer),        ROW(RTFM_MARGB, Writer),
    ROW(RTFM_PGNSTART, Writer),     ROW(RTFM_LANDSCAPE, Writer),
    ROW(RTFM_FOOTERY, Writer),      ROW(RTFM_HEADERY, Writer),
    ROW(RTFM_DEFTAB, Writer),       ROW(RTFM_PARD, Writer),
    ROW(RTFM_STYLE, Writer),        ROW(RTFM_QL, Writer),
    ROW(RTFM_QR, Writer),           ROW(RTFM_QC, Writer),
    ROW(RTFM_QJ, Writer),           ROW(RTFM_LI, Writer),
    ROW(RTFM_RI, Writer),           ROW(RTFM_SL, Writer),
    ROW(RTFM_TQR, Writer),          ROW(RTFM_TQC, Writer),
    ROW(RTFM_TQDEC, Writer),        ROW(RTFM_TX, Writer),
    ROW(RTFM_TEXTRUN, Writer),      ROW(RTFM_ENDCOLORTBL, Writer),
    ROW(RTFM_COLORTBL, Writer),     ROW(RTFM_COLORENTRY, Writer),
    ROW(RTFM_TAB, Writer),          ROW(RTFM_PAR, Writer),
    ROW(RTFM_FIELD, Writer),        ROW(RTFM_ENDFIELD, Writer),
    ROW(RTFM_STYLEENTRY, Writer),   ROW(RTFM_BEGIN, Writer),
    ROW(RTFM_END, Writer),          ROW(RTFM_FLDRSLT, Writer),
    ROW(RTFM_FLDINST, Writer),      ROW(RTFM_DEFF, Writer),
    ROW(RTFM_PAGE, Writer),         ROW(RTFM_FI, Writer),
    ROW(RTFM_PICTMETAFILE, Writer), ROW(RTFM_LINE, Writer),
    ROW(RTFM_TROWD, Writer),        ROW(RTFM_TRGAPH, Writer),
    ROW(RTFM_TRLEFT, Writer),       ROW(RTFM_CELLX, Writer),
    ROW(RTFM_CELL, Writer),         ROW(RTFM_ROW, Writer),
    ROW(RTFM_INTBL, Writer),        ROW(RTFM_FLDMULI, Writer),
    ROW(RTFM_FLDWIDTH, Writer),
};
#undef ROW

using A = RtfArgKind;

// Defined anew because the last field now comes from RtfArgKind.
#define ROW(name, arg)                                                                                       \
    { name, #name, A::arg }
// Sorted by code for RtfFindCallback, with holes at 51, 72 and 83. The last column has to match
// what the sender passes: RTFN_FONTENTRY goes out with the address of a record, RTFN_PROGRESS with
// an unsigned 16-bit percentage, RTFN_ENDFONTTBL with nothing. A signed quantity such as RTFN_LI
// needs SignExtended, or -720 would be answered as 64816.
const RtfCallbackRow kCallbacks[] = {
    ROW(RTFN_DONE, None),
    ROW(RTFN_FONTENTRY, Record),
    ROW(RTFN_FONTTBL, None),
    ROW(RTFN_ENDFONTTBL, None),
    ROW(RTFN_STYLESHEET, None),
    ROW(RTFN_ENDSTYLESHEET, None),
    ROW(RTFN_INFO, None),
    ROW(RTFN_ENDINFO, None),
    ROW(RTFN_PICT, None),
    ROW(RTFN_PICTBITMAP, Record),
    ROW(RTFN_HEADER, None),
    ROW(RTFN_ENDHEADER, Record),
    ROW(RTFN_HEADERL, None),
    ROW(RTFN_ENDHEADERL, Record),
    ROW(RTFN_HEADERR, None),
    ROW(RTFN_ENDHEADERR, Record),
    ROW(RTFN_HEADERF, None),
    ROW(RTFN_ENDHEADERF, Record),
    ROW(RTFN_FOOTER, None),
    ROW(RTFN_ENDFOOTER, Record),
    ROW(RTFN_FOOTERL, None),
    ROW(RTFN_ENDFOOTERL, Record),
    ROW(RTFN_FOOTERR, None),
    ROW(RTFN_ENDFOOTERR, Record),
    ROW(RTFN_FOOTERF, None),
    ROW(RTFN_ENDFOOTERF, Record),
    ROW(RTFN_VERN, Value32),
    ROW(RTFN_TITLE, Record),
    ROW(RTFN_CREATIM, Record),
    ROW(RTFN_REVTIM, Record),
    ROW(RTFN_PRINTIM, Record),
    ROW(RTFN_SUBJECT, Record),
    ROW(RTFN_OPERATOR, Record),
    ROW(RTFN_AUTHOR, Record),
    ROW(RTFN_KEYWORDS, Record),
    ROW(RTFN_DOCCOMM, Record),
    ROW(RTFN_VERSION, Value32),
    ROW(RTFN_PAPERW, ZeroExtended),
    ROW(RTFN_PAPERH, ZeroExtended),
    ROW(RTFN_MARGL, SignExtended),
    ROW(RTFN_MARGR, SignExtended),
    ROW(RTFN_MARGT, SignExtended),
    ROW(RTFN_MARGB, SignExtended),
    ROW(RTFN_PGNSTART, ZeroExtended),
    ROW(RTFN_LANDSCAPE, ZeroExtended),
    ROW(RTFN_FOOTERY, ZeroExtended),
    ROW(RTFN_HEADERY, ZeroExtended),
    ROW(RTFN_DEFTAB, ZeroExtended),
    ROW(RTFN_PARD, None),
    ROW(RTFN_QL, None),
    ROW(RTFN_QR, None),
    ROW(RTFN_QC, None),
    ROW(RTFN_QJ, None),
    ROW(RTFN_LI, SignExtended),
    ROW(RTFN_RI, SignExtended),
    ROW(RTFN_SL, SignExtended),
    ROW(RTFN_TQR, None),
    ROW(RTFN_TQC, None),
    ROW(RTFN_TQDEC, None),
    ROW(RTFN_TX, SignExtended),
    ROW(RTFN_FONTCHECK, None),
    ROW(RTFN_TEXT, Record),
    ROW(RTFN_ENDCOLORTBL, None),
    ROW(RTFN_COLORTBL, None),
    ROW(RTFN_COLORENTRY, Record),
    ROW(RTFN_TAB, None),
    ROW(RTFN_PAR, None),
    ROW(RTFN_FIELD, None),
    ROW(RTFN_ENDFIELD, None),
    ROW(RTFN_STYLEENTRY, Record),
    ROW(RTFN_PROGRESS, ZeroExtended),
    ROW(RTFN_WRITEERROR, None),
    ROW(RTFN_FLDINST, None),
    ROW(RTFN_ENDFLDINST, Record),
    ROW(RTFN_FLDRSLT, None),
    ROW(RTFN_ENDFLDRSLT, Record),
    ROW(RTFN_RTFREADY, Handle),
    ROW(RTFN_DEFF, ZeroExtended),
    ROW(RTFN_LINE, None),
    ROW(RTFN_PAGE, None),
    ROW(RTFN_FI, SignExtended),
    ROW(RTFN_PICTMETAFILE, Record),
    ROW(RTFN_FLDDIRTY, None),
    ROW(RTFN_LANG, SignExtended),
    ROW(RTFN_OPENFAILED, None),
    ROW(RTFN_TROWD, None),
    ROW(RTFN_TRGAPH, SignExtended),
    ROW(RTFN_TRLEFT, SignExtended),
    ROW(RTFN_CELLX, SignExtended),
    ROW(RTFN_CELL, None),
    ROW(RTFN_ROW, None),
    ROW(RTFN_INTBL, None),
    ROW(RTFN_IGNOREDEST, None),
    ROW(RTFN_ENDIGNOREDEST, None),
    ROW(RTFN_ABSW, SignExtended),
    ROW(RTFN_FLDMULI, None),
    ROW(RTFN_FLDWIDTH, SignExtended),
    ROW(RTFN_PNTEXT, None),
    ROW(RTFN_ENDPNTEXT, None),
    ROW(RTFN_PAGEBB, None),
};
#undef ROW

// lower_bound gives the first row whose number is not below the key, which may be a larger one or
// the end, so both are tested. Key 1028 lands on the row for 1029 and yields nullptr; 1200 runs to
// the end and yields the same.
template <class Row, class Key> const Row* Find(const Row* begin, const Row* end, Key key) {
    const Row* it = std::lower_bound(begin, end, key, [](const Row& r, Key k) { return r.number < k; });
    return it != end && it->number == key ? it : nullptr;
}

} // namespace

const RtfMessageRow* RtfFindMessage(win16::UINT number) {
    return Find(std::begin(kMessages), std::end(kMessages), number);
}

// For callers that walk the whole table; count must not be null.
const RtfMessageRow* RtfMessageTable(size_t* count) {
    *count = std::size(kMessages);
    return kMessages;
}

// Searches by itself because Find compares a member called number, while these rows keep theirs in
// code.
const RtfCallbackRow* RtfFindCallback(uint16_t code) {
    const auto* it = std::lower_bound(std::begin(kCallbacks), std::end(kCallbacks), code,
                                      [](const RtfCallbackRow& r, uint16_t k) { return r.code < k; });
    return it != std::end(kCallbacks) && it->code == code ? it : nullptr;
}

// The index of a row is not its code: RTFN_DONE, code 2, is at index 0.
const RtfCallbackRow* RtfCallbackTable(size_t* count) {
    *count = std::size(kCallbacks);
    return kCallbacks;
}

} // namespace kw::rtc
