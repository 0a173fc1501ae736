#pragma once
// What the property sheets' own pages share: the sheet's data block, the page protocol, the
// measurement text of margins and widths, the stock Font page's record, and the common steps of
// the five builders.
#include <cstdint>
#include <initializer_list>

#include "richtext/control/control_record.h"
#include "richtext/store/font_table.h"
#include "runtime/kwvm60w/kwvm.h"
#include "runtime/kwvm60w/propsheet.h"
#include "win16/win16.h"

namespace kw::rtc {

struct RtcSheetData;
using RtcSheetApply = int (*)(RtcSheetData* data);

// One per sheet, on the builder's stack; the page parameter of every own page.
struct RtcSheetData {
    win16::HWND engineWindow, controlWindow, gridformWindow;
    RtcSheetApply ifUpdate, bitmapUpdate, generalUpdate, computeUpdate, selectedTextUpdate, printSpecUpdate;
    VmPool* pool;
    uint32_t helpContext;
    uint32_t painterObject;
    char* fieldName;      // as the input-field table keeps it, braces and all
    char* plainFieldName; // without braces
    char* expression;
    char* caption; // of the sheet's message boxes
    char* dataText;
    win16::HINSTANCE libraryInstance;
    VmGroup* group;
    uint32_t firstTemplate;
    uint32_t backColour, fieldBackColour;
    int16_t fieldNumber;
    uint16_t unit;
    uint16_t alignment;
    uint16_t sizeOption;
    int16_t pictureWidth, pictureHeight, pictureX, pictureY;
    uint16_t fieldWidth;
    uint16_t fieldOptions;
    uint16_t applied;
    uint16_t wordWrap, popMenu, pictureFrame, headerFooter, fieldNamesVisible, fieldsVisible, tabsVisible,
        spacesVisible, returnsVisible;
    uint16_t runTime;
    uint16_t dataChanged;
    uint16_t tabBar, rulerBar, toolBar, gridformMode, displayOnly;
    char documentName[32];
    int32_t margins[4]; // left, right, top, bottom
    uint16_t orientation, paperSize, paperSource, prompt;
    uint16_t expressionCheck;
    VmList* paperSizes;
    VmList* paperSources;
    void* extraPageParam;
};

// Templates of the own pages, their help topics and the sheets' captions.
constexpr uint16_t kGeneralPage = 1001, kBitmapPage = 1002, kInputFieldPage = 1003, kComputePage = 1004,
                   kSelectedTextPage = 1005, kPrintSpecPage = 1007;
constexpr uint16_t kInputFieldCaption = 501, kBitmapCaption = 502, kComputeCaption = 504,
                   kControlCaption = 505, kSelectedTextCaption = 506;
constexpr uint16_t kFontTitle = 511, kPointerTitle = 512;
constexpr uint16_t kRightString = 516, kLeftString = 517, kCentreString = 518, kJustifyString = 519;
constexpr uint16_t kDuplicateNameString = 522, kNoNameString = 523, kDefaultString = 527;
constexpr uint16_t kPortraitString = 528, kLandscapeString = 529;
constexpr uint32_t kFontPageOptions = 62;

// Field option bits as the engine keeps them.
constexpr uint16_t kFieldRight = 0x0001, kFieldEditable = 0x0004, kFieldFixedSize = 0x0080,
                   kFieldMultiLine = 0x0100;

// The page's own steps; `read` answers false to keep the sheet on the page.
struct RtcPageSteps {
    uint16_t helpTopic;
    void (*fill)(win16::HWND page, RtcSheetData* data);
    bool (*read)(win16::HWND page, RtcSheetData* data);
    RtcSheetApply RtcSheetData::*apply;
    // WM_COMMAND after the default handling; null when the page has no commands of its own.
    win16::BOOL (*command)(win16::HWND page, RtcSheetData* data, win16::WPARAM wParam, win16::LPARAM lParam);
    // Other messages (owner-drawn lists); null when none.
    win16::BOOL (*other)(win16::HWND page, win16::UINT msg, win16::WPARAM wParam, win16::LPARAM lParam);
};
win16::BOOL RtcPageProc(const RtcPageSteps& steps, win16::HWND page, win16::UINT msg, win16::WPARAM wParam,
                        win16::LPARAM lParam);

constexpr int kRtcMeasurementSize = 32;
// A value in thousandths of the unit as the pages show it, "1.500", "-0.250", with the decimal
// separator given; shown with [intl] sDecimal (default "."), in an edit of 6 characters.
KW_RTC_API void RtcFormatMeasurement(char* out, int32_t thousandths, const char* decimal);
KW_RTC_API void RtcShowMeasurement(win16::HWND page, int id, int32_t thousandths);
// What a typed measurement stands for in thousandths, rounded half away from zero; at most
// kRtcMeasurementRead characters of the text count.
constexpr size_t kRtcMeasurementRead = 11;
KW_RTC_API int32_t RtcParseMeasurement(const char* text);
int32_t RtcReadMeasurement(win16::HWND page, int id);

// The records of one run of the sheet service, filled page by page.
struct RtcSheetBuild {
    win16::PROPSHEETHEADER header{};
    win16::PROPSHEETPAGE pages[4]{};
    RtcFontPageRecord font{};
    FontRecord engineFont{};
    char fontTitle[32] = "";
    RtcSheetData data{};
    RtcControlRecord* rec = nullptr;
};
// Common first steps: false when the window is no control.
bool RtcBeginSheet(RtcSheetBuild& b, win16::HWND control, uint32_t firstTemplate);
void RtcAddOwnPage(RtcSheetBuild& b, uint16_t templateId, win16::PSPDLGPROC proc);
void RtcAddFontPage(RtcSheetBuild& b);
// Runs the sheet with the caption string; 1 when it was applied.
int16_t RtcRunSheet(RtcSheetBuild& b, uint16_t caption);

// Painter calls through the control record's entry points: 0 when not provided.
intptr_t RtcPainterCall(const RtcSheetData* data, int entry, std::initializer_list<intptr_t> args = {});
void RtcPainterNeedSave(const RtcSheetData* data);
// The painter entries by name, as the control record keeps them.
enum RtcPainterEntryIndex {
    kSetNeedSave,
    kGeneralInit,
    kGeneralUpdate,
    kPrintSpecInit,
    kPrintSpecUpdate,
    kPtrGet,
    kPtrUpdate,
    kGetColumnAttributes,
    kGetColumnWidth,
    kGetComputeExpression,
    kGetComputeAttributes,
    kGetComputeWidth,
    kVerifyComputeName,
    kVerifyExpr,
    kModifyExpr,
    kModifyCompute,
    kModifyColumn,
    kDeleteCompute,
    kAddCompute,
    kValidationPropSheet,
    kFormatPropSheet,
    kBackColorUpdate,
    kIFBackColorUpdate
};

// A text of this library's string table into `out` of `size` bytes.
void RtcSheetString(const RtcSheetData* data, uint16_t id, char* out, int size);
// Adds string `id` to a list or combo box.
void RtcAddStringItem(win16::HWND page, int control, const RtcSheetData* data, uint16_t id);
void RtcShowControls(win16::HWND page, const int* ids, int count, bool show);

// The apply callbacks and page procedures the library exports.
KW_RTC_API int RTC_UTILPROPFONTUPDATE(RtcFontPageRecord* record);
KW_RTC_API int RTC_GENERALUPDATE(RtcSheetData* data);
KW_RTC_API int RTC_PROPPTRUPDATE(RtcPointerPageRecord* record);
KW_RTC_API int RTC_PRINTSPECUPDATE(RtcSheetData* data);
KW_RTC_API int RTC_IFUPDATE(RtcSheetData* data);
KW_RTC_API int RTC_COMPUTEUPDATE(RtcSheetData* data);
KW_RTC_API int RTC_SELECTEDTEXTUPDATE(RtcSheetData* data);
KW_RTC_API int RTC_BITMAPUPDATE(RtcSheetData* data);
#define KW_PAGE_PROC(name)                                                                                   \
    KW_RTC_API win16::BOOL name(win16::HWND page, win16::UINT msg, win16::WPARAM wParam, win16::LPARAM lParam)
KW_PAGE_PROC(RTC_DLGGENERALPROC);
KW_PAGE_PROC(RTC_DLGPRINTSPECPROC);
KW_PAGE_PROC(RTC_DLGIFPROC);
KW_PAGE_PROC(RTC_DLGCOMPUTEPROC);
KW_PAGE_PROC(RTC_DLGSELECTEDTEXTPROC);
KW_PAGE_PROC(RTC_DLGBITMAPPROC);
#undef KW_PAGE_PROC

void RtcInitFontPageRecord(RtcSheetData* data, RtcFontPageRecord* record, FontRecord* engineFont);

// The paper lists of the current printer's driver ("Default" first), in the pool and group.
KW_RTC_API VmList* RtcListPaperSizes(VmPool* pool, VmGroup* group, win16::HINSTANCE library);
KW_RTC_API VmList* RtcListPaperSources(VmPool* pool, VmGroup* group, win16::HINSTANCE library);
KW_RTC_API int16_t RtcGetPrinterNames(char* device, char* driver, char* port);
struct RtcPaperSizeItem {
    char name[64];
    uint16_t code;
};
struct RtcPaperSourceItem {
    char name[24];
    uint16_t code;
};
void RtcFillPrintSpecValues(RtcSheetData* data, RtcControlRecord* rec);

} // namespace kw::rtc
