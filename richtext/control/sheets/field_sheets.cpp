// The Input Field and Compute sheets of the input field at the caret, and the painter's sheet for
// a new computed field.
#include <cctype>
#include <cstring>

#include "richtext/control/control_messages.h"
#include "richtext/control/input_fields.h"
#include "richtext/control/property_sheets.h"
#include "richtext/control/sheets/sheet_data.h"
#include "richtext/engine/engine_messages.h"
#include "runtime/kwgfp60w/gfp.h"

namespace kw::rtc {

using namespace win16;

namespace {

// These ids must match the item lists in page_templates.cpp. The ids for name, data, width and
// alignment occur on both field pages, so one set of helpers serves both.
constexpr int kFixedSize = 2003, kWidth = 2004, kWidthLabel = 2005, kAlignment = 2006, kAlignmentLabel = 2007,
              kMultiLine = 2009, kName = 2010, kData = 2011, kExpression = 2022, kMore = 2023, kVerify = 2025;
constexpr int kWidthControls[] = {kWidth, kWidthLabel, kAlignmentLabel, kAlignment};
constexpr int kDataBlock = 16001;
// Size of the expression buffer with its closing zero; the edit box is therefore limited to one
// character less.
constexpr int kExpressionBlock = 32000;
constexpr int kNameLimit = 40;
constexpr uint32_t kNewNameSize = 256;
// Neither bit, 0x04 nor 0x20, has a box on the page, so a new field carries both unchanged through
// to the painter.
constexpr uint16_t kNewFieldOptions = 0x24;

// Position 0 is right and 1 is left, and ReadFieldOptions relies on that order. The count check
// matters because ticking Fixed Size again runs this a second time, which would otherwise add both
// entries twice.
void FillAlignment(HWND page, const RtcSheetData* d) {
    if (SendDlgItemMessage(page, kAlignment, CB_GETCOUNT, 0, 0) == 0) {
        RtcAddStringItem(page, kAlignment, d, kRightString);
        RtcAddStringItem(page, kAlignment, d, kLeftString);
    }
    SendDlgItemMessage(page, kAlignment, CB_SETCURSEL, d->fieldOptions & kFieldRight ? 0 : 1, 0);
}

// Width and alignment are filled only when they are shown. While the field is not of fixed size
// the alignment list can be empty, and it then reports no selection.
void ShowWidth(HWND page, const RtcSheetData* d, bool show) {
    if (show) {
        RtcShowMeasurement(page, kWidth, d->fieldWidth);
        FillAlignment(page, d);
    }
    RtcShowControls(page, kWidthControls, static_cast<int>(std::size(kWidthControls)), show);
}

void ShowFieldOptions(HWND page, const RtcSheetData* d) {
    SetDlgItemText(page, kName, d->plainFieldName ? d->plainFieldName : "");
    ShowWidth(page, d, (d->fieldOptions & kFieldFixedSize) != 0);
    CheckDlgButton(page, kFixedSize, d->fieldOptions & kFieldFixedSize ? 1 : 0);
    CheckDlgButton(page, kMultiLine, d->fieldOptions & kFieldMultiLine ? 1 : 0);
}

// The field's data as a pool text; empty when it has none.
void ShowFieldData(HWND page, RtcSheetData* d) {
    const auto id = static_cast<WPARAM>(d->fieldNumber);
    const char* data = reinterpret_cast<const char*>(SendMessage(d->engineWindow, VXM_LOCKFIELDTEXT, id, 0));
    RtcControlRecord* rec = RtcGetControlRecord(d->controlWindow);
    d->dataText = rec ? RtcPoolText(rec, data ? data : "") : nullptr;
    SendMessage(d->engineWindow, VXM_UNLOCKFIELDTEXT, id, 0);
    SendDlgItemMessage(page, kData, EM_LIMITTEXT, kFieldDataLimit, 0);
    SetDlgItemText(page, kData, d->dataText ? d->dataText : "");
}

// The fixed-size bit changes as soon as the box is clicked, not when the page is read.
// ReadFieldOptions leaves that bit alone and depends on this having run. FALSE tells the caller
// that the command was for another control.
BOOL FixedSizeCommand(HWND page, RtcSheetData* d, WPARAM wParam) {
    if (wParam != kFixedSize) return FALSE;
    const bool fixed = IsDlgButtonChecked(page, kFixedSize) != 0;
    d->fieldOptions = fixed ? d->fieldOptions | kFieldFixedSize : d->fieldOptions & ~kFieldFixedSize;
    ShowWidth(page, d, fixed);
    return TRUE;
}

// Bits 0x04, 0x20 and 0x40 have no box on either page: they stay as the engine reported them.
void ReadFieldOptions(HWND page, RtcSheetData* d) {
    uint16_t options = d->fieldOptions & ~(kFieldMultiLine | kFieldRight);
    if (IsDlgButtonChecked(page, kMultiLine)) options |= kFieldMultiLine;
    // An empty or unselected list returns CB_ERR, which is not 0 and so counts as left.
    if (SendDlgItemMessage(page, kAlignment, CB_GETCURSEL, 0, 0) == 0) options |= kFieldRight;
    d->fieldOptions = options;
    d->fieldWidth = static_cast<uint16_t>(RtcReadMeasurement(page, kWidth));
}

// Text read from a page sits in a local buffer that ends with the read step, so whatever the
// update step needs must first go through here. The result is null when the control has no record.
char* PoolCopy(const RtcSheetData* d, const char* text) {
    RtcControlRecord* rec = RtcGetControlRecord(d->controlWindow);
    return rec ? RtcPoolText(rec, text) : nullptr;
}

// The width is sent only for a fixed-size field; otherwise the engine keeps the one it has.
void ApplyFieldFormat(RtcSheetData* d) {
    SendMessage(d->engineWindow, VXM_SETFIELDOPTIONS, d->fieldOptions, 0);
    if (d->fieldOptions & kFieldFixedSize) SendMessage(d->engineWindow, VXM_SETFIELDWIDTH, d->fieldWidth, 0);
}

// Packs the width into the low 16 bits and the options into the high 16, as one argument for the
// painter. A width of 1000 (0x03E8) with options 0x24 gives 0x002403E8.
intptr_t WidthAndOptions(const RtcSheetData* d) {
    return static_cast<intptr_t>(static_cast<uint32_t>(d->fieldWidth) | static_cast<uint32_t>(d->fieldOptions)
                                                                            << 16);
}

// Input Field page.

void FillInputField(HWND page, RtcSheetData* d) {
    ShowFieldOptions(page, d);
    EnableWindow(GetDlgItem(page, kName), FALSE);
    if (d->runTime) {
        EnableWindow(GetDlgItem(page, kData), (d->fieldOptions & kFieldEditable) != 0);
        ShowFieldData(page, d);
    } else {
        EnableWindow(GetDlgItem(page, kData), FALSE);
    }
}

bool ReadInputField(HWND page, RtcSheetData* d) {
    // The buffer must hold at least kFieldDataLimit + 1 bytes, because that is the size given to
    // GetDlgItemText below.
    std::string block(kDataBlock, '\0');
    GetDlgItemText(page, kData, block.data(), static_cast<int>(kFieldDataLimit + 1));
    d->dataText = PoolCopy(d, block.c_str());
    d->dataChanged = 1;
    ReadFieldOptions(page, d);
    return true;
}

BOOL InputFieldCommand(HWND page, RtcSheetData* d, WPARAM wParam, LPARAM) {
    return FixedSizeCommand(page, d, wParam);
}

// The table names the update step by member pointer, so RtcShowInputFieldSheet must store
// RTC_IFUPDATE in ifUpdate before the sheet runs.
const RtcPageSteps kInputFieldSteps = {
    249, FillInputField, ReadInputField, &RtcSheetData::ifUpdate, InputFieldCommand, nullptr};

// Compute page.

void FillCompute(HWND page, RtcSheetData* d) {
    SendDlgItemMessage(page, kExpression, EM_LIMITTEXT, kExpressionBlock - 1, 0);
    if (d->fieldNumber) {
        ShowFieldOptions(page, d);
        SetDlgItemText(page, kExpression, d->expression ? d->expression : "");
        EnableWindow(GetDlgItem(page, kName), FALSE);
    } else {
        // The limit matches the buffer of kNameLimit + 1 bytes in ReadCompute, so a typed name is
        // not cut off there.
        SendDlgItemMessage(page, kName, EM_LIMITTEXT, kNameLimit, 0);
        SetDlgItemText(page, kName, d->fieldName ? d->fieldName : "");
        SetDlgItemText(page, kExpression, "");
        EnableWindow(GetDlgItem(page, kName), TRUE);
        RtcShowControls(page, kWidthControls, static_cast<int>(std::size(kWidthControls)), false);
    }
    EnableWindow(GetDlgItem(page, kData), FALSE);
    if (d->runTime) {
        ShowFieldData(page, d);
        for (int id : {kMore, kExpression, kName, kVerify}) EnableWindow(GetDlgItem(page, id), FALSE);
    }
}

std::string ExpressionText(HWND page) {
    std::string block(kExpressionBlock, '\0');
    GetDlgItemText(page, kExpression, block.data(), kExpressionBlock);
    return block.c_str();
}

bool Refuse(HWND page, const RtcSheetData* d, uint16_t message) {
    char text[128];
    RtcSheetString(d, message, text, sizeof text);
    MessageBox(GetParent(page), text, d->caption ? d->caption : "", MB_ICONEXCLAMATION | MB_OK);
    return false;
}

// Runs its checks from cheap to costly and returns false at the first that fails. The options are
// read before the run-time exit, because they are all that the run-time update applies.
bool ReadCompute(HWND page, RtcSheetData* d) {
    ReadFieldOptions(page, d);
    if (d->runTime) return true;
    char name[kNameLimit + 1] = "";
    GetDlgItemText(page, kName, name, sizeof name);
    AnsiLower(name);
    // The index skips leading blanks, so an empty name and one made only of blanks both end at the
    // closing zero and are refused.
    if (name[std::strspn(name, " \t\r\n")] == '\0') return Refuse(page, d, kNoNameString);
    // Zero means that the painter already knows the name. From field number 10 up that is
    // accepted, since an existing field finds its own name; a new field has number 0 and is
    // refused.
    if (!RtcPainterCall(d, kVerifyComputeName, {reinterpret_cast<intptr_t>(name)}) && d->fieldNumber < 10)
        return Refuse(page, d, kDuplicateNameString);
    d->fieldName = PoolCopy(d, name);
    d->plainFieldName = PoolCopy(d, name);
    const std::string expression = ExpressionText(page);
    const intptr_t check = RtcPainterCall(d, kVerifyExpr, {static_cast<intptr_t>(page), 0});
    if (!check) return false;
    // The result of the check is kept because the painter wants it back with the expression when
    // the computed field is added or modified.
    d->expressionCheck = static_cast<uint16_t>(check);
    d->expression = PoolCopy(d, expression.c_str());
    // The painter's format page has its own record, filled here so that it sees the name and
    // expression just accepted. The pointer is null when the sheet has no such page.
    if (auto* format = static_cast<KgfFormatPageRecord*>(d->extraPageParam)) {
        format->computeName = d->fieldName;
        format->expressionCheck = static_cast<int16_t>(d->expressionCheck);
        format->expression = d->expression;
    }
    RtcPainterNeedSave(d);
    return true;
}

BOOL ComputeCommand(HWND page, RtcSheetData* d, WPARAM wParam, LPARAM) {
    if (wParam == kMore) {
        // The string must outlive the painter call, which receives a pointer into it.
        const std::string expression = ExpressionText(page);
        const auto* edited = reinterpret_cast<const char*>(RtcPainterCall(
            d, kModifyExpr,
            {static_cast<intptr_t>(GetParent(page)), reinterpret_cast<intptr_t>(expression.c_str()),
             reinterpret_cast<intptr_t>(d->plainFieldName)}));
        SetDlgItemText(page, kExpression, edited ? edited : "");
        if (edited) SendMessage(GetParent(page), PSM_CHANGED, page, 0);
        return TRUE;
    }
    if (wParam == kVerify) {
        const intptr_t valid = RtcPainterCall(d, kVerifyExpr, {static_cast<intptr_t>(page), 1});
        // A dialog procedure hands its result back through DWL_MSGRESULT; the return value by
        // itself says only whether the message was handled.
        SetWindowLong(page, DWL_MSGRESULT, valid);
        return valid ? TRUE : FALSE;
    }
    return FixedSizeCommand(page, d, wParam);
}

const RtcPageSteps kComputeSteps = {
    248, FillCompute, ReadCompute, &RtcSheetData::computeUpdate, ComputeCommand, nullptr};

// The painter's format page (and, for input fields, its validation page) after the own pages.
void AddPainterPage(RtcSheetBuild& b, int entry, bool flag) {
    PROPSHEETPAGE& p = b.pages[b.header.nPages];
    const intptr_t name = reinterpret_cast<intptr_t>(b.data.plainFieldName);
    const intptr_t record = reinterpret_cast<intptr_t>(&p);
    if (entry == kFormatPropSheet)
        RtcPainterCall(&b.data, entry, {name, record, flag ? 1 : 0});
    else
        RtcPainterCall(&b.data, entry, {name, record});
    if (p.pfnDlgProc) ++b.header.nPages;
}

// The stored name has one delimiter character at each end, and the plain name drops both: a stored
// text of 7 characters gives the 5 in the middle. Anything shorter than 2 characters, or no name
// at all, gives an empty plain name.
void TakeFieldName(RtcSheetBuild& b, int16_t field) {
    const char* stored = RtcInputFieldName(b.rec, static_cast<uint16_t>(field));
    b.data.fieldName = stored ? RtcPoolText(b.rec, stored) : nullptr;
    const size_t length = stored ? std::strlen(stored) : 0;
    b.data.plainFieldName =
        RtcPoolText(b.rec, length >= 2 ? std::string(stored + 1, length - 2).c_str() : "");
}

void TakeEngineFormat(RtcSheetBuild& b) {
    b.data.fieldOptions = static_cast<uint16_t>(SendMessage(b.data.engineWindow, VXM_GETFIELDOPTIONS, 0, 0));
    b.data.fieldWidth = static_cast<uint16_t>(SendMessage(b.data.engineWindow, VXM_GETFIELDWIDTH, 0, 0));
}

} // namespace

BOOL RTC_DLGIFPROC(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    return RtcPageProc(kInputFieldSteps, page, msg, wParam, lParam);
}

BOOL RTC_DLGCOMPUTEPROC(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    return RtcPageProc(kComputeSteps, page, msg, wParam, lParam);
}

// Carries out what ReadInputField collected. Data goes both to the fields of that name in the
// control and to the column with the field's number. The format goes to the engine at run time and
// to the painter's column otherwise.
int RTC_IFUPDATE(RtcSheetData* d) {
    if (d->dataChanged) {
        // In the painter the data box is disabled and empty, so the text read from it is replaced
        // by this placeholder.
        if (!d->runTime) d->dataText = PoolCopy(d, "??");
        const char* data = d->dataText ? d->dataText : "";
        RtcChangeFieldData(d->controlWindow, d->plainFieldName, data);
        SendMessage(d->controlWindow, RTCM_SETCOLUMNDATA, static_cast<WPARAM>(d->fieldNumber),
                    reinterpret_cast<LPARAM>(data));
    }
    if (d->runTime)
        ApplyFieldFormat(d);
    else
        RtcPainterCall(d, kModifyColumn, {reinterpret_cast<intptr_t>(d->plainFieldName), WidthAndOptions(d)});
    d->applied = 1;
    return 1;
}

// At run time only the format changes. In the painter the name decides: one already known is
// modified, an unknown one is added to the painter and then inserted into the control.
int RTC_COMPUTEUPDATE(RtcSheetData* d) {
    d->applied = 1;
    if (d->runTime) {
        ApplyFieldFormat(d);
        return 1;
    }
    const auto name = reinterpret_cast<intptr_t>(d->plainFieldName);
    const auto expression = reinterpret_cast<intptr_t>(d->expression);
    if (!RtcPainterCall(d, kVerifyComputeName, {name})) {
        RtcPainterCall(d, kModifyCompute, {name, expression, WidthAndOptions(d), d->expressionCheck});
        return 1;
    }
    RtcPainterCall(d, kAddCompute, {name, expression, WidthAndOptions(d), d->expressionCheck});
    // The field has to be in the text before the next message, which attaches the expression to it
    // by name.
    SendMessage(d->controlWindow, RTCM_INSERTINPUTFIELD, d->fieldOptions, name);
    // The request can live on the stack because SendMessage returns only after the message has
    // been handled.
    RtcComputeFieldRequest request{d->plainFieldName, d->expression, {}, nullptr};
    SendMessage(d->controlWindow, RTCM_SETCOMPUTEFIELD, 0, reinterpret_cast<LPARAM>(&request));
    return 1;
}

// Returns 0 when the sheet cannot be started, otherwise the result of running it. Field values
// must be loaded before the pages are added, because the painter's pages are asked for by the
// plain name.
int16_t RtcShowInputFieldSheet(HWND control, int16_t field) {
    RtcSheetBuild b;
    if (!RtcBeginSheet(b, control, kInputFieldPage)) return 0;
    RtcSheetData& d = b.data;
    d.ifUpdate = RTC_IFUPDATE;
    d.fieldNumber = field;
    TakeFieldName(b, field);
    if (d.runTime) {
        TakeEngineFormat(b);
    } else {
        const auto name = reinterpret_cast<intptr_t>(d.plainFieldName);
        d.fieldOptions = static_cast<uint16_t>(RtcPainterCall(&d, kGetColumnAttributes, {name}));
        d.fieldWidth = static_cast<uint16_t>(RtcPainterCall(&d, kGetColumnWidth, {name}));
    }
    RtcAddOwnPage(b, kInputFieldPage, RTC_DLGIFPROC);
    RtcAddFontPage(b);
    if (!d.runTime) {
        AddPainterPage(b, kFormatPropSheet, true);
        const auto* painter = static_cast<const KgfPainterContext*>(b.rec->painterContext);
        if (!painter->formatOnly) AddPainterPage(b, kValidationPropSheet, false);
    }
    const int16_t applied = RtcRunSheet(b, kInputFieldCaption);
    // A column changed in the painter marks its document as needing a save, but only if the sheet
    // was applied.
    if (applied && !d.runTime) RtcPainterNeedSave(&d);
    return applied;
}

// At run time only an existing computed field has a sheet: new ones are made in the painter.
int16_t RtcShowComputeSheet(HWND control, int16_t field) {
    RtcSheetBuild b;
    if (!RtcBeginSheet(b, control, kComputePage)) return 0;
    RtcSheetData& d = b.data;
    if (d.runTime && field == 0) return 0;
    d.computeUpdate = RTC_COMPUTEUPDATE;
    d.fieldNumber = field;
    if (field) {
        TakeFieldName(b, field);
    } else {
        // A new field gets a zeroed buffer that both names share, so both start empty. If the
        // allocation fails they are null, and the page then shows an empty name.
        d.fieldName = static_cast<char*>(vm_mem_alloc(d.pool, kNewNameSize, d.group));
        if (d.fieldName) std::memset(d.fieldName, 0, kNewNameSize);
        d.plainFieldName = d.fieldName;
        d.fieldOptions = kNewFieldOptions;
    }
    if (d.runTime) {
        const RtcComputeDescription* compute = RtcInputFieldCompute(b.rec, static_cast<uint16_t>(field));
        // The text belongs to the control's record and must not be written to. At run time the
        // page shows it in a disabled box, and ReadCompute returns before replacing it.
        d.expression = compute ? const_cast<char*>(compute->expression) : nullptr;
        TakeEngineFormat(b);
    } else if (field) {
        const auto name = reinterpret_cast<intptr_t>(d.plainFieldName);
        d.expression = reinterpret_cast<char*>(RtcPainterCall(&d, kGetComputeExpression, {name}));
        d.fieldOptions = static_cast<uint16_t>(RtcPainterCall(&d, kGetComputeAttributes, {name}));
        d.fieldWidth = static_cast<uint16_t>(RtcPainterCall(&d, kGetComputeWidth, {name}));
    }
    RtcAddOwnPage(b, kComputePage, RTC_DLGCOMPUTEPROC);
    RtcAddFontPage(b);
    if (!d.runTime) {
        AddPainterPage(b, kFormatPropSheet, false);
        // The own page and the font page come first, so a count of 3 means that the painter added
        // its format page at index 2. Its lParam is the record that ReadCompute fills.
        if (b.header.nPages == 3) d.extraPageParam = reinterpret_cast<void*>(b.pages[2].lParam);
    }
    return RtcRunSheet(b, kComputeCaption);
}

} // namespace kw::rtc
