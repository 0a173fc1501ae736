// The engine's key-down echo: the application's key event first, then the Ctrl shortcuts.
#include <cstring>

#include "richtext/control/attributes.h"
#include "richtext/control/control_messages.h"
#include "richtext/control/preview_mode.h"
#include "richtext/control/print_document.h"
#include "richtext/control/tool_commands.h"
#include "richtext/control/window_rows.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/store/font_table.h"
#include "runtime/kwgfe60w/gfe.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Bits of the shift word handed to the application: Shift gives 1, Ctrl gives 2, both give 3.
constexpr uint16_t kShiftDown = 1, kCtrlDown = 2;
constexpr uint16_t kVkEquals = 0xBB;

enum class ShiftRule : uint8_t { Any, With, Without };
// Restricts a row while the record has a painter context; without one, the rule has no effect.
enum class PainterRule : uint8_t { Any, Never, OnlyWithShift };

// What an action gets to work with; style is the engine's character style, read just before the
// action runs.
struct KeyCall {
    RtcCall& c;
    uint16_t shift;
    uint8_t style;
};

struct ShortcutRow {
    uint16_t vk;
    ShiftRule shift;
    PainterRule painter;
    void (*act)(KeyCall& k);
};

LRESULT ToEngine(const KeyCall& k, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessage(k.c.rec->engineWindow, msg, wParam, lParam);
}

// Replaces the whole style byte, so callers must pass along the bits they want to keep.
void SetStyle(KeyCall& k, uint8_t style) {
    ToEngine(k, VXM_SETCHARFORMAT, style, -1);
}

// Flips one bit of the current style: with bold and italic on, Ctrl+B leaves italic.
template <uint8_t Bit> void Toggle(KeyCall& k) {
    SetStyle(k, k.style ^ Bit);
}

// Flips Bit and clears Other, so the two scripts exclude each other: from superscript, the
// subscript key gives subscript, and a second press gives neither.
template <uint8_t Bit, uint8_t Other> void ToggleScript(KeyCall& k) {
    SetStyle(k, static_cast<uint8_t>((k.style ^ Bit) & ~Other));
}

template <UINT Msg, WPARAM Value> void Send(KeyCall& k) {
    ToEngine(k, Msg, Value, 0);
}

// Inverts each mark by its own state, so a mixed set stays mixed; a failed Refresh leaves the
// remaining marks as they are.
void InvertMarks(KeyCall& k) {
    for (uint16_t attribute : {RTCA_TABSVISIBLE, RTCA_RETURNSVISIBLE, RTCA_SPACESVISIBLE}) {
        if (!k.c.Refresh()) return;
        RtcSetAttribute(k.c.hwnd, attribute, RtcGetAttribute(k.c.hwnd, attribute) ? 0 : 1);
    }
}

// Prints from the setup kept in the record, or, for a report, from a temporary one filled by
// gfe_get_print_info and with the no-dialog argument fixed at 1.
void Print(KeyCall& k) {
    if (!k.c.report) {
        RtcPrintSetup& setup = k.c.rec->printSetup;
        RtcPrintDocument(k.c.hwnd, 0, &setup, setup.noDialog);
        return;
    }
    RtcPrintSetup setup{};
    gfe_get_print_info(k.c.hwnd, &setup);
    RtcPrintDocument(k.c.hwnd, 0, &setup, 1);
}

// The first row that applies wins. The two rows for the equals key have opposite shift rules, so
// exactly one of them can match.
const ShortcutRow kShortcuts[] = {
    {'1', ShiftRule::Any, PainterRule::Any, Send<VXM_SETSPACING, 0>},
    {'2', ShiftRule::Any, PainterRule::Any, Send<VXM_SETSPACING, 2>},
    {'5', ShiftRule::Any, PainterRule::Any, Send<VXM_SETSPACING, 1>},
    {'8', ShiftRule::With, PainterRule::Any, InvertMarks},
    {'A', ShiftRule::Any, PainterRule::Any, Send<VXM_SELECTALL, 0>},
    {'B', ShiftRule::Any, PainterRule::Any, Toggle<FS_BOLD>},
    {'C', ShiftRule::Any, PainterRule::Never, Send<WM_COPY, 0>},
    {'D', ShiftRule::Any, PainterRule::OnlyWithShift, [](KeyCall& k) { RtcFontDialog(k.c.hwnd); }},
    {'E', ShiftRule::Any, PainterRule::Any, Send<VXM_SETALIGNMENT, 2>},
    {'I', ShiftRule::Any, PainterRule::Any, Toggle<FS_ITALIC>},
    {'J', ShiftRule::Any, PainterRule::Any, Send<VXM_SETALIGNMENT, 3>},
    {'K', ShiftRule::Any, PainterRule::Any, Toggle<FS_STRIKEOUT>},
    {'L', ShiftRule::Any, PainterRule::Any, Send<VXM_SETALIGNMENT, 0>},
    {'P', ShiftRule::Any, PainterRule::Any, Print},
    {'R', ShiftRule::Any, PainterRule::Any, Send<VXM_SETALIGNMENT, 1>},
    {'S', ShiftRule::With, PainterRule::Any, [](KeyCall& k) { RtcParagraphDialog(k.c.hwnd); }},
    {'U', ShiftRule::Any, PainterRule::Any, Toggle<FS_UNDERLINE>},
    {'V', ShiftRule::Any, PainterRule::Never, Send<WM_PASTE, 0>},
    {'X', ShiftRule::Any, PainterRule::Never, Send<WM_CUT, 0>},
    {'Z', ShiftRule::Any, PainterRule::Any, Send<VXM_UNDO, 0>},
    {kVkEquals, ShiftRule::With, PainterRule::Any, ToggleScript<FS_SUPERSCRIPT, FS_SUBSCRIPT>},
    {kVkEquals, ShiftRule::Without, PainterRule::Any, ToggleScript<FS_SUBSCRIPT, FS_SUPERSCRIPT>},
};

// With a painter context, Ctrl+C is refused outright, while Ctrl+D passes if Shift is held too.
bool Applies(const ShortcutRow& row, uint16_t vk, bool shift, bool painter) {
    if (row.vk != vk) return false;
    if (row.shift == ShiftRule::With && !shift) return false;
    if (row.shift == ShiftRule::Without && shift) return false;
    if (painter && row.painter == PainterRule::Never) return false;
    if (painter && row.painter == PainterRule::OnlyWithShift && !shift) return false;
    return true;
}

// GetKeyState returns a negative value while the key is down.
uint16_t ShiftState() {
    return static_cast<uint16_t>((GetKeyState(VK_SHIFT) < 0 ? kShiftDown : 0) |
                                 (GetKeyState(VK_CONTROL) < 0 ? kCtrlDown : 0));
}

} // namespace

// Offers the key to the application first and runs a shortcut only if the answer is zero. Refresh
// is repeated after calls that leave this function, and the record isn't used again once it fails.
LRESULT RtcKeyRow(RtcCall& c) {
    const auto vk = static_cast<uint16_t>(SendMessage(c.rec->engineWindow, VXM_GETEVENTWPARAM, 0, 0));
    const uint16_t shift = ShiftState();
    LRESULT answer = 0;
    if (!c.Refresh()) return 0;
    if (c.report) {
        // A report gives no answer back, so it can't hold off the shortcut.
        RtcReportEvent(c.hwnd, RTCE_KEY, {vk, shift});
    } else {
        // The key goes into bytes 0 and 1, the shift word into bytes 4 and 5, and the rest stays
        // zero.
        std::memset(c.rec->eventArgs, 0, sizeof c.rec->eventArgs);
        std::memcpy(c.rec->eventArgs, &vk, sizeof vk);
        std::memcpy(c.rec->eventArgs + 4, &shift, sizeof shift);
        answer = RtcSendEvent(c, RTCN_KEY);
        if (answer) return answer;
    }
    if (!c.Refresh()) return answer;
    const bool painter = c.rec->painterContext != nullptr;
    // Handled ahead of the table, which has no row for F2.
    if ((shift & kCtrlDown) && GetKeyState(VK_F2) < 0 && !painter) {
        RtcSetPreview(c.hwnd, 1);
        return answer;
    }
    if (!(shift & kCtrlDown)) return answer;
    for (const ShortcutRow& row : kShortcuts) {
        if (!Applies(row, vk, shift & kShiftDown, painter)) continue;
        KeyCall k{c, shift, static_cast<uint8_t>(SendMessage(c.rec->engineWindow, VXM_GETCHARSTYLE, 0, 0))};
        if (c.Refresh()) row.act(k);
        break;
    }
    return answer;
}

} // namespace kw::rtc
