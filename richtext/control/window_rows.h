#pragma once
// The tables RTC_WNDPROC dispatches on: one row per message, notification or command.
#include <cstdint>
#include <initializer_list>

#include "richtext/control/control_record.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

// One call of the window procedure. A handler that sends something a parent or a script can
// answer looks the record up again (Refresh) before it touches it.
struct RtcCall {
    win16::HWND hwnd;
    RtcControlRecord* rec;
    win16::UINT msg;
    win16::WPARAM wParam;
    win16::LPARAM lParam;
    bool report;
    uint16_t event = 0;  // sent to the parent by the common exit
    bool direct = false; // skip the common exit
    RtcControlRecord* Refresh() { return rec = RtcGetControlRecord(hwnd); }
};

using RtcRowHandler = win16::LRESULT (*)(RtcCall& call);

struct RtcMessageRow {
    win16::UINT number;
    const char* name;
    RtcRowHandler handler;
    bool needsRecord;
};

struct RtcMessageTable {
    const RtcMessageRow* rows;
    int count;
    const RtcMessageRow* Find(win16::UINT number) const {
        for (int i = 0; i < count; ++i)
            if (rows[i].number == number) return &rows[i];
        return nullptr;
    }
};

// Standard window and edit-control messages; the tabular engine's messages; private messages;
// popup commands (by id); engine notifications (by code).
KW_RTC_API const RtcMessageTable& RtcWindowMessages();
KW_RTC_API const RtcMessageTable& RtcTabularMessages();
KW_RTC_API const RtcMessageTable& RtcPrivateMessages();
KW_RTC_API const RtcMessageTable& RtcPopupCommands();
KW_RTC_API const RtcMessageTable& RtcNotifications();

// Whether a destroyed control's record still waits for the outermost call on its window.
KW_RTC_API bool RtcHasHeldRecords();

// Sends the parent the event at once and zeroes eventArgs after it; the parent's answer.
win16::LRESULT RtcSendEvent(RtcCall& c, uint16_t event);

// Engine notifications 64 (key down) and 74 (right button down).
win16::LRESULT RtcKeyRow(RtcCall& c);
win16::LRESULT RtcRightButtonRow(RtcCall& c);
// WM_COMMAND from the icon bar, the ruler or the tab-stop bar, by the child's id.
bool RtcIsToolWindowCommand(win16::WPARAM id);
win16::LRESULT RtcToolWindowCommand(RtcCall& c);

// A report event with its arguments; the trigger's answer.
int32_t RtcReportEvent(win16::HWND control, uint16_t event, std::initializer_list<int32_t> args);
// Whether the caret is in an input field; its id then (0 otherwise).
uint16_t RtcCaretField(const RtcControlRecord* rec);
bool RtcCaretOnPicture(const RtcControlRecord* rec);
// The caret field's name as a script sees it (a new pool text), null outside a field.
char* RtcCaretFieldName(RtcControlRecord* rec);
// Status text of the painter: string `id` of the library to the grandparent.
void RtcPainterStatus(win16::HWND control, RtcControlRecord* rec, win16::UINT id);
void RtcSelectionStatusText(win16::HWND control, RtcControlRecord* rec);

} // namespace kw::rtc
