// The engine's right-button echo: the application's event, or the control's own popup menu
// with its items enabled as the caret and the clipboard allow.
#include "richtext/control/control_messages.h"
#include "richtext/control/input_fields.h"
#include "richtext/control/window_rows.h"
#include "richtext/engine/engine_messages.h"
#include "runtime/kwgfe60w/gfe.h"

namespace kw::rtc {

using namespace win16;

namespace {

constexpr int16_t kFooterPart = 2;

void Enable(HMENU menu, UINT item, bool on) {
    EnableMenuItem(menu, item, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

// A standalone control just gets its event. A report gets the click position in slots 0 and 1, the
// current row in slot 2 and the column under the caret in slot 3, or 0 outside a bound field.
LRESULT RaiseEvent(RtcCall& c) {
    ReleaseCapture();
    if (!c.Refresh()) return 0;
    if (!c.report) {
        c.event = RTCN_RBUTTONDOWN;
        return 0;
    }
    RtcControlRecord* rec = c.rec;
    const uint16_t id = RtcCaretField(rec);
    const int16_t column = id ? RtcInputFieldColumn(rec, id) : 0;
    if (column > 0)
        gfe_set_event_column(c.hwnd, 3, rec->gridformObject, column);
    else
        gfe_set_event_arg(c.hwnd, 3, 0);
    const auto where = static_cast<DWORD>(SendMessage(rec->engineWindow, VXM_GETEVENTLPARAM, 0, 0));
    if (!c.Refresh()) return 0;
    // Both halves are signed, as a point can lie left of or above the window.
    gfe_set_event_arg(c.hwnd, 0, static_cast<int16_t>(LOWORD(where)));
    gfe_set_event_arg(c.hwnd, 1, static_cast<int16_t>(HIWORD(where)));
    gfe_set_event_arg(c.hwnd, 2, c.rec->currentRow);
    return gfe_trigger_event(c.hwnd, RTCE_RBUTTONDOWN);
}

// Works out every state anew just before the menu opens, so nothing has to follow the caret or the
// clipboard in between. Without a header window the header and footer item is both greyed and
// unchecked.
void SetItemStates(RtcControlRecord* rec) {
    const HMENU menu = rec->popupMenu;
    const HWND engine = rec->engineWindow;
    Enable(menu, kCommandInsertFile, !rec->displayOnly);
    if (rec->headerWindow) {
        Enable(menu, kCommandHeadFoot, true);
        const bool shown = SendMessage(engine, VXM_ISHEADERFOOTERSHOWN, 0, 0) != 0;
        CheckMenuItem(menu, kCommandHeadFoot, MF_BYCOMMAND | (shown ? MF_CHECKED : MF_UNCHECKED));
    } else {
        Enable(menu, kCommandHeadFoot, false);
        CheckMenuItem(menu, kCommandHeadFoot, MF_BYCOMMAND | MF_UNCHECKED);
    }
    // A picture at the caret counts as a selection to the engine, but the menu does not cut it.
    const bool text = SendMessage(engine, VXM_CANCOPY, 0, 0) != 0 && !RtcCaretOnPicture(rec);
    Enable(menu, kCommandCut, text);
    Enable(menu, kCommandCopy, text);
    // Unlike Cut and Copy, this is also offered with no selection when the caret stands in an
    // input field.
    Enable(menu, kCommandClear, text || RtcCaretField(rec));
    Enable(menu, kCommandPaste, SendMessage(engine, VXM_CANPASTE, 0, 0) != 0);
}

LRESULT ShowMenu(RtcCall& c) {
    RtcControlRecord* rec = c.rec;
    const bool footer = static_cast<int16_t>(SendMessage(rec->engineWindow, VXM_GETACTIVEPART, 0, 0)) == kFooterPart;
    if (!c.Refresh()) return 0;
    // The click position is relative to the window that received it, so the same window must
    // answer the query and convert the point to the screen.
    const HWND part = footer && c.rec->footerWindow ? c.rec->footerWindow : c.rec->engineWindow;
    const auto where = static_cast<DWORD>(SendMessage(part, VXM_GETEVENTLPARAM, 0, 0));
    POINT at{static_cast<int16_t>(LOWORD(where)), static_cast<int16_t>(HIWORD(where))};
    ClientToScreen(part, &at);
    if (!c.Refresh() || !c.rec->popupMenu) return 0;
    SetItemStates(c.rec);
    if (!c.Refresh()) return 0;
    // The control is the menu's owner and so receives the WM_COMMAND of the chosen item.
    TrackPopupMenu(c.rec->popupMenu, TPM_RIGHTBUTTON, at.x, at.y, 0, c.hwnd, nullptr);
    return 0;
}

} // namespace

// The popMenu setting decides alone: with the control's own menu on, no right-button event is
// raised.
LRESULT RtcRightButtonRow(RtcCall& c) {
    return c.rec->popMenu ? ShowMenu(c) : RaiseEvent(c);
}

} // namespace kw::rtc
