// RTC_WNDPROC: the frame's window procedure and its table of private messages.
#include "richtext/control/attributes.h"
#include "richtext/control/control_messages.h"
#include "richtext/control/selection.h"
#include "richtext/engine/engine_messages.h"

namespace kw::rtc {

using namespace win16;

namespace {

// The 18-byte block the tabular engine's filters take; the frame only hands it over.
struct FilterBlock {
    uint8_t bytes[18];
};

struct PrivateRow {
    UINT number;
    const char* name;
    LRESULT (*handler)(HWND hwnd, RtcControlRecord* rec, WPARAM wParam, LPARAM lParam);
};

LRESULT SetPart(RtcControlRecord* rec, WPARAM part) {
    SendMessage(rec->engineWindow, VXM_SETACTIVEPART, part, 0);
    return 0;
}

const PrivateRow kPrivateMessages[] = {
    {RTCM_GETCURRENTPAGE, "RTCM_GETCURRENTPAGE",
     [](HWND hwnd, RtcControlRecord* rec, WPARAM, LPARAM) -> LRESULT {
         return rec->printing ? rec->printPage : RtcCurrentPageWorker(hwnd);
     }},
    {RTCM_EDITHEADER, "RTCM_EDITHEADER",
     [](HWND, RtcControlRecord* rec, WPARAM, LPARAM) { return SetPart(rec, 1); }},
    {RTCM_EDITFOOTER, "RTCM_EDITFOOTER",
     [](HWND, RtcControlRecord* rec, WPARAM, LPARAM) { return SetPart(rec, 2); }},
    {RTCM_EDITBODY, "RTCM_EDITBODY",
     [](HWND, RtcControlRecord* rec, WPARAM, LPARAM) { return SetPart(rec, 0); }},
    {RTCM_GETACTIVEPANE, "RTCM_GETACTIVEPANE",
     [](HWND, RtcControlRecord* rec, WPARAM, LPARAM) {
         return SendMessage(rec->engineWindow, VXM_GETACTIVEPART, 0, 0);
     }},
};

const PrivateRow* FindPrivate(UINT msg) {
    for (const PrivateRow& row : kPrivateMessages)
        if (row.number == msg) return &row;
    return nullptr;
}

LRESULT Size(HWND hwnd, RtcControlRecord* rec, WPARAM wParam, LPARAM lParam) {
    RtcLayoutChildren(hwnd, rec);
    if (RtcGetAttribute(hwnd, RTCA_WORDWRAP) && !rec->keepTextWidth)
        SendMessage(rec->engineWindow, VXM_SETTEXTWIDTH, 0, 0);
    if (rec->gridformMode && gfe_set_event_arg(hwnd, 0, static_cast<int32_t>(wParam))) {
        gfe_set_event_arg(hwnd, 1, LOWORD(lParam));
        gfe_set_event_arg(hwnd, 2, HIWORD(lParam));
        gfe_trigger_event(hwnd, 0x0910);
    }
    return 0;
}

} // namespace

LRESULT RTC_WNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE)
        return RtcCreateControl(hwnd, wParam, reinterpret_cast<const CREATESTRUCT*>(lParam),
                                static_cast<HINSTANCE>(GetWindowWord(hwnd, GWW_HINSTANCE)));
    RtcControlRecord* rec = RtcGetControlRecord(hwnd);
    FilterBlock filter{};
    const bool report = rec && rec->gridformMode;
    if (report && gfe_prefilter(hwnd, &filter)) return -1;
    LRESULT result = 0;
    if (msg == WM_DESTROY) {
        if (rec) RtcDestroyControl(hwnd, rec);
        return 0;
    }
    if (msg == WM_SIZE) {
        if (rec) result = Size(hwnd, rec, wParam, lParam);
    } else if (const PrivateRow* row = FindPrivate(msg)) {
        if (rec) result = row->handler(hwnd, rec, wParam, lParam);
    } else {
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    if (report) gfe_postfilter(hwnd, &filter);
    return result;
}

} // namespace kw::rtc
