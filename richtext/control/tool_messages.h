#pragma once
// The numbers the frame and its three tool windows meet on: the messages the frame sends the
// icon bar, the ruler and the tab-stop bar, and the notification codes they send back.
#include <cstdint>

#include "richtext/control/tools/ruler.h"
#include "richtext/control/tools/tab_bar.h"
#include "win16/win16.h"

namespace kw::rtc {

constexpr win16::UINT ICBM_SETSTYLE = 1025, ICBM_GETSTYLE = 1026, ICBM_SETALIGNMENT = 1027,
                      ICBM_GETALIGNMENT = 1028, ICBM_SETSPACING = 1029, ICBM_GETSPACING = 1030,
                      ICBM_GETCOLOR = 1031, ICBM_GETMARKS = 1032, ICBM_SETMARKS = 1033, ICBM_GETFONT = 1036,
                      ICBM_SETFONT = 1037, ICBM_SETSIZETEXT = 1038, ICBM_CLOSELISTS = 1039,
                      ICBM_GETTABKIND = 1040, ICBM_SETTABKIND = 1041, ICBM_RELOADFONTS = 1042,
                      ICBM_GETFONTSOURCE = 1043, ICBM_SETCOLOR = 1055;
constexpr uint16_t ICBN_STYLE = 1, ICBN_ALIGNMENT = 2, ICBN_SPACING = 3, ICBN_COLOR = 4, ICBN_MARKS = 5,
                   ICBN_FACE = 6, ICBN_SIZE = 7, ICBN_DBLCLK = 8, ICBN_TABKIND = 9;

// The ruler's double clicks: left and right button.
constexpr uint16_t RULN_LDBLCLK = kRulerLeftDoubleClick, RULN_RDBLCLK = kRulerRightDoubleClick;

// Marker kinds of the bar that are the paragraph's indents.
constexpr uint8_t kTabKindLeftIndent = 6, kTabKindRightIndent = 7, kTabKindFirstLine = 9;

// The bar's answer to TABM_GETCURRENT: the last position in document units and the entry's key.
struct TabCurrentEntry {
    int32_t position;
    int32_t key;
};

} // namespace kw::rtc
