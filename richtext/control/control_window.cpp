// RTC_WNDPROC: the frame of every call, the standard window and edit-control messages, the
// tabular engine's messages of a report body and the popup commands.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "richtext/control/attributes.h"
#include "richtext/control/binding.h"
#include "richtext/control/control_messages.h"
#include "richtext/control/dialogs/file_dialogs.h"
#include "richtext/control/documents.h"
#include "richtext/control/field_workers.h"
#include "richtext/control/input_fields.h"
#include "richtext/control/print_document.h"
#include "richtext/control/property_sheets.h"
#include "richtext/control/preview_mode.h"
#include "richtext/control/scrolling.h"
#include "richtext/control/selection.h"
#include "richtext/control/window_rows.h"
#include "richtext/engine/engine_messages.h"

namespace kw::rtc {

using namespace win16;

namespace {

// The 18-byte block the tabular engine's filters take; the frame only hands it over.
struct FilterBlock {
    uint8_t bytes[18];
};

// A parent may destroy the control from inside an event: the record and its pool then stay
// until the outermost call on that window returns.
struct Nesting {
    // The number of RTC_WNDPROC calls now running for the window, nested ones included.
    int depth = 0;
    // Set by Destroy and freed when depth returns to 0; null while the control lives.
    RtcControlRecord* doomed = nullptr;
};
// An entry exists just while a call on its window is running. The map has no lock, so these calls
// must not run on several threads at once.
std::unordered_map<HWND, Nesting>& Calls() {
    static std::unordered_map<HWND, Nesting> calls;
    return calls;
}

class CallGuard {
public:
    explicit CallGuard(HWND hwnd) : hwnd_(hwnd) { ++Calls()[hwnd].depth; }
    // Looks the entry up again because nested calls on other windows may have rehashed the map. If
    // a WM_SETFOCUS call at depth 1 leads to WM_DESTROY at depth 2, the inner guard only drops to
    // 1 and the outer one frees the record.
    ~CallGuard() {
        auto it = Calls().find(hwnd_);
        if (--it->second.depth > 0) return;
        RtcControlRecord* doomed = it->second.doomed;
        // The entry goes before the record is freed, so a window that later gets the same handle
        // starts with a clean count.
        Calls().erase(it);
        if (doomed) RtcFreeControlRecord(doomed);
    }
    // A copy would lower the depth a second time and could free a record still in use.
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;

private:
    HWND hwnd_;
};

// Needs a live record; after anything that can run the parent's code, call c.Refresh() before
// using this again.
LRESULT ToEngine(const RtcCall& c, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessage(c.rec->engineWindow, msg, wParam, lParam);
}

LRESULT PassToEngine(RtcCall& c) {
    return ToEngine(c, c.msg, c.wParam, c.lParam);
}

// The record is only marked here, since outer calls on this window may still hold it; the last
// CallGuard frees it. Clearing c.rec keeps the rest of this call from using it.
LRESULT Destroy(RtcCall& c) {
    RtcDestroyControl(c.hwnd, c.rec);
    Calls()[c.hwnd].doomed = c.rec;
    c.rec = nullptr;
    return 0;
}

LRESULT Size(RtcCall& c) {
    RtcLayoutChildren(c.hwnd, c.rec);
    // A width of 0 is sent only with word wrap on and keepTextWidth off; otherwise the text width
    // in force survives the resize.
    if (RtcGetAttribute(c.hwnd, RTCA_WORDWRAP) && !c.rec->keepTextWidth)
        ToEngine(c, VXM_SETTEXTWIDTH, 0, 0);
    // A report gets wParam, the new width and the new height as event arguments 0 to 2, then the
    // event. If the first argument is refused, no resize event is raised.
    if (c.report && gfe_set_event_arg(c.hwnd, 0, static_cast<int32_t>(c.wParam))) {
        gfe_set_event_arg(c.hwnd, 1, LOWORD(c.lParam));
        gfe_set_event_arg(c.hwnd, 2, HIWORD(c.lParam));
        gfe_trigger_event(c.hwnd, RTCE_RESIZE);
    }
    return 0;
}

LRESULT SetFocusRow(RtcCall& c) {
    const HWND engine = c.rec->engineWindow;
    SetFocus(engine);
    // Moving the focus, like the repaint below, can run code that destroys the control, so the
    // record is looked up again after each.
    if (!c.Refresh()) return 0;
    InvalidateRect(engine, nullptr, TRUE);
    UpdateWindow(engine);
    if (!c.Refresh()) return 0;
    if (c.report) return gfe_trigger_event(c.hwnd, RTCE_GETFOCUS);
    // A standalone control only notes the event; RTC_WNDPROC sends it to the parent after the
    // handler returns. A report triggers its own event directly instead.
    c.event = RTCN_GETFOCUS;
    return 0;
}

LRESULT KillFocusRow(RtcCall& c) {
    if (c.report) return gfe_trigger_event(c.hwnd, RTCE_LOSEFOCUS);
    c.event = RTCN_LOSEFOCUS;
    return 0;
}

// Copies at most size - 1 bytes of the selection and a NUL; nothing at all into a buffer of 0.
LRESULT GetTextRow(RtcCall& c) {
    auto* buffer = reinterpret_cast<char*>(c.lParam);
    const auto size = static_cast<uint32_t>(c.wParam);
    if (!buffer || size == 0) return 0;
    buffer[0] = 0;
    // The engine fills in a global handle, which belongs to this function and is freed below even
    // if it cannot be locked.
    HGLOBAL block = 0;
    if (!ToEngine(c, VXM_GETSELECTIONTEXT, 0, reinterpret_cast<LPARAM>(&block)) || !block) return 0;
    uint32_t copied = 0;
    if (const auto* text = static_cast<const char*>(GlobalLock(block))) {
        // One byte is kept for the NUL: a selection of 10 bytes with a size of 5 copies 4, puts
        // the NUL at index 4 and returns 4.
        copied = static_cast<uint32_t>(std::min<size_t>(std::strlen(text), size - 1));
        std::memcpy(buffer, text, copied);
        buffer[copied] = 0;
        GlobalUnlock(block);
    }
    GlobalFree(block);
    return static_cast<LRESULT>(copied);
}

LRESULT CtlColorRow(RtcCall& c) {
    // The high word holds the type of control being coloured; only type 0 gets the background
    // brush, the others get 0.
    return HIWORD(c.lParam) == 0 ? static_cast<LRESULT>(c.rec->backBrush) : 0;
}

LRESULT MinMaxRow(RtcCall& c) {
    // Makes RTC_WNDPROC return at once, without an event or the report's postfilter. The message
    // arrives even before WM_CREATE, which is why its row needs no record.
    c.direct = true;
    if (auto* info = reinterpret_cast<MINMAXINFO*>(c.lParam)) {
        info->ptMinTrackSize = {0, 0};
        info->ptMaxTrackSize = {32767, 32767};
    }
    return 0;
}

// Declared ahead because kWindowRows refers to it, while its body needs the popup table defined
// further down.
LRESULT CommandRow(RtcCall& c);

// The rtcSelectText worker as the edit and private messages use it.
LRESULT SelectRange(RtcCall& c, WPARAM column, LPARAM line) {
    SetFocus(c.rec->engineWindow);
    // The focus change may have destroyed the control, and so may the selection message after it.
    if (!c.Refresh()) return 0;
    ToEngine(c, VXM_SELECTRANGE, column, line);
    if (!c.Refresh()) return 0;
    return RtcSelectedLength(c.hwnd);
}

// Copies at most as many bytes as the buffer's first word allows, as an edit control does; a NUL
// only where there is room for it.
LRESULT GetLineRow(RtcCall& c) {
    auto* buffer = reinterpret_cast<char*>(c.lParam);
    if (!buffer) return 0;
    uint16_t size = 0;
    // The size must be read before the text overwrites it; memcpy copes with a buffer at an odd
    // address.
    std::memcpy(&size, buffer, sizeof size);
    char* line = RtcTextLineWorker(c.hwnd, c.rec->pool, c.rec->group);
    if (!line) return 0;
    // For the line "abc", a size of 3 copies three bytes with no NUL, a size of 4 adds the NUL,
    // and a size of 0 writes nothing.
    const size_t copied = std::min<size_t>(std::strlen(line), size);
    std::memcpy(buffer, line, copied);
    if (copied < size) buffer[copied] = 0;
    // The line is pool memory: freed singly while the control lives, otherwise released with the
    // whole pool.
    if (c.Refresh()) RtcPoolFree(c.rec, line);
    return static_cast<LRESULT>(copied);
}

const RtcMessageRow kWindowRows[] = {
    {WM_DESTROY, "WM_DESTROY", Destroy, true},
    {WM_SIZE, "WM_SIZE", Size, true},
    {WM_SETFOCUS, "WM_SETFOCUS", SetFocusRow, true},
    {WM_KILLFOCUS, "WM_KILLFOCUS", KillFocusRow, true},
    {WM_GETTEXT, "WM_GETTEXT", GetTextRow, true},
    {WM_GETTEXTLENGTH, "WM_GETTEXTLENGTH", PassToEngine, true},
    {WM_ENDSESSION, "WM_ENDSESSION", PassToEngine, true},
    {WM_WININICHANGE, "WM_WININICHANGE", PassToEngine, true},
    {WM_KEYDOWN, "WM_KEYDOWN", PassToEngine, true},
    {WM_KEYUP, "WM_KEYUP", PassToEngine, true},
    {WM_CHAR, "WM_CHAR", PassToEngine, true},
    {WM_CUT, "WM_CUT", PassToEngine, true},
    {WM_COPY, "WM_COPY", PassToEngine, true},
    {WM_PASTE, "WM_PASTE", PassToEngine, true},
    {WM_CLEAR, "WM_CLEAR", PassToEngine, true},
    {WM_ERASEBKGND, "WM_ERASEBKGND", [](RtcCall&) -> LRESULT { return 0; }, false},
    {WM_CTLCOLOR, "WM_CTLCOLOR", CtlColorRow, true},
    {WM_GETMINMAXINFO, "WM_GETMINMAXINFO", MinMaxRow, false},
    {WM_COMMAND, "WM_COMMAND", CommandRow, true},
    {EM_GETSEL, "EM_GETSEL",
     [](RtcCall& c) -> LRESULT {
         // The start is given as 0 and the selected length as the end: five selected characters
         // give 0x00050000.
         return static_cast<LRESULT>(MAKELONG(0, static_cast<WORD>(RtcSelectedLength(c.hwnd))));
     },
     true},
    {EM_SETSEL, "EM_SETSEL", [](RtcCall& c) { return SelectRange(c, HIWORD(c.lParam), LOWORD(c.lParam)); },
     true},
    {EM_GETLINECOUNT, "EM_GETLINECOUNT",
     [](RtcCall& c) -> LRESULT { return static_cast<int16_t>(ToEngine(c, VXM_GETLINECOUNT)); }, true},
    {EM_LINELENGTH, "EM_LINELENGTH", [](RtcCall& c) -> LRESULT { return RtcLineLengthWorker(c.hwnd); }, true},
    {EM_REPLACESEL, "EM_REPLACESEL",
     [](RtcCall& c) -> LRESULT {
         RtcReplaceTextWorker(c.hwnd, reinterpret_cast<const char*>(c.lParam));
         return 0;
     },
     true},
    {EM_GETLINE, "EM_GETLINE", GetLineRow, true},
    {EM_CANUNDO, "EM_CANUNDO", [](RtcCall& c) { return ToEngine(c, VXM_CANUNDO); }, true},
    {EM_UNDO, "EM_UNDO",
     [](RtcCall& c) -> LRESULT {
         ToEngine(c, VXM_UNDO, 0, 0);
         return 0;
     },
     true},
    {EM_LINEFROMCHAR, "EM_LINEFROMCHAR", [](RtcCall& c) -> LRESULT { return RtcSelectedLine(c.hwnd) - 1; },
     true},
};

// The tabular engine's messages to a report body.
LRESULT PassToGridform(RtcCall& c) {
    return CallWindowProc(reinterpret_cast<WNDPROC>(gfe_window_proc), c.hwnd, c.msg, c.wParam, c.lParam);
}

// The report prints its body on a context of its own and takes it back when told it is done.
LRESULT PrintOnReportContext(RtcCall& c) {
    // The tabular engine sees the message first and answers with the context to print on. That
    // call may destroy the control, hence the check before the setup is fetched.
    const HDC dc = static_cast<HDC>(PassToGridform(c));
    if (!c.Refresh()) return 0;
    RtcPrintSetup setup{};
    gfe_get_print_info(c.hwnd, &setup);
    // A nonzero lParam suppresses the dialog whatever wParam says; otherwise wParam decides.
    const int16_t noDialog = c.lParam ? 1 : static_cast<int16_t>(c.wParam);
    const LRESULT result = RtcPrintDocument(c.hwnd, dc, &setup, noDialog);
    gfe_print_message_done(c.hwnd);
    return result;
}

LRESULT ColumnsChanged(RtcCall& c) {
    const LRESULT answer = PassToGridform(c);
    // Only a positive answer rebinds the columns. The same window is passed twice because a report
    // body is both the control and the report.
    if (answer > 0 && c.Refresh()) {
        c.rec->columnsBound = 1;
        c.rec->gridformOptions = gfe_get_options(c.hwnd);
        RtcBindGridformColumns(c.hwnd, c.hwnd, c.rec, 0);
    }
    return answer;
}

// wParam 0 asks for the field's column and 1 for its name; 0 is also the answer when the caret is
// in no field. The name is a pointer to pool text, so it lasts no longer than the control's pool.
LRESULT CaretFieldRow(RtcCall& c) {
    const uint16_t id = RtcCaretField(c.rec);
    if (!id) return 0;
    if (c.wParam == 0) return RtcInputFieldColumn(c.rec, id);
    if (c.wParam == 1) return reinterpret_cast<LRESULT>(RtcCaretFieldName(c.rec));
    return 0;
}

LRESULT CurrentRow(RtcCall& c) {
    return c.rec->currentRow;
}

LRESULT MinusOne(RtcCall&) {
    return -1;
}

// The tabular engine's answer is dropped; row 1 is shown.
LRESULT PassThenFirstRow(RtcCall& c) {
    PassToGridform(c);
    if (c.Refresh()) RtcScrollToRowWorker(c.hwnd, 1);
    return 0;
}

LRESULT ShowRowMessage(RtcCall& c) {
    // Borrows the private message's own handler with the same parameters, so both messages behave
    // alike.
    const RtcMessageRow* show = RtcPrivateMessages().Find(RTCM_SCROLLTOROW);
    return show ? show->handler(c) : 0;
}

// Makes a table handler from a worker that needs nothing but the window; the worker is a template
// argument, so each use is a plain function with no captured state.
template <int32_t (*W)(HWND)> LRESULT ControlWorker(RtcCall& c) {
    return W(c.hwnd);
}

// FindRow looks here for numbers 1303 to 1357 and nowhere else, so one without a row, such as
// 1324, goes to DefWindowProc. Standalone controls use these rows too. Rows marked false also work
// before a record exists.
const RtcMessageRow kTabularRows[] = {
    {1303, "GF_PRINT", PrintOnReportContext, true},
    {1304, "GF_1304", PassToGridform, false},
    {1305, "GF_1305", PassToGridform, false},
    {1306, "GF_COLUMNSCHANGED", ColumnsChanged, true},
    {1307, "GF_GOTOROW", [](RtcCall& c) -> LRESULT { return RtcGoToRow(c.hwnd, c.rec, static_cast<int32_t>(c.lParam)); },
     true},
    {1308, "GF_1308", PassThenFirstRow, true},
    {1309, "GF_1309", PassToGridform, false},
    {1310, "GF_1310", PassThenFirstRow, true},
    {1311, "GF_1311", PassToGridform, false},
    {1312, "GF_SETROW",
     [](RtcCall& c) -> LRESULT { return RtcSetRowFromGridform(c.hwnd, c.rec, c.lParam); }, true},
    {1313, "GF_CURRENTROW", CurrentRow, true},
    {1314, "GF_CARETFIELD", CaretFieldRow, true},
    {1315, "GF_SHOWROW", ShowRowMessage, true},
    {1316, "GF_NEXTROW", ControlWorker<RtcScrollNextRowWorker>, true},
    {1317, "GF_PRIORROW", ControlWorker<RtcScrollPriorRowWorker>, true},
    {1318, "GF_NEXTPAGE", ControlWorker<RtcScrollNextPageWorker>, true},
    {1319, "GF_PRIORPAGE", ControlWorker<RtcScrollPriorPageWorker>, true},
    {1320, "GF_ROWCOUNT", PassToGridform, false},
    {1321, "GF_1321", PassToGridform, false},
    {1322, "GF_1322", PassToGridform, false},
    {1323, "GF_1323", PassToGridform, false},
    {1328, "GF_1328", PassToGridform, false},
    {1329, "GF_CLEARROW",
     [](RtcCall& c) -> LRESULT {
         // The tabular engine handles the message first, then the fields on screen follow; its
         // answer is kept even if the control went away meanwhile.
         const LRESULT answer = PassToGridform(c);
         if (c.Refresh()) RtcClearInputFields(c.hwnd, c.rec);
         return answer;
     },
     true},
    {1330, "GF_FORMATSCHANGED",
     [](RtcCall& c) -> LRESULT {
         const LRESULT answer = PassToGridform(c);
         if (c.Refresh()) RtcApplyFieldFormats(c.hwnd, c.rec);
         return answer;
     },
     true},
    {1334, "GF_CURRENTROW2", CurrentRow, true},
    {1335, "GF_CARETFIELD2", CaretFieldRow, true},
    {1336, "GF_CURRENTROW3", CurrentRow, true},
    {1337, "GF_ISCURRENTROW",
     [](RtcCall& c) -> LRESULT { return c.lParam == c.rec->currentRow ? 1 : 0; }, true},
    {1338, "GF_ENTER",
     [](RtcCall& c) -> LRESULT {
         if (RtcCaretField(c.rec)) ToEngine(c, WM_KEYDOWN, VK_RETURN, 0);
         return 0;
     },
     true},
    {1339, "GF_1339", PassToGridform, false},
    {1340, "GF_1340", PassToGridform, false},
    {1341, "GF_1341", PassToGridform, false},
    {1343, "GF_1343", MinusOne, false},
    {1344, "GF_1344", MinusOne, false},
    {1345, "GF_1345", MinusOne, false},
    {1353, "GF_BODYWINDOW", [](RtcCall& c) -> LRESULT { return c.hwnd; }, false},
    {1357, "GF_TESTCOLUMNITEMS", [](RtcCall& c) -> LRESULT { return RtcTestColumnItems(c.hwnd, c.rec); },
     true},
};

LRESULT InsertFileCommand(RtcCall& c) {
    // A window that still held the mouse would keep the clicks meant for the file dialog.
    ReleaseCapture();
    char path[256] = {};
    const int16_t chosen = RtcAskFileName(c.rec->libraryInstance, c.hwnd, path);
    if (!chosen) return 0;
    // Room for three characters and the NUL. With the extension lowered, "RTF" and "rtf" both
    // select the RTF format, and any other or none is read as plain text.
    char extension[4] = {};
    RtcFileExtension(path, extension);
    AnsiLower(extension);
    const int16_t format = std::strcmp(extension, "rtf") == 0 ? kFormatRtf : kFormatText;
    RtcInsertDocument(c.hwnd, path, 0, format);
    return chosen;
}

// In an input field the field goes; in the painter its computation goes first.
LRESULT ClearCommand(RtcCall& c) {
    if (!RtcCaretField(c.rec)) {
        ToEngine(c, WM_CLEAR);
        return 0;
    }
    if (c.rec->painterContext) {
        // The name must be fetched while the caret field still exists, so the painter is told
        // before the field is deleted.
        if (char* name = RtcCaretFieldName(c.rec)) {
            RtcCallPainter(c.rec, kPainterDeleteCompute, reinterpret_cast<intptr_t>(name));
            // The painter call can destroy the control; then the name goes with the pool and no
            // field is left to delete.
            if (!c.Refresh()) return 0;
            RtcPoolFree(c.rec, name);
        }
    }
    RtcDeleteCurrentFieldWorker(c.hwnd);
    return 0;
}

// A menu without the item counts as one whose item carried the mark.
LRESULT HeadFootCommand(RtcCall& c) {
    // GetMenuState answers -1 for a missing item; that value has all bits set, so it is tested
    // apart before the check mark is read or changed.
    const UINT state = GetMenuState(c.rec->popupMenu, kCommandHeadFoot, MF_BYCOMMAND);
    const bool marked = state == static_cast<UINT>(-1) || (state & MF_CHECKED);
    if (state != static_cast<UINT>(-1))
        CheckMenuItem(c.rec->popupMenu, kCommandHeadFoot, MF_BYCOMMAND | (marked ? MF_UNCHECKED : MF_CHECKED));
    // The choice follows the mark as it was before the toggle: a marked item hides header and
    // footer, an unmarked one shows them.
    return RtcShowHeadFootWorker(c.hwnd, marked ? 0 : 1);
}

// Keyed by command id, not by message. CommandRow calls these handlers without testing
// needsRecord, which holds because its own row already requires a record.
const RtcMessageRow kPopupRows[] = {
    {kCommandClear, "Clear", ClearCommand, true},
    {kCommandHeadFoot, "Header and Footer", HeadFootCommand, true},
    {kCommandScrollDown, "Scroll Down", [](RtcCall& c) -> LRESULT { return RtcScrollWorker(c.hwnd, 10); }, true},
    {kCommandNextPage, "Next Page", ControlWorker<RtcScrollNextPageWorker>, true},
    {kCommandNextRow, "Next Row", ControlWorker<RtcScrollNextRowWorker>, true},
    {kCommandCut, "Cut", [](RtcCall& c) { return ToEngine(c, WM_CUT); }, true},
    {kCommandCopy, "Copy", [](RtcCall& c) { return ToEngine(c, WM_COPY); }, true},
    {kCommandPaste, "Paste", [](RtcCall& c) { return ToEngine(c, WM_PASTE); }, true},
    {kCommandInsertFile, "Insert File", InsertFileCommand, true},
    {kCommandProperties, "Properties", [](RtcCall& c) -> LRESULT { return RtcShowSelectionSheet(c.hwnd); }, true},
};

const RtcMessageTable kWindowTable{kWindowRows, static_cast<int>(std::size(kWindowRows))};
const RtcMessageTable kTabularTable{kTabularRows, static_cast<int>(std::size(kTabularRows))};
const RtcMessageTable kPopupTable{kPopupRows, static_cast<int>(std::size(kPopupRows))};

// The sender's id is in wParam. For the engine the high word of lParam is the notification code;
// other ids are tried as tool window commands, then as popup commands, and an unknown one answers
// 0.
LRESULT CommandRow(RtcCall& c) {
    if (c.wParam == kControlEngineId) {
        const RtcMessageRow* row = RtcNotifications().Find(HIWORD(c.lParam));
        return row ? row->handler(c) : 0;
    }
    if (RtcIsToolWindowCommand(c.wParam)) return RtcToolWindowCommand(c);
    if (const RtcMessageRow* row = kPopupTable.Find(static_cast<UINT>(c.wParam))) return row->handler(c);
    return 0;
}

const RtcMessageRow* FindRow(UINT msg) {
    // The tabular range is tested first and its result is final, so a private message numbered
    // within 1303 to 1357 would never be found.
    if (msg >= 1303 && msg <= 1357) return kTabularTable.Find(msg);
    if (const RtcMessageRow* row = kWindowTable.Find(msg)) return row;
    return RtcPrivateMessages().Find(msg);
}

} // namespace

LRESULT RtcSendEvent(RtcCall& c, uint16_t event) {
    // Packed as a 16-bit child notification: the control's id in wParam, its handle in the low
    // word of lParam and the event in the high word.
    const LRESULT answer = SendMessage(static_cast<HWND>(GetWindowWord(c.hwnd, GWW_HWNDPARENT)), WM_COMMAND,
                                       GetWindowWord(c.hwnd, GWW_ID), static_cast<LPARAM>(MAKELONG(c.hwnd, event)));
    // Cleared after the parent has read them, so that the next event does not carry old arguments;
    // skipped if the parent destroyed the control.
    if (c.Refresh()) std::memset(c.rec->eventArgs, 0, sizeof c.rec->eventArgs);
    return answer;
}

// True while a destroyed control's record still waits for an outer call on its window to return.
bool RtcHasHeldRecords() {
    for (const auto& [hwnd, nesting] : Calls())
        if (nesting.doomed) return true;
    return false;
}

const RtcMessageTable& RtcWindowMessages() {
    return kWindowTable;
}
const RtcMessageTable& RtcTabularMessages() {
    return kTabularTable;
}
const RtcMessageTable& RtcPopupCommands() {
    return kPopupTable;
}

LRESULT RTC_WNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Must come before anything else, so that even a control destroyed during WM_CREATE keeps its
    // memory until this call ends.
    CallGuard guard(hwnd);
    if (msg == WM_CREATE)
        return RtcCreateControl(hwnd, wParam, reinterpret_cast<const CREATESTRUCT*>(lParam),
                                static_cast<HINSTANCE>(GetWindowWord(hwnd, GWW_HINSTANCE)));
    RtcCall c{hwnd, RtcGetControlRecord(hwnd), msg, wParam, lParam, false};
    // Copied out of the record now, because the handler may destroy the control and the postfilter
    // decision below still needs it.
    c.report = c.rec && c.rec->gridformMode;
    FilterBlock filter{};
    // A nonzero answer means the report has consumed the message: no handler and no postfilter
    // runs, and the result is -1.
    if (c.report && gfe_prefilter(hwnd, &filter)) return -1;
    const RtcMessageRow* row = FindRow(msg);
    if (!row) return DefWindowProc(hwnd, msg, wParam, lParam);
    if (row->needsRecord && !c.rec) return 0;
    LRESULT result = row->handler(c);
    if (c.direct) return result;
    // The parent's answer replaces the handler's result. No event is sent if the handler left the
    // control destroyed.
    if (c.event && c.Refresh()) result = RtcSendEvent(c, c.event);
    // Gets the same block the prefilter filled, so the two calls work as a pair around the
    // handler.
    if (c.report) gfe_postfilter(hwnd, &filter);
    return result;
}

} // namespace kw::rtc
