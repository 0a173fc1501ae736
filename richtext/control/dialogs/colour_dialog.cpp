/*
 * Both colour dialogs run on one window procedure that works straight on the caller's colours: the
 * pointer given at the start becomes the dialog's record, and a swatch drawn as newly selected
 * writes its value there. List positions double as palette indexes, so the first selection and the
 * answered position depend on the table's order. Cancel changes only the result; it does not put
 * an earlier colour back.
 */
#include "richtext/control/dialogs/colour_dialog.h"

#include "richtext/control/dialogs/dialog_shared.h"
#include "richtext/control/dialogs/dialog_templates.h"
#include "richtext/store/module_data.h"

namespace kw::rtc {

using namespace win16;

// Values are COLORREFs with red in the low byte, so 0x0000FF is red and 0xFF0000 blue. Black has
// to stay last, because a colour outside the table falls back to the last position.
const uint32_t kRtcPalette[kRtcPaletteSize] = {
    0x0000FF, 0x00007F, 0x00FFFF, 0x007F7F, 0x00FF00, 0x007F00, 0xFFFF00, 0x7F7F00,
    0xFF0000, 0x7F0000, 0xFF00FF, 0x7F007F, 0xC0C0C0, 0x7F7F7F, 0xFFFFFF, 0x000000,
};

int RtcFillColourList(HWND dialog, HWND list, uint32_t colour) {
    RECT client{}, outer{};
    GetClientRect(list, &client);
    GetWindowRect(list, &outer);
    // Eight equal columns must fill the client area exactly, so the window gives up the remainder:
    // a client width of 165 in a window of 167 gives columns of 20, a frame of 2 and a new width
    // of 162.
    const int column = client.right / 8;
    SendMessage(list, LB_SETCOLUMNWIDTH, static_cast<WPARAM>(column), 0);
    const int frame = (outer.right - outer.left) - client.right;
    POINT place{outer.left, outer.top};
    ScreenToClient(dialog, &place);
    MoveWindow(list, place.x, place.y, column * 8 + frame, outer.bottom - outer.top, FALSE);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    // The colour goes in place of a string pointer and comes back as itemData when the swatch is
    // drawn, which needs an owner-drawn list that holds no strings.
    for (uint32_t c : kRtcPalette) SendMessage(list, LB_ADDSTRING, 0, static_cast<LPARAM>(c));
    for (int i = 0; i < kRtcPaletteSize; ++i)
        if (kRtcPalette[i] == colour) return i;
    return kRtcPaletteSize - 1;
}

void RtcMeasureColourItem(HWND list, MEASUREITEMSTRUCT* item) {
    RECT r{};
    GetWindowRect(list, &r);
    item->itemHeight = static_cast<UINT>((r.bottom - r.top) / 2);
    item->itemWidth = static_cast<UINT>(r.right - r.left);
}

void RtcDrawColourItem(const DRAWITEMSTRUCT* item) {
    const HDC dc = item->hDC;
    const auto colour = static_cast<COLORREF>(item->itemData);
    RECT r = item->rcItem;
    --r.right;
    --r.bottom;
    const HBRUSH brush = CreateSolidBrush(colour);
    const HGDIOBJ oldBrush = SelectObject(dc, brush);
    const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    // The selection shows as a white frame inside the black border and a black one inside that,
    // drawn with the hollow brush so the fill survives; on black the inner line would not show.
    if (item->itemState & ODS_SELECTED) {
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        SelectObject(dc, GetStockObject(WHITE_PEN));
        Rectangle(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
        if (colour != 0) {
            SelectObject(dc, GetStockObject(BLACK_PEN));
            Rectangle(dc, r.left + 2, r.top + 2, r.right - 2, r.bottom - 2);
        }
    }
    // The brush must leave the device context before it can be deleted.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
}

namespace {

constexpr int kFontColourList = 602, kTextBackList = 1601, kFieldBackList = 1602;

// Draws a swatch; a newly selected one also becomes the colour its list stands for.
void OnSwatchDraw(const DRAWITEMSTRUCT* item, uint32_t* colour) {
    if (item->itemID == 0xFFFF) return;
    // The swatch losing the selection also arrives with ODA_SELECT, but without ODS_SELECTED, so
    // only the one gaining it writes its colour. A plain repaint writes nothing.
    if ((item->itemAction & ODA_SELECT) && (item->itemState & ODS_SELECTED) && colour)
        *colour = static_cast<uint32_t>(item->itemData);
    if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) RtcDrawColourItem(item);
}

void InitList(HWND hDlg, int id, uint32_t colour) {
    const HWND list = GetDlgItem(hDlg, id);
    const int position = RtcFillColourList(hDlg, list, colour);
    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(position), 0);
    SendMessage(list, LB_SETTOPINDEX, 0, 0);
}

// Both colour dialogs: `lists` are their swatch lists, colour i following list i.
BOOL SwatchDialogProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam, const int* lists, int count,
                      bool answersPosition) {
    // Null until WM_INITDIALOG has stored it; WM_MEASUREITEM may come earlier and therefore does
    // without it.
    auto* colours = RtcDialogRecordOf<uint32_t>(hDlg);
    BOOL result = FALSE;
    if (msg != WM_INITDIALOG && RtcGreyDialogMessage(hDlg, msg, wParam, lParam, ~0u, &result)) return result;
    auto indexOf = [&](int id) {
        for (int i = 0; i < count; ++i)
            if (lists[i] == id) return i;
        return -1;
    };
    switch (msg) {
    case WM_INITDIALOG:
        colours = reinterpret_cast<uint32_t*>(lParam);
        // Stored before the lists are filled, because a swatch drawn meanwhile finds its colour
        // through the record.
        RtcSetDialogRecord(hDlg, colours);
        for (int i = 0; i < count; ++i) InitList(hDlg, lists[i], colours ? colours[i] : 0);
        RtcCentreDialog(GetParent(hDlg), hDlg);
        return TRUE;
    case WM_MEASUREITEM: {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (indexOf(static_cast<int>(mi->CtlID)) < 0) return FALSE;
        RtcMeasureColourItem(GetDlgItem(hDlg, static_cast<int>(mi->CtlID)), mi);
        return TRUE;
    }
    case WM_DRAWITEM: {
        auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        const int i = indexOf(static_cast<int>(di->CtlID));
        if (i < 0) return FALSE;
        OnSwatchDraw(di, colours ? colours + i : nullptr);
        return TRUE;
    }
    case WM_COMMAND: {
        const bool doubleClick = indexOf(wParam) >= 0 && HIWORD(lParam) == LBN_DBLCLK;
        if (wParam == IDOK || doubleClick) {
            const int id = doubleClick ? wParam : lists[0];
            EndDialog(hDlg, answersPosition ? static_cast<int>(SendDlgItemMessage(hDlg, id, LB_GETCURSEL, 0, 0)) : 1);
            return TRUE;
        }
        if (wParam == IDCANCEL) {
            // Position 0 is a valid choice, so a dialog that answers positions needs -1 for
            // Cancel.
            EndDialog(hDlg, answersPosition ? -1 : 0);
            return TRUE;
        }
        return FALSE;
    }
    case WM_DESTROY:
        RtcRemoveDialogRecord(hDlg);
        return FALSE;
    default:
        return FALSE;
    }
}

constexpr int kFontColourLists[] = {kFontColourList};
// The order picks the slot: list 1601 writes colours[0] and list 1602 colours[1].
constexpr int kBackColourLists[] = {kTextBackList, kFieldBackList};

BOOL RtcBackColorDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    return SwatchDialogProc(hDlg, msg, wParam, lParam, kBackColourLists, 2, false);
}

} // namespace

BOOL COLORDLGPROC(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    return SwatchDialogProc(hDlg, msg, wParam, lParam, kFontColourLists, 1, true);
}

int16_t COLORDIALOGBOX(HWND owner, uint32_t* colour) {
    return RtcRunDialog(owner, kColourDialog, COLORDLGPROC, colour);
}

int16_t RtcShowBackColorDialog(HWND owner, uint32_t* colours) {
    return RtcRunDialog(owner, kBackColourDialog, RtcBackColorDlgProc, colours);
}

} // namespace kw::rtc
