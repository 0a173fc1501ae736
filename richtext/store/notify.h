#pragma once
// Notifications to the engine window's parent (WM_COMMAND: wParam the control id, lParam the
// window in the low and the code in the high word) and the progress display.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

constexpr uint16_t VXN_LINEBLOCKFREED = 1;
constexpr uint16_t VXN_NOSELECTION = 2;
constexpr uint16_t VXN_LOADERROR3 = 3;
constexpr uint16_t VXN_LOADFAILED = 4;
constexpr uint16_t VXN_OUTOFMEMORY = 5;
constexpr uint16_t VXN_SAVEFAILED = 6;
constexpr uint16_t VXN_VIEWFAILED = 7;
constexpr uint16_t VXN_VIEWRELEASING = 8;
constexpr uint16_t VXN_VIEWBUILT = 9;
constexpr uint16_t VXN_SWAPPING = 10;
constexpr uint16_t VXN_LOADERROR11 = 11;
constexpr uint16_t VXN_NEWERVERSION = 12;
constexpr uint16_t VXN_FONTTABLEFULL = 13;
constexpr uint16_t VXN_NOPRINTER = 14;
constexpr uint16_t VXN_FILEINUSE = 15;
constexpr uint16_t VXN_GDILOW = 16;
constexpr uint16_t VXN_ALIGNMENTCHANGED = 20;
constexpr uint16_t VXN_DOUBLECLICK = 22;
constexpr uint16_t VXN_FIELDEDITDONE = 24;
constexpr uint16_t VXN_FIELDCHANGING = 25;
constexpr uint16_t VXN_QUERYHSCROLLPOS = 26;
constexpr uint16_t VXN_QUERYVSCROLLPOS = 27;
constexpr uint16_t VXN_HSCROLLED = 28;
constexpr uint16_t VXN_INSERTKEY = 29;
constexpr uint16_t VXN_KILLFOCUS = 30;
constexpr uint16_t VXN_QUERYFIELDCHANGE = 32;
constexpr uint16_t VXN_FIELDACTIVATE = 34;
constexpr uint16_t VXN_SETFOCUS = 35;
constexpr uint16_t VXN_HSCROLLPOS = 36;
constexpr uint16_t VXN_HSCROLLRANGE = 37;
constexpr uint16_t VXN_REFUSED38 = 38;
constexpr uint16_t VXN_VSCROLLRANGE = 39;
constexpr uint16_t VXN_VSCROLLPOS = 40;
constexpr uint16_t VXN_FIELDWIDTHSSET = 41;
constexpr uint16_t VXN_SPACINGCHANGED = 42;
constexpr uint16_t VXN_CHARFORMATCHANGED = 43;
constexpr uint16_t VXN_RULERCHANGED = 44;
constexpr uint16_t VXN_REGIONSCROLLED = 46;
constexpr uint16_t VXN_PRINTHEADER = 47;
constexpr uint16_t VXN_PRINTFOOTER = 48;
constexpr uint16_t VXN_CODE49 = 49;
constexpr uint16_t VXN_STATUSTEXT = 50;
constexpr uint16_t VXN_QUERYOVERWRITE = 52;
constexpr uint16_t VXN_FIELDEVENT53 = 53;
constexpr uint16_t VXN_FIELDEVENT55 = 55;
constexpr uint16_t VXN_PAGEITEM = 57;
constexpr uint16_t VXN_PAGEITEMTEXT = 59;
constexpr uint16_t VXN_FONTCHANGED = 60;
constexpr uint16_t VXN_FONTSIZECHANGED = 61;
constexpr uint16_t VXN_VIEWREADY = 62;
constexpr uint16_t VXN_KEYDOWN = 64;
constexpr uint16_t VXN_KEYUP = 65;
constexpr uint16_t VXN_CHAR = 66;
constexpr uint16_t VXN_SYSKEYDOWN = 67;
constexpr uint16_t VXN_SYSKEYUP = 68;
constexpr uint16_t VXN_SYSCHAR = 69;
constexpr uint16_t VXN_PAGECOUNT = 70;
constexpr uint16_t VXN_TIMER = 71;
constexpr uint16_t VXN_LBUTTONDOWN = 72;
constexpr uint16_t VXN_MBUTTONDOWN = 73;
constexpr uint16_t VXN_RBUTTONDOWN = 74;
constexpr uint16_t VXN_LBUTTONUP = 75;
constexpr uint16_t VXN_MBUTTONUP = 76;
constexpr uint16_t VXN_RBUTTONUP = 77;
constexpr uint16_t VXN_LBUTTONDBLCLK = 78;
constexpr uint16_t VXN_MBUTTONDBLCLK = 79;
constexpr uint16_t VXN_RBUTTONDBLCLK = 80;
constexpr uint16_t VXN_MOUSEMOVE = 81;
constexpr uint16_t VXN_LBUTTONRELEASE = 82;
constexpr uint16_t VXN_PAGEITEMTEXT2 = 84;
constexpr uint16_t VXN_FIELDINSERTED = 86;
constexpr uint16_t VXN_POSITIONSETTLED = 87;
constexpr uint16_t VXN_PAGINATED = 88;
constexpr uint16_t VXN_KEY89 = 89;
constexpr uint16_t VXN_NEWDOCUMENT = 90;
constexpr uint16_t VXN_MODIFIED = 91;
constexpr uint16_t VXN_QUERYDEFAULTS = 93;
constexpr uint16_t VXN_CARETLIMIT = 94;

// True while the window still owns an EngineBlock; checked after every call that can let
// the parent destroy it.
KW_RTC_API bool StillHasBlock(win16::HWND hwnd);

// Sends (or holds back, or drops) a notification. The code decides which of the arguments
// are read, in call order: words and bytes in the low bits, dwords whole. Returns the
// parent's answer, 0 when held back or dropped.
KW_RTC_API win16::LRESULT NotifyParent(win16::HWND hwnd, uint16_t code, EditState* es, uint32_t a1 = 0,
                                       uint32_t a2 = 0, uint32_t a3 = 0, uint32_t a4 = 0, uint32_t a5 = 0,
                                       uint32_t a6 = 0);
// VXN_STATUSTEXT with its text; with a null state the caller has filled szNotifyText itself.
KW_RTC_API win16::LRESULT NotifyParentText(win16::HWND hwnd, EditState* es, const char* text,
                                           uint16_t length);

// The status pane records that VXM_SETSTATUSVALUES hands over: four in a row, pane 0 for the
// progress display, then the caret column, line and page.
struct StatusPane {
    int16_t x;
    int16_t y;
    int16_t right;
    int16_t bottom;
    uint16_t wSuppress;
    win16::HFONT hFont;
};

// The caret column, line and page in panes 1, 2 and 3 of the status window; VXN_CODE49 when
// there is no status window.
KW_RTC_API void DrawStatusNumbers(win16::HWND hwnd, EditState* es);

KW_RTC_API void ProgressBegin(win16::HWND hwnd, EditState* es, ProgressRecord* pr, uint16_t labelId);
KW_RTC_API void ProgressStep(win16::HWND hwnd, EditState* es, ProgressRecord* pr, uint16_t percent);
KW_RTC_API void ProgressEnd(win16::HWND hwnd, EditState* es, ProgressRecord* pr);

// String-table ids of the progress labels and other texts.
constexpr uint16_t IDS_LOAD = 20;
constexpr uint16_t IDS_SAVE = 21;
constexpr uint16_t IDS_FORMAT = 22;
constexpr uint16_t IDS_FIELD = 24;
constexpr uint16_t IDS_PAGINATE = 25;
constexpr uint16_t IDS_PAGE = 27;
constexpr uint16_t IDS_FILECOPY = 28;
constexpr uint16_t IDS_PRINTERADJUST = 29;
constexpr uint16_t IDS_COPY = 32;
constexpr uint16_t IDS_INSERT = 33;
constexpr uint16_t IDS_PRINTPAGEOF = 34;
constexpr uint16_t IDS_PRINTQUOTED = 35;
constexpr uint16_t IDS_PRINTTO = 36;
constexpr uint16_t IDS_JOBNAME = 37;

} // namespace kw::rtc
