// What the icon bar, the ruler and the tab-stop bar report, carried out on the engine, and the
// font and Paragraph dialogs they and the shortcuts open.
#include "richtext/control/tool_commands.h"

#include <cstring>

#include "richtext/control/dialogs/font_dialog.h"
#include "richtext/control/dialogs/paragraph_dialog.h"
#include "richtext/control/tool_messages.h"
#include "richtext/control/window_rows.h"
#include "richtext/engine/engine_messages.h"

namespace kw::rtc {

using namespace win16;

namespace {

// The part masks of VXM_SETFONT: which parts of the record apply, screen (even) or printer font.
constexpr WPARAM kFaceScreen = 0x40, kFacePrinter = 0x41, kSizeScreen = 0x80, kSizePrinter = 0x81,
                 kWholeScreen = 0xF0, kWholePrinter = 0xF1;
// Goes in as the style when only the colour is to change. StyleCommand does the reverse: it sends
// a real style byte with -1 where the colour would be.
constexpr WPARAM kStyleUnchanged = 0xFF;

#pragma pack(push, 1)
// Handed to VXM_SETINDENT by address and used in both directions: TabMoved fills it, sends it,
// then reads key and companion back. Packing keeps it at 14 bytes (three 32-bit fields and one
// 16-bit field); natural alignment would pad it to 16.
struct IndentChange {
    int32_t position;
    int32_t key;
    int32_t companion;
    uint16_t kind;
};
#pragma pack(pop)
static_assert(sizeof(IndentChange) == 14);

// Uses c.rec as it stands. A SendMessage can end with the control gone, so callers run c.Refresh()
// between one send and the next.
LRESULT ToEngine(const RtcCall& c, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessage(c.rec->engineWindow, msg, wParam, lParam);
}

LRESULT ToIconBar(const RtcCall& c, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessage(c.rec->iconBarWindow, msg, wParam, lParam);
}

// Asks the bar, then carries the answer to the engine when the record is still there.
template <UINT Ask, UINT Tell> LRESULT IconBarValue(RtcCall& c) {
    const LRESULT value = ToIconBar(c, Ask);
    if (c.Refresh()) ToEngine(c, Tell, static_cast<WPARAM>(value), 0);
    return 0;
}

LRESULT StyleCommand(RtcCall& c) {
    const auto style = static_cast<uint8_t>(ToIconBar(c, ICBM_GETSTYLE));
    if (c.Refresh()) ToEngine(c, VXM_SETCHARFORMAT, style, -1);
    return 0;
}

LRESULT ColourCommand(RtcCall& c) {
    const auto colour = static_cast<DWORD>(ToIconBar(c, ICBM_GETCOLOR));
    if (c.Refresh()) ToEngine(c, VXM_SETCHARFORMAT, kStyleUnchanged, static_cast<LPARAM>(colour));
    return 0;
}

// One answer from the bar drives all three visibility flags. Redraw is off while they change, so
// the engine need not paint between them, and on again at the end.
LRESULT MarksCommand(RtcCall& c) {
    const auto on = static_cast<WPARAM>(ToIconBar(c, ICBM_GETMARKS));
    if (!c.Refresh()) return 0;
    ToEngine(c, WM_SETREDRAW, 0, 0);
    for (UINT msg : {VXM_SETRETURNSVISIBLE, VXM_SETSPACESVISIBLE, VXM_SETTABSVISIBLE})
        if (c.Refresh()) ToEngine(c, msg, on, 0);
    if (c.Refresh()) ToEngine(c, WM_SETREDRAW, 1, 0);
    return 0;
}

// The template arguments are the screen and printer variants of one part mask. The bar is asked
// twice, first for the font record and then for its source, and the source picks the mask. The
// record is refreshed after each question.
template <WPARAM Screen, WPARAM Printer> LRESULT FontCommand(RtcCall& c) {
    FontRecord font{};
    ToIconBar(c, ICBM_GETFONT, 0, reinterpret_cast<LPARAM>(&font));
    if (!c.Refresh()) return 0;
    const bool screen = ToIconBar(c, ICBM_GETFONTSOURCE) != 0;
    if (c.Refresh()) ToEngine(c, VXM_SETFONT, screen ? Screen : Printer, reinterpret_cast<LPARAM>(&font));
    return 0;
}

LRESULT TabKindCommand(RtcCall& c) {
    if (!c.rec->tabBarWindow) return 0;
    const auto kind = static_cast<uint8_t>(ToIconBar(c, ICBM_GETTABKIND));
    // The tab bar is tested again because asking the icon bar may have changed the record since
    // the test at the top.
    if (c.Refresh() && c.rec->tabBarWindow) SendMessage(c.rec->tabBarWindow, TABM_SETKIND, kind, 0);
    return 0;
}

const RtcMessageRow kIconBarRows[] = {
    {ICBN_STYLE, "style", StyleCommand, true},
    {ICBN_ALIGNMENT, "alignment", IconBarValue<ICBM_GETALIGNMENT, VXM_SETALIGNMENT>, true},
    {ICBN_SPACING, "spacing", IconBarValue<ICBM_GETSPACING, VXM_SETSPACING>, true},
    {ICBN_COLOR, "colour", ColourCommand, true},
    {ICBN_MARKS, "marks", MarksCommand, true},
    {ICBN_FACE, "face", FontCommand<kFaceScreen, kFacePrinter>, true},
    {ICBN_SIZE, "size", FontCommand<kSizeScreen, kSizePrinter>, true},
    {ICBN_DBLCLK, "font dialog", [](RtcCall& c) -> LRESULT { return RtcFontDialog(c.hwnd); }, true},
    {ICBN_TABKIND, "tab kind", TabKindCommand, true},
};

LRESULT ParagraphCommand(RtcCall& c) {
    return RtcParagraphDialog(c.hwnd);
}

const RtcMessageRow kRulerRows[] = {
    {RULN_LDBLCLK, "left double click", ParagraphCommand, true},
    {RULN_RDBLCLK, "right double click", ParagraphCommand, true},
};

LRESULT ToTabBar(const RtcCall& c, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    // Without a tab bar the answer is 0, which CurrentEntry takes as a null pointer, so the
    // handlers below stop there.
    return c.rec->tabBarWindow ? SendMessage(c.rec->tabBarWindow, msg, wParam, lParam) : 0;
}

// The bar keeps its answer in its own state: copied at once.
bool CurrentEntry(RtcCall& c, TabCurrentEntry* entry) {
    const auto* current = reinterpret_cast<const TabCurrentEntry*>(ToTabBar(c, TABM_GETCURRENT));
    // The refresh comes before the copy: the pointer leads into the tab bar's state, which goes
    // when the bar is destroyed.
    if (!current || !c.Refresh()) return false;
    std::memcpy(entry, current, sizeof *entry);
    return true;
}

// The bar gives the first key to its current entry. It uses the second only when that entry is the
// left bracket or the left indent, for the right bracket or the first-line indent.
void SetKeys(RtcCall& c, int32_t first, int32_t second) {
    const int32_t keys[2] = {first, second};
    if (c.Refresh()) ToTabBar(c, TABM_SETKEYS, 0, reinterpret_cast<LPARAM>(keys));
}

// The bar's OnPlace stores a new stop with key 0. The engine's answer to VXM_ADDTABSTOP is written
// back as its key, so that a later move or delete can name the stop.
LRESULT TabAdded(RtcCall& c) {
    const auto kind = static_cast<uint8_t>(ToTabBar(c, TABM_GETKIND));
    TabCurrentEntry entry{};
    if (!c.Refresh() || !CurrentEntry(c, &entry)) return 0;
    const auto key = static_cast<int32_t>(ToEngine(c, VXM_ADDTABSTOP, kind, entry.position));
    SetKeys(c, key, 0);
    return 0;
}

LRESULT TabMoved(RtcCall& c) {
    // NotifyTab packs the notification code into the high byte and the marker kind into the low
    // byte of this word.
    const auto kind = LOBYTE(HIWORD(c.lParam));
    TabCurrentEntry entry{};
    if (!CurrentEntry(c, &entry)) return 0;
    // Kinds 6, 7 and 9 change an indent; any other kind, the bracket markers included, goes to the
    // engine as a moved tab stop.
    if (kind == kTabKindLeftIndent || kind == kTabKindRightIndent || kind == kTabKindFirstLine) {
        IndentChange change{entry.position, entry.key, 0, kind};
        ToEngine(c, VXM_SETINDENT, 0, reinterpret_cast<LPARAM>(&change));
        SetKeys(c, change.key, change.companion);
        return 0;
    }
    // Goes in as position and old key. After the send both elements are read back as keys, so
    // move[0] no longer holds a position by then.
    int32_t move[2] = {entry.position, entry.key};
    ToEngine(c, VXM_MOVETABSTOP, 0, reinterpret_cast<LPARAM>(move));
    SetKeys(c, move[0], move[1]);
    return 0;
}

LRESULT TabRemoved(RtcCall& c) {
    TabCurrentEntry entry{};
    if (CurrentEntry(c, &entry)) ToEngine(c, VXM_DELETETABSTOP, 0, entry.key);
    return 0;
}

const RtcMessageRow kTabBarRows[] = {
    {TABN_ADDED, "added", TabAdded, true},
    {TABN_MOVED, "moved", TabMoved, true},
    {TABN_REMOVED, "removed", TabRemoved, true},
};

const RtcMessageTable kIconBarTable{kIconBarRows, static_cast<int>(std::size(kIconBarRows))};
const RtcMessageTable kRulerTable{kRulerRows, static_cast<int>(std::size(kRulerRows))};
const RtcMessageTable kTabBarTable{kTabBarRows, static_cast<int>(std::size(kTabBarRows))};

} // namespace

// RtcToolWindowCommand treats an id that is neither the ruler's nor the tab bar's as the icon
// bar's, so ids have to pass this test first.
bool RtcIsToolWindowCommand(WPARAM id) {
    return id == kControlIconBarId || id == kControlRulerId || id == kControlTabBarId;
}

LRESULT RtcToolWindowCommand(RtcCall& c) {
    const WORD code = HIWORD(c.lParam);
    if (c.wParam == kControlTabBarId) {
        // Only the tab bar carries a marker kind in the low byte, so its rows are found by the
        // high byte; the ruler and icon bar rows match the whole word.
        const RtcMessageRow* row = kTabBarTable.Find(HIBYTE(code));
        return row ? row->handler(c) : 0;
    }
    if (c.wParam == kControlRulerId) {
        const RtcMessageRow* row = kRulerTable.Find(code);
        return row ? row->handler(c) : 0;
    }
    const RtcMessageRow* row = kIconBarTable.Find(code);
    const LRESULT answer = row && c.rec->iconBarWindow ? row->handler(c) : 0;
    // Icon bar commands end with the focus in the engine window, even when no row matched. Ruler
    // and tab bar commands return earlier and leave the focus alone.
    if (c.Refresh()) SetFocus(c.rec->engineWindow);
    return answer;
}

// Asks the engine for the font source, the font and the view flag, runs the dialog, then writes
// the flag, reloads the icon bar's fonts and sets the font. The record is looked up again before
// each of these sends, since the one before may have ended the control. Once the dialog is
// confirmed and the control found, the answer is 1 even if a later lookup fails.
int16_t RtcFontDialog(HWND control) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return 0;
    const HWND engine = rec->engineWindow;
    RtcFontDialogData data{};
    // The source decides both which font is fetched here and which whole-record mask is sent at
    // the end, so the two stay matched.
    data.source = static_cast<uint16_t>(SendMessage(engine, VXM_ISSCREENFONT, static_cast<WPARAM>(-1), 0));
    SendMessage(engine, data.source ? VXM_GETSCREENFONT : VXM_GETPRINTERFONT, static_cast<WPARAM>(-1),
                reinterpret_cast<LPARAM>(&data.font));
    data.screenFonts = static_cast<uint16_t>(SendMessage(engine, VXM_GETVIEWFLAG1000, 0, 0));
    if (FONTDIALOGBOX(GetActiveWindow(), &data) != 1) return 0;
    // The dialog's own loop may have seen the control go.
    if (!(rec = RtcGetControlRecord(control))) return 0;
    SendMessage(rec->engineWindow, VXM_SETVIEWFLAG1000, data.screenFonts, 0);
    if ((rec = RtcGetControlRecord(control)) && rec->iconBarWindow)
        SendMessage(rec->iconBarWindow, ICBM_RELOADFONTS, data.screenFonts, 0);
    if ((rec = RtcGetControlRecord(control)))
        SendMessage(rec->engineWindow, VXM_SETFONT, data.source ? kWholeScreen : kWholePrinter,
                    reinterpret_cast<LPARAM>(&data.font));
    return 1;
}

// Only the engine window is passed in and only the dialog's answer comes back; nothing is sent to
// the engine here afterwards.
int16_t RtcParagraphDialog(HWND control) {
    const RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return 0;
    RtcParagraphDialogData data{};
    data.engineWindow = rec->engineWindow;
    return PARAGRAPHDIALOGBOX(GetActiveWindow(), &data);
}

} // namespace kw::rtc
