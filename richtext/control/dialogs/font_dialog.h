#pragma once
// The Replace Font dialog and the face and size enumeration it shares with the icon bar's font
// boxes: faces of the printer and, on request, the display's raster faces; sizes as the device
// offers them for raster faces, sixteen standard sizes for scalable ones.
#include <cstdint>

#include "richtext/store/font_table.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

#pragma pack(push, 1)
struct RtcFontDialogData {
    FontRecord font; // size in quarter points, LOGFONT in pixels of the face's device, colour
    uint16_t enumContext;
    uint16_t controlFont;
    uint16_t bitmaps[6]; // this library's bitmaps 20 to 25
    uint16_t source;     // 1 when the face came from the display
    uint16_t screenFonts;
};

struct RtcFontEnumContext {
    uint16_t faceList, sizeList, faceCount, sizeCount;
    int16_t displayDpi, printerDpi;
    uint16_t textCaps;
    int16_t selectedFace;
    uint16_t source; // of the running enumeration: 1 the display pass
};

struct RtcFaceEntry {
    uint16_t type;
    uint16_t source;
    char name[32];
};

struct RtcSizeEntry {
    uint16_t type;
    FontRecord font;
};
#pragma pack(pop)
static_assert(sizeof(RtcFontDialogData) == 76);
static_assert(sizeof(RtcFontEnumContext) == 18);
static_assert(sizeof(RtcFaceEntry) == 36);
static_assert(sizeof(RtcSizeEntry) == 58);

constexpr int kRtcStandardSizeCount = 16;
extern const int16_t kRtcStandardSizes[kRtcStandardSizeCount];

KW_RTC_API int16_t FONTDIALOGBOX(win16::HWND owner, RtcFontDialogData* data);
KW_RTC_API win16::BOOL FONTDLGPROC(win16::HWND hDlg, win16::UINT msg, win16::WPARAM wParam, win16::LPARAM lParam);
KW_RTC_API int ENUMFUNCFONTS(const win16::LOGFONT* lf, const win16::TEXTMETRIC* tm, int fontType,
                             win16::LPARAM context);
KW_RTC_API int ENUMFUNCSIZES(const win16::LOGFONT* lf, const win16::TEXTMETRIC* tm, int fontType,
                             win16::LPARAM context);

// 0 when done, -1 when an old list could not be freed.
KW_RTC_API int RtcEnumFaces(win16::HWND dialog, win16::HDC display, win16::HDC printer, RtcFontEnumContext* context,
                            bool screenFonts);
KW_RTC_API int RtcEnumSizes(win16::HWND dialog, win16::HDC ic, RtcFontEnumContext* context, const char* face);
// The information context of WIN.INI's printer, 0 when the entry lacks a part.
win16::HDC RtcPrinterIC();

// Whether a face offers the sixteen standard sizes: the printer scales text continuously or the
// face's first size is not a raster font. An empty size list answers false.
KW_RTC_API bool RtcStandardSizes(const RtcFontEnumContext* context);
// Adds the sizes to a combo box: the standard ones as whole points, else each size entry's as
// quarter-point text.
KW_RTC_API void RtcAddSizeItems(win16::HWND combo, const RtcFontEnumContext* context, bool standard);
// The size at `position` into the record, keeping its colour, weight, italic, underline and
// strike-out. Without a size entry the record keeps its face and LOGFONT and only a standard size
// changes.
KW_RTC_API void RtcTakeFontSize(const RtcFontEnumContext* context, int position, FontRecord* record, bool standard);
// An owner-drawn face item: the face's icon (display faces 24 over 25, TrueType 20 over 22, device
// faces 21 over 23; `bitmaps` holds 20 to 25 in order) and its name, highlighted when selected.
KW_RTC_API void RtcDrawFaceItem(const win16::DRAWITEMSTRUCT* item, const RtcFaceEntry& face,
                                const win16::HBITMAP bitmaps[6]);

} // namespace kw::rtc
