#pragma once
// The print preview inside an engine window: the preview window, its page monitor and its panel
// (dialog 100) with the paper, margin and page fields and the two-part page button.
#include <cstdint>

#include "richtext/engine/services_print.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

constexpr UINT PREVIEW_FOCUSPAGE = 0x0400;
// Sent by a panel field to the panel as the high word of a WM_COMMAND: show the stored value again.
constexpr uint16_t PNN_CANCEL = 0x0600; // no edit notification has this code

constexpr uint16_t IDC_PREVIEWMONITOR = 3248;
constexpr uint16_t kPreviewPanelDialog = 100;
constexpr uint16_t kPreviewBitmapFirst = 61; // previous, previous disabled, next, next disabled

// Panel items.
constexpr int kPanelWidth = 101;
constexpr int kPanelHeight = 102;
constexpr int kPanelTop = 103;
constexpr int kPanelLeft = 104;
constexpr int kPanelRight = 105;
constexpr int kPanelBottom = 106;
constexpr int kPanelPage = 107;
constexpr int kPanelButton = 108;

struct PreviewBlock {
    HWND hwndPanel;
    HWND hwndMonitor;
    win16::HFONT hfontPanel;
    int16_t panelBottom; // in the preview's client coordinates, plus 1
    int16_t panelRight;
    uint16_t paperWidth; // document units, as last shown in the panel
    uint16_t paperHeight;
    uint16_t leftMargin;
    uint16_t topMargin;
    uint16_t rightMargin;
    uint16_t bottomMargin;
    uint16_t fStale; // the six values above are re-read at the next monitor paint
    HBITMAP hbmButtons[4];
    win16::FARPROC lpfnPanel;
    PageDrawProc lpfnDrawPage;
    PageRangeRecord range;
};

// What the panel dialog is created with.
struct PreviewPanelParams {
    HGLOBAL hEngineBlock;
    HGLOBAL hPreviewBlock;
};

extern const win16::ext::DialogTemplate kPreviewPanelTemplate;

KW_RTC_API win16::BOOL VXPREVIEWPANELWNDFN(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
KW_RTC_API LRESULT VXPREVIEWEDITWNDFN(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Measurements in document units shown and read as thousandths with the panel's decimal separator.
KW_RTC_API void FormatMeasure(char* buffer, uint16_t whole, uint16_t fraction, int decimals);
KW_RTC_API uint16_t ParseMeasure(const char* text, int digits, uint16_t* fraction);
KW_RTC_API void SetMeasureText(HWND hDlg, int item, uint16_t value);
// The item's value, or 0x10000 and above when it does not fit in 16 bits.
KW_RTC_API uint32_t GetMeasureText(HWND hDlg, int item);

// The monitor's place in the preview's client area for a physical page of W x H printer pixels;
// false when nothing can be computed (a zero page or client size).
struct MonitorPlace {
    int x, y, cx, cy;
};
KW_RTC_API bool PlaceMonitor(int clientRight, int clientBottom, int panelRight, int pageW, int pageH,
                             MonitorPlace* out);

// Steps the caret line back to the first line of the page before; the page number follows.
void StepBackOnePage(DocContext* doc, EditState* es, MemoryManager* heap);

} // namespace kw::rtc
