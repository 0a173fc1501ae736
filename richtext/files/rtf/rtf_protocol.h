#pragma once
// The RTF filter window's side of the conversation with the engine: its class, the writer and
// reader messages, the callback codes it sends its parent and the records that cross.
#include <cstdint>

#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

constexpr const char* kRtfFilterClass = "IXRTF";
constexpr uint16_t kRtfFilterId = 3245;
// wParam of a writer message: 100 writes to the memory block, anything else to the file.
constexpr win16::WPARAM kRtfMemoryMode = 100;
constexpr win16::WPARAM kRtfFileMode = 101;

enum RtfMessage : win16::UINT {
    RTFM_READFILE = 1025,
    RTFM_GETARG = 1026,
    RTFM_READMEMORY = 1027,
    RTFM_FONTENTRY = 1029,
    RTFM_FONTTBL = 1030,
    RTFM_ENDFONTTBL = 1031,
    RTFM_STYLESHEET = 1032,
    RTFM_ENDSTYLESHEET = 1033,
    RTFM_INFO = 1034,
    RTFM_ENDINFO = 1035,
    RTFM_PICTBITMAP = 1036,
    RTFM_HEADER = 1038,
    RTFM_ENDHEADER = 1039,
    RTFM_HEADERL = 1040,
    RTFM_HEADERR = 1042,
    RTFM_HEADERF = 1044,
    RTFM_FOOTER = 1046,
    RTFM_ENDFOOTER = 1047,
    RTFM_FOOTERL = 1048,
    RTFM_FOOTERR = 1050,
    RTFM_FOOTERF = 1052,
    RTFM_VERN = 1054,
    RTFM_TITLE = 1055,
    RTFM_CREATIM = 1056,
    RTFM_REVTIM = 1057,
    RTFM_PRINTIM = 1058,
    RTFM_SUBJECT = 1059,
    RTFM_OPERATOR = 1060,
    RTFM_AUTHOR = 1061,
    RTFM_KEYWORDS = 1062,
    RTFM_DOCCOMM = 1063,
    RTFM_VERSION = 1064,
    RTFM_PAPERW = 1065,
    RTFM_PAPERH = 1066,
    RTFM_MARGL = 1067,
    RTFM_MARGR = 1068,
    RTFM_MARGT = 1069,
    RTFM_MARGB = 1070,
    RTFM_PGNSTART = 1071,
    RTFM_LANDSCAPE = 1072,
    RTFM_FOOTERY = 1073,
    RTFM_HEADERY = 1074,
    RTFM_DEFTAB = 1075,
    RTFM_PARD = 1076,
    RTFM_STYLE = 1077,
    RTFM_QL = 1078,
    RTFM_QR = 1079,
    RTFM_QC = 1080,
    RTFM_QJ = 1081,
    RTFM_LI = 1082,
    RTFM_RI = 1083,
    RTFM_SL = 1084,
    RTFM_TQR = 1085,
    RTFM_TQC = 1086,
    RTFM_TQDEC = 1087,
    RTFM_TX = 1088,
    RTFM_TEXTRUN = 1090,
    RTFM_ENDCOLORTBL = 1091,
    RTFM_COLORTBL = 1092,
    RTFM_COLORENTRY = 1093,
    RTFM_TAB = 1094,
    RTFM_PAR = 1095,
    RTFM_FIELD = 1096,
    RTFM_ENDFIELD = 1097,
    RTFM_STYLEENTRY = 1099,
    RTFM_BEGIN = 1100,
    RTFM_END = 1101,
    RTFM_FLDRSLT = 1102,
    RTFM_FLDINST = 1103,
    RTFM_DEFF = 1104,
    RTFM_PAGE = 1105,
    RTFM_FI = 1106,
    RTFM_PICTMETAFILE = 1107,
    RTFM_LINE = 1108,
    RTFM_TROWD = 1109,
    RTFM_TRGAPH = 1110,
    RTFM_TRLEFT = 1111,
    RTFM_CELLX = 1112,
    RTFM_CELL = 1113,
    RTFM_ROW = 1114,
    RTFM_INTBL = 1115,
    RTFM_FLDMULI = 1116,
    RTFM_FLDWIDTH = 1117,
};

enum RtfNotify : uint16_t {
    RTFN_DONE = 2,
    RTFN_FONTENTRY = 3,
    RTFN_FONTTBL = 4,
    RTFN_ENDFONTTBL = 5,
    RTFN_STYLESHEET = 6,
    RTFN_ENDSTYLESHEET = 7,
    RTFN_INFO = 8,
    RTFN_ENDINFO = 9,
    RTFN_PICT = 10,
    RTFN_PICTBITMAP = 11,
    RTFN_HEADER = 12,
    RTFN_ENDHEADER = 13,
    RTFN_HEADERL = 14,
    RTFN_ENDHEADERL = 15,
    RTFN_HEADERR = 16,
    RTFN_ENDHEADERR = 17,
    RTFN_HEADERF = 18,
    RTFN_ENDHEADERF = 19,
    RTFN_FOOTER = 20,
    RTFN_ENDFOOTER = 21,
    RTFN_FOOTERL = 22,
    RTFN_ENDFOOTERL = 23,
    RTFN_FOOTERR = 24,
    RTFN_ENDFOOTERR = 25,
    RTFN_FOOTERF = 26,
    RTFN_ENDFOOTERF = 27,
    RTFN_VERN = 28,
    RTFN_TITLE = 29,
    RTFN_CREATIM = 30,
    RTFN_REVTIM = 31,
    RTFN_PRINTIM = 32,
    RTFN_SUBJECT = 33,
    RTFN_OPERATOR = 34,
    RTFN_AUTHOR = 35,
    RTFN_KEYWORDS = 36,
    RTFN_DOCCOMM = 37,
    RTFN_VERSION = 38,
    RTFN_PAPERW = 39,
    RTFN_PAPERH = 40,
    RTFN_MARGL = 41,
    RTFN_MARGR = 42,
    RTFN_MARGT = 43,
    RTFN_MARGB = 44,
    RTFN_PGNSTART = 45,
    RTFN_LANDSCAPE = 46,
    RTFN_FOOTERY = 47,
    RTFN_HEADERY = 48,
    RTFN_DEFTAB = 49,
    RTFN_PARD = 50,
    RTFN_QL = 52,
    RTFN_QR = 53,
    RTFN_QC = 54,
    RTFN_QJ = 55,
    RTFN_LI = 56,
    RTFN_RI = 57,
    RTFN_SL = 58,
    RTFN_TQR = 59,
    RTFN_TQC = 60,
    RTFN_TQDEC = 61,
    RTFN_TX = 62,
    RTFN_FONTCHECK = 63,
    RTFN_TEXT = 64,
    RTFN_ENDCOLORTBL = 65,
    RTFN_COLORTBL = 66,
    RTFN_COLORENTRY = 67,
    RTFN_TAB = 68,
    RTFN_PAR = 69,
    RTFN_FIELD = 70,
    RTFN_ENDFIELD = 71,
    RTFN_STYLEENTRY = 73,
    RTFN_PROGRESS = 74,
    RTFN_WRITEERROR = 75,
    RTFN_FLDINST = 76,
    RTFN_ENDFLDINST = 77,
    RTFN_FLDRSLT = 78,
    RTFN_ENDFLDRSLT = 79,
    RTFN_RTFREADY = 80,
    RTFN_DEFF = 81,
    RTFN_LINE = 82,
    RTFN_PAGE = 84,
    RTFN_FI = 85,
    RTFN_PICTMETAFILE = 86,
    RTFN_FLDDIRTY = 87,
    RTFN_LANG = 88,
    RTFN_OPENFAILED = 89,
    RTFN_TROWD = 90,
    RTFN_TRGAPH = 91,
    RTFN_TRLEFT = 92,
    RTFN_CELLX = 93,
    RTFN_CELL = 94,
    RTFN_ROW = 95,
    RTFN_INTBL = 96,
    RTFN_IGNOREDEST = 97,
    RTFN_ENDIGNOREDEST = 98,
    RTFN_ABSW = 99,
    RTFN_FLDMULI = 100,
    RTFN_FLDWIDTH = 101,
    RTFN_PNTEXT = 102,
    RTFN_ENDPNTEXT = 103,
    RTFN_PAGEBB = 104,
};

// Attribute bits of a run and of a style.
constexpr uint16_t kRtfItalic = 0x01;
constexpr uint16_t kRtfBold = 0x02;
constexpr uint16_t kRtfStrike = 0x04;
constexpr uint16_t kRtfSmallCaps = 0x08;
constexpr uint16_t kRtfCaps = 0x10;
constexpr uint16_t kRtfHidden = 0x20;
constexpr uint16_t kRtfUnderline = 0x40;

struct RtfRunRecord {
    uint16_t attributes;
    int16_t font;   // -1 none
    int16_t size;   // half-points, -1 none
    int16_t colour; // -1 none
    int16_t raise;  // half-points
    int16_t lower;
    char* text; // nullptr: no text
    int32_t textLength;
};

enum RtfFontFamilyCode : int16_t {
    kRtfSwiss = 1,
    kRtfModern = 2,
    kRtfRoman = 3,
    kRtfScript = 4,
    kRtfDecor = 5,
    kRtfTech = 6,
    kRtfNil = 7,
};

struct RtfFontRecord {
    int16_t number;
    int16_t family;
    int16_t nameLength;
    char* name;
};

struct RtfColorRecord {
    int16_t number;
    win16::COLORREF color;
};

struct RtfInfoText {
    int32_t length;
    char* text;
};

struct RtfDateRecord {
    int16_t year, month, day, hour, minute, second;
};

struct RtfStyleRecord {
    int16_t number;
    int16_t language;
    uint16_t attributes;
    int16_t alignment; // 0 none, 1 left, 2 right, 3 centred, 4 justified
    int16_t font;
    int16_t size;
    int16_t basedOn;
    int16_t next;
    int16_t leftIndent;
    int16_t rightIndent;
    int16_t nameLength;
    char* name;
};

struct RtfPictureRecord {
    win16::HBITMAP bitmap;
    win16::HMETAFILE metafile;
    win16::HGLOBAL metafileBits; // read: taken over by the receiver of RTFN_PICTMETAFILE
    uint8_t placeableHeader[22];
    int16_t goalWidth, goalHeight;
    int16_t cropLeft, cropTop, cropRight, cropBottom;
    int16_t width, height;
    int16_t extentWidth, extentHeight;
    int16_t scaleX, scaleY; // percent, 0 = not scaled
};

// What a message is, for the window procedure's table.
enum class RtfMessageKind : uint8_t { Read, GetArg, Writer };

struct RtfMessageRow {
    win16::UINT number;
    const char* name;
    RtfMessageKind kind;
};
// The messages the filter answers, in number order; every other number goes to DefWindowProc.
KW_RTC_API const RtfMessageRow* RtfFindMessage(win16::UINT number);
KW_RTC_API const RtfMessageRow* RtfMessageTable(size_t* count);

// What RTFM_GETARG answers while a callback is handled.
enum class RtfArgKind : uint8_t { None, Record, Value32, ZeroExtended, SignExtended, Handle };

struct RtfCallbackRow {
    uint16_t code;
    const char* name;
    RtfArgKind arg;
};
KW_RTC_API const RtfCallbackRow* RtfFindCallback(uint16_t code);
KW_RTC_API const RtfCallbackRow* RtfCallbackTable(size_t* count);

KW_RTC_API win16::LRESULT RTFWNDFN(win16::HWND hwnd, win16::UINT msg, win16::WPARAM wParam,
                                   win16::LPARAM lParam);
// While this module's filter window is in a callback, the callback's argument, as RTFM_GETARG
// would answer it; false when the filter is in none, is gone or has another window procedure.
KW_RTC_API bool RtfRunningCallbackArgument(win16::HWND filter, win16::LPARAM* argument);
// A parent that takes a filter's callbacks in its own procedure's place: asked with the filter,
// its parent, the filter's id, the code and what RTFM_GETARG answers before each WM_COMMAND, it
// answers true with the result when it handled the callback as that procedure would, false to
// have it sent.
using RtfDirectParent = bool (*)(win16::HWND filter, win16::HWND parent, win16::WPARAM id, uint16_t code,
                                 win16::LPARAM argument, win16::LRESULT* result);
KW_RTC_API void RtfSetDirectParent(RtfDirectParent take);

} // namespace kw::rtc
