// The control's overheads: a script function through the frame against the engine message it
// wraps, refreshing 200 bound input fields for a row against setting their data directly, and
// printing a 20-page document through the control against the same pages sent to the engine.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench_sandbox.h"
#include "richtext/control/binding.h"
#include "richtext/control/control_messages.h"
#include "richtext/control/control_record.h"
#include "richtext/control/create_params.h"
#include "richtext/control/input_fields.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/field_messages.h"
#include "richtext/engine/services_print.h"
#include "runtime/kwgfe60w/gfe.h"
#include "runtime/kwvm60w/vm_ext.h"
#include "win16/gdi/journal.h"
#include "win16/win16.h"

using namespace kw::rtc;
using namespace win16;

namespace {

// Measures what the control costs on top of its engine by doing a job through the control and also
// by sending messages straight to the engine window. ControlView builds the pair of windows that
// the benchmarks share, and BoundFields adds a document of input fields and a report to it. The
// script call and the row sync each have a separate direct benchmark beside them, while printing
// times both ways in one loop and reports the ratio. Setup runs in a fixed order: sandbox and
// printer profile, then the windows, then the document.
constexpr int kFields = 200;

// Messages 1303 to 1357, both ends included, go to the gfe runtime, so this window can serve as a
// report; the rest get default handling.
LRESULT ReportProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg >= 1303 && msg <= 1357) return gfe_window_proc(hwnd, msg, wParam, lParam);
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

struct ControlView {
    HINSTANCE library = 0;
    HWND top = 0, control = 0, engine = 0;
    RtcControlRecord* rec = nullptr;

    ControlView() {
        gdi::SetJournalDefault(false);
        library = LoadLibrary("KWRTC60W.DLL");
        top = CreateWindow("Static", "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 800, 640, 0, 0, 0, nullptr);
        RtcCreateParams p{};
        p.wordWrap = 1;
        p.vScrollBar = 1;
        p.unit = 1000;
        control = CreateWindow(kControlClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 640, 480, top, 1, library, &p);
        // A missing record leaves engine at 0 instead of being dereferenced, and a null rec is the
        // sign of a failed setup that callers can test.
        rec = RtcGetControlRecord(control);
        engine = rec ? rec->engineWindow : 0;
    }
    ~ControlView() {
        // Destroying the top window takes the child control with it. This has to come before
        // FreeLibrary, or live windows would be left pointing at code that is no longer loaded.
        if (top) DestroyWindow(top);
        // Win16 LoadLibrary reports failure as a value below 32, which is an error code and not a
        // handle to free.
        if (library >= 32) FreeLibrary(library);
        gdi::SetJournalDefault(true);
    }
    ControlView(const ControlView&) = delete;
    ControlView& operator=(const ControlView&) = delete;
};

void BM_SelectedLineThroughTheFrame(benchmark::State& state) {
    // Locals are destroyed in reverse order, so the windows go first, while the printer profile
    // and the sandbox still exist.
    kw::bench::Sandbox sandbox;
    kw::bench::PrinterProfile printer(sandbox);
    ControlView view;
    // Two line breaks make three lines and the caret ends up on the last, hence the 3 that the
    // loop expects.
    SendMessage(view.engine, VXM_REPLACESELECTION, 0, reinterpret_cast<LPARAM>("one\r\ntwo\r\nthree"));
    using ScriptFunction = int16_t (*)(CallContext*, uint16_t);
    const auto fn = reinterpret_cast<ScriptFunction>(GetProcAddress(view.library, "RTCSELECTEDLINE"));
    VmObject* self = kw::vm::NewObject(36, view.control);
    // SkipWithError does not return, but a range loop that starts after it runs zero times, so a
    // null fn is not called and the object is still destroyed.
    if (!fn || !view.rec) state.SkipWithError("no control");
    for (auto _ : state) {
        // Building the frame and taking it down are timed along with the function, since the frame
        // is part of the overhead being measured.
        CallContext* ctx = kw::vm::BeginCall(self, false, {});
        fn(ctx, 0);
        const kw::vm::CallOutcome out = kw::vm::EndCall(ctx);
        if (out.value.value.l != 3) {
            state.SkipWithError(
                ("line " + std::to_string(out.value.value.l) + " " + std::to_string(out.hasValue)).c_str());
            // Inside a running loop SkipWithError does not end the iteration, so the break is
            // needed.
            break;
        }
    }
    kw::vm::DestroyObject(self);
}
BENCHMARK(BM_SelectedLineThroughTheFrame);

void BM_CaretPosSentDirectly(benchmark::State& state) {
    kw::bench::Sandbox sandbox;
    kw::bench::PrinterProfile printer(sandbox);
    ControlView view;
    SendMessage(view.engine, VXM_REPLACESELECTION, 0, reinterpret_cast<LPARAM>("one\r\ntwo\r\nthree"));
    for (auto _ : state) benchmark::DoNotOptimize(SendMessage(view.engine, VXM_GETCARETPOS, 0, 0));
}
BENCHMARK(BM_CaretPosSentDirectly);

// A document of 200 input fields bound to a report of 200 columns and 2 rows.
struct BoundFields {
    ControlView view;
    HWND report = 0;
    int object = 0;
    std::vector<std::string> names;

    BoundFields() {
        WNDCLASS wc{};
        wc.lpfnWndProc = ReportProc;
        wc.hInstance = view.library;
        wc.lpszClassName = "BenchReport";
        RegisterClass(&wc);
        report = CreateWindow("BenchReport", "", WS_CHILD, 0, 0, 10, 10, view.top, 5, view.library, nullptr);
        std::vector<kw::gfe::Column> columns;
        std::vector<std::vector<std::string>> rows(2);
        for (int i = 0; i < kFields; ++i) {
            const std::string name = "field" + std::to_string(i);
            // The column is called field7 and the document field {field7}. The list is filled
            // before the next loop takes c_str pointers, because growth could move short strings.
            names.push_back("{" + name + "}");
            columns.push_back({name});
            rows[0].push_back("first " + std::to_string(i));
            rows[1].push_back("second " + std::to_string(i));
        }
        for (int i = 0; i < kFields; ++i) {
            // Field numbers start at 10, so the 200 fields are 10 to 209; the direct benchmark
            // addresses them by the same sum.
            InsertFieldArgs args{static_cast<uint16_t>(10 + i), 0x24, names[static_cast<size_t>(i)].c_str()};
            SendMessage(view.engine, VXM_INSERTFIELD, 0, reinterpret_cast<LPARAM>(&args));
            SendMessage(view.engine, VXM_REPLACESELECTION, 0, reinterpret_cast<LPARAM>(" "));
        }
        kw::gfe::AddReport(report, &object, columns, rows);
        // Binding comes last, when both the fields in the document and the report's columns exist
        // to be matched.
        RtcResyncInputFields(view.control, 1);
        RtcShareDataWorker(view.control, report);
    }
};

void BM_SyncRowOf200Fields(benchmark::State& state) {
    kw::bench::Sandbox sandbox;
    kw::bench::PrinterProfile printer(sandbox);
    BoundFields bound;
    // A count other than 200 means that some fields did not bind, and the time per field would
    // then be wrong.
    if (!bound.view.rec || bound.view.rec->inputFields->count != kFields) state.SkipWithError("binding");
    int32_t row = 1;
    for (auto _ : state) {
        bound.view.rec->currentRow = row;
        RtcSyncRow(bound.view.control, 1);
        // Alternates between rows 1 and 2 (3 - 1 = 2, 3 - 2 = 1), so successive syncs bring
        // different texts, such as "first 7" and then "second 7".
        row = 3 - row;
    }
    state.SetItemsProcessed(state.iterations() * kFields);
}
BENCHMARK(BM_SyncRowOf200Fields)->Unit(benchmark::kMicrosecond);

void BM_SetFieldDataOf200FieldsDirectly(benchmark::State& state) {
    kw::bench::Sandbox sandbox;
    kw::bench::PrinterProfile printer(sandbox);
    BoundFields bound;
    std::vector<std::string> texts[2];
    for (int i = 0; i < kFields; ++i) {
        texts[0].push_back("first " + std::to_string(i));
        texts[1].push_back("second " + std::to_string(i));
    }
    int which = 0;
    for (auto _ : state) {
        // Redrawing is held off while the 200 texts change, so the loop times setting the data and
        // not a repaint per field.
        SendMessage(bound.view.engine, WM_SETREDRAW, 0, 0);
        for (int i = 0; i < kFields; ++i)
            SendMessage(bound.view.engine, VXM_SETFIELDDATA, static_cast<WPARAM>(10 + i),
                        reinterpret_cast<LPARAM>(texts[which][static_cast<size_t>(i)].c_str()));
        SendMessage(bound.view.engine, WM_SETREDRAW, 1, 0);
        which = 1 - which;
    }
    state.SetItemsProcessed(state.iterations() * kFields);
}
BENCHMARK(BM_SetFieldDataOf200FieldsDirectly)->Unit(benchmark::kMicrosecond);

// RTCM_PRINT (what rtcPrint calls) of a 20-page document against STARTDOC, VXM_PRINT of each page
// and NEWFRAME sent straight to the engine, timed in the same iterations: "ratio" is control/direct.
void BM_PrintTwentyPagesThroughTheControl(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    constexpr int kPrintPages = 20;
    kw::bench::Sandbox sandbox;
    kw::bench::PrinterProfile printer(sandbox);
    ControlView view;
    if (!view.rec) {
        state.SkipWithError("no control");
        return;
    }
    int pages = 0;
    // Adds lines until the document has 20 pages; the limit of 20000 lines ends the loop if the
    // page count never gets there.
    for (int line = 1; pages < kPrintPages && line < 20000; ++line) {
        const std::string text = (line > 1 ? "\r\nline " : "line ") + std::to_string(line);
        SendMessage(view.engine, VXM_REPLACESELECTION, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // Pagination runs after every tenth line only, to keep setup short. A jump from 19 to 21
        // pages would end the loop too, and the exact test below rejects it.
        if (line % 10 == 0) {
            SendMessage(view.engine, VXM_PAGINATE, 0, 0);
            pages = HIWORD(static_cast<DWORD>(SendMessage(view.engine, VXM_GETPAGEINFO, 0, 0)));
        }
    }
    if (pages != kPrintPages) {
        state.SkipWithError(("pages: " + std::to_string(pages)).c_str());
        return;
    }
    RtcPrintSetup request{};
    request.copies = 1;
    request.collate = 1;
    // A dialog would wait for a user and stall the timed loop.
    request.noDialog = 1;
    double throughControl = 0, direct = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        if (SendMessage(view.control, RTCM_PRINT, 0, reinterpret_cast<LPARAM>(&request)) != 1) {
            state.SkipWithError("RTCM_PRINT failed");
            return;
        }
        throughControl += std::chrono::duration<double>(Clock::now() - t).count();

        t = Clock::now();
        const auto dc = static_cast<HDC>(SendMessage(view.engine, VXM_GETPRINTERDC, 0, 0));
        // The 5 is the length of "bench". STARTDOC gives a positive value on success, so zero or
        // less means that no job was opened.
        if (!dc || Escape(dc, STARTDOC, 5, "bench", nullptr) <= 0) {
            state.SkipWithError("no job");
            return;
        }
        SendMessage(view.engine, VXM_PAGINATE, 0, 0);
        for (int page = 1; page <= kPrintPages; ++page) {
            PageRangeRecord range{};
            range.dc = dc;
            // Pages count from 1, and equal ends make a range of one page, so that NEWFRAME can
            // follow each page.
            range.first = range.last = static_cast<uint16_t>(page);
            SendMessage(view.engine, VXM_PRINT, PRINT_RANGE, reinterpret_cast<LPARAM>(&range));
            Escape(dc, NEWFRAME, 0, nullptr, nullptr);
        }
        Escape(dc, ENDDOC, 0, nullptr, nullptr);
        direct += std::chrono::duration<double>(Clock::now() - t).count();
    }
    const double n = static_cast<double>(state.iterations());
    // Sums are in seconds and become milliseconds per iteration: 0.5 s and 0.4 s over 10
    // iterations give 50, 40 and a ratio of 1.25.
    state.counters["control_ms"] = 1e3 * throughControl / n;
    state.counters["direct_ms"] = 1e3 * direct / n;
    state.counters["ratio"] = direct > 0 ? throughControl / direct : 0;
}
BENCHMARK(BM_PrintTwentyPagesThroughTheControl)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
