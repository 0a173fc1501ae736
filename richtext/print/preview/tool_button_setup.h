#pragma once
// What a creator of a tool button bar ("KW60ToolsButton") hands it: the set-up block, the style and
// placement flags and the bar's messages. The bar itself lives with the control's tool windows;
// the preview panel and the icon bar only send it these.
#include <cstddef>
#include <cstdint>

#include "win16/win16.h"

namespace kw::rtc {

constexpr char kToolsButtonClass[] = "KW60ToolsButton";

constexpr win16::UINT BTM_SETTEXT = 0x0401;
constexpr win16::UINT BTM_SETBITMAP = 0x0402;
constexpr win16::UINT BTM_GETCLICKED = 0x0403;
constexpr win16::UINT BTM_ISDOWN = 0x0404;
constexpr win16::UINT BTM_SETDOWN = 0x0405;
constexpr win16::UINT BTM_SETUP = 0x0406;
constexpr win16::UINT BTM_SETFONT = 0x0408;
constexpr win16::UINT BTM_ENABLE = 0x0409;

// wParam of BTM_SETTEXT and BTM_SETBITMAP naming every part.
constexpr win16::WPARAM kEveryPart = 0xFFFF;
// Window style bit: ignore lpCreateParams and wait for BTM_SETUP.
constexpr win16::DWORD kButtonSetupLater = 0x0010;

// Style flags.
constexpr uint16_t kButtonGrid = 0x0001;
constexpr uint16_t kButtonEven = 0x0002;
constexpr uint16_t kButtonRadio = 0x0004;
constexpr uint16_t kButtonToggle = 0x0008;
constexpr uint16_t kButtonRadioRelease = 0x0010;
constexpr uint16_t kButtonPush = 0x0020;
constexpr uint16_t kButtonDoubleEdge = 0x0040;
constexpr uint16_t kButtonKeepLayout = 0x0080;
constexpr uint16_t kButtonFocusFrame = 0x0100;
constexpr uint16_t kButtonNoFocusRect = 0x0200;

// Part flags.
constexpr uint16_t kButtonPartDown = 0x0001;
constexpr uint16_t kButtonPartEnabled = 0x0002;

// Placement flags of a part's bitmap and text.
constexpr uint16_t kButtonPlaceLeft = 0x01;
constexpr uint16_t kButtonPlaceRight = 0x02;
constexpr uint16_t kButtonPlaceTop = 0x04;
constexpr uint16_t kButtonPlaceBottom = 0x08;
constexpr uint16_t kButtonPlaceHCenter = 0x10;
constexpr uint16_t kButtonPlaceVCenter = 0x20;
constexpr uint16_t kButtonPlaceSingleLine = 0x40;

constexpr size_t kToolButtonTextSize = 30;

#pragma pack(push, 1)
struct ToolButtonPartSetup {
    uint16_t flags;
    char text[kToolButtonTextSize]; // '&' marks the mnemonic; need not be terminated
    win16::HBITMAP enabledBitmap;   // stays the creator's
    win16::HBITMAP disabledBitmap;
    uint16_t bitmapPlacement;
    uint16_t textPlacement;
};
static_assert(sizeof(ToolButtonPartSetup) == 40);

// Followed in memory by `count` ToolButtonPartSetup entries.
struct ToolButtonSetup {
    uint8_t count;
    uint16_t style;
    uint16_t partWidth;
    uint16_t partHeight;
};
static_assert(sizeof(ToolButtonSetup) == 7);
#pragma pack(pop)

constexpr size_t ToolButtonSetupSize(size_t count) {
    return sizeof(ToolButtonSetup) + count * sizeof(ToolButtonPartSetup);
}
inline ToolButtonPartSetup* ToolButtonSetupParts(ToolButtonSetup* setup) {
    return reinterpret_cast<ToolButtonPartSetup*>(reinterpret_cast<uint8_t*>(setup) +
                                                  sizeof(ToolButtonSetup));
}
inline const ToolButtonPartSetup* ToolButtonSetupParts(const ToolButtonSetup* setup) {
    return reinterpret_cast<const ToolButtonPartSetup*>(reinterpret_cast<const uint8_t*>(setup) +
                                                        sizeof(ToolButtonSetup));
}

} // namespace kw::rtc
