#pragma once
// The 135 control words the filter knows; a word's row is its value everywhere (token values,
// destinations, the dispatcher). Token services over the current token's text.
#include <cstdint>

#include "richtext/files/rtf/rtf_state.h"

namespace kw::rtc {

constexpr int16_t kRtfKeywordCount = 135;

// Control-word values the code names.
enum RtfWord : int16_t {
    kwIgnorable = 0,
    kwHyphen = 1,
    kwAbsw = 2,
    kwAuthor = 3,
    kwB = 4,
    kwBkmkend = 5,
    kwBkmkstart = 6,
    kwBlue = 7,
    kwBreak = 8,
    kwCaps = 9,
    kwCell = 10,
    kwCellx = 11,
    kwCf = 12,
    kwColortbl = 13,
    kwComment = 14,
    kwCreatim = 15,
    kwDeff = 16,
    kwDeftab = 17,
    kwDn = 18,
    kwDoccomm = 19,
    kwDy = 20,
    kwF = 21,
    kwFacingp = 22,
    kwFcharset = 23,
    kwFdecor = 24,
    kwFi = 25,
    kwField = 26,
    kwFlddirty = 27,
    kwFldedit = 28,
    kwFldinst = 29,
    kwFldmuli = 30,
    kwFldrslt = 31,
    kwFldwidth = 32,
    kwFmodern = 33,
    kwFnil = 34,
    kwFonttbl = 35,
    kwFooter = 36,
    kwFooterf = 37,
    kwFooterl = 38,
    kwFooterr = 39,
    kwFootery = 40,
    kwFprq = 41,
    kwFroman = 42,
    kwFs = 43,
    kwFscript = 44,
    kwFswiss = 45,
    kwFtech = 46,
    kwGreen = 47,
    kwGutter = 48,
    kwHeader = 49,
    kwHeaderf = 50,
    kwHeaderl = 51,
    kwHeaderr = 52,
    kwHeadery = 53,
    kwHr = 54,
    kwI = 55,
    kwInfo = 56,
    kwIntbl = 57,
    kwKeywords = 58,
    kwLang = 59,
    kwLandscape = 60,
    kwLi = 61,
    kwLine = 62,
    kwMargb = 63,
    kwMargl = 64,
    kwMargr = 65,
    kwMargt = 66,
    kwMin = 67,
    kwMo = 68,
    kwNextfile = 69,
    kwOgutter = 70,
    kwOperator = 71,
    kwPage = 72,
    kwPagebb = 73,
    kwPaperh = 74,
    kwPaperw = 75,
    kwPar = 76,
    kwPard = 77,
    kwPgnstart = 78,
    kwPiccropb = 79,
    kwPiccropl = 80,
    kwPiccropr = 81,
    kwPiccropt = 82,
    kwPich = 83,
    kwPichGoalU = 84,
    kwPichgoal = 85,
    kwPicscalex = 86,
    kwPicscaley = 87,
    kwPict = 88,
    kwPicw = 89,
    kwPicwGoalU = 90,
    kwPicwgoal = 91,
    kwPlain = 92,
    kwPntext = 93,
    kwPrintim = 94,
    kwQc = 95,
    kwQj = 96,
    kwQl = 97,
    kwQr = 98,
    kwRed = 99,
    kwRevtim = 100,
    kwRi = 101,
    kwRow = 102,
    kwRtf = 103,
    kwS = 104,
    kwSbasedon = 105,
    kwScaps = 106,
    kwSec = 107,
    kwSl = 108,
    kwSnext = 109,
    kwStrike = 110,
    kwStylesheet = 111,
    kwSub = 112,
    kwSubject = 113,
    kwSuper = 114,
    kwTab = 115,
    kwTitle = 116,
    kwTqc = 117,
    kwTqdec = 118,
    kwTqr = 119,
    kwTrgaph = 120,
    kwTrleft = 121,
    kwTrowd = 122,
    kwTx = 123,
    kwUl = 124,
    kwUp = 125,
    kwV = 126,
    kwVern = 127,
    kwVersion = 128,
    kwWbitmap = 129,
    kwWbmbitspixel = 130,
    kwWbmplanes = 131,
    kwWbmwidthbytes = 132,
    kwWmetafile = 133,
    kwYr = 134,
};

// The words without the backslash, and their lengths.
KW_RTC_API extern const char* const RtfKeywordTable[kRtfKeywordCount];
KW_RTC_API extern uint8_t RtfKeywordLength[kRtfKeywordCount];
KW_RTC_API void RtfFillKeywordLengths();

// 0 match, 1 the input sorts after the word, 2 before it. `input` is the text after the
// backslash; the byte at input[inputLength] is the character that ended the token.
KW_RTC_API int16_t RtfCompareKeyword(const char* input, int32_t inputLength, const char* word,
                                     int16_t wordLength);
// `text` starts with the backslash; `restLength` counts the bytes after it.
KW_RTC_API int16_t RtfFindKeyword(const char* text, int32_t restLength);
KW_RTC_API void RtfClassifyChar(const char* text, int32_t restLength, RtfToken* token);
KW_RTC_API int16_t RtfHexDigit(uint8_t c); // 0-15; a byte that is no hexadecimal digit counts 0
bool RtfIsHexDigit(uint8_t c);

// A control word is its letters, an optional signed number right after them and one optional
// blank; a control symbol is one character. What follows in the token is text.
// The numeric parameter of the control word in `text` (restLength bytes after the first);
// -1 when there is none.
KW_RTC_API int16_t RtfParseNumber(const char* text, int32_t restLength);
KW_RTC_API int32_t RtfParseLongNumber(const char* text, int32_t restLength);
// Characters of the word itself, backslash and blank included.
KW_RTC_API int32_t RtfWordLength(const char* text, int32_t restLength);
// The text after the control word, into the run record's text fields.
KW_RTC_API void RtfTextAfterKeyword(char* text, int32_t restLength, RtfRunRecord* run);

} // namespace kw::rtc
