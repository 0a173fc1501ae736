#pragma once
// The per-control state block, hung on the "KWRTC60" frame under the property "RTC", and the
// routines that make, place and tear down a control.
#include <cstdint>

#include "richtext/control/create_params.h"
#include "richtext/store/rtc_api.h"
#include "runtime/kwgfe60w/gfe.h"
#include "runtime/kwvm60w/kwvm.h"
#include "win16/win16.h"

namespace kw::rtc {

constexpr uint16_t kControlEngineId = 3232;
constexpr uint16_t kControlTabBarId = 3238;
constexpr uint16_t kControlRulerId = 3239;
constexpr uint16_t kControlIconBarId = 3240;
constexpr uint16_t kControlMenu = 300;
constexpr uint32_t kScratchSize = 260;

constexpr char kIconBarClass[] = "KW60IconBar";
constexpr char kRulerClass[] = "KW60ToolsRuler";
constexpr char kTabBarClass[] = "KW60ToolsTab";

struct RtcInputFieldTable;

// The painter's entry points take up to seventeen word-sized arguments (the object and sixteen
// values of the General page); unused ones are 0.
constexpr int kPainterArgumentCount = 17;
using PainterEntry = intptr_t (*)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                                  intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                                  intptr_t, intptr_t, intptr_t);
constexpr int kPainterEntryCount = 23;
constexpr int kPainterDeleteCompute = 17; // KGF_RTE_DeleteCompute
KW_RTC_API extern const char* const kPainterEntryNames[kPainterEntryCount];

struct RtcControlRecord {
    win16::HWND engineWindow;
    win16::HWND headerWindow, footerWindow;
    win16::HWND rulerWindow;
    win16::HWND iconBarWindow;
    win16::HWND tabBarWindow;
    win16::HWND gridformWindow;
    win16::HINSTANCE creatorInstance;
    win16::HINSTANCE libraryInstance;
    RtcInputFieldTable* inputFields;
    win16::HBRUSH backBrush;
    win16::HMENU popupMenu;
    win16::HMENU menu;
    void* computeList;
    void* gridformObject;
    VmPool* pool;
    VmGroup* group;
    int32_t currentRow;
    uint32_t backColor;
    int32_t printPage;
    int32_t printPageTotal;
    uint16_t findFlags;
    int16_t currentColumn;
    int16_t columnCount;
    int16_t bindingActive;
    int16_t popMenu;
    int16_t hScrollBar, vScrollBar, headerFooter;
    int16_t painterClickNotify;
    int16_t sharedData;
    int16_t printing;
    int16_t gridformMode;
    int16_t displayOnly;
    uint16_t gridformOptions;
    int16_t columnsBound;
    int16_t keepTextWidth;
    int16_t savedTabBar, savedIconBar, savedRuler;
    int16_t caretLimitHit;
    char* scratch;
    void* painterContext;
    char* pointerName;
    // Three 32-bit values; a text handed with an event (a field name, a save name) is a pointer
    // in the first 8 bytes, neither such event having a second value.
    uint8_t eventArgs[24];
    RtcPrintSetup printSetup;
    char* findText;
    win16::HINSTANCE painterLibrary, systemLibrary;
    win16::FARPROC helpForDialog;
    PainterEntry painterEntries[kPainterEntryCount];
    win16::WNDPROC ownWindowProc;
    void* previewSave;
    void* clickBlock; // the painter-click block this control made, in its pool
};

KW_RTC_API win16::LRESULT RTC_WNDPROC(win16::HWND hwnd, win16::UINT msg, win16::WPARAM wParam,
                                      win16::LPARAM lParam);

// Null for any window that is not a control (or whose creation failed).
KW_RTC_API RtcControlRecord* RtcGetControlRecord(win16::HWND hwnd);
// which 1: "RTC", any other value: "RTC_CLICK".
KW_RTC_API bool RtcSetControlProp(win16::HWND hwnd, void* pointer, int which);
KW_RTC_API void RtcRemoveControlProp(win16::HWND hwnd);
// The painter-click block a parent holds under "RTC_CLICK" (null when none).
KW_RTC_API void* RtcGetClickBlock(win16::HWND parent);
KW_RTC_API void RtcRemoveClickProp(win16::HWND parent);

KW_RTC_API win16::LRESULT RtcCreateControl(win16::HWND hwnd, win16::WPARAM wParam,
                                           const win16::CREATESTRUCT* cs, win16::HINSTANCE creatorInstance);
// Tears the control down and removes "RTC"; the record and its pool stay until
// RtcFreeControlRecord, which the outermost call of the window procedure makes.
KW_RTC_API void RtcDestroyControl(win16::HWND hwnd, RtcControlRecord* rec);
KW_RTC_API void RtcFreeControlRecord(RtcControlRecord* rec);
KW_RTC_API int16_t RtcLayoutChildren(win16::HWND hwnd, RtcControlRecord* rec);
KW_RTC_API void RtcRedrawActivePart(win16::HWND hwnd, bool erase);
KW_RTC_API void RtcDefaultPrinter(RtcControlRecord* rec);
KW_RTC_API int16_t RtcLoadPainterSupport(RtcControlRecord* rec);
// Calls painter entry point `index` with the painter context's first dword and `a1`; 0 when it
// was not resolved.
intptr_t RtcCallPainter(const RtcControlRecord* rec, int index, intptr_t a1 = 0);

// Pool texts of the control; RtcPoolText(rec, nullptr) is null.
KW_RTC_API char* RtcPoolText(RtcControlRecord* rec, const char* text);
KW_RTC_API void RtcPoolFree(RtcControlRecord* rec, void* block);

} // namespace kw::rtc
