// The machinery every property sheet of the control shares: the page protocol, the measurement
// text, the common builder steps, painter calls, and the stock Font page's record and apply.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "richtext/control/control_messages.h"
#include "richtext/control/dialogs/dialog_shared.h"
#include "richtext/control/sheets/sheet_data.h"
#include "richtext/engine/engine_messages.h"
#include "runtime/kwgfp60w/gfp.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Runs the shared life of a property sheet. RtcBeginSheet fills the data block from the control
// record, the add functions append pages that point into the same RtcSheetBuild, and RtcRunSheet
// shows them. While the sheet is up, RtcPageProc turns page messages into fill, read and apply
// steps. The applied flag in the data block links the pages with the final answer, and runTime
// decides whether changes go through the control or the painter. The build must stay in place
// until the sheet closes.
constexpr int kMeasurementLimit = 6;
// One byte more than the characters that count, for the terminator: 12 in all.
constexpr int kMeasurementReadSize = kRtcMeasurementRead + 1;
constexpr int kDecimalSize = 10; // 9 characters

using HelpProc = int16_t (*)(uint32_t context, int16_t reserved, uint16_t topic);

void Help(const RtcSheetData* data, uint16_t topic) {
    // The help context is set only when the control has a painter context, so run-time sheets
    // leave here.
    if (!data || !data->helpContext) return;
    const RtcControlRecord* rec = RtcGetControlRecord(data->controlWindow);
    if (rec && rec->helpForDialog)
        reinterpret_cast<HelpProc>(rec->helpForDialog)(data->helpContext, 0, topic);
}

void SetResult(HWND page, LRESULT result) {
    // A dialog procedure's own return value only says that the message was handled; the answer to
    // a notification has to be stored in the window.
    SetWindowLong(page, DWL_MSGRESULT, result);
}

} // namespace

// Every way out passes through vm_propsheet_page_done, including the early return for greyed
// controls. The data pointer can be null until WM_INITDIALOG has supplied it, so the cases test it
// before use.
BOOL RtcPageProc(const RtcPageSteps& steps, HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* data = static_cast<RtcSheetData*>(vm_propsheet_page_data(page));
    BOOL result = FALSE;
    if (RtcGreyDialogMessage(page, msg, wParam, lParam, kGreyStaticsAndButtons, &result)) {
        vm_propsheet_page_done(page, msg);
        return result;
    }
    switch (msg) {
    case WM_INITDIALOG:
        data = static_cast<RtcSheetData*>(vm_propsheet_page_init(page, lParam));
        if (data) steps.fill(page, data);
        // Must follow the fill, because setting the controls can itself mark the page as changed.
        SendMessage(GetParent(page), PSM_UNCHANGED, page, 0);
        result = TRUE;
        break;
    case WM_NOTIFY: {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (!hdr || !data) break;
        if (hdr->code == PSN_HELP) {
            Help(data, steps.helpTopic);
            result = TRUE;
        } else if ((hdr->code == PSN_KILLACTIVE || hdr->code == PSN_APPLY) &&
                   IsWindowVisible(GetParent(page))) {
            result = TRUE;
            const bool changed = vm_propsheet_page_changed(page) != 0;
            bool ok = true;
            // Until something has been applied, even an unchanged page is read, which also lets it
            // refuse to be left. After that only changed pages are read.
            if (changed || !data->applied) ok = steps.read(page, data);
            if (ok && hdr->code == PSN_APPLY && changed) {
                // The step table names a slot in the data block and the builder puts the callback
                // there. An empty slot applies nothing, yet the page is still marked unchanged.
                if (RtcSheetApply apply = data->*steps.apply) apply(data);
                SendMessage(GetParent(page), PSM_UNCHANGED, page, 0);
            }
            // 0 lets the sheet go on; 1 keeps it on this page.
            SetResult(page, ok ? 0 : 1);
        }
        break;
    }
    case WM_COMMAND:
        // Default handling comes first, so the page's own command step sees the state it leaves
        // and decides the result.
        vm_propsheet_page_default(page, msg, wParam, lParam);
        if (steps.command && data) result = steps.command(page, data, wParam, lParam);
        break;
    default:
        if (steps.other) result = steps.other(page, msg, wParam, lParam);
        break;
    }
    vm_propsheet_page_done(page, msg);
    return result;
}

// Computed in 32 bits with the sign in front, so negative margins read as they were typed.
void RtcFormatMeasurement(char* out, int32_t thousandths, const char* decimal) {
    // Widened first because the magnitude of INT32_MIN, 2147483648, does not fit in 32 bits.
    const int64_t magnitude = std::llabs(static_cast<int64_t>(thousandths));
    // The sign is written separately because -250 has a whole part of 0, which could not carry it;
    // the result is "-0.250". Padding to three digits makes 1005 read "1.005".
    std::snprintf(out, kRtcMeasurementSize, "%s%lld%s%03lld", thousandths < 0 ? "-" : "",
                  static_cast<long long>(magnitude / 1000), decimal,
                  static_cast<long long>(magnitude % 1000));
}

void RtcShowMeasurement(HWND page, int id, int32_t thousandths) {
    char decimal[kDecimalSize] = "";
    GetProfileString("intl", "sDecimal", ".", decimal, sizeof decimal);
    char text[kRtcMeasurementSize];
    RtcFormatMeasurement(text, thousandths, decimal);
    // The limit applies to typing only, so a longer value set by the program, such as "-12.345",
    // is still shown whole.
    SendDlgItemMessage(page, id, EM_LIMITTEXT, kMeasurementLimit, 0);
    SetDlgItemText(page, id, text);
}

// The first decimal is rounded away first, so a value that lies a hair under a half (1.2345
// read digit by digit) still rounds up.
int32_t RtcParseMeasurement(const char* text) {
    char typed[kMeasurementReadSize] = "";
    // Copying one byte less than the zeroed buffer keeps the text terminated. A null text is
    // treated as empty.
    std::strncpy(typed, text ? text : "", sizeof typed - 1);
    char fixed[kMeasurementReadSize] = "";
    vm_number_text_fixup(typed, fixed);
    double value = 0;
    vm_str_to_double(fixed, &value);
    // For 1.2345 this gives about 12345, which is fixed to exactly 12345; a tenth of that, 1234.5,
    // then rounds to 1235. Negative values take the ceil branch and mirror this, giving -1235.
    double tenths = value * 1000 * 10;
    tenths = tenths < 0 ? std::ceil(tenths - 0.5) : std::floor(tenths + 0.5);
    const double rounded = tenths < 0 ? std::ceil(tenths / 10 - 0.5) : std::floor(tenths / 10 + 0.5);
    // Clamped before the cast, since converting a double outside the range of int32_t is
    // undefined.
    if (rounded >= 2147483647.0) return INT32_MAX;
    if (rounded <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(rounded);
}

int32_t RtcReadMeasurement(HWND page, int id) {
    char text[kMeasurementReadSize] = "";
    // The buffer has the same size as the parser's, so the parser cuts nothing further.
    GetDlgItemText(page, id, text, sizeof text);
    return RtcParseMeasurement(text);
}

intptr_t RtcPainterCall(const RtcSheetData* data, int entry, std::initializer_list<intptr_t> args) {
    const RtcControlRecord* rec = data ? RtcGetControlRecord(data->controlWindow) : nullptr;
    // The entry is used directly as an index and must be one of RtcPainterEntryIndex.
    const PainterEntry call = rec ? rec->painterEntries[entry] : nullptr;
    // One slot is reserved for the painter object, so a list that would fill all of them is
    // refused with 0.
    if (!call || args.size() >= kPainterArgumentCount) return 0;
    // The object goes first and the remaining slots are zero, so the fixed-length call below never
    // passes uninitialised values.
    intptr_t a[kPainterArgumentCount] = {static_cast<intptr_t>(data->painterObject)};
    std::copy(args.begin(), args.end(), a + 1);
    return call(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13], a[14],
                a[15], a[16]);
}

void RtcPainterNeedSave(const RtcSheetData* data) {
    // At run time there is no painter to notify. The data pointer is used unchecked here, unlike
    // in RtcPainterCall.
    if (!data->runTime) RtcPainterCall(data, kSetNeedSave);
}

void RtcSheetString(const RtcSheetData* data, uint16_t id, char* out, int size) {
    // Terminated before loading, so a missing string leaves an empty text. The buffer must hold at
    // least one byte.
    out[0] = '\0';
    LoadString(data->libraryInstance, id, out, size);
}

void RtcAddStringItem(HWND page, int control, const RtcSheetData* data, uint16_t id) {
    // Texts longer than 63 characters are cut.
    char text[64];
    RtcSheetString(data, id, text, sizeof text);
    SendDlgItemMessage(page, control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

void RtcShowControls(HWND page, const int* ids, int count, bool show) {
    for (int i = 0; i < count; ++i) {
        HWND item = GetDlgItem(page, ids[i]);
        ShowWindow(item, show ? SW_SHOW : SW_HIDE);
        // Showing also enables, so a caller that wants a visible but greyed control must disable
        // it afterwards. Hiding leaves the enabled state alone.
        if (show) EnableWindow(item, TRUE);
    }
}

bool RtcBeginSheet(RtcSheetBuild& b, HWND control, uint32_t firstTemplate) {
    b.rec = RtcGetControlRecord(control);
    // On failure the data block is left untouched and the caller must not go on to add pages.
    if (!b.rec) return false;
    RtcControlRecord* rec = b.rec;
    RtcSheetData& d = b.data;
    d.engineWindow = rec->engineWindow;
    d.controlWindow = control;
    d.gridformWindow = rec->gridformWindow;
    d.pool = rec->pool;
    d.group = rec->group;
    d.libraryInstance = rec->libraryInstance;
    d.firstTemplate = firstTemplate;
    d.gridformMode = static_cast<uint16_t>(rec->gridformMode);
    // The presence of a painter context is what separates design time from run time.
    if (const auto* painter = static_cast<const KgfPainterContext*>(rec->painterContext)) {
        d.runTime = 0;
        d.painterObject = painter->object;
        d.helpContext = painter->helpContext;
        const auto nameText = static_cast<HGLOBAL>(painter->nameText);
        if (const char* name = nameText ? static_cast<const char*>(GlobalLock(nameText)) : nullptr) {
            // The text is taken before the unlock because the locked pointer must not be used
            // after it. Without a name the caption stays null.
            d.caption = RtcPoolText(rec, name);
            GlobalUnlock(nameText);
        }
    } else {
        d.runTime = 1;
    }
    return true;
}

void RtcAddOwnPage(RtcSheetBuild& b, uint16_t templateId, PSPDLGPROC proc) {
    // The page count doubles as the next free index, shared with RtcAddFontPage; the array has
    // room for four pages in total.
    PROPSHEETPAGE& p = b.pages[b.header.nPages++];
    p.dwSize = 38;
    p.dwFlags = b.data.runTime ? 0 : PSP_HASHELP;
    p.hInstance = b.data.libraryInstance;
    p.pszTemplate = MAKEINTRESOURCE(templateId);
    p.pfnDlgProc = proc;
    // The page keeps this address, so the build must not be copied or moved before the sheet has
    // run.
    p.lParam = reinterpret_cast<LPARAM>(&b.data);
}

void RtcAddFontPage(RtcSheetBuild& b) {
    RtcInitFontPageRecord(&b.data, &b.font, &b.engineFont);
    // Must come after the initialisation, which resets the whole record and would clear this
    // pointer.
    b.font.sheetData = &b.data;
    PROPSHEETPAGE& p = b.pages[b.header.nPages++];
    p.dwSize = 38;
    p.dwFlags = (b.data.runTime ? 0 : PSP_HASHELP) | PSP_USETITLE;
    // The template belongs to the runtime library, while the title is loaded from this library's
    // strings.
    p.hInstance = vm_runtime_instance();
    p.pszTemplate = MAKEINTRESOURCE(165);
    RtcSheetString(&b.data, kFontTitle, b.fontTitle, sizeof b.fontTitle);
    // The title buffer lives in the build, so it lasts as long as the page that points to it.
    p.pszTitle = b.fontTitle;
    p.pfnDlgProc = vm_font_page_proc;
    p.lParam = reinterpret_cast<LPARAM>(&b.font);
}

int16_t RtcRunSheet(RtcSheetBuild& b, uint16_t caption) {
    b.header.dwSize = 34;
    b.header.dwFlags = PSH_PROPSHEETPAGE;
    b.header.hwndParent = b.data.controlWindow;
    b.header.hInstance = b.data.libraryInstance;
    b.header.pszCaption = MAKEINTRESOURCE(caption);
    b.header.ppsp = b.pages;
    const int16_t answer = vm_propsheet_run(&b.header);
    // Pressing Apply and then Cancel still answers 1, because the applied flag outlives the
    // cancel.
    return answer == 1 || b.data.applied ? 1 : 0;
}

void RtcInitFontPageRecord(RtcSheetData* data, RtcFontPageRecord* record, FontRecord* engineFont) {
    *record = RtcFontPageRecord{};
    *engineFont = FontRecord{};
    SendMessage(data->engineWindow, VXM_GETSCREENFONT, static_cast<WPARAM>(-1),
                reinterpret_cast<LPARAM>(engineFont));
    record->textColour = engineFont->crColor;
    // The engine's size is four times the height used by the page: 48 becomes 12, and the apply
    // step multiplies it back to 48. A remainder is lost, so 50 also becomes 12.
    engineFont->lf.lfHeight = static_cast<int16_t>(engineFont->nSize / 4);
    // Points into the caller's FontRecord, which must therefore outlive the page.
    record->logFont = &engineFont->lf;
    // Sheets that begin with any other template edit the input field background; the apply step
    // makes the same choice, so the two tests must stay alike.
    const uint16_t property =
        data->firstTemplate == kSelectedTextPage ? RTCP_BACKCOLOR : RTCP_INPUTFIELDBACKCOLOR;
    record->backColour =
        static_cast<uint32_t>(SendMessage(data->controlWindow, RTCM_GETPROPERTY, property, 0));
    record->options = kFontPageOptions;
    record->pool = data->pool;
    record->apply = RTC_UTILPROPFONTUPDATE;
}

int RTC_UTILPROPFONTUPDATE(RtcFontPageRecord* record) {
    auto* data = static_cast<RtcSheetData*>(record->sheetData);
    if (!data || !record->logFont) return 0;
    const LOGFONT lf = *record->logFont;
    const bool selection = data->firstTemplate == kSelectedTextPage;
    // At run time the colour is set as a property of the control; at design time it goes to the
    // painter.
    if (data->runTime)
        SendMessage(data->controlWindow, RTCM_SETPROPERTY,
                    selection ? RTCP_BACKCOLOR : RTCP_INPUTFIELDBACKCOLOR,
                    static_cast<LPARAM>(record->backColour));
    else
        RtcPainterCall(data, selection ? kBackColorUpdate : kIFBackColorUpdate,
                       {static_cast<intptr_t>(record->backColour)});
    FontRecord font{};
    // A LOGFONT height may be negative, so its magnitude is used: both 12 and -12 give 48.
    font.nSize = static_cast<int16_t>(std::abs(lf.lfHeight) * 4);
    font.lf = lf;
    SendMessage(data->engineWindow, VXM_SETCHARFORMAT, 0xFF, static_cast<LPARAM>(record->textColour));
    SendMessage(data->engineWindow, VXM_SETFONT, 0xD1, reinterpret_cast<LPARAM>(&font));
    WPARAM style = 0;
    // Weights above FW_NORMAL (400) count as bold, so 700 sets the bit and 400 does not. Bold
    // italic text gives 1 + 4 = 5.
    if (lf.lfWeight > FW_NORMAL) style |= 1;
    if (lf.lfUnderline) style |= 2;
    if (lf.lfItalic) style |= 4;
    if (lf.lfStrikeOut) style |= 8;
    SendMessage(data->engineWindow, VXM_SETCHARFORMAT, style, static_cast<LPARAM>(-1));
    data->applied = 1;
    return 1;
}

} // namespace kw::rtc
