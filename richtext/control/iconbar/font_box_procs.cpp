// The keys of the font boxes' edit fields, the name list that answers from the face list, and
// the size box's reading of a size text.
#include "richtext/control/iconbar/font_box_procs.h"

#include <algorithm>
#include <cstring>

#include "richtext/control/dialogs/dialog_shared.h"
#include "richtext/control/iconbar/icon_bar_internal.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Holds the handle of the font enumeration context. CreateFontBoxes sets it under the same
// literal, so the two must change together.
constexpr char kContextProperty[] = "LOPARAM";

// Every edit field and every list shares its class's procedure, so one replaced procedure of each
// kind serves all the bars.
struct Replaced {
    WNDPROC nameEdit, sizeEdit, nameList;
};

Replaced& Originals() {
    static Replaced replaced{};
    return replaced;
}

// Answers the procedure replaced, which the caller must keep for Forward.
WNDPROC Subclass(HWND hwnd, WNDPROC proc) {
    return reinterpret_cast<WNDPROC>(SetWindowLong(hwnd, GWL_WNDPROC, reinterpret_cast<LRESULT>(proc)));
}

// There is no original yet for a message that arrives between Subclass installing the new
// procedure and its caller storing the old one.
LRESULT Forward(WNDPROC original, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return original ? CallWindowProc(original, hwnd, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
}

bool IsBoxKey(WPARAM key) {
    return key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE;
}

// What both edit fields do with their keys; the box's own key message goes to the icon bar.
LRESULT BoxEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, WNDPROC original, UINT keyMessage) {
    iconbar::LibrarySegment segment;
    const HWND box = GetParent(hwnd);
    const HWND bar = box ? GetParent(box) : 0;
    switch (msg) {
    // Without this a dialog's keyboard handling would take Tab, Return and Escape before they
    // reach the edit field.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        if (msg == WM_KEYDOWN && wParam == VK_BACK) {
            // The character comes now; the one the keystroke queued is dropped.
            SendMessage(hwnd, WM_CHAR, VK_BACK, lParam);
            MSG queued{};
            PeekMessage(&queued, hwnd, WM_CHAR, WM_CHAR, PM_REMOVE);
            break;
        }
        if (wParam == VK_UP || wParam == VK_DOWN) {
            // Set while an arrow key is down and cleared when it goes up. Meanwhile the bar's box
            // commands follow the selection without notifying.
            if (iconbar::Locked s(bar); s) s->arrowKey = msg == WM_KEYDOWN ? 1 : 0;
            break;
        }
        if (IsBoxKey(wParam)) {
            // Acts once per keystroke, on the release; the press and the character are swallowed.
            // The bar gets the box's id, with the box in the low word and the key in the high
            // word.
            if (msg != WM_KEYUP || !bar) return 0;
            return SendMessage(bar, keyMessage, static_cast<WPARAM>(GetDlgCtrlID(box)), MAKELPARAM(box, wParam));
        }
        break;
    default: break;
    }
    return Forward(original, hwnd, msg, wParam, lParam);
}

} // namespace

namespace iconbar {

// The procedure passed also selects the slot for the old one, so any procedure but the name box's
// is stored as the size edit's.
void SubclassBoxEdit(HWND box, WNDPROC proc) {
    const HWND edit = GetWindow(box, GW_CHILD);
    if (!edit) return;
    const WNDPROC old = Subclass(edit, proc);
    (proc == VXICONNAMECOMBOWNDFN ? Originals().nameEdit : Originals().sizeEdit) = old;
}

void SubclassNameList(HWND list) {
    Originals().nameList = Subclass(list, VXICONNAMELISTWNDFN);
}

} // namespace iconbar

LRESULT VXICONNAMECOMBOWNDFN(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return BoxEditProc(hwnd, msg, wParam, lParam, Originals().nameEdit, ICBM_NAMEKEY);
}

LRESULT VXICONSIZECOMBOWNDFN(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return BoxEditProc(hwnd, msg, wParam, lParam, Originals().sizeEdit, ICBM_SIZEKEY);
}

// Answers text and search messages from the face list in the context, not from the list's own
// strings. This works because RebuildLists adds the names in face order, so a list index is also a
// face index.
LRESULT VXICONNAMELISTWNDFN(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    iconbar::LibrarySegment segment;
    const WNDPROC original = Originals().nameList;
    const HLOCAL context = GetProp(hwnd, kContextProperty);
    switch (msg) {
    case LB_GETTEXT:
    case LB_GETTEXTLEN: {
        if (!context || (msg == LB_GETTEXT && !lParam)) return 0;
        iconbar::ContextView ctx(context);
        if (!ctx) return 0;
        if (wParam >= ctx->faceCount) return LB_ERR;
        const auto* faces = static_cast<const RtcFaceEntry*>(GlobalLock(ctx->faceList));
        if (!faces) return 0;
        const RtcFaceEntry& face = faces[wParam];
        // Bounded, since a name may fill its array without a NUL; the terminator is written
        // separately below. The caller's buffer must have room for both.
        const size_t length = strnlen(face.name, sizeof face.name);
        if (msg == LB_GETTEXT) {
            std::memcpy(reinterpret_cast<char*>(lParam), face.name, length);
            reinterpret_cast<char*>(lParam)[length] = '\0';
        }
        GlobalUnlock(ctx->faceList);
        return static_cast<LRESULT>(length);
    }
    // Both searches behave alike: whole names, case included, from the first face on, with the
    // start index in wParam ignored. "Ari" does not find "Arial".
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT: {
        if (!lParam) break;
        iconbar::ContextView ctx(context);
        if (!ctx) return LB_ERR;
        const auto* faces = static_cast<const RtcFaceEntry*>(GlobalLock(ctx->faceList));
        if (!faces) return LB_ERR;
        int found = -1;
        for (int i = 0; i < ctx->faceCount && found < 0; ++i)
            if (!lstrcmp(faces[i].name, reinterpret_cast<const char*>(lParam))) found = i;
        GlobalUnlock(ctx->faceList);
        if (found < 0) return LB_ERR;
        // A successful search also moves the context's selected face.
        ctx->selectedFace = static_cast<int16_t>(found);
        return found;
    }
    case WM_NCDESTROY: RemoveProp(hwnd, kContextProperty); break;
    default: break;
    }
    return Forward(original, hwnd, msg, wParam, lParam);
}

// Reads a size as quarter points: "10.5" gives 10 * 4 + 2 = 42 where the point is the decimal
// separator. Characters that are neither digits nor the first separator are skipped, so "12 pt" is
// 48; a text without digits is 0.
int16_t RtcParseSizeText(const char* text) {
    if (!text) return 0;
    const char separator = RtcDecimalSeparator();
    int32_t points = 0, hundredths = 0;
    int fractionDigits = 0;
    bool separated = false;
    for (const char* p = text; *p; ++p) {
        if (*p >= '0' && *p <= '9') {
            const int digit = *p - '0';
            if (!separated) {
                // Clamped at each digit, so a long row of digits cannot overflow the 32-bit value.
                points = std::min<int32_t>(points * 10 + digit, INT16_MAX);
            } else {
                // Two decimals count and the rest is dropped: 8.129 is read as 8.12.
                if (fractionDigits == 2) break;
                hundredths = hundredths * 10 + digit;
                ++fractionDigits;
            }
        } else if (!separated && *p == separator) {
            separated = true;
        }
    }
    // A single decimal means tenths: the 5 of "10.5" becomes 50 hundredths.
    if (fractionDigits == 1) hundredths *= 10;
    // Rounds to the nearest quarter. Step 4 carries into the next point: 12.90 gives 48 + 4 = 52,
    // which is 13 points.
    const int32_t step = hundredths < 13 ? 0 : hundredths < 38 ? 1 : hundredths < 63 ? 2 : hundredths <= 87 ? 3 : 4;
    return static_cast<int16_t>(std::min<int32_t>(points * 4 + step, INT16_MAX));
}

} // namespace kw::rtc
