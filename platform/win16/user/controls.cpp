// The system classes: found after the local and global classes, never unregistered.
#include <map>
#include <vector>

#include "win16/layer.h"

#include "win16/gdi/gdi.h"
#include "win16/kernel/strings.h"
#include "win16/user/controls_internal.h"
#include "win16/user/dialog.h"
#include "win16/user/draw_text.h"
#include "win16/user/focus.h"
#include "win16/user/lists.h"
#include "win16/user/metrics.h"
#include "win16/user/queue.h"

namespace win16::ext {
namespace {

// Holds the table of built-in window classes, finds entries by name or atom, and gives the control
// procedures shared help with fonts, colours, painting and telling the parent. A control's
// procedure offers each message to ControlFont, which keeps the font map that painting reads
// later. PaintControl gets a brush from ControlColour, which also sets the DC's text colour, then
// has PaintControlText draw over the filled background. StaticProc shows the usual order: font
// messages, its own messages, then DefWindowProc.
WndClass MakeClass(const char* name, ATOM atom, UINT style, WNDPROC proc, int extra, const char* cursor,
                   HBRUSH background) {
    WndClass c;
    c.name = name;
    c.atom = atom;
    c.style = style | CS_GLOBALCLASS;
    c.proc = proc;
    c.cbWndExtra = extra;
    c.cursor = LoadCursor(0, cursor);
    c.background = background;
    return c;
}

// Built on the first lookup, so the cursors are loaded then and not at program start. The vector
// does not grow afterwards, which keeps the pointers from FindSystemClass valid.
std::vector<WndClass>& SystemClasses() {
    static std::vector<WndClass> classes = [] {
        std::vector<WndClass> v;
        v.push_back(MakeClass("Edit", 0, CS_DBLCLKS, EditProc, 0, IDC_IBEAM, 0));
        v.push_back(MakeClass("Button", 0, CS_DBLCLKS, ButtonProc, 0, IDC_ARROW, 0));
        v.push_back(MakeClass("Static", 0, 0, StaticProc, 0, IDC_ARROW, 0));
        v.push_back(MakeClass("ListBox", 0, CS_DBLCLKS, ListBoxProc, 0, IDC_ARROW, 0));
        v.push_back(MakeClass("ComboBox", 0, CS_DBLCLKS, ComboBoxProc, 0, IDC_ARROW, 0));
        v.push_back(MakeClass("ComboLBox", 0, CS_DBLCLKS | CS_SAVEBITS, ListBoxProc, 0, IDC_ARROW, 0));
        // The one entry with an atom, so it can be found by number. A background of colour index
        // plus one is the Windows convention that keeps 0 free for "no brush".
        v.push_back(MakeClass("#32770", INTRESOURCE_ID(WC_DIALOG), 0, DialogClassProc, DLGWINDOWEXTRA,
                              IDC_ARROW, static_cast<HBRUSH>(COLOR_WINDOW + 1)));
        return v;
    }();
    return classes;
}

// The handles belong to whoever sent WM_SETFONT; erasing an entry deletes no font.
std::map<HWND, HFONT> fonts;
ResetHook reset(ResetOrder::Windows, [] { fonts.clear(); });

} // namespace

bool ControlFont(HWND hwnd, UINT msg, WPARAM wParam, LRESULT* result) {
    switch (msg) {
    case WM_SETFONT:
        fonts[hwnd] = static_cast<HFONT>(wParam);
        *result = 0;
        return true;
    case WM_GETFONT: {
        auto it = fonts.find(hwnd);
        *result = it == fonts.end() ? 0 : it->second;
        return true;
    }
    // False although the message was used: the caller must still pass it on for its own clean-up.
    case WM_NCDESTROY: fonts.erase(hwnd); return false;
    default: return false;
    }
}

HBRUSH ControlColour(HWND ctl, HWND to, HDC dc, WORD type, int fallbackStock) {
    // The defaults go in before the owner is asked, so colours the owner sets while answering
    // WM_CTLCOLOR survive.
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    LRESULT brush = to ? SendMessage(to, WM_CTLCOLOR, dc, MAKELPARAM(ctl, type)) : 0;
    return brush ? static_cast<HBRUSH>(brush) : static_cast<HBRUSH>(GetStockObject(fallbackStock));
}

void PaintControl(HWND hwnd, const char* text, UINT drawTextFormat, int backgroundStock, bool frame) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        // The kind follows the class's procedure; whatever is neither an edit nor a button, list
        // boxes included, asks as a static.
        Window* w = FindWnd(hwnd);
        WORD type = !w                           ? CTLCOLOR_STATIC
                    : w->cls->proc == EditProc   ? CTLCOLOR_EDIT
                    : w->cls->proc == ButtonProc ? CTLCOLOR_BTN
                                                 : CTLCOLOR_STATIC;
        FillRect(dc, &rc, ControlColour(hwnd, GetParent(hwnd), dc, type, backgroundStock));
        if (frame) FrameRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        PaintControlText(dc, hwnd, rc, text, drawTextFormat);
    }
    // Outside the test, so BeginPaint is paired even when it gave no DC.
    EndPaint(hwnd, &ps);
}

void PaintControlText(HDC dc, HWND hwnd, RECT rc, const char* text, UINT drawTextFormat) {
    auto it = fonts.find(hwnd);
    // Stays 0 when the control has no font of its own, and then nothing is put back at the end.
    HGDIOBJ old = it != fonts.end() && it->second ? SelectObject(dc, it->second) : 0;
    SetBkMode(dc, TRANSPARENT);
    // Comes after ControlColour in PaintControl, so grey replaces even a text colour the owner
    // chose.
    if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    InflateRect(&rc, -2, -1);
    DrawText(dc, text, -1, &rc, drawTextFormat);
    if (old) SelectObject(dc, old);
}

WndClass* FindSystemClass(const char* name) {
    if (!name) return nullptr;
    for (WndClass& c : SystemClasses()) {
        // A numeric name is compared with atoms and a string with names; an entry whose atom is 0
        // cannot match a number.
        if (IS_INTRESOURCE(name) ? c.atom && c.atom == INTRESOURCE_ID(name) : FoldEqual(c.name, name))
            return &c;
    }
    return nullptr;
}

void NotifyParent(HWND ctl, WORD code) {
    HWND parent = GetParent(ctl);
    if (!parent) return;
    SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(ctl)), MAKELPARAM(ctl, code));
}

// Text drawn by nobody: the layer is headless, so painting only validates.
LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (LRESULT r; ControlFont(hwnd, msg, wParam, &r)) return r;
    switch (msg) {
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_PAINT: {
        // The low four bits are one number, not flags, hence the comparison with ==. Kinds not
        // listed are drawn as wrapped, left-aligned text.
        DWORD align = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & 0x0F;
        UINT format = align == SS_CENTER   ? DT_CENTER | DT_WORDBREAK
                      : align == SS_RIGHT  ? DT_RIGHT | DT_WORDBREAK
                      : align == SS_SIMPLE ? DT_SINGLELINE
                                           : DT_WORDBREAK;
        if (GetWindowLong(hwnd, GWL_STYLE) & SS_NOPREFIX) format |= DT_NOPREFIX;
        // Longer text is cut to 255 characters and the terminator.
        char text[256] = "";
        GetWindowText(hwnd, text, sizeof text);
        PaintControl(hwnd, text, format, WHITE_BRUSH, false);
        return 0;
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace win16::ext
