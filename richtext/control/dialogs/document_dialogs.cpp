/*
 * Runs two modal dialogs over an engine window, one for page measures and one for descriptive
 * texts. The caller's record travels through RtcRunDialog to WM_INITDIALOG, which ties it to the
 * dialog window and fills the fields with answers to engine messages. Until OK nothing is sent
 * back to the engine; then the fields are read and sent on, and the dialog ends with 1, while
 * Cancel ends it with 0. WM_DESTROY frees the font made at the start and unties the record.
 */
#include "richtext/control/dialogs/document_dialogs.h"

#include <cstdio>
#include <cstring>

#include "richtext/control/dialogs/dialog_shared.h"
#include "richtext/control/dialogs/dialog_templates.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/store/module_data.h"

namespace kw::rtc {

using namespace win16;

// `text` must be a buffer of at least 20 bytes, as the result is copied back whole. Order 0 puts
// the month first, 1 the day, 2 the year; with another number the date is left out and a blank and
// the time remain.
void RtcFormatDocInfoDate(char* text, int dateOrder, char dateSeparator, char timeSeparator) {
    // Cut at fixed offsets, so only the engine's own form is read.
    constexpr int kLength = 19;
    // Offsets of the fourteen digits. The separators between them, at 4, 7, 10, 13 and 16, are not
    // compared, so "1996/12/31 23.59.05" is accepted too.
    constexpr int kDigits[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
    // The count stops at 20, so a longer text is turned away without being read to its end.
    if (strnlen(text, kLength + 1) != kLength) return;
    for (int at : kDigits)
        if (text[at] < '0' || text[at] > '9') return;
    auto field = [&](int at, int width) {
        unsigned value = 0;
        for (int i = 0; i < width; ++i) value = value * 10 + static_cast<unsigned>(text[at + i] - '0');
        return value;
    };
    const unsigned year = field(0, 4), month = field(5, 2), day = field(8, 2), hour = field(11, 2),
                   minute = field(14, 2), second = field(17, 2);
    // Exactly enough: ten characters of date, a blank, eight of time and the closing NUL. Zeroing
    // it first also clears what a shorter year leaves over.
    char out[kLength + 1] = {};
    int n = 0;
    // With order 1, "." and ":", the text "1996-12-31 23:59:05" becomes "31.12.1996 23:59:05". `n`
    // then holds 10, the place where the time is appended.
    if (dateOrder == 0) n = std::snprintf(out, sizeof out, "%02u%c%02u%c%u", month, dateSeparator, day, dateSeparator, year);
    else if (dateOrder == 1) n = std::snprintf(out, sizeof out, "%02u%c%02u%c%u", day, dateSeparator, month, dateSeparator, year);
    else if (dateOrder == 2) n = std::snprintf(out, sizeof out, "%u%c%02u%c%02u", year, dateSeparator, month, dateSeparator, day);
    std::snprintf(out + n, sizeof out - static_cast<size_t>(n), " %02u%c%02u%c%02u", hour, timeSeparator, minute,
                  timeSeparator, second);
    std::memcpy(text, out, sizeof out);
}

namespace {

constexpr int kWidth = 1101, kHeight = 1102, kTop = 1103, kLeft = 1104, kBottom = 1105, kRight = 1106,
              kPrinterValue = 1107, kTab = 1108;
constexpr int kFirstInfoText = 1501, kFirstDate = 1507, kSaveCount = 1510, kSavedWith = 1511;

// A plain range up to the tab field would take in 1107, which is the printer button, so the tab
// field is tested on its own.
bool IsFormatEdit(int id) {
    return (id >= kWidth && id <= kRight) || id == kTab;
}

// Values come in the order of the ids, top before left and bottom before right; a caller that
// swaps them shows wrong margins without any error.
void ShowPage(HWND hDlg, int32_t width, int32_t height, int32_t top, int32_t left, int32_t bottom, int32_t right) {
    const int ids[] = {kWidth, kHeight, kTop, kLeft, kBottom, kRight};
    const int32_t values[] = {width, height, top, left, bottom, right};
    for (int i = 0; i < 6; ++i) RtcShowThousandthsText(hDlg, ids[i], values[i]);
}

// Reads the seven fields into the record; false, with a beep and the focus on the field, when one
// lies outside a 16-bit word or the text area would not be positive.
bool ReadFormat(HWND hDlg, RtcDocFormatData* data) {
    const int ids[] = {kWidth, kHeight, kTop, kLeft, kBottom, kRight, kTab};
    // Kept in 32 bits until checked, so that a negative value or one above 65535 is still seen
    // before it is narrowed.
    int32_t v[7];
    for (int i = 0; i < 7; ++i) {
        v[i] = RtcReadThousandthsText(hDlg, ids[i]);
        if (v[i] < 0 || v[i] > 0xFFFF) {
            MessageBeep(0);
            SetFocus(GetDlgItem(hDlg, ids[i]));
            return false;
        }
    }
    const int32_t width = v[0], height = v[1], top = v[2], left = v[3], bottom = v[4], right = v[5];
    // A width of 8000 with margins of 5000 and 3000 leaves 0 and is refused at the width field.
    // The width is tested first, so it gets the focus when both directions fail.
    const int refused = width - left - right <= 0 ? kWidth : height - top - bottom <= 0 ? kHeight : 0;
    if (refused) {
        MessageBeep(0);
        SetFocus(GetDlgItem(hDlg, refused));
        return false;
    }
    // The record is written after the last check, so a refused entry leaves it as it was.
    data->paperWidth = static_cast<uint16_t>(width);
    data->paperHeight = static_cast<uint16_t>(height);
    data->topMargin = static_cast<uint16_t>(top);
    data->leftMargin = static_cast<uint16_t>(left);
    data->bottomMargin = static_cast<uint16_t>(bottom);
    data->rightMargin = static_cast<uint16_t>(right);
    data->standardTab = static_cast<uint16_t>(v[6]);
    return true;
}

// The handle is zeroed after deletion, so the record does not keep a dead font. `font` is null
// when the dialog has no record.
void CloseDialog(HWND hDlg, uint16_t* font) {
    if (font && *font) DeleteObject(*font);
    if (font) *font = 0;
    RtcRemoveDialogRecord(hDlg);
}

BOOL RtcDocFormatDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* data = RtcDialogRecordOf<RtcDocFormatData>(hDlg);
    BOOL result = FALSE;
    // WM_INITDIALOG goes past the grey handler, as the record is not yet tied to the window. For a
    // message the handler takes, its result must be returned unchanged, since it answers the
    // colour request.
    if (msg != WM_INITDIALOG && RtcGreyDialogMessage(hDlg, msg, wParam, lParam, kGreyStaticsAndButtons, &result))
        return result;
    switch (msg) {
    case WM_INITDIALOG: {
        data = reinterpret_cast<RtcDocFormatData*>(lParam);
        RtcSetDialogRecord(hDlg, data);
        data->font = RtcSetDialogControlFont(hDlg);
        const HWND engine = data->engineWindow;
        // Two measures come packed in one answer: width below height, left below top, right below
        // bottom.
        const auto paper = SendMessage(engine, VXM_GETPAPERSIZE, 0, 0);
        const auto margins = SendMessage(engine, VXM_GETMARGINS, 0, 0);
        const auto rightBottom = SendMessage(engine, VXM_GETRIGHTBOTTOMMARGINS, 0, 0);
        data->paperWidth = LOWORD(paper);
        data->paperHeight = HIWORD(paper);
        data->leftMargin = LOWORD(margins);
        data->topMargin = HIWORD(margins);
        data->rightMargin = LOWORD(rightBottom);
        data->bottomMargin = HIWORD(rightBottom);
        data->standardTab = static_cast<uint16_t>(SendMessage(engine, VXM_GETDEFAULTTAB, 0, 0));
        ShowPage(hDlg, data->paperWidth, data->paperHeight, data->topMargin, data->leftMargin, data->bottomMargin,
                 data->rightMargin);
        RtcShowThousandthsText(hDlg, kTab, data->standardTab);
        RtcCentreDialog(GetParent(hDlg), hDlg);
        return TRUE;
    }
    case WM_COMMAND: {
        if (!data) return FALSE;
        const HWND engine = data->engineWindow;
        // In a 16-bit WM_COMMAND the control's number is in wParam and the notification in the
        // high word of lParam. Leaving a field reads its text and writes it back in the standard
        // form; ranges are not tested until OK.
        if (IsFormatEdit(wParam) && HIWORD(lParam) == EN_KILLFOCUS) {
            RtcShowThousandthsText(hDlg, wParam, RtcReadThousandthsText(hDlg, wParam));
            return TRUE;
        }
        switch (wParam) {
        // Proposes the smallest margins the printer allows. With paper 8500 wide, an offset of 250
        // and a printable width of 8000, the right margin becomes 8500 - 250 - 8000 = 250. The
        // values just go into the fields, so Cancel still drops them.
        case kPrinterValue: {
            const auto paper = SendMessage(engine, VXM_GETPAPERSIZE, 0, 0);
            const auto offset = SendMessage(engine, VXM_GETPRINTOFFSET, 0, 0);
            const auto area = SendMessage(engine, VXM_GETPRINTABLEAREA, 0, 0);
            const int32_t width = LOWORD(paper), height = HIWORD(paper), left = LOWORD(offset), top = HIWORD(offset);
            ShowPage(hDlg, width, height, top, left, height - top - HIWORD(area), width - left - LOWORD(area));
            return TRUE;
        }
        case IDOK: {
            // The message counts as handled, but the dialog stays open for a correction.
            if (!ReadFormat(hDlg, data)) return TRUE;
            // The wrap mode is noted, set to 0 while margins, tab and text area change one after
            // another, and put back last. A new setting belongs between the two calls.
            const auto wordWrap = static_cast<WPARAM>(SendMessage(engine, VXM_GETWORDWRAP, 0, 0));
            SendMessage(engine, VXM_SETWORDWRAP, 0, 0);
            SendMessage(engine, VXM_SETMARGINS, 0, MAKELPARAM(data->leftMargin, data->topMargin));
            SendMessage(engine, VXM_SETDEFAULTTAB, data->standardTab, 0);
            // The paper size itself is not sent; the engine gets what the margins leave.
            // ReadFormat has made sure that both differences are above 0 and fit a word.
            SendMessage(engine, VXM_SETTEXTAREA, 0,
                        MAKELPARAM(static_cast<WORD>(data->paperWidth - data->leftMargin - data->rightMargin),
                                   static_cast<WORD>(data->paperHeight - data->topMargin - data->bottomMargin)));
            SendMessage(engine, VXM_SETWORDWRAP, wordWrap, 0);
            EndDialog(hDlg, 1);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(hDlg, 0);
            return TRUE;
        default:
            return FALSE;
        }
    }
    case WM_DESTROY:
        CloseDialog(hDlg, data ? &data->font : nullptr);
        return FALSE;
    default:
        return FALSE;
    }
}

// Takes just the first character of the user's [intl] setting. `fallback` must not be empty,
// because it also stands in for an entry that exists without a value.
char IntlCharacter(const char* key, const char* fallback) {
    char text[8] = {};
    GetProfileString("intl", key, fallback, text, sizeof text);
    return text[0] ? text[0] : fallback[0];
}

void ShowInfo(HWND hDlg, HWND engine) {
    RtcDocInfoBlock block{};
    // When the engine gives no answer, the fields stay empty.
    if (!SendMessage(engine, VXM_GETDOCINFO, 0, reinterpret_cast<LPARAM>(&block))) return;
    const int order = static_cast<int16_t>(GetProfileInt("intl", "iDate", 1));
    const char dateSeparator = IntlCharacter("sDate", "."), timeSeparator = IntlCharacter("sTime", ":");
    for (int i = 0; i < 9; ++i) {
        // The nine handles are the dialog's to free once the engine has filled them in. A missing
        // or unlockable block shows as an empty field.
        const HGLOBAL h = block.texts[i];
        const auto* text = h ? static_cast<const char*>(GlobalLock(h)) : nullptr;
        if (i < 6) {
            SetDlgItemText(hDlg, kFirstInfoText + i, text ? text : "");
        } else {
            // Zeroed and of 20 bytes, which is what RtcFormatDocInfoDate needs; copying at most 19
            // keeps the closing NUL. Index 6 goes to field 1507, index 8 to 1509.
            char date[20] = {};
            if (text) std::strncpy(date, text, sizeof date - 1);
            RtcFormatDocInfoDate(date, order, dateSeparator, timeSeparator);
            SetDlgItemText(hDlg, kFirstDate + i - 6, date);
        }
        if (text) GlobalUnlock(h);
        if (h) GlobalFree(h);
    }
    char text[32];
    // A major version of 2 and a word of 0x0562 give "2.05b": 5 from the high byte, "b" from the
    // low one.
    std::snprintf(text, sizeof text, "%u.%02u%c", block.majorVersion, block.versionWord >> 8,
                  static_cast<char>(block.versionWord & 0xFF));
    SetDlgItemText(hDlg, kSavedWith, text);
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(block.saveCount));
    SetDlgItemText(hDlg, kSaveCount, text);
}

// Sends the six editable texts, in the order of the block's first six. The blocks stay locked
// until SendMessage returns, because the engine is handed bare pointers into them. A text whose
// block cannot be had is sent as empty.
void SendInfo(HWND hDlg, HWND engine) {
    HGLOBAL blocks[6] = {};
    const char* texts[6] = {};
    for (int i = 0; i < 6; ++i) {
        const HWND edit = GetDlgItem(hDlg, kFirstInfoText + i);
        const int length = GetWindowTextLength(edit);
        blocks[i] = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(length) + 1);
        auto* text = blocks[i] ? static_cast<char*>(GlobalLock(blocks[i])) : nullptr;
        if (text) GetWindowText(edit, text, length + 1);
        texts[i] = text ? text : "";
    }
    SendMessage(engine, VXM_SETDOCINFO, 0, reinterpret_cast<LPARAM>(texts));
    for (HGLOBAL h : blocks) {
        if (!h) continue;
        GlobalUnlock(h);
        GlobalFree(h);
    }
}

BOOL RtcDocInfoDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* data = RtcDialogRecordOf<RtcDocInfoData>(hDlg);
    BOOL result = FALSE;
    constexpr unsigned kGreyKinds = kGreyStaticsAndButtons | (1u << CTLCOLOR_EDIT);
    // Must come before the grey handler, whose kinds include edit fields here: fields the user can
    // type in keep their normal colours, and the disabled ones turn grey.
    if (msg == WM_CTLCOLOR && HIWORD(lParam) == CTLCOLOR_EDIT && IsWindowEnabled(LOWORD(lParam))) return FALSE;
    if (msg != WM_INITDIALOG && RtcGreyDialogMessage(hDlg, msg, wParam, lParam, kGreyKinds, &result)) return result;
    switch (msg) {
    case WM_INITDIALOG:
        data = reinterpret_cast<RtcDocInfoData*>(lParam);
        RtcSetDialogRecord(hDlg, data);
        data->font = RtcSetDialogControlFont(hDlg);
        ShowInfo(hDlg, data->engineWindow);
        RtcCentreDialog(GetParent(hDlg), hDlg);
        return TRUE;
    case WM_COMMAND:
        if (!data) return FALSE;
        if (wParam == IDOK) {
            SendInfo(hDlg, data->engineWindow);
            EndDialog(hDlg, 1);
            return TRUE;
        }
        if (wParam == IDCANCEL) {
            EndDialog(hDlg, 0);
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        CloseDialog(hDlg, data ? &data->font : nullptr);
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

// After OK the record holds the values entered; after Cancel it holds those read from the engine
// at the start. It must outlive the call, as the dialog works on it directly.
int16_t RtcShowDocFormatDialog(HWND owner, RtcDocFormatData* data) {
    return RtcRunDialog(owner, kDocFormatDialog, RtcDocFormatDlgProc, data);
}

int16_t RtcShowDocInfoDialog(HWND owner, RtcDocInfoData* data) {
    return RtcRunDialog(owner, kDocInfoDialog, RtcDocInfoDlgProc, data);
}

} // namespace kw::rtc
