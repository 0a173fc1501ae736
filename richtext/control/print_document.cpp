#include "richtext/control/print_document.h"

#include <cstring>

#include "richtext/control/binding.h"
#include "richtext/control/control_messages.h"
#include "richtext/control/documents.h"
#include "richtext/control/preview_mode.h"
#include "richtext/control/window_rows.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/services_print.h"
#include "richtext/print/printer/print_dc.h"

namespace kw::rtc {

using namespace win16;

namespace {

constexpr UINT kStringPreparing = 524, kStringCaption = 525, kStringPreparingCopy = 526,
               kStringJobName = 531, kStringPrinting = 532;
constexpr UINT kGridformRowCount = 1320;

RtcPrintJobState gJob{};

// The next token when it is the one-character text `wanted`; otherwise it goes back.
bool TakeChar(VmScanner* s, char wanted) {
    if (!vm_lex_peek(s, kLexChar)) return false;
    VmToken* t = vm_lex_take(s);
    if (t->text[0] == wanted && t->text[1] == 0) {
        --t->count;
        return true;
    }
    vm_lex_unget(s, t, 1);
    return false;
}

// A number token's value; false (nothing taken) when the next token is no number.
bool TakeNumber(VmScanner* s, int32_t* value) {
    if (!vm_lex_peek(s, kLexNumber)) return false;
    VmToken* t = vm_lex_take(s);
    *value = vm_str_to_long(t->text);
    --t->count;
    return true;
}

bool AtEnd(VmScanner* s) {
    return vm_lex_peek(s, kLexEnd) != 0;
}

bool InRanges(const RtcPageRangeList& list, int32_t page) {
    for (int i = 0; i < list.count; ++i)
        if (list.ranges[i].first <= page && page <= list.ranges[i].last) return true;
    return false;
}

void ShowProgress(RtcControlRecord* rec, int32_t page, int32_t total, int copy, bool copies) {
    if (!gJob.dialog) return;
    char format[64] = {}, text[128] = {};
    LoadString(rec->libraryInstance, copies ? kStringPreparingCopy : kStringPreparing, format, sizeof format);
    if (copies)
        wsprintf(text, sizeof text, format, static_cast<long>(page), static_cast<long>(total), copy);
    else
        wsprintf(text, sizeof text, format, static_cast<long>(page), static_cast<long>(total));
    SetDlgItemText(gJob.dialog, kPrintAbortText, text);
}

void EndDialog() {
    if (gJob.dialog) {
        const HWND d = gJob.dialog;
        gJob.dialog = 0;
        DestroyWindow(d);
    }
}

} // namespace

RtcPrintJobState& RtcPrintJob() {
    return gJob;
}

int16_t RtcParsePageRange(RtcControlRecord* rec, const char* text, RtcPageRangeList* list) {
    list->count = 0;
    list->ranges = nullptr;
    if (!text || !*text) return 1;
    const uint32_t length = vm_str_len(text);
    list->ranges = static_cast<RtcPageRange*>(vm_mem_alloc(rec->pool, 8 * length, rec->group));
    if (!list->ranges) return 0;
    VmScanner* s = vm_lex_open(rec->pool, rec->group, text);
    if (!s) return 0;
    bool ok = true;
    while (!AtEnd(s)) {
        int32_t first = 0, last = 0;
        if (!TakeNumber(s, &first)) {
            ok = false;
            break;
        }
        last = first;
        if (!TakeChar(s, ',') && !AtEnd(s) && TakeChar(s, '-')) {
            if (!TakeNumber(s, &last) || (!TakeChar(s, ',') && !AtEnd(s))) {
                ok = false;
                break;
            }
        }
        if (list->count < static_cast<int32_t>(length))
            list->ranges[list->count++] = RtcPageRange{first, last};
    }
    vm_lex_close(s);
    return ok ? 1 : 0;
}

int16_t RtcPrintDocument(HWND control, HDC dc, RtcPrintSetup* setup, int16_t noDialog) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec || !setup || gJob.control) return -1;
    gJob.control = control;
    const HWND engine = rec->engineWindow;
    // Whether the control still stands: one destroyed inside the loop ends the job as a Cancel.
    auto alive = [&] { return RtcGetControlRecord(control) == rec; };
    rec->printing = 1;
    int32_t pageInRow = 1;
    // A preview open now comes back after the job.
    const bool previewed = SendMessage(engine, VXM_ISPREVIEW, 0, 0) != 0;
    if (previewed && alive()) {
        SendMessage(control, WM_SETREDRAW, 0, 0);
        RtcSetPreview(control, 0);
    }

    char job[128] = {};
    if (setup->documentName)
        std::strncpy(job, setup->documentName, sizeof job - 1);
    else
        LoadString(rec->libraryInstance, kStringJobName, job, sizeof job);
    gJob.abort = 0;
    RtcPageRangeList list{};
    RtcParsePageRange(rec, setup->pageRanges, &list);
    if (setup->copies <= 0) setup->copies = 1;
    const int copies = setup->copies;
    RtcApplyMargins(control, {setup->margins[0], setup->margins[1], setup->margins[2], setup->margins[3]});

    const bool withDialog = !noDialog && !setup->noProgress;
    // The engine's DC is cached in its page set-up entry; the job holds it there, so that it still
    // stands for ENDDOC or ABORTDOC when the control goes mid-job, and the entry deletes it later.
    const bool engineDC = !dc;
    const uint16_t held = engineDC ? HoldPrinterDC(rec->creatorInstance) : kNoPageSetup;
    if (!dc) dc = static_cast<HDC>(SendMessage(engine, VXM_GETPRINTERDC, 0, 0));
    int16_t result = 1;
    FARPROC abortProc = nullptr;
    bool started = false;
    if (!dc) {
        result = -1;
    } else {
        gJob.dialog = 0;
        if (withDialog) {
            char caption[160] = {}, format[64] = {};
            if (setup->device && *setup->device && setup->port && *setup->port) {
                LoadString(rec->libraryInstance, kStringCaption, format, sizeof format);
                wsprintf(caption, sizeof caption, format, setup->device, setup->port);
            } else {
                LoadString(rec->libraryInstance, kStringPrinting, caption, sizeof caption);
            }
            abortProc = MakeProcInstance(reinterpret_cast<FARPROC>(RTC_PRTABORTPROC), rec->libraryInstance);
            Escape(dc, SETABORTPROC, 0, reinterpret_cast<const void*>(abortProc), nullptr);
            gJob.dialog = CreateDialogParam(rec->libraryInstance, MAKEINTRESOURCE(kPrintAbortDialog), control,
                                            reinterpret_cast<DLGPROC>(&RTC_PRTABORTDLG),
                                            reinterpret_cast<LPARAM>(caption));
        }
        if (!setup->directDC) {
            if (Escape(dc, STARTDOC, static_cast<int>(std::strlen(job)), job, nullptr) < 0) {
                gJob.abort = 1;
                result = -1;
            } else {
                started = true;
            }
        } else {
            SaveDC(dc);
            SetWindowOrg(dc, 0, 0);
            SetViewportOrg(dc, 0, 0);
            SetMapMode(dc, MM_TEXT);
        }
    }

    const bool collate = setup->collate != 0;
    const int outer = collate ? copies : 1, inner = collate ? 1 : copies;
    const bool report = rec->gridformMode != 0;
    const HWND gridform = rec->gridformWindow;
    const int16_t parity = setup->parity;
    int32_t savedRow = 0;
    int32_t pages = 1, rows = 1;
    if (result == 1 && alive()) {
        SendMessage(engine, VXM_PAGINATE, 0, 0);
        if (alive()) pages = HIWORD(static_cast<DWORD>(SendMessage(engine, VXM_GETPAGEINFO, 0, 0)));
        if (pages <= 0) pages = 1;
        if (alive() && gridform) {
            rows = static_cast<int32_t>(SendMessage(gridform, kGridformRowCount, 0, 0));
            if (rows <= 0) rows = 1;
            if (alive()) {
                savedRow = rec->currentRow;
                rec->currentRow = 1;
                RtcSyncRow(control, 0);
            }
        }
    }
    const int32_t total = pages * rows;
    if (alive()) rec->printPageTotal = total;
    if (result == 1 && alive() && report) RtcReportEvent(control, RTCE_PRINTSTART, {total});

    for (int n = 1; result == 1 && n <= outer && !gJob.abort && alive(); ++n) {
        // Every collated copy starts again at the first row.
        if (n > 1 && gridform) {
            pageInRow = 1;
            rec->currentRow = 1;
            RtcSyncRow(control, 0);
            if (!alive()) break;
        }
        for (int32_t k = 1; k <= total && !gJob.abort && alive(); ++k) {
            rec->printPage = k;
            bool print = !list.count || InRanges(list, k);
            if (parity == 1 && (k & 1)) print = false;
            if (parity == 2 && !(k & 1)) print = false;
            for (int r = 0; print && r < inner && !gJob.abort && alive(); ++r) {
                int32_t skip = 0;
                if (report && gridform) {
                    skip = RtcReportEvent(control, RTCE_PRINTPAGE, {k});
                    if (!alive()) break;
                    RtcFillComputedFields(control);
                    if (!alive()) break;
                }
                if (skip) continue;
                PageRangeRecord range{};
                range.dc = dc;
                range.first = range.last = static_cast<uint16_t>(pageInRow);
                SendMessage(engine, VXM_PRINT, PRINT_RANGE, reinterpret_cast<LPARAM>(&range));
                if (!alive()) break;
                Escape(dc, NEWFRAME, 0, nullptr, nullptr);
                if (!alive()) break;
                ShowProgress(rec, k, total, n, collate && copies > 1);
            }
            if (!alive()) break;
            if (++pageInRow > pages) {
                pageInRow = 1;
                if (gridform) {
                    ++rec->currentRow;
                    RtcSyncRow(control, 0);
                }
            }
        }
    }
    const bool stands = alive();
    if (!stands) gJob.abort = 1;
    if (dc) {
        if (started) Escape(dc, gJob.abort ? ABORTDOC : ENDDOC, 0, nullptr, nullptr);
        if (setup->directDC && stands) RestoreDC(dc, -1);
        if (abortProc) Escape(dc, SETABORTPROC, 0, nullptr, nullptr);
    }
    if (engineDC) ReleasePrinterDC(held);
    if (abortProc) FreeProcInstance(abortProc);
    EndDialog();
    if (stands) {
        if (result == 1 && report) {
            gfe_print_done(control);
            if (alive()) RtcReportEvent(control, RTCE_PRINTEND, {});
        }
        if (alive() && gridform) {
            rec->currentRow = savedRow;
            RtcSyncRow(control, 1);
        }
        if (alive()) {
            RtcPoolFree(rec, list.ranges);
            if (previewed) {
                RtcSetPreview(control, 1);
                SendMessage(control, WM_SETREDRAW, 1, 0);
            }
        }
        if (alive()) {
            SendMessage(rec->engineWindow, WM_SETREDRAW, 1, 0);
            InvalidateRect(rec->engineWindow, nullptr, TRUE);
            UpdateWindow(rec->engineWindow);
            rec->printing = 0;
        }
    }
    gJob.control = 0;
    return result;
}

BOOL RTC_PRTABORTDLG(HWND dialog, UINT msg, WPARAM, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        if (lParam) SetWindowText(dialog, reinterpret_cast<const char*>(lParam));
        EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_GRAYED);
        vm_dialog_init(dialog);
        return TRUE;
    case WM_COMMAND:
        gJob.abort = 1;
        gJob.dialog = 0;
        DestroyWindow(dialog);
        return TRUE;
    default: return FALSE;
    }
}

BOOL RTC_PRTABORTPROC(HDC, int) {
    MSG msg;
    while (!gJob.abort && PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            gJob.abort = 1;
            PostAppMessage(GetCurrentTask(), WM_QUIT, msg.wParam, 0);
            break;
        }
        if (gJob.dialog && IsDialogMessage(gJob.dialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return gJob.abort ? FALSE : TRUE;
}

namespace {
using win16::ext::DialogItemTemplate;
const DialogItemTemplate kPrintAbortItems[] = {
    {"Static", "", kPrintAbortText, 55, 6, 120, 12, WS_VISIBLE | SS_CENTER},
    {"Button", "Cancel", IDCANCEL, 94, 22, 32, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
};
} // namespace

const win16::ext::DialogTemplate kPrintAbortDialogTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    40,
    40,
    220,
    40,
    "",
    {8, "MS Sans Serif"},
    kPrintAbortItems,
    sizeof kPrintAbortItems / sizeof kPrintAbortItems[0],
};

} // namespace kw::rtc
