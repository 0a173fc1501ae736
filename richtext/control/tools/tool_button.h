#pragma once
// The tool button bar ("KW60ToolsButton"): one window holding a row or grid of parts that press
// like buttons, each with an optional text and an enabled and a disabled bitmap.
#include <cstdint>

#include "richtext/print/preview/tool_button_setup.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

// The class: CS_GLOBALCLASS, the arrow cursor and the light-grey stock brush, whose colour is the
// parts' face. Window word 0 holds the local handle of the ToolButtonState.
constexpr int kToolButtonWindowExtra = 2;

struct ToolButtonPart {
    win16::RECT rect; // client pixels; empty when the layout has no room for it
    uint16_t flags;   // kButtonPartDown, kButtonPartEnabled
    win16::HBITMAP enabledBitmap;
    win16::HBITMAP disabledBitmap;
    win16::HLOCAL text; // the part's own copy, 0 = none
    uint16_t bitmapPlacement;
    uint16_t textPlacement;
};

// A local block: this header, then `count` ToolButtonPart records.
struct ToolButtonState {
    uint16_t style;
    uint16_t count;
    int16_t focus;      // -1 = none
    int16_t savedFocus; // what the focus returns to
    int16_t older;      // activated before `previous`
    int16_t previous;
    int16_t current; // the last activated part
    uint16_t partWidth;
    uint16_t partHeight;
    win16::HFONT font;
    uint16_t pressedOutside;
    uint16_t savedFlags; // of `previous`, with kButtonRadioRelease
    uint16_t columns;
    uint16_t rows;
    uint16_t pressTaken; // the mouse press under way changed the history
};

inline ToolButtonPart* ToolButtonParts(ToolButtonState* s) {
    return reinterpret_cast<ToolButtonPart*>(s + 1);
}
inline const ToolButtonPart* ToolButtonParts(const ToolButtonState* s) {
    return reinterpret_cast<const ToolButtonPart*>(s + 1);
}

// Places the parts in a client of width x height as the style asks (even before grid); with
// neither, or with no room for a part, every rectangle is empty.
KW_RTC_API void LayOutToolButtons(ToolButtonState* s, int width, int height);

KW_RTC_API win16::LRESULT BUTTON3WNDFN(win16::HWND hwnd, win16::UINT msg, win16::WPARAM wParam,
                                       win16::LPARAM lParam);

} // namespace kw::rtc
