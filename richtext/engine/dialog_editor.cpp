/*
 * Describes the control to a dialog editor in a global memory block and runs a modal dialog that
 * edits the id and title of a style block in place. VELLUMIXSTYLE puts the block's handle and two
 * conversion callbacks into one static state before it opens the dialog, and VELLUMIXDLGFN works
 * from that state. The value given to EndDialog decides whether the caller gets its handle back or
 * 0.
 */
#include "richtext/engine/dialog_editor.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "richtext/store/module_data.h"

namespace kw::rtc {

using namespace win16;

namespace {

constexpr const char* kCtlClass = "Vellumix";
constexpr uint32_t kCtlStyle = 0x52B00090;

// Cuts src to fit and ends it with a zero: a 22-byte field takes at most 21 characters. size must
// be at least 1, since size - 1 would wrap at 0.
void CopyText(char* dst, size_t size, const char* src) {
    const size_t n = std::min(std::strlen(src), size - 1);
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

} // namespace

HGLOBAL VELLUMIXINFO() {
    // GMEM_ZEROINIT leaves szReserved and the eleven unused Type entries zero. The block is
    // returned unlocked and nothing here keeps its handle, so freeing it falls to the caller.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(CTLINFO));
    if (!h) return 0;
    auto* info = static_cast<CTLINFO*>(GlobalLock(h));
    if (!info) {
        GlobalFree(h);
        return 0;
    }
    info->wVersion = 100;
    info->wCtlTypes = 1;
    CopyText(info->szClass, sizeof info->szClass, kCtlClass);
    CopyText(info->szTitle, sizeof info->szTitle, "Vellumix Control");
    info->Type[0].wType = 0;
    info->Type[0].wWidth = 33;
    info->Type[0].wHeight = 20;
    info->Type[0].dwStyle = kCtlStyle;
    CopyText(info->Type[0].szDescr, sizeof info->Type[0].szDescr, kCtlClass);
    GlobalUnlock(h);
    return h;
}

uint16_t VELLUMIXFLAGS(uint16_t, char* lpszText, uint16_t cbMax) {
    // The control offers no text for its flags: the buffer becomes an empty string when it has
    // room for the ending zero, and the result is 0.
    if (lpszText && cbMax) lpszText[0] = 0;
    return 0;
}

namespace {

// Between VELLUMIXSTYLE and its dialog procedure.
struct StyleDialogState {
    HGLOBAL hCtlStyle = 0;
    StrToIdProc strToId = nullptr;
    IdToStrProc idToStr = nullptr;
};
StyleDialogState& StyleState() {
    static StyleDialogState state;
    return state;
}

const char* const kPropStyle = MAKEINTATOM(1);
constexpr const char* kPropFnHi = "lpfnIdFnHi";
constexpr const char* kPropFnLo = "lpfnIdFnLo";

// Windows wants a window's properties removed before it is destroyed, so OK and Cancel both call
// this ahead of EndDialog.
void RemoveStyleProps(HWND hDlg) {
    RemoveProp(hDlg, kPropStyle);
    RemoveProp(hDlg, kPropFnHi);
    RemoveProp(hDlg, kPropFnLo);
}

void UpdateOkButton(HWND hDlg) {
    const bool both = SendDlgItemMessage(hDlg, IDC_STYLEID, WM_GETTEXTLENGTH, 0, 0) != 0 &&
                      SendDlgItemMessage(hDlg, IDC_STYLETITLE, WM_GETTEXTLENGTH, 0, 0) != 0;
    EnableWindow(GetDlgItem(hDlg, IDOK), both ? TRUE : FALSE);
}

} // namespace

HGLOBAL VELLUMIXSTYLE(HWND hwndParent, HGLOBAL hCtlStyle, StrToIdProc lpfnStrToId, IdToStrProc lpfnIdToStr) {
    StyleDialogState& state = StyleState();
    state.hCtlStyle = hCtlStyle;
    state.strToId = lpfnStrToId;
    state.idToStr = lpfnIdToStr;
    const int result =
        DialogBoxParam(EngineModule().hInstance, MAKEINTRESOURCE(kStyleDialog), hwndParent, VELLUMIXDLGFN, 0);
    // Only OK ends the dialog with 1. Cancel, a style block that can't be locked and a dialog that
    // fails to open all give 0.
    return result == 1 ? state.hCtlStyle : 0;
}

BOOL VELLUMIXDLGFN(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    StyleDialogState& state = StyleState();
    switch (msg) {
    case WM_INITDIALOG: {
        EnableWindow(GetDlgItem(hDlg, IDOK), FALSE);
        auto* style = state.hCtlStyle ? static_cast<CTLSTYLE*>(GlobalLock(state.hCtlStyle)) : nullptr;
        if (!style) {
            EndDialog(hDlg, 0);
            return TRUE;
        }
        SetProp(hDlg, kPropStyle, state.hCtlStyle);
        // The caller's title need not end inside its field.
        const std::string title(style->szTitle, strnlen(style->szTitle, sizeof style->szTitle));
        SetDlgItemText(hDlg, IDC_STYLETITLE, title.c_str());
        if (state.idToStr) {
            // Zeroed first and ended by force afterwards, so the text is a proper string even if
            // the callback writes nothing or fills all 20 bytes.
            char text[20] = {};
            state.idToStr(style->wId, text, sizeof text);
            text[sizeof text - 1] = 0;
            SetDlgItemText(hDlg, IDC_STYLEID, text);
        } else {
            EnableWindow(GetDlgItem(hDlg, IDC_STYLEID), FALSE);
        }
        CopyText(style->szClass, sizeof style->szClass, kCtlClass);
        GlobalUnlock(state.hCtlStyle);
        const auto fn = reinterpret_cast<uintptr_t>(state.strToId);
        // The low 32 bits go into two properties of 16 bits: 0x12345678 is kept as 0x1234 and
        // 0x5678.
        SetProp(hDlg, kPropFnHi, static_cast<HANDLE>((fn >> 16) & 0xFFFF));
        SetProp(hDlg, kPropFnLo, static_cast<HANDLE>(fn & 0xFFFF));
        return TRUE;
    }
    case WM_COMMAND:
        if ((wParam == IDC_STYLEID || wParam == IDC_STYLETITLE) && HIWORD(lParam) == EN_CHANGE) {
            UpdateOkButton(hDlg);
            return TRUE;
        }
        if (wParam == IDOK) {
            auto* style = state.hCtlStyle ? static_cast<CTLSTYLE*>(GlobalLock(state.hCtlStyle)) : nullptr;
            if (!style) return TRUE;
            char idText[20] = {};
            GetDlgItemText(hDlg, IDC_STYLEID, idText, sizeof idText);
            if (state.strToId) {
                const uint32_t r = state.strToId(idText);
                // A low word of 0 means the id text was refused; the dialog stays open with the
                // style unchanged. A result of 0x00650001 is accepted and gives id 0x65, or 101.
                if (LOWORD(r) == 0) {
                    GlobalUnlock(state.hCtlStyle);
                    return TRUE;
                }
                style->wId = HIWORD(r);
            }
            GetDlgItemText(hDlg, IDC_STYLETITLE, style->szTitle, sizeof style->szTitle);
            GlobalUnlock(state.hCtlStyle);
            RemoveStyleProps(hDlg);
            EndDialog(hDlg, 1);
            return TRUE;
        }
        if (wParam == IDCANCEL) {
            RemoveStyleProps(hDlg);
            EndDialog(hDlg, 0);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

} // namespace kw::rtc
