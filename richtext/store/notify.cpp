/*
 * Turns engine events into WM_COMMAND messages to the parent, and shows progress and caret numbers
 * in a status window. NotifyParent first copies an event's arguments into EditState fields and
 * then sends the code alone, so the details are in place while the parent handles the message. A
 * progress run is ProgressBegin, its steps, then ProgressEnd, with one ProgressRecord carrying the
 * device context and the pane's old x between them; without a status pane these calls send
 * VXN_STATUSTEXT instead.
 */
#include "richtext/store/notify.h"

#include <cstring>

#include "richtext/store/module_data.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Repeated changes under SF_DEFERNOTIFY collapse into one bit per kind; with a null state nothing
// is held back.
bool HeldBack(EditState* es, uint16_t pendingBit) {
    if (!es || !(es->wStateFlags & SF_DEFERNOTIFY)) return false;
    es->wMiscFlags |= pendingBit;
    return true;
}

LRESULT Send(HWND hwnd, uint16_t code) {
    const HWND parent = GetParent(hwnd);
    if (!parent) return 0;
    const auto id = static_cast<WPARAM>(GetWindowWord(hwnd, GWW_ID));
    // SendMessage returns only after the parent has handled the message, so hwnd may be destroyed
    // by then.
    return SendMessage(parent, WM_COMMAND, id, MAKELPARAM(hwnd, code));
}

} // namespace

bool StillHasBlock(HWND hwnd) {
    return IsWindow(hwnd) && GetWindowWord(hwnd, 0) != 0;
}

LRESULT NotifyParent(HWND hwnd, uint16_t code, EditState* es, uint32_t a1, uint32_t a2, uint32_t a3,
                     uint32_t a4, uint32_t a5, uint32_t a6) {
    auto w = [](uint32_t v) { return static_cast<uint16_t>(v & 0xFFFF); };
    auto b = [](uint32_t v) { return static_cast<uint8_t>(v & 0xFF); };
    switch (code) {
    case VXN_REFUSED38: return 0;
    case VXN_ALIGNMENTCHANGED:
        if (HeldBack(es, MF_PENDINGALIGN)) return 0;
        break;
    case VXN_SPACINGCHANGED:
        if (HeldBack(es, MF_PENDINGSPACING)) return 0;
        break;
    case VXN_CHARFORMATCHANGED:
        if (HeldBack(es, MF_PENDINGCHARFORMAT)) return 0;
        break;
    case VXN_FONTCHANGED:
        if (HeldBack(es, MF_PENDINGFONT)) return 0;
        break;
    case VXN_FONTSIZECHANGED:
        if (HeldBack(es, MF_PENDINGFONTSIZE)) return 0;
        break;
    case VXN_RULERCHANGED:
        if (es) {
            // Copied even when the message is held back, so the field has the latest value; the
            // pending bit goes into wStateFlags, not wMiscFlags.
            es->dwRulerCopy = a1;
            if (es->wStateFlags & SF_DEFERNOTIFY) {
                es->wStateFlags |= SF_PENDINGRULER;
                return 0;
            }
        }
        break;
    case VXN_MODIFIED:
        if (!es || !(es->wOptionFlags & OF_NOTIFY)) return 0;
        break;
    case VXN_CODE49:
        if (es) es->wOptionFlags |= OF_PENDINGPOSITION;
        break;
    case VXN_GDILOW:
        if (es) es->wEventWParam = w(a1);
        break;
    case VXN_FIELDEDITDONE:
    case VXN_FIELDCHANGING:
        if (es) es->wEventArg = w(a1);
        break;
    case VXN_HSCROLLED:
        if (es) {
            es->dwHScrollArg = MAKELONG(w(a1), w(a2));
            // The low word is read as signed: a3 = 0xFFFFFFFD becomes 0xFFFD, then -3.
            es->nHScrollDelta = static_cast<int16_t>(w(a3));
        }
        break;
    case VXN_KILLFOCUS:
    case VXN_SETFOCUS:
        if (es) {
            es->wEventWParam = w(a1);
            es->dwEventLParam = a2;
        }
        break;
    case VXN_HSCROLLPOS:
        // Replaces the low word only: 0x00050010 with a1 = 0x20 becomes 0x00050020.
        if (es) es->dwHScrollArg = (es->dwHScrollArg & 0xFFFF0000u) | w(a1);
        break;
    case VXN_HSCROLLRANGE:
        if (es) es->wHRangeArg = w(a1);
        break;
    case VXN_VSCROLLRANGE:
        if (es) es->wVRangeArg = w(a1);
        break;
    case VXN_VSCROLLPOS:
        if (es) es->wScrollArgA = w(a1);
        break;
    case VXN_FIELDWIDTHSSET:
        if (es) es->wFieldListArg = w(a1);
        break;
    case VXN_REGIONSCROLLED:
        if (es) {
            es->wScrollArgA = w(a1);
            es->wScrollArgB = w(a2);
            es->nBandDelta = static_cast<int16_t>(w(a3));
        }
        break;
    case VXN_FIELDEVENT53:
    case VXN_FIELDEVENT55:
        if (es) {
            es->bEventByteA = b(a1);
            es->bEventByteB = b(a2);
        }
        break;
    case VXN_PAGEITEM:
        if (es) {
            es->wEventArg1 = w(a1);
            // wEventArg takes the second argument here, but the first in the two text cases below.
            es->wEventArg = w(a2);
            es->wNotifyTextLen = w(a3);
            es->wEventArg4 = w(a4);
            es->bEventByteA = b(a5);
            es->bEventByteB = b(a6);
        }
        break;
    case VXN_PAGEITEMTEXT:
    case VXN_PAGEITEMTEXT2:
        if (es) {
            es->wEventArg = w(a1);
            es->wNotifyTextLen = w(a2);
            es->bEventByteA = b(a3);
            es->bEventByteB = b(a4);
            es->wEventColumn = 0;
            es->dwEventLine = a5;
        }
        break;
    case VXN_PAGECOUNT:
    case VXN_PAGINATED:
        if (es) es->wPageCountArg = w(a1);
        break;
    default:
        // Key codes 64 to 69 and mouse codes 72 to 82 need a state with OF_NOTIFY. VXN_TIMER, 71,
        // lies between the ranges and is sent without that check.
        if ((code >= VXN_KEYDOWN && code <= VXN_SYSCHAR) ||
            (code >= VXN_LBUTTONDOWN && code <= VXN_LBUTTONRELEASE)) {
            if (!es || !(es->wOptionFlags & OF_NOTIFY)) return 0;
            es->wEventWParam = w(a1);
            es->dwEventLParam = a2;
        }
        break;
    }
    return Send(hwnd, code);
}

LRESULT NotifyParentText(HWND hwnd, EditState* es, const char* text, uint16_t length) {
    if (es) {
        // Null text counts as empty, and long text is cut to leave a byte for the terminating
        // zero.
        size_t kept = text ? length : 0;
        if (kept > sizeof es->szNotifyText - 1) kept = sizeof es->szNotifyText - 1;
        if (kept) std::memcpy(es->szNotifyText, text, kept);
        es->szNotifyText[kept] = 0;
        es->wNotifyTextLen = static_cast<uint16_t>(kept);
    }
    return Send(hwnd, VXN_STATUSTEXT);
}

namespace {

const StatusPane* PaneOf(const EditState* es) {
    // Both the window and the records are needed; the result points at pane 0, with panes 1 to 3
    // behind it.
    return es->hwndStatus && es->lpStatusPane ? static_cast<const StatusPane*>(es->lpStatusPane) : nullptr;
}

COLORREF StatusBackground(HWND status, HBRUSH* brush) {
    *brush = static_cast<HBRUSH>(GetClassWord(status, GCW_HBRBACKGROUND));
    // A class background may be a system colour number plus one instead of a real brush; GetObject
    // then fails and the window colour is used, while *brush keeps the class value.
    LOGBRUSH lb{};
    if (*brush && GetObject(*brush, sizeof lb, &lb) == sizeof lb) return lb.lbColor;
    return GetSysColor(COLOR_WINDOW);
}

void DrawPaneText(HDC hdc, const StatusPane* pane, int16_t x, const char* text) {
    // The opaque rectangle runs to the pane's right edge, so a shorter text also wipes out the
    // tail of a longer one.
    RECT rc{x, pane->y, pane->right, pane->bottom};
    ExtTextOut(hdc, x, pane->y, ETO_OPAQUE | ETO_CLIPPED, &rc, text, static_cast<UINT>(std::strlen(text)),
               nullptr);
}

} // namespace

void DrawStatusNumbers(HWND hwnd, EditState* es) {
    if (!(es->wStateFlags & SF_DRAWING) && !es->hwndPreview) return;
    if (!es->hwndStatus) {
        NotifyParent(hwnd, VXN_CODE49, es);
        return;
    }
    const StatusPane* panes = PaneOf(es);
    if (!panes) return;
    HDC hdc = GetDC(es->hwndStatus);
    if (!hdc) return;
    HBRUSH brush = 0;
    SetBkColor(hdc, StatusBackground(es->hwndStatus, &brush));
    for (int i = 3; i >= 1; --i) {
        const StatusPane& pane = panes[i];
        if (pane.wSuppress) continue;
        const HGDIOBJ oldFont = pane.hFont ? SelectObject(hdc, pane.hFont) : 0;
        char text[16];
        if (i == 3)
            wsprintf(text, sizeof text, "%-5u", es->wPage);
        else if (i == 2)
            wsprintf(text, sizeof text, "%-7lu", static_cast<unsigned long>(es->dwCaretLine));
        else
            wsprintf(text, sizeof text, "%-4u", es->wCaretColumn);
        DrawPaneText(hdc, &pane, pane.x, text);
        if (oldFont) SelectObject(hdc, oldFont);
    }
    ReleaseDC(es->hwndStatus, hdc);
}

void ProgressBegin(HWND hwnd, EditState* es, ProgressRecord* pr, uint16_t labelId) {
    const StatusPane* pane = PaneOf(es);
    if (!pane) {
        LoadString(EngineModule().hInstance, labelId, pr->szText, sizeof pr->szText);
        // Step 0 sends the label at once; szText keeps it because later steps put it in front of
        // their percentage.
        ProgressStep(hwnd, es, pr, 0);
        return;
    }
    LoadString(EngineModule().hInstance, labelId, pr->szLabel, sizeof pr->szLabel);
    if (pane->wSuppress) return;
    auto* writable = static_cast<StatusPane*>(es->lpStatusPane);
    pr->hdc = GetDC(es->hwndStatus);
    if (!pr->hdc) return;
    HBRUSH brush = 0;
    SetBkColor(pr->hdc, StatusBackground(es->hwndStatus, &brush));
    pr->hfontOld = pane->hFont ? static_cast<HFONT>(SelectObject(pr->hdc, pane->hFont)) : 0;
    // Measured after the font is selected, since the width, in the low word, depends on it.
    const DWORD extent = GetTextExtent(pr->hdc, pr->szLabel, static_cast<int>(std::strlen(pr->szLabel)));
    DrawPaneText(pr->hdc, pane, pane->x, pr->szLabel);
    pr->xPaneBefore = pane->x;
    pr->xAfterLabel = static_cast<int16_t>(pane->x + LOWORD(extent));
    // Moving the pane's own x behind the label lets steps redraw the percentage alone: with x at
    // 10 and a label 80 wide, they draw at 90 until ProgressEnd puts back 10.
    writable->x = pr->xAfterLabel;
    pr->szLabel[0] = 0;
}

void ProgressStep(HWND hwnd, EditState* es, ProgressRecord* pr, uint16_t percent) {
    const StatusPane* pane = PaneOf(es);
    if (!pane) {
        const int n = wsprintf(es->szNotifyText, sizeof es->szNotifyText, "%s%u%%", pr->szText, percent);
        es->wNotifyTextLen = static_cast<uint16_t>(n);
        // The null state keeps NotifyParentText from replacing the text just built with an empty
        // one.
        NotifyParentText(hwnd, nullptr, nullptr, 0);
        return;
    }
    if (pane->wSuppress || !pr->hdc) return;
    char text[16];
    wsprintf(text, sizeof text, "%u%%", percent);
    DrawPaneText(pr->hdc, pane, pane->x, text);
}

void ProgressEnd(HWND hwnd, EditState* es, ProgressRecord* pr) {
    const StatusPane* pane = PaneOf(es);
    if (!pane) {
        NotifyParentText(hwnd, es, "", 0);
        return;
    }
    if (pane->wSuppress || !pr->hdc) return;
    auto* writable = static_cast<StatusPane*>(es->lpStatusPane);
    // Restored before the rectangle is built, so that the fill covers the label as well as the
    // percentage.
    writable->x = pr->xPaneBefore;
    HBRUSH brush = 0;
    StatusBackground(es->hwndStatus, &brush);
    RECT rc{pane->x, pane->y, pane->right, pane->bottom};
    if (brush) FillRect(pr->hdc, &rc, brush);
    if (pr->hfontOld) SelectObject(pr->hdc, pr->hfontOld);
    ReleaseDC(es->hwndStatus, pr->hdc);
    // With hdc 0, a further step or end on the pane returns early.
    pr->hdc = 0;
}

} // namespace kw::rtc
