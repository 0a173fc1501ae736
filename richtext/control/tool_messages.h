#pragma once
// The numbers the frame and its three tool windows meet on: each bar's header holds its messages
// and notification codes; here are the few names the frame adds to them.
#include <cstdint>

#include "richtext/control/iconbar/icon_bar.h"
#include "richtext/control/tools/ruler.h"
#include "richtext/control/tools/tab_bar.h"
#include "win16/win16.h"

namespace kw::rtc {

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
