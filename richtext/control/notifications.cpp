// The engine's notifications to the frame: events to the parent of a standalone control, script
// events of a report body, the painter's click block and status texts.
#include <cstring>

#include "richtext/control/attributes.h"
#include "richtext/control/binding.h"
#include "richtext/control/control_messages.h"
#include "richtext/control/input_fields.h"
#include "richtext/control/selection.h"
#include "richtext/control/tool_messages.h"
#include "richtext/control/window_rows.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/store/font_table.h"
#include "richtext/store/utilities.h"
#include "richtext/store/notify.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Resource numbers of the status texts PainterClick loads; RtcSelectionStatusText uses the last
// two as well.
constexpr UINT kStringColumn = 533, kStringBitmapSelected = 534, kStringNothingSelected = 536,
               kStringTextSelected = 537;

#pragma pack(push, 1)
// One-byte packing fixes the layout: 2 bytes of handle, 2 of column, 4 of line, 50 of LOGFONT, two
// 4-byte colours and four words make the 74 that the assertion below holds it to. A new or widened
// member breaks that sum.
struct RtcClickBlock {
    HWND control;
    uint16_t caretColumn;
    uint32_t caretLine;
    LOGFONT font;
    uint32_t backColor;
    uint32_t textColor;
    uint16_t alignment;
    uint16_t reserved;
    uint16_t gap;
    uint16_t inInputField;
};
#pragma pack(pop)
static_assert(sizeof(RtcClickBlock) == 74);

// Error numbers of RTCN_ERROR by engine code; 0 where the code is no error.
constexpr int16_t kErrorNumbers[17] = {0, 1, 3, 0, 5, 6, 9, 10, 11, 12, 13, 8, 0, 4, 7, 14, 2};

// The low word of lParam is the window that sent the notification and the high word is its code,
// so the rows put their questions to the sender and not to rec->engineWindow.
HWND Notifier(const RtcCall& c) {
    return static_cast<HWND>(LOWORD(c.lParam));
}

LRESULT FromNotifier(const RtcCall& c, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessage(Notifier(c), msg, wParam, lParam);
}

// Reads c.rec, so a row that has sent messages must call Refresh first. Without an icon bar the
// answer is 0.
LRESULT ToIconBar(const RtcCall& c, UINT msg, WPARAM wParam, LPARAM lParam) {
    return c.rec->iconBarWindow ? SendMessage(c.rec->iconBarWindow, msg, wParam, lParam) : 0;
}

void SetFirstArg(RtcControlRecord* rec, int32_t value) {
    std::memcpy(rec->eventArgs, &value, sizeof value);
}

// A text does not fit a 32-bit slot here: it takes the first 8 bytes.
void SetTextArg(RtcControlRecord* rec, const char* text) {
    // Copies the pointer and not the characters, so the text must stay allocated until the event
    // has been handled.
    std::memcpy(rec->eventArgs, &text, sizeof text);
}

// For notifications that mean something to a standalone control only; in a report the row answers
// 0 and raises nothing. Setting c.event sends nothing by itself, it just leaves the event number
// in the call.
template <uint16_t Event> LRESULT Standalone(RtcCall& c) {
    if (!c.report) c.event = Event;
    return 0;
}

// The notification code is used unchecked as the index into the 17 error numbers, so only codes 0
// to 16 may be routed here. Code 11, for example, yields error 8.
LRESULT ErrorRow(RtcCall& c) {
    if (c.report) return 0;
    SetFirstArg(c.rec, kErrorNumbers[HIWORD(c.lParam)]);
    c.event = RTCN_ERROR;
    return 0;
}

// The word is selected before the event goes out, so a handler already finds the selection in
// place. The message can run foreign code, hence the Refresh before c.rec is used again.
LRESULT DoubleClickRow(RtcCall& c) {
    SendMessage(c.rec->engineWindow, VXM_SELECTWORD, 0, 0);
    if (!c.Refresh()) return 0;
    if (!c.report) {
        c.event = RTCN_DOUBLECLICKED;
        return 0;
    }
    const auto* caret = reinterpret_cast<const TextPos*>(SendMessage(c.rec->engineWindow, VXM_GETCARETPOS, 0, 0));
    const int32_t column = caret ? caret->wColumn : 0, line = caret ? static_cast<int32_t>(caret->dwLine) : 0;
    return RtcReportEvent(c.hwnd, RTCE_DOUBLECLICKED, {column, line, c.rec->currentRow, 0});
}

// Lets a bound report column accept or refuse the text of the field being left. Standalone
// controls, unbound reports and fields without a column accept without writing anything.
LRESULT FieldTakenRow(RtcCall& c) {
    const auto handle = static_cast<HGLOBAL>(FromNotifier(c, VXM_GETNOTIFYARG164));
    if (!c.Refresh()) return 0;
    bool accept = true;
    if (c.report && c.rec->bindingActive) {
        const uint16_t id = RtcCaretField(c.rec);
        const int16_t column = id ? RtcInputFieldColumn(c.rec, id) : 0;
        if (column > 0) {
            // The text is needed only while the column is written, so the handle stays locked just
            // that long. A failed lock is written as an empty text.
            const auto* text = static_cast<const char*>(GlobalLock(handle));
            accept = RtcWriteColumnData(c.hwnd, c.rec, column, id, text ? text : "", 1, 0) != 0;
            GlobalUnlock(handle);
            if (!c.Refresh()) return 0;
        }
    }
    // The answer travels back as a pointer and has to outlive this call, so it comes from the
    // control's pool and not from the stack. Its first word is the text handle, or 0 for a
    // refusal; the second stays 0.
    auto* answer = static_cast<uint16_t*>(vm_mem_alloc(c.rec->pool, 4, c.rec->group));
    if (!answer) return 0;
    answer[0] = accept ? handle : 0;
    answer[1] = 0;
    return reinterpret_cast<LRESULT>(answer);
}

// Moves the tab bar and the ruler by the same delta so that both stay aligned with the text, then
// reports the change of view. The notifier is asked for both values before any other window is
// messaged.
LRESULT HScrollRow(RtcCall& c) {
    const LRESULT delta = FromNotifier(c, VXM_GETHSCROLLDELTA);
    const auto argument = static_cast<int32_t>(FromNotifier(c, VXM_GETNOTIFYARG180));
    if (!c.Refresh()) return 0;
    if (c.rec->tabBarWindow) SendMessage(c.rec->tabBarWindow, TABM_SCROLL, static_cast<WPARAM>(delta), 0);
    if (c.Refresh() && c.rec->rulerWindow) SendMessage(c.rec->rulerWindow, RULM_SCROLL, static_cast<WPARAM>(delta), 0);
    if (!c.Refresh()) return 0;
    if (c.report) return RtcReportEvent(c.hwnd, RTCE_VIEWCHANGED, {argument});
    c.event = RTCN_VIEWCHANGED;
    return 0;
}

// In a running report, raises a focus change only when the caret reaches another column: going
// from column 3 to plain text gives column 0 and fires, and a second notification for column 0
// ends at the comparison. A standalone control or the painter gets the field's name instead, or a
// null pointer outside a field.
LRESULT FieldActivateRow(RtcCall& c) {
    const uint16_t id = RtcCaretField(c.rec);
    if (c.report && !c.rec->painterContext) {
        const int16_t column = id ? RtcInputFieldColumn(c.rec, id) : 0;
        if (column == c.rec->currentColumn) return 0;
        // Stored ahead of the trigger, so a notification that arrives while the event runs finds
        // the new column and does not fire again.
        c.rec->currentColumn = column;
        if (column > 0)
            gfe_set_event_column(c.hwnd, 1, c.rec->gridformObject, column);
        else
            gfe_set_event_arg(c.hwnd, 1, 0);
        gfe_set_event_arg(c.hwnd, 0, c.rec->currentRow);
        return gfe_trigger_event(c.hwnd, RTCE_ITEMFOCUSCHANGED);
    }
    SetTextArg(c.rec, id ? RtcCaretFieldName(c.rec) : nullptr);
    c.event = RTCN_INPUTFIELDSELECTED;
    return 0;
}

LRESULT FocusRow(RtcCall& c) {
    const bool gained = HIWORD(c.lParam) == VXN_SETFOCUS;
    if (c.report) return gfe_trigger_event(c.hwnd, gained ? RTCE_GETFOCUS : RTCE_LOSEFOCUS);
    c.event = gained ? RTCN_GETFOCUS : RTCN_LOSEFOCUS;
    return 0;
}

LRESULT RulerRow(RtcCall& c) {
    const auto copy = static_cast<HGLOBAL>(FromNotifier(c, VXM_GETNOTIFYDWORD44));
    if (!c.Refresh() || !c.rec->tabBarWindow || !copy) return 0;
    // The pointer holds only until the unlock; SendMessage returns after the tab bar has handled
    // the message, so unlocking right after it is in time.
    void* ruler = GlobalLock(copy);
    SendMessage(c.rec->tabBarWindow, TABM_SETRULER, 1, reinterpret_cast<LPARAM>(ruler));
    GlobalUnlock(copy);
    return 0;
}

// The report's event runs first and the computed fields are filled after it. The event's answer is
// kept aside because that is what the engine gets back.
LRESULT RegionScrolledRow(RtcCall& c) {
    if (!c.rec->gridformWindow) {
        c.event = RTCN_SCROLLED;
        return 0;
    }
    const LRESULT answer = gfe_trigger_event(c.hwnd, RTCE_SCROLLED);
    RtcFillComputedFields(c.hwnd);
    return answer;
}

// Serves both bands. Page numbers are worked out only in a preview; a standalone control is told
// of either band in any case, while a report reacts to the header alone, so its page event comes
// once per page.
LRESULT PrintBandRow(RtcCall& c) {
    const bool header = HIWORD(c.lParam) == VXN_PRINTHEADER;
    const bool preview = FromNotifier(c, VXM_ISPREVIEW) != 0;
    if (!c.Refresh() || (!header && c.report)) return 0;
    RtcControlRecord* rec = c.rec;
    if (preview) {
        const auto info = static_cast<DWORD>(FromNotifier(c, VXM_GETPAGEINFO));
        const int32_t page = LOWORD(info), count = HIWORD(info);
        // The same row count message that preview_mode.cpp names kGridformRowCount.
        const int32_t rows =
            rec->gridformWindow ? static_cast<int32_t>(SendMessage(rec->gridformWindow, 1320, 0, 0)) : 0;
        if (!c.Refresh()) return 0;
        rec = c.rec;
        // Each row of the report prints the whole document, so pages count on across rows. With 3
        // pages, 4 rows, current row 2 and the zero-based page 0, the total is 12 and the page is
        // (2 - 1) * 3 + 0 + 1 = 4.
        rec->printPageTotal = rows > 0 ? count * rows : count;
        rec->printPage = rec->currentRow > 0 ? (rec->currentRow - 1) * count + page + 1 : page + 1;
    }
    if (!c.report) {
        const int32_t args[3] = {rec->printPage, rec->printPageTotal, rec->currentRow};
        std::memcpy(rec->eventArgs, args, sizeof args);
        c.event = header ? RTCN_PRINTHEADER : RTCN_PRINTFOOTER;
        return 0;
    }
    if (!preview) return 0;
    // The page numbers are already in the record here, and the fields are filled before the page
    // event so that its handler meets them up to date.
    RtcFillComputedFields(c.hwnd);
    if (!c.Refresh()) return 0;
    return RtcReportEvent(c.hwnd, RTCE_PRINTPAGE, {c.rec->printPage});
}

// The notifier says which of its two fonts is in force, and the icon bar learns the kind through
// wParam: 0 for the screen font, 1 for the printer font. The record lives on the stack and is
// valid only during the send.
LRESULT FontRow(RtcCall& c) {
    const bool screen = FromNotifier(c, VXM_ISSCREENFONT, static_cast<WPARAM>(-1)) != 0;
    FontRecord font{};
    FromNotifier(c, screen ? VXM_GETSCREENFONT : VXM_GETPRINTERFONT, static_cast<WPARAM>(-1),
                 reinterpret_cast<LPARAM>(&font));
    if (!c.Refresh()) return 0;
    return ToIconBar(c, ICBM_SETFONT, screen ? 0 : 1, reinterpret_cast<LPARAM>(&font));
}

LRESULT FontSizeRow(RtcCall& c) {
    FontRecord font{};
    FromNotifier(c, VXM_GETPRINTERFONT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&font));
    if (!c.Refresh()) return 0;
    return ToIconBar(c, ICBM_SETSIZETEXT, static_cast<WPARAM>(font.nSize), 0);
}

// Both values are fetched before the icon bar hears of either. The style goes in wParam, the
// colour in lParam.
LRESULT CharFormatRow(RtcCall& c) {
    const LRESULT style = FromNotifier(c, VXM_GETCHARSTYLE);
    const LRESULT colour = FromNotifier(c, VXM_GETCOLORTABLEENTRY, static_cast<WPARAM>(-1));
    if (!c.Refresh()) return 0;
    ToIconBar(c, ICBM_SETSTYLE, static_cast<WPARAM>(style), 0);
    if (!c.Refresh()) return 0;
    return ToIconBar(c, ICBM_SETCOLOR, 0, colour);
}

// Covers attributes that are one number: Ask fetches it from the notifier and Tell passes it to
// the icon bar in wParam.
template <UINT Ask, UINT Tell> LRESULT IconBarValueRow(RtcCall& c) {
    const LRESULT value = FromNotifier(c, Ask);
    if (!c.Refresh()) return 0;
    return ToIconBar(c, Tell, static_cast<WPARAM>(value), 0);
}

HWND Grandparent(HWND control) {
    return GetParent(GetParent(control));
}

// Runs in the painter only. It fills the click block hung on the parent window, then tells the
// grandparent of the click, and last sends it a status text followed by the command that announces
// it.
void PainterClick(RtcCall& c) {
    RtcControlRecord* rec = c.rec;
    RtcCallPainter(rec, 0);
    if (!c.Refresh()) return;
    rec = c.rec;
    const HWND parent = GetParent(c.hwnd);
    // Controls under one parent share a single block, so block->control has to be set on every
    // click to say whose data it holds.
    auto* block = static_cast<RtcClickBlock*>(RtcGetClickBlock(parent));
    if (!block) {
        block = static_cast<RtcClickBlock*>(vm_mem_alloc(rec->pool, sizeof(RtcClickBlock), rec->group));
        if (!block) return;
        // Later clicks find the block through this property alone, so if it cannot be set the
        // block goes straight back to the pool.
        if (!RtcSetControlProp(parent, block, 2)) {
            RtcPoolFree(rec, block);
            return;
        }
        // Only the control that allocated the block remembers it here; its siblings reach it
        // through the parent.
        rec->clickBlock = block;
    }
    const HWND engine = rec->engineWindow;
    block->control = c.hwnd;
    if (const auto* caret = reinterpret_cast<const TextPos*>(SendMessage(engine, VXM_GETCARETPOS, 0, 0))) {
        block->caretColumn = caret->wColumn;
        block->caretLine = caret->dwLine;
    }
    FontRecord font{};
    SendMessage(engine, VXM_GETPRINTERFONT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&font));
    block->font = font.lf;
    // nSize counts quarters of the unit wanted here, and the division drops the remainder: 48 and
    // 50 both give 12.
    block->font.lfHeight = static_cast<int16_t>(font.nSize / 4);
    const uint16_t id = RtcCaretField(rec);
    block->backColor =
        id ? static_cast<uint32_t>(SendMessage(engine, VXM_GETFIELDBACKCOLOR, id, 0)) : rec->backColor;
    block->textColor = static_cast<uint32_t>(SendMessage(engine, VXM_GETTEXTCOLORINDEX, 0, 0));
    block->alignment = static_cast<uint16_t>(SendMessage(engine, VXM_GETALIGNMENT, 0, 0));
    block->reserved = 0;
    block->inInputField = id ? 1 : 0;
    const HWND grandparent = Grandparent(c.hwnd);
    if (!grandparent) return;
    // painterClickNotify silences this command alone; the status text below is sent either way.
    if (rec->painterClickNotify)
        SendMessage(grandparent, WM_COMMAND, 1, static_cast<LPARAM>(MAKELONG(c.hwnd, RTCN_PAINTERCLICK)));
    if (!c.Refresh()) return;
    rec = c.rec;
    char* text = rec->scratch;
    if (id) {
        LoadString(rec->libraryInstance, kStringColumn, text, kScratchSize);
        if (char* name = RtcCaretFieldName(rec)) {
            // strncat adds its terminating zero beyond the count, hence the extra 1. In a buffer
            // of 100 bytes with a prefix of 8, at most 91 characters of the name follow.
            std::strncat(text, name, kScratchSize - std::strlen(text) - 1);
            RtcPoolFree(rec, name);
        }
    } else {
        UINT string = kStringNothingSelected;
        // The picture is tested first, so it is named as such even when there is also a selected
        // length.
        if (RtcCaretOnPicture(rec))
            string = kStringBitmapSelected;
        else if (RtcSelectedLength(c.hwnd))
            string = kStringTextSelected;
        LoadString(rec->libraryInstance, string, text, kScratchSize);
    }
    SendMessage(grandparent, kPainterStatusMessage, 0, reinterpret_cast<LPARAM>(text));
    if (!c.Refresh()) return;
    SendMessage(grandparent, WM_COMMAND, 1, static_cast<LPARAM>(MAKELONG(c.hwnd, RTCN_PAINTERSTATUS)));
}

// The painter takes the click for itself and a standalone control just raises its event. A report
// may see two events: a change of focus if the click landed in another column, then the click.
LRESULT LeftUpRow(RtcCall& c) {
    if (c.rec->painterContext) {
        PainterClick(c);
        return 0;
    }
    if (!c.report) {
        c.event = RTCN_CLICKED;
        return 0;
    }
    RtcControlRecord* rec = c.rec;
    int16_t column = 0;
    bool fire = true;
    if (const uint16_t id = RtcCaretField(rec)) {
        column = RtcInputFieldColumn(rec, id);
        if (column > 0) {
            // A set flag holds back the click event only; the change of focus is still raised.
            fire = gfe_column_click_flag(rec->gridformObject, column) == 0;
            if (column != rec->currentColumn) {
                // While this event runs, rec->currentColumn still holds the column left behind;
                // the new one is stored after it.
                gfe_set_event_column(c.hwnd, 1, rec->gridformObject, column);
                gfe_set_event_arg(c.hwnd, 0, rec->currentRow);
                gfe_trigger_event(c.hwnd, RTCE_ITEMFOCUSCHANGED);
                if (!c.Refresh()) return 0;
                rec = c.rec;
            }
        } else {
            column = 0;
        }
    }
    // Stored even when no click event follows, otherwise the next click in the same column would
    // raise the focus change again.
    rec->currentColumn = column;
    if (!fire) return 0;
    const auto* caret = reinterpret_cast<const TextPos*>(SendMessage(rec->engineWindow, VXM_GETCARETPOS, 0, 0));
    if (!c.Refresh()) return 0;
    // The focus event above uses slots 0 and 1 for other values, so all four are filled afresh:
    // caret column, line, row and the clicked column.
    gfe_set_event_arg(c.hwnd, 0, caret ? caret->wColumn : 0);
    gfe_set_event_arg(c.hwnd, 1, caret ? static_cast<int32_t>(caret->dwLine) : 0);
    gfe_set_event_arg(c.hwnd, 2, c.rec->currentRow);
    if (column > 0)
        gfe_set_event_column(c.hwnd, 3, c.rec->gridformObject, column);
    else
        gfe_set_event_arg(c.hwnd, 3, 0);
    return gfe_trigger_event(c.hwnd, RTCE_CLICKED);
}

// Maps each notification code to its row function. Functions that serve several codes, such as
// ErrorRow, FocusRow and PrintBandRow, read the code again from lParam. The query whether a
// field's text may be taken is always answered 1; a refusal comes later, from FieldTakenRow.
const RtcMessageRow kNotificationRows[] = {
    {VXN_LINEBLOCKFREED, "error 1", ErrorRow, true},
    {VXN_NOSELECTION, "error 3", ErrorRow, true},
    {VXN_LOADFAILED, "error 5", ErrorRow, true},
    {VXN_OUTOFMEMORY, "error 6", ErrorRow, true},
    {VXN_SAVEFAILED, "error 9", ErrorRow, true},
    {VXN_VIEWFAILED, "error 10", ErrorRow, true},
    {VXN_VIEWRELEASING, "error 11", ErrorRow, true},
    {VXN_VIEWBUILT, "error 12", ErrorRow, true},
    {VXN_SWAPPING, "error 13", ErrorRow, true},
    {VXN_LOADERROR11, "error 8", ErrorRow, true},
    {VXN_FONTTABLEFULL, "error 4", ErrorRow, true},
    {VXN_NOPRINTER, "error 7", ErrorRow, true},
    {VXN_FILEINUSE, "error 14", ErrorRow, true},
    {VXN_GDILOW, "error 2", ErrorRow, true},
    {VXN_ALIGNMENTCHANGED, "alignment", IconBarValueRow<VXM_GETALIGNMENT, ICBM_SETALIGNMENT>, true},
    {VXN_DOUBLECLICK, "double click", DoubleClickRow, true},
    {VXN_FIELDEDITDONE, "field editor closed",
     [](RtcCall& c) -> LRESULT {
         if (c.report) RtcSyncRow(c.hwnd, 1);
         return 0;
     },
     true},
    {VXN_FIELDCHANGING, "field text taken", FieldTakenRow, true},
    {VXN_HSCROLLED, "horizontal scroll", HScrollRow, true},
    {VXN_KILLFOCUS, "focus lost", FocusRow, true},
    {VXN_QUERYFIELDCHANGE, "field text may be taken", [](RtcCall&) -> LRESULT { return 1; }, true},
    {VXN_FIELDACTIVATE, "input field activated", FieldActivateRow, true},
    {VXN_SETFOCUS, "focus gained", FocusRow, true},
    {VXN_SPACINGCHANGED, "spacing", IconBarValueRow<VXM_GETSPACING, ICBM_SETSPACING>, true},
    {VXN_CHARFORMATCHANGED, "character format", CharFormatRow, true},
    {VXN_RULERCHANGED, "ruler", RulerRow, true},
    {VXN_REGIONSCROLLED, "region scrolled", RegionScrolledRow, true},
    {VXN_PRINTHEADER, "print header", PrintBandRow, true},
    {VXN_PRINTFOOTER, "print footer", PrintBandRow, true},
    {VXN_QUERYOVERWRITE, "file exists", Standalone<RTCN_FILEEXISTS>, true},
    {VXN_FONTCHANGED, "font", FontRow, true},
    {VXN_FONTSIZECHANGED, "font size", FontSizeRow, true},
    {VXN_CHAR, "character typed",
     [](RtcCall& c) -> LRESULT {
         // Characters typed outside an input field belong to no column and raise nothing.
         return c.report && RtcCaretField(c.rec) ? gfe_trigger_event(c.hwnd, RTCE_EDITCHANGED) : 0;
     },
     true},
    {VXN_KEYDOWN, "key down", RtcKeyRow, true},
    {VXN_LBUTTONDOWN, "left button down", Standalone<RTCN_MOUSEDOWN>, true},
    {VXN_MBUTTONDOWN, "middle button down", Standalone<RTCN_MOUSEDOWN>, true},
    {VXN_LBUTTONUP, "left button up", LeftUpRow, true},
    {VXN_MBUTTONUP, "middle button up", Standalone<RTCN_CLICKED>, true},
    {VXN_RBUTTONDOWN, "right button down", RtcRightButtonRow, true},
    {VXN_RBUTTONUP, "right button up", Standalone<RTCN_RBUTTONUP>, true},
    {VXN_MOUSEMOVE, "mouse move", Standalone<RTCN_MOUSEMOVE>, true},
    {VXN_KEY89, "picture selected", Standalone<RTCN_PICTURESELECTED>, true},
    {VXN_MODIFIED, "modified", Standalone<RTCN_MODIFIED>, true},
    {VXN_CARETLIMIT, "caret limit",
     [](RtcCall& c) -> LRESULT {
         c.rec->caretLimitHit = 1;
         return 0;
     },
     true},
};

// The count is taken from the array, so a new row needs no change here.
const RtcMessageTable kNotificationTable{kNotificationRows, static_cast<int>(std::size(kNotificationRows))};

} // namespace

const RtcMessageTable& RtcNotifications() {
    return kNotificationTable;
}

// Fills the argument slots from 0 upwards in list order and then fires. Slots past the end of the
// list are left as they were.
int32_t RtcReportEvent(HWND control, uint16_t event, std::initializer_list<int32_t> args) {
    int16_t n = 0;
    for (int32_t value : args) gfe_set_event_arg(control, n++, value);
    return gfe_trigger_event(control, event);
}

// The engine answers with one number for whatever stands at the caret, and input fields are those
// from kFirstInputFieldId up. Lower and negative kinds give 0, so callers can test the result as
// "in a field".
uint16_t RtcCaretField(const RtcControlRecord* rec) {
    const auto kind = static_cast<int16_t>(SendMessage(rec->engineWindow, VXM_GETCARETOBJECTKIND, 0, 0));
    return kind >= static_cast<int16_t>(kFirstInputFieldId) ? static_cast<uint16_t>(kind) : 0;
}

bool RtcCaretOnPicture(const RtcControlRecord* rec) {
    constexpr int16_t kPictureKind = 6;
    return static_cast<int16_t>(SendMessage(rec->engineWindow, VXM_GETCARETOBJECTKIND, 0, 0)) == kPictureKind;
}

// Null outside a field or when the field has no stored name. Otherwise the text comes from the
// control's pool and PainterClick releases it with RtcPoolFree.
char* RtcCaretFieldName(RtcControlRecord* rec) {
    const uint16_t id = RtcCaretField(rec);
    const char* stored = id ? RtcInputFieldName(rec, id) : nullptr;
    return stored ? RtcPlainFieldName(rec, stored) : nullptr;
}

// Overwrites rec->scratch, so no caller may keep a text there across this call.
void RtcPainterStatus(HWND control, RtcControlRecord* rec, UINT id) {
    const HWND grandparent = Grandparent(control);
    if (!rec->painterContext || !grandparent) return;
    LoadString(rec->libraryInstance, id, rec->scratch, kScratchSize);
    SendMessage(grandparent, kPainterStatusMessage, 0, reinterpret_cast<LPARAM>(rec->scratch));
}

// The early return spares the question to the engine; RtcPainterStatus makes the same test for its
// other callers.
void RtcSelectionStatusText(HWND control, RtcControlRecord* rec) {
    if (!rec->painterContext) return;
    const bool selected = SendMessage(rec->engineWindow, VXM_CANCOPY, 0, 0) != 0;
    RtcPainterStatus(control, rec, selected ? kStringTextSelected : kStringNothingSelected);
}

} // namespace kw::rtc
