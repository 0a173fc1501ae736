/*
 * Switches a control between editing and print preview, and shows or hides its headers and
 * footers. Entering the preview saves the screen margins and the set of visible tool windows in
 * the control record, then applies the print margins; leaving it keeps the margins set in the
 * preview for printing and brings the saved state back. Messages sent on the way can end the
 * control, so the record is looked up again and compared before work on it goes on.
 */
#include "richtext/control/preview_mode.h"

#include "richtext/control/attributes.h"
#include "richtext/control/control_messages.h"
#include "richtext/control/documents.h"
#include "richtext/control/window_rows.h"
#include "richtext/engine/engine_messages.h"

namespace kw::rtc {

using namespace win16;

namespace {

constexpr UINT kGridformRowCount = 1320;

LRESULT ToEngine(const RtcControlRecord* rec, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessage(rec->engineWindow, msg, wParam, lParam);
}

// The margins the preview leaves go where the next print takes them from.
void KeepPreviewMargins(HWND control, RtcControlRecord* rec) {
    RtcMarginBlock m = RtcSetupMargins(rec->printSetup);
    RtcReadMargins(control, &m);
    if (rec->gridformMode) {
        const int32_t margins[4] = {m.left, m.right, m.top, m.bottom};
        gfe_set_margins(control, margins);
    } else {
        RtcStoreSetupMargins(&rec->printSetup, m);
    }
}

void ShowToolWindows(HWND control, const RtcControlRecord* rec) {
    // All three are copied first, so rec is not read after a call that could end the control.
    const int16_t tab = rec->savedTabBar, icon = rec->savedIconBar, ruler = rec->savedRuler;
    RtcSetAttribute(control, RTCA_TABBAR, tab);
    RtcSetAttribute(control, RTCA_TOOLBAR, icon);
    RtcSetAttribute(control, RTCA_RULERBAR, ruler);
}

void Open(HWND control, RtcControlRecord* rec) {
    // RtcShowHeadFootWorker can leave a preview with the print margins still applied. previewSave
    // then still holds the screen margins, and reading them again would save the print margins in
    // their place.
    if (!rec->previewSave) {
        auto* screen = static_cast<RtcMarginBlock*>(vm_mem_alloc(rec->pool, sizeof(RtcMarginBlock), rec->group));
        if (screen) {
            *screen = {};
            RtcReadMargins(control, screen);
        }
        rec->previewSave = screen;
    }
    RtcPrintSetup print = rec->printSetup;
    if (rec->gridformMode) gfe_get_print_info(control, &print);
    RtcApplyMargins(control, RtcSetupMargins(print));
    // Noted before the bars are switched off below, as afterwards their windows would no longer
    // tell.
    rec->savedTabBar = rec->tabBarWindow ? 1 : 0;
    rec->savedIconBar = rec->iconBarWindow ? 1 : 0;
    rec->savedRuler = rec->rulerWindow ? 1 : 0;
    RtcSetAttribute(control, RTCA_TABBAR, 0);
    RtcSetAttribute(control, RTCA_TOOLBAR, 0);
    RtcSetAttribute(control, RTCA_RULERBAR, 0);
    if (RtcGetControlRecord(control) != rec) return;
    ToEngine(rec, VXM_PAGINATE);
    ToEngine(rec, VXM_SHOWHEADERFOOTER, 1);
    ToEngine(rec, VXM_PREVIEW);
}

void Close(HWND control, RtcControlRecord* rec) {
    ToEngine(rec, rec->headerFooter ? VXM_SHOWHEADERFOOTER : VXM_PREVIEW, 0);
    if (RtcGetControlRecord(control) != rec) return;
    // Has to run before the screen margins are applied again, or those would be stored as print
    // margins.
    KeepPreviewMargins(control, rec);
    ShowToolWindows(control, rec);
    if (RtcGetControlRecord(control) != rec) return;
    if (auto* screen = static_cast<RtcMarginBlock*>(rec->previewSave)) {
        RtcApplyMargins(control, *screen);
        RtcPoolFree(rec, screen);
        rec->previewSave = nullptr;
    }
}

} // namespace

int16_t RtcIsPreviewWorker(HWND control) {
    const RtcControlRecord* rec = RtcGetControlRecord(control);
    return rec && ToEngine(rec, VXM_ISPREVIEW) ? 1 : 0;
}

// Answers -1 without a control record and 1 otherwise, also for a mode other than 0 or 1 and when
// the view is already as wanted.
int16_t RtcSetPreview(HWND control, int16_t mode) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return -1;
    if (mode != 0 && mode != 1) return 1;
    const bool shown = ToEngine(rec, VXM_ISPREVIEW) != 0;
    if (shown == (mode == 1)) return 1;
    if (mode == 1)
        Open(control, rec);
    else
        Close(control, rec);
    if (RtcGetControlRecord(control) != rec || !rec->gridformMode) return 1;
    gfe_set_preview(control, mode);
    if (mode == 1 && RtcGetControlRecord(control) == rec) {
        ToEngine(rec, VXM_PAGINATE);
        // The high word is the page count of one row's document. With 3 pages and 5 rows the print
        // start event reports 15; with no rows it reports 3.
        const int32_t pages = HIWORD(static_cast<DWORD>(ToEngine(rec, VXM_GETPAGEINFO)));
        const int32_t rows =
            rec->gridformWindow ? static_cast<int32_t>(SendMessage(rec->gridformWindow, kGridformRowCount, 0, 0)) : 0;
        if (RtcGetControlRecord(control) == rec) RtcReportEvent(control, RTCE_PRINTSTART, {rows > 0 ? pages * rows : pages});
    }
    return 1;
}

int16_t RtcShowHeadFootWorker(HWND control, int16_t show) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return -1;
    // Asked before the header and footer message, which can itself change the view.
    const bool preview = ToEngine(rec, VXM_ISPREVIEW) != 0;
    ToEngine(rec, VXM_SHOWHEADERFOOTER, static_cast<WPARAM>(show));
    if (RtcGetControlRecord(control) != rec) return 1;
    if (rec->headerWindow) SendMessage(rec->headerWindow, VXM_SETTEXTWIDTH, 0, 0);
    if (rec->footerWindow) SendMessage(rec->footerWindow, VXM_SETTEXTWIDTH, 0, 0);
    if (!show || !preview || RtcGetControlRecord(control) != rec) return 1;
    // Showing headers and footers out of a preview ends it for the frame: its margins are kept and
    // the tool windows return, but the screen margins stay in previewSave.
    KeepPreviewMargins(control, rec);
    ShowToolWindows(control, rec);
    if (RtcGetControlRecord(control) == rec && rec->gridformMode) gfe_set_preview(control, 0);
    return 1;
}

} // namespace kw::rtc
