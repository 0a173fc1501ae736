// The control's overheads: a script function through the frame against the engine message it
// wraps, and refreshing 200 bound input fields for a row against setting their data directly.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_sandbox.h"
#include "richtext/control/binding.h"
#include "richtext/control/control_record.h"
#include "richtext/control/create_params.h"
#include "richtext/control/input_fields.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/field_messages.h"
#include "runtime/kwgfe60w/gfe.h"
#include "runtime/kwvm60w/vm_ext.h"
#include "win16/gdi/journal.h"
#include "win16/win16.h"

using namespace kw::rtc;
using namespace win16;

namespace {

constexpr int kFields = 200;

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
        rec = RtcGetControlRecord(control);
        engine = rec ? rec->engineWindow : 0;
    }
    ~ControlView() {
        if (top) DestroyWindow(top);
        if (library >= 32) FreeLibrary(library);
        gdi::SetJournalDefault(true);
    }
    ControlView(const ControlView&) = delete;
    ControlView& operator=(const ControlView&) = delete;
};

void BM_SelectedLineThroughTheFrame(benchmark::State& state) {
    kw::bench::Sandbox sandbox;
    kw::bench::PrinterProfile printer(sandbox);
    ControlView view;
    SendMessage(view.engine, VXM_REPLACESELECTION, 0, reinterpret_cast<LPARAM>("one\r\ntwo\r\nthree"));
    using ScriptFunction = int16_t (*)(CallContext*, uint16_t);
    const auto fn = reinterpret_cast<ScriptFunction>(GetProcAddress(view.library, "RTCSELECTEDLINE"));
    VmObject* self = kw::vm::NewObject(36, view.control);
    if (!fn || !view.rec) state.SkipWithError("no control");
    for (auto _ : state) {
        CallContext* ctx = kw::vm::BeginCall(self, false, {});
        fn(ctx, 0);
        const kw::vm::CallOutcome out = kw::vm::EndCall(ctx);
        if (out.value.value.l != 3) {
            state.SkipWithError(
                ("line " + std::to_string(out.value.value.l) + " " + std::to_string(out.hasValue)).c_str());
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
            names.push_back("{" + name + "}");
            columns.push_back({name});
            rows[0].push_back("first " + std::to_string(i));
            rows[1].push_back("second " + std::to_string(i));
        }
        for (int i = 0; i < kFields; ++i) {
            InsertFieldArgs args{static_cast<uint16_t>(10 + i), 0x24, names[static_cast<size_t>(i)].c_str()};
            SendMessage(view.engine, VXM_INSERTFIELD, 0, reinterpret_cast<LPARAM>(&args));
            SendMessage(view.engine, VXM_REPLACESELECTION, 0, reinterpret_cast<LPARAM>(" "));
        }
        kw::gfe::AddReport(report, &object, columns, rows);
        RtcResyncInputFields(view.control, 1);
        RtcShareDataWorker(view.control, report);
    }
};

void BM_SyncRowOf200Fields(benchmark::State& state) {
    kw::bench::Sandbox sandbox;
    kw::bench::PrinterProfile printer(sandbox);
    BoundFields bound;
    if (!bound.view.rec || bound.view.rec->inputFields->count != kFields) state.SkipWithError("binding");
    int32_t row = 1;
    for (auto _ : state) {
        bound.view.rec->currentRow = row;
        RtcSyncRow(bound.view.control, 1);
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

} // namespace

BENCHMARK_MAIN();
