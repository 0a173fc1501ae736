/*
 * Collects search and replace settings in the caller's RtcSearchData record and drives the replace
 * walk by sending messages to the engine window. Search and Search & Replace share one dialog
 * procedure, told apart by the record's mode; it only fills the record and returns a result code,
 * leaving the searching to the caller. The Replace dialog works on the engine directly and changes
 * the record's options while it walks, so it saves them on opening and restores them at the end.
 * The record is attached to the dialog from WM_INITDIALOG to WM_DESTROY and must outlive it.
 */
#include "richtext/control/dialogs/search_dialog.h"

#include <cstring>

#include "richtext/control/dialogs/dialog_shared.h"
#include "richtext/control/dialogs/dialog_templates.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/store/module_data.h"

namespace kw::rtc {
namespace {

using namespace win16;

// kForward and kBackward must stay adjacent, because CheckRadioButton clears the whole range
// between them.
constexpr int kSearchText = 701, kWholeWords = 702, kCaseInsensitive = 703, kFromCaret = 704, kForward = 705,
              kBackward = 706, kReplacement = 801, kReplaceAllButton = 802;
constexpr int kReplaceAll = 901, kSkip = 902;

// With an empty search field OK is disabled, and in mode 1 Replace all too, so neither button can
// be clicked without a text to look for.
void EnableDefault(HWND hDlg, const RtcSearchData* data) {
    const bool text = GetWindowTextLength(GetDlgItem(hDlg, kSearchText)) > 0;
    EnableWindow(GetDlgItem(hDlg, IDOK), text);
    if (data->mode == 1) EnableWindow(GetDlgItem(hDlg, kReplaceAllButton), text);
}

// The record is changed first and the check box is drawn from it, so the two agree. The change is
// immediate and stays after Cancel, unlike the texts, which reach the record only through
// CopyTexts.
void ToggleOption(HWND hDlg, RtcSearchData* data, int id, uint16_t bit) {
    data->options ^= bit;
    CheckDlgButton(hDlg, id, (data->options & bit) ? 1 : 0);
}

// The size of 128 includes the closing zero, matching the 127 characters the fields accept. In
// mode 0 the replacement in the record stays untouched.
void CopyTexts(HWND hDlg, RtcSearchData* data) {
    GetDlgItemText(hDlg, kSearchText, data->searchText, 128);
    if (data->mode == 1) GetDlgItemText(hDlg, kReplacement, data->replacement, 128);
}

BOOL RtcSearchDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* data = RtcDialogRecordOf<RtcSearchData>(hDlg);
    BOOL result = FALSE;
    // The shared grey handler sees each message but WM_INITDIALOG first; what it takes never
    // reaches the switch.
    if (msg != WM_INITDIALOG && RtcGreyDialogMessage(hDlg, msg, wParam, lParam, kGreyStaticsAndButtons, &result))
        return result;
    switch (msg) {
    case WM_INITDIALOG:
        data = reinterpret_cast<RtcSearchData*>(lParam);
        RtcSetDialogRecord(hDlg, data);
        data->font = RtcSetDialogControlFont(hDlg);
        // Both arrays are closed before they are read as strings, since an array filled to its
        // last byte would be read past its end.
        data->searchText[127] = data->replacement[127] = 0;
        SendDlgItemMessage(hDlg, kSearchText, EM_LIMITTEXT, 127, 0);
        if (data->searchText[0]) SetDlgItemText(hDlg, kSearchText, data->searchText);
        if (data->mode == 1) {
            SendDlgItemMessage(hDlg, kReplacement, EM_LIMITTEXT, 127, 0);
            if (data->replacement[0]) {
                SetDlgItemText(hDlg, kReplacement, data->replacement);
                SendDlgItemMessage(hDlg, kReplacement, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
            }
        }
        // This has to follow SetDlgItemText, because it measures the text in the control and not
        // the one in the record.
        EnableDefault(hDlg, data);
        // The low word is the start and the high word the end, so the whole text is selected and
        // typing replaces it.
        SendDlgItemMessage(hDlg, kSearchText, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
        CheckRadioButton(hDlg, kForward, kBackward, (data->options & kRtcFindBackward) ? kBackward : kForward);
        CheckDlgButton(hDlg, kCaseInsensitive, (data->options & kRtcFindCaseInsensitive) ? 1 : 0);
        CheckDlgButton(hDlg, kFromCaret, (data->options & kRtcFindFromCaret) ? 1 : 0);
        CheckDlgButton(hDlg, kWholeWords, (data->options & kRtcFindWholeWords) ? 1 : 0);
        RtcCentreDialog(GetParent(hDlg), hDlg);
        return TRUE;
    case WM_COMMAND:
        if (!data) return FALSE;
        switch (wParam) {
        case kSearchText:
            // The notification code is in the high word of lParam, and only a changed text can
            // alter the state of the buttons.
            if (HIWORD(lParam) == EN_CHANGE) EnableDefault(hDlg, data);
            return TRUE;
        case kWholeWords:
            ToggleOption(hDlg, data, kWholeWords, kRtcFindWholeWords);
            return TRUE;
        case kCaseInsensitive:
            ToggleOption(hDlg, data, kCaseInsensitive, kRtcFindCaseInsensitive);
            return TRUE;
        case kFromCaret:
            ToggleOption(hDlg, data, kFromCaret, kRtcFindFromCaret);
            return TRUE;
        case kForward:
        case kBackward:
            CheckRadioButton(hDlg, kForward, kBackward, wParam);
            // Options 0x0C become 0x1C for backward and return to 0x0C for forward; the other bits
            // are kept.
            data->options = static_cast<uint16_t>(wParam == kBackward ? data->options | kRtcFindBackward
                                                                      : data->options & ~kRtcFindBackward);
            return TRUE;
        case IDOK:
            CopyTexts(hDlg, data);
            // Only OK sets this bit here; Replace all and Cancel leave it as it was.
            data->options |= kRtcFindDone;
            EndDialog(hDlg, 1);
            return TRUE;
        case kReplaceAllButton:
            if (data->mode != 1) return FALSE;
            CopyTexts(hDlg, data);
            EndDialog(hDlg, 2);
            return TRUE;
        case IDCANCEL:
            EndDialog(hDlg, 0);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_DESTROY:
        // The font made in WM_INITDIALOG belongs to this dialog. The handle is zeroed because the
        // record lives on after the font is gone.
        if (data && data->font) DeleteObject(data->font);
        if (data) data->font = 0;
        RtcRemoveDialogRecord(hDlg);
        return FALSE;
    default:
        return FALSE;
    }
}

struct CaretPlace {
    uint16_t column;
    uint32_t line;
    bool operator==(const CaretPlace&) const = default;
};

CaretPlace CaretOf(HWND engine) {
    const auto* pos = reinterpret_cast<const uint8_t*>(SendMessage(engine, VXM_GETCARETPOS, 0, 0));
    if (!pos) return {};
    CaretPlace place{};
    std::memcpy(&place.column, pos, 2);
    std::memcpy(&place.line, pos + 4, 4);
    return place;
}

bool Find(HWND engine, RtcSearchData* data) {
    return SendMessage(engine, VXM_FIND, data->options, reinterpret_cast<LPARAM>(data->searchText)) == 1;
}

// Replaces the selected match and looks for the next one; false when the walk ends. A refused
// replacement after which the search selects the same match again would repeat for ever.
bool ReplaceAndFind(HWND engine, RtcSearchData* data) {
    // The place must be taken before the replacement, which can move the caret.
    const CaretPlace before = CaretOf(engine);
    const bool replaced =
        SendMessage(engine, VXM_REPLACESELECTION, 0, reinterpret_cast<LPARAM>(data->replacement)) != 0;
    // Searching on from the caret keeps the walk from starting at the top again, where replacing
    // "a" with "aa" would find its own result for ever.
    data->options |= kRtcFindFromCaret | kRtcFindDone;
    // A backward walk returns to the caret's old place. If that was the match's start, say column
    // 5, the next search looks left of 5 and not into the text just inserted.
    if (data->options & kRtcFindBackward)
        SendMessage(engine, VXM_SETCARETPOS, before.column, static_cast<LPARAM>(before.line));
    InvalidateRect(engine, nullptr, TRUE);
    UpdateWindow(engine);
    if (!Find(engine, data)) return false;
    // An equal caret alone does not end the walk: deleting the first "a" of "aa" can leave the
    // next match at the same place, and the replacement did succeed.
    return replaced || !(CaretOf(engine) == before);
}

// Drops what the walk added to the options. Opened with 0x02, a replacement makes them 0x2A and
// the end leaves 0x22. The answer is 0 whether the matches ran out or the user cancelled.
void EndWalk(HWND hDlg, RtcSearchData* data) {
    data->options = static_cast<uint16_t>(data->savedOptions | kRtcFindDone);
    EndDialog(hDlg, 0);
}

// Expects a match to be selected in the engine already, since the first OK replaces the selection
// without searching.
BOOL RtcReplaceDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* data = RtcDialogRecordOf<RtcSearchData>(hDlg);
    BOOL result = FALSE;
    if (msg != WM_INITDIALOG && RtcGreyDialogMessage(hDlg, msg, wParam, lParam, kGreyStaticsAndButtons, &result))
        return result;
    switch (msg) {
    case WM_INITDIALOG:
        data = reinterpret_cast<RtcSearchData*>(lParam);
        RtcSetDialogRecord(hDlg, data);
        data->savedOptions = data->options;
        RtcCentreDialog(GetParent(hDlg), hDlg);
        return TRUE;
    case WM_COMMAND: {
        if (!data) return FALSE;
        const HWND engine = data->engineWindow;
        switch (wParam) {
        case IDOK:
            if (!ReplaceAndFind(engine, data)) EndWalk(hDlg, data);
            return TRUE;
        case kSkip:
            data->options = static_cast<uint16_t>(data->savedOptions & ~kRtcFindDone);
            if (!Find(engine, data)) EndWalk(hDlg, data);
            return TRUE;
        case kReplaceAll:
            // Drawing is off for the whole loop, as ReplaceAndFind asks for a repaint after each
            // match. It must be turned on again before the dialog ends.
            SendMessage(engine, WM_SETREDRAW, 0, 0);
            while (ReplaceAndFind(engine, data)) {
            }
            SendMessage(engine, WM_SETREDRAW, 1, 0);
            EndWalk(hDlg, data);
            return TRUE;
        case IDCANCEL:
            EndWalk(hDlg, data);
            return TRUE;
        default:
            return FALSE;
        }
    }
    case WM_DESTROY:
        RtcRemoveDialogRecord(hDlg);
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

int16_t RtcShowSearchDialog(HWND owner, RtcSearchData* data) {
    // The mode is set before the dialog runs because WM_INITDIALOG already reads it.
    data->mode = 0;
    return RtcRunDialog(owner, kSearchDialog, RtcSearchDlgProc, data);
}

int16_t RtcShowSearchReplaceDialog(HWND owner, RtcSearchData* data) {
    data->mode = 1;
    return RtcRunDialog(owner, kSearchReplaceDialog, RtcSearchDlgProc, data);
}

// Leaves mode alone, as the Replace procedure never reads it. The caller must have filled in
// engineWindow and both texts.
int16_t RtcShowReplaceDialog(HWND owner, RtcSearchData* data) {
    return RtcRunDialog(owner, kReplaceDialog, RtcReplaceDlgProc, data);
}

} // namespace kw::rtc
