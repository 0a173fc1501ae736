// The script functions of preview, header and footer, printing, scrolling and data rows.
#include "richtext/control/binding.h"
#include "richtext/control/control_messages.h"
#include "richtext/control/preview_mode.h"
#include "richtext/control/scrolling.h"
#include "richtext/control/script/frame.h"
#include "richtext/control/script/script_rows.h"

namespace kw::rtc::script {

using namespace win16;

namespace {

// The preview script functions are thin wrappers: the call frame supplies the control's window in
// c, and the worker's answer goes back to the script unchanged.
int32_t IsPreview(Call c) {
    return RtcIsPreviewWorker(c.window);
}
int32_t Preview(Call c, int16_t on) {
    return RtcSetPreview(c.window, on);
}
int32_t ShowHeadFoot(Call c, int16_t show) {
    return RtcShowHeadFootWorker(c.window, show);
}

// The print set-up takes its own copy of the range text, so the call's text goes back to its
// pool as every other argument does.
int32_t Print(Call c, int32_t copies, arg::Nullable<arg::Text>::Value ranges, arg::Nullable<arg::Int>::Value collate,
              arg::Nullable<arg::Int>::Value dialog) {
    // Named as the changed section in the message sent before the print request. The record is
    // looked up only after that message, so a control that did not outlive it answers -1 and no
    // request is built.
    static char windows[] = "windows";
    SendMessage(c.window, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>(windows));
    if (!RtcGetControlRecord(c.window)) return -1;
    // Null arguments get their defaults here: no range text, collate 1 and the dialog shown. The
    // last field is the inverse of the argument, so a dialog of 0 gives noDialog 1, while 1 or
    // null gives noDialog 0.
    RtcPrintSetup request{};
    request.copies = static_cast<int16_t>(copies);
    request.pageRanges = ranges.isNull ? nullptr : ranges.value;
    request.collate = collate.isNull ? 1 : collate.value;
    request.noDialog = dialog.isNull ? 0 : (dialog.value == 0 ? 1 : 0);
    return static_cast<int32_t>(SendMessage(c.window, RTCM_PRINT, 0, reinterpret_cast<LPARAM>(&request)));
}

int32_t Scroll(Call c, int32_t lines) {
    return RtcScrollWorker(c.window, lines);
}
// Fits a worker that takes only the window and returns int32_t. The worker is a template argument,
// so each row gets a function of its own with the signature Frame expects.
template <int32_t (*W)(HWND)> int32_t Plain(Call c) {
    return W(c.window);
}
int32_t ScrollToRow(Call c, int32_t row) {
    return RtcScrollToRowWorker(c.window, row);
}
int32_t ShareData(Call c, arg::Nullable<arg::Object>::Value gridform) {
    // A null object skips the lookup, and the worker is then called with window 0.
    const HWND window = gridform.value ? vm_object_window(c.ctx->self, gridform.value) : 0;
    return RtcShareDataWorker(c.window, window);
}

using arg::Int, arg::Nullable, arg::Number, arg::Object, arg::Text;
constexpr Result I = Result::Integer, L = Result::Long;

} // namespace

// The first argument becomes the exported name exactly as spelled, so changing it changes what
// scripts must call. The rest go to Frame as template arguments, with the script argument types
// last and in the order of the wrapper's parameters.
#define ROW(name, ...)                                                                                       \
    { #name, 0, reinterpret_cast < FARPROC>(&Frame <__VA_ARGS__>) }

// The table is static, so the returned pointer stays valid after the call, and the count follows
// from the array's size when a row is added.
const KwExport* PreviewFunctions(size_t* count) {
    static const KwExport rows[] = {
        ROW(RTCISPREVIEW, Result::Boolean, 0, 0, IsPreview, kPlain),
        ROW(RTCPREVIEW, I, -1, -1, Preview, kPlain, Int),
        ROW(RTCPRINT, I, -1, -1, Print, kPlain, Number, Nullable<Text>, Nullable<Int>, Nullable<Int>),
        ROW(RTCSHOWHEADFOOT, I, -1, -1, ShowHeadFoot, kPlain, Int),
        ROW(RTCSCROLL, I, -1, -1, Scroll, kPlain, Number),
        ROW(RTCSCROLLNEXTPAGE, L, -1, -1, Plain<RtcScrollNextPageWorker>, kPlain),
        ROW(RTCSCROLLPRIORPAGE, L, -1, -1, Plain<RtcScrollPriorPageWorker>, kPlain),
        ROW(RTCSCROLLNEXTROW, L, -1, -1, Plain<RtcScrollNextRowWorker>, kPlain),
        ROW(RTCSCROLLPRIORROW, L, -1, -1, Plain<RtcScrollPriorRowWorker>, kPlain),
        ROW(RTCSCROLLTOROW, I, -1, -1, ScrollToRow, kPlain, Number),
        ROW(RTCGFSHAREDATA, I, -1, -1, ShareData, kPlain, Nullable<Object>),
    };
    *count = sizeof rows / sizeof rows[0];
    return rows;
}

#undef ROW

} // namespace kw::rtc::script
