#pragma once
// The dialog editor's custom-control interface: control information, the style dialog and
// the style flags text.
#include <cstdint>

#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

#pragma pack(push, 1)
struct CTLTYPE {
    uint16_t wType;
    uint16_t wWidth;
    uint16_t wHeight;
    uint32_t dwStyle;
    char szDescr[22];
};
struct CTLINFO {
    uint16_t wVersion;
    uint16_t wCtlTypes;
    char szClass[20];
    char szTitle[94];
    char szReserved[10];
    CTLTYPE Type[12];
};
struct CTLSTYLE {
    uint16_t wX;
    uint16_t wY;
    uint16_t wCx;
    uint16_t wCy;
    uint16_t wId;
    uint32_t dwStyle;
    char szClass[20];
    char szTitle[94];
};
#pragma pack(pop)
static_assert(sizeof(CTLTYPE) == 32);
static_assert(sizeof(CTLINFO) == 512);
static_assert(sizeof(CTLSTYLE) == 128);

// The dialog editor's conversions between an id text and an id (low word: success, high
// word: the id) and back.
using StrToIdProc = uint32_t (*)(const char* text);
using IdToStrProc = uint16_t (*)(uint16_t id, char* buffer, uint16_t size);

constexpr uint16_t kStyleDialog = 200;
constexpr uint16_t IDC_STYLEID = 201;
constexpr uint16_t IDC_STYLETITLE = 202;

KW_RTC_API win16::HGLOBAL VELLUMIXINFO();
KW_RTC_API win16::HGLOBAL VELLUMIXSTYLE(win16::HWND hwndParent, win16::HGLOBAL hCtlStyle,
                                        StrToIdProc lpfnStrToId, IdToStrProc lpfnIdToStr);
KW_RTC_API win16::BOOL VELLUMIXDLGFN(win16::HWND hDlg, win16::UINT msg, win16::WPARAM wParam,
                                     win16::LPARAM lParam);
KW_RTC_API uint16_t VELLUMIXFLAGS(uint16_t wFlags, char* lpszText, uint16_t cbMax);

} // namespace kw::rtc
