// The runtime's stock property pages: Font (template 165) and Pointer (template 166). Both
// follow the page protocol and call their record's apply callback when their changes are
// applied.
#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/kwvm60w/pages.h"
#include "runtime/kwvm60w/vm_internal.h"
#include "win16/win16.h"

using namespace win16;

namespace kw::vm {
namespace {

constexpr DWORD kTab = WS_VISIBLE | WS_TABSTOP;
// WS_VISIBLE is left out, so a new page stays hidden until the sheet host has placed it and shows
// it in Select.
constexpr DWORD kPage = WS_CHILD | DS_SETFONT;

// Each label stands right before its control, because a label's mnemonic moves the focus to the
// next control that can take it. The face list is sorted but the size list is not: sorted as text,
// 10 would come before 8. The two colour lists are owner-drawn, which is why the page gets
// WM_MEASUREITEM and WM_DRAWITEM.
const ext::DialogItemTemplate kFontItems[] = {
    {"Static", "&Font:", 0xFFFF, 6, 6, 60, 8, WS_VISIBLE},
    {"ComboBox", "", kFontFace, 6, 16, 100, 80, kTab | WS_VSCROLL | CBS_DROPDOWN | CBS_SORT},
    {"Static", "&Size:", 0xFFFF, 112, 6, 40, 8, WS_VISIBLE},
    {"ComboBox", "", kFontSize, 112, 16, 40, 80, kTab | WS_VSCROLL | CBS_DROPDOWN},
    {"Button", "&Bold", kFontBold, 6, 36, 60, 10, kTab | BS_AUTOCHECKBOX},
    {"Button", "&Italic", kFontItalic, 6, 48, 60, 10, kTab | BS_AUTOCHECKBOX},
    {"Button", "&Underline", kFontUnderline, 6, 60, 60, 10, kTab | BS_AUTOCHECKBOX},
    {"Button", "S&trikeout", kFontStrikeOut, 6, 72, 60, 10, kTab | BS_AUTOCHECKBOX},
    {"Static", "&Colour:", 0xFFFF, 112, 36, 40, 8, WS_VISIBLE},
    {"ComboBox", "", kFontTextColour, 112, 46, 60, 80, kTab | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED},
    {"Static", "&Background:", 0xFFFF, 112, 62, 50, 8, WS_VISIBLE},
    {"ComboBox", "", kFontBackColour, 112, 72, 60, 80, kTab | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED},
};
const ext::DialogItemTemplate kPointerItems[] = {
    {"Static", "&Pointer:", 0xFFFF, 6, 6, 60, 8, WS_VISIBLE},
    {"Edit", "", kPointerName, 6, 16, 160, 12, kTab | WS_BORDER | ES_AUTOHSCROLL},
};

const ext::DialogTemplate kFontPage = {
    kPage, 0, 0, 190, 100, "Font", {8, "MS Sans Serif"}, kFontItems, std::size(kFontItems)};
const ext::DialogTemplate kPointerPage = {
    kPage, 0, 0, 190, 100, "Pointer", {8, "MS Sans Serif"}, kPointerItems, std::size(kPointerItems)};

constexpr int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 28, 36, 48, 72};

// EnumFonts callback; the combo's window handle travels in the LPARAM. A face already in the list
// is skipped, so a name reported more than once appears once. The search starts at -1 to cover the
// whole list.
int AddFace(const LOGFONT* lf, const TEXTMETRIC*, int, LPARAM combo) {
    HWND box = static_cast<HWND>(combo);
    if (SendMessage(box, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                    reinterpret_cast<LPARAM>(lf->lfFaceName)) < 0)
        SendMessage(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lf->lfFaceName));
    // Zero would end the enumeration after the first face.
    return 1;
}

// Text longer than the buffer is cut: with LF_FACESIZE at 32 it holds 39 characters and the
// terminator.
std::string Text(HWND page, int id) {
    char buf[LF_FACESIZE + 8] = "";
    GetDlgItemText(page, id, buf, sizeof buf);
    return buf;
}

// Without a selection CB_GETCURSEL answers a negative value and the fallback is returned, so
// ReadFont keeps the record's colour. Otherwise the colour is the item data of the selected row,
// not its text.
COLORREF ChosenColour(HWND page, int id, COLORREF fallback) {
    LRESULT cur = SendDlgItemMessage(page, id, CB_GETCURSEL, 0, 0);
    return cur < 0 ? fallback
                   : static_cast<COLORREF>(
                         SendDlgItemMessage(page, id, CB_GETITEMDATA, static_cast<WPARAM>(cur), 0));
}

// Fills the lists first, then shows the record's values. With a null logFont the face, size and
// style controls keep their initial state, while the colour lists are still filled.
void FillFont(HWND page, const RtcFontPageRecord& r) {
    HWND face = GetDlgItem(page, kFontFace);
    if (HDC dc = GetDC(0)) {
        EnumFonts(dc, nullptr, AddFace, face);
        ReleaseDC(0, dc);
    }
    for (int size : kSizes) {
        std::string t = std::to_string(size);
        SendDlgItemMessage(page, kFontSize, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
    }
    const LOGFONT* lf = r.logFont;
    if (lf) {
        // One byte longer than lfFaceName and zeroed, so a face that uses all LF_FACESIZE bytes
        // without a terminator still ends properly.
        char name[LF_FACESIZE + 1] = "";
        std::memcpy(name, lf->lfFaceName, LF_FACESIZE);
        SetDlgItemText(page, kFontFace, name);
        SetDlgItemInt(page, kFontSize, static_cast<UINT>(std::abs(lf->lfHeight)), FALSE);
        // Weights above FW_NORMAL (400) tick the box, so 500 and 700 look alike on the page.
        CheckDlgButton(page, kFontBold, lf->lfWeight > FW_NORMAL);
        CheckDlgButton(page, kFontItalic, lf->lfItalic != 0);
        CheckDlgButton(page, kFontUnderline, lf->lfUnderline != 0);
        CheckDlgButton(page, kFontStrikeOut, lf->lfStrikeOut != 0);
    }
    vm_colour_combo_fill(0, GetDlgItem(page, kFontTextColour), r.textColour, 0);
    vm_colour_combo_fill(0, GetDlgItem(page, kFontBackColour), r.backColour, 0);
}

// Writes the controls back into the caller's record and the LOGFONT it points to; PageProc runs it
// only for a changed page.
void ReadFont(HWND page, RtcFontPageRecord& r) {
    if (LOGFONT* lf = r.logFont) {
        std::string face = Text(page, kFontFace);
        // Clearing the whole field first removes the tail of a longer old name; copying at most
        // LF_FACESIZE - 1 bytes then keeps the last one as terminator.
        std::memset(lf->lfFaceName, 0, LF_FACESIZE);
        std::memcpy(lf->lfFaceName, face.c_str(), std::min<size_t>(face.size(), LF_FACESIZE - 1));
        BOOL ok = FALSE;
        UINT size = GetDlgItemInt(page, kFontSize, &ok, FALSE);
        // Blank, non-numeric or zero size text leaves the old height in place.
        if (ok && size > 0) lf->lfHeight = static_cast<int16_t>(size);
        lf->lfWeight = IsDlgButtonChecked(page, kFontBold) ? FW_BOLD : FW_NORMAL;
        lf->lfItalic = IsDlgButtonChecked(page, kFontItalic) ? 1 : 0;
        lf->lfUnderline = IsDlgButtonChecked(page, kFontUnderline) ? 1 : 0;
        lf->lfStrikeOut = IsDlgButtonChecked(page, kFontStrikeOut) ? 1 : 0;
    }
    r.textColour = ChosenColour(page, kFontTextColour, r.textColour);
    r.backColour = ChosenColour(page, kFontBackColour, r.backColour);
}

// The protocol both pages share; `fill` and `read` are the page's own steps.
template <class Record, class Fill, class Read>
BOOL PageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam, Fill fill, Read read) {
    // Runs for each message and also counts the call, which vm_propsheet_page_done below matches;
    // every case must therefore leave by break, not by return. Before WM_INITDIALOG has stored a
    // record this yields null.
    auto* rec = static_cast<Record*>(vm_propsheet_page_data(page));
    BOOL handled = FALSE;
    switch (msg) {
    case WM_INITDIALOG:
        // The pointer fetched above predates the record, so it is replaced by the one that init
        // stores.
        rec = static_cast<Record*>(vm_propsheet_page_init(page, lParam));
        if (rec) fill(page, *rec);
        // Filling the controls can send change notifications that mark the page as changed.
        // Clearing the mark afterwards lets only later edits count.
        SendMessage(GetParent(page), PSM_UNCHANGED, page, 0);
        handled = TRUE;
        break;
    case WM_MEASUREITEM:
        vm_colour_combo_measure(page, reinterpret_cast<void*>(lParam));
        handled = TRUE;
        break;
    case WM_DRAWITEM:
        vm_colour_combo_draw(reinterpret_cast<const void*>(lParam));
        handled = TRUE;
        break;
    // The sheet host decides whether the command is an edit, OK or Cancel; handled stays FALSE.
    case WM_COMMAND: vm_propsheet_page_default(page, msg, wParam, lParam); break;
    case WM_NOTIFY: {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (!hdr) break;
        // A page without edits is not read back, so its record stays untouched and its callback is
        // not called.
        if (hdr->code == PSN_APPLY && rec && vm_propsheet_page_changed(page)) {
            read(page, *rec);
            // The callback comes after read, so it sees the new values in the record.
            if (rec->apply) rec->apply(rec);
            SendMessage(GetParent(page), PSM_UNCHANGED, page, 0);
        }
        if (hdr->code == PSN_APPLY || hdr->code == PSN_KILLACTIVE) {
            // A dialog procedure passes its answer to WM_NOTIFY through DWL_MSGRESULT and returns
            // TRUE. Zero means consent: the sheet may leave the page or go on applying.
            SetWindowLong(page, DWL_MSGRESULT, 0);
            handled = TRUE;
        }
        break;
    }
    default: break;
    }
    vm_propsheet_page_done(page, msg);
    return handled;
}

} // namespace

// External linkage comes from the extern declaration in pages.h; a const array would otherwise be
// local to this file.
const ext::ResourceRecord kPageResources[2] = {
    {RT_DIALOG, MAKEINTRESOURCE(kFontPageTemplate), nullptr, 0, &kFontPage},
    {RT_DIALOG, MAKEINTRESOURCE(kPointerPageTemplate), nullptr, 0, &kPointerPage},
};

} // namespace kw::vm

using namespace kw::vm;

BOOL vm_font_page_proc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    return PageProc<RtcFontPageRecord>(page, msg, wParam, lParam, FillFont, ReadFont);
}

BOOL vm_pointer_page_proc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    return PageProc<RtcPointerPageRecord>(
        page, msg, wParam, lParam,
        [](HWND p, RtcPointerPageRecord& r) {
            // The name is used as a C string below, so a record filled to its last byte is cut
            // there first.
            r.pointerName[sizeof r.pointerName - 1] = '\0';
            // Limits typing to what fits beside the terminator, so reading back into the same
            // array loses nothing.
            SendDlgItemMessage(p, kPointerName, EM_LIMITTEXT, sizeof r.pointerName - 1, 0);
            SetDlgItemText(p, kPointerName, r.pointerName);
        },
        [](HWND p, RtcPointerPageRecord& r) {
            GetDlgItemText(p, kPointerName, r.pointerName, sizeof r.pointerName);
        });
}
