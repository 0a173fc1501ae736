#pragma once
// The tab-stop bar ("KW60ToolsTab"): markers for the caret paragraph's indents, brackets and tab
// stops that the user drags, places and drags off; it tells its parent and keeps no document.
#include <cstdint>

#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

constexpr win16::UINT TABM_HIDELEFTINDENT = 0x0401;
constexpr win16::UINT TABM_HIDELEFTINDENT2 = 0x0402;
constexpr win16::UINT TABM_HIDERIGHTINDENT = 0x0403;
constexpr win16::UINT TABM_GETLEFTINDENT = 0x0404;
constexpr win16::UINT TABM_GETRIGHTINDENT = 0x0405;
constexpr win16::UINT TABM_GETCURRENT = 0x0406;
constexpr win16::UINT TABM_SETLEFTINDENT = 0x0409;
constexpr win16::UINT TABM_SETLEFTINDENT2 = 0x040a;
constexpr win16::UINT TABM_SETRIGHTINDENT = 0x040b;
constexpr win16::UINT TABM_PLACE = 0x040c;
constexpr win16::UINT TABM_SETRULER = 0x040d;
constexpr win16::UINT TABM_SETORIGIN = 0x040e;
constexpr win16::UINT TABM_SETKEYS = 0x040f;
constexpr win16::UINT TABM_SCROLL = 0x0410;
constexpr win16::UINT TABM_GETOFFSET = 0x0411;
constexpr win16::UINT TABM_SETUNIT = 0x0412;
constexpr win16::UINT TABM_GETPOSITION = 0x0413;
constexpr win16::UINT TABM_GETKIND = 0x0414;
constexpr win16::UINT TABM_SETKIND = 0x0415;
constexpr win16::UINT TABM_GETDEFAULTTAB = 0x0416;
constexpr win16::UINT TABM_SETDEFAULTTAB = 0x0417;
constexpr win16::UINT TABM_GETFIRSTINDENT = 0x0418;
constexpr win16::UINT TABM_IGNORED = 0x0432;

// Notification codes: the high byte of the WM_COMMAND's high word; the low byte is a marker kind.
constexpr uint8_t TABN_ADDED = 1;
constexpr uint8_t TABN_MOVED = 2;
constexpr uint8_t TABN_REMOVED = 3;
constexpr uint8_t TABN_TRACK = 4;
constexpr uint8_t TABN_SCROLLED = 7;
constexpr uint8_t TABN_REFUSED = 255;

constexpr uint8_t kTabNoKind = 255;
constexpr int32_t kTabNotShown = INT32_MIN;

// The marker bitmaps are library resources 30-40: kinds 0-3, 8, 4, 5, 6, 7, 9, then the default
// tab mark.
constexpr uint16_t kTabBarFirstBitmap = 30;
constexpr int kTabBarBitmapCount = 11;

// Fixed slots of the entry table; tab stops follow from kTabSlotFirstStop in ascending position.
enum TabSlot : int {
    kTabSlotLeftIndent = 0,
    kTabSlotRightIndent = 1,
    kTabSlotLeftBracket = 2,
    kTabSlotRightBracket = 3,
    kTabSlotFirstIndent = 4,
    kTabSlotFirstStop = 6,
};

struct TabBarEntry {
    int32_t key;      // the engine's own value for the entry, handed back in its messages
    int32_t position; // marker left edge in bar pixels of the document; kTabNotShown
    uint8_t kind;
    uint8_t spare;
};

// Flags of a drag.
constexpr uint8_t kTabGrabbed = 0x01;
constexpr uint8_t kTabButtonDown = 0x02;

struct TabBarState {
    win16::HBITMAP snapshot; // the client as it was when the drag began, without the dragged marker
    win16::RECT source;
    win16::RECT drag;
    win16::RECT companion;
    int32_t origin; // bar x of document position 0
    int32_t scroll;
    int32_t scrollAtDown;
    int32_t markerWidth, markerHeight;
    int32_t savedPosition;
    int32_t trackPosition;
    int32_t lastPosition; // document units
    int16_t current;
    int32_t bracketDistance;
    uint16_t defaultTab; // document units
    int16_t grabOffset;
    uint8_t dragKind;
    uint8_t newTabKind;
    uint8_t dragFlags;
    uint16_t tabCount;
    uint16_t unit; // 1000 or 2540
    int32_t firstLineDistance;
    int32_t answer[2];
    win16::HLOCAL entries; // kTabSlotFirstStop + tabCount TabBarEntry records
    int16_t button;        // VK_LBUTTON or VK_RBUTTON of the drag under way
    int16_t companionSlot; // the marker that moves with the grabbed one, -1 = none
};

KW_RTC_API win16::LRESULT TABWNDFN(win16::HWND hwnd, win16::UINT msg, win16::WPARAM wParam,
                                   win16::LPARAM lParam);

} // namespace kw::rtc
