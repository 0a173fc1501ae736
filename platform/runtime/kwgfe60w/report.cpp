// The fake's report model, its call and event logs and its report-message procedure.
#include <memory>

#include "runtime/kwgfe60w/gfe_internal.h"
#include "win16/layer.h"
#include "win16/win16.h"

using namespace win16;

namespace kw::gfe {
namespace {

// Owns the fake's single State and the functions through which a test fills and inspects it:
// AddReport builds the model, the Answer functions script replies, and Calls and Events read back
// the logs. gfe_window_proc logs each message first and then answers from that same State. The
// reset hook must delete the printer DCs before it replaces the State, because the map being
// dropped holds their handles.
ext::ResetHook reset(ext::ResetOrder::Testkit, [] {
    for (auto& [w, dc] : S().printerDCs) DeleteDC(dc);
    S() = State{};
});

ext::LeakCheck dcs([](std::vector<std::string>& out) {
    if (!S().printerDCs.empty())
        out.push_back("kwgfe60w: a printer DC of message 1303 without gfe_print_message_done");
});

} // namespace

State& S() {
    static State s;
    return s;
}

void Log(const char* name, HWND window, std::vector<std::string> args) {
    S().calls.push_back(Call{name, window, std::move(args)});
}

// A null object matches nothing, so a report added without one can be reached only through its
// window.
Report* ByObject(void* object) {
    for (auto& r : S().reports)
        if (object && r->object == object) return r.get();
    return nullptr;
}

const char* Answer(std::string text) {
    S().answer = std::move(text);
    return S().answer.c_str();
}

Report& AddReport(HWND window, void* object, std::vector<Column> columns,
                  std::vector<std::vector<std::string>> rows, std::vector<Compute> computes) {
    auto r = std::make_unique<Report>();
    r->window = window;
    r->object = object;
    r->columns = std::move(columns);
    r->computes = std::move(computes);
    r->rows = std::move(rows);
    // Rows count from 1, so 0 stands for "no current row" in an empty report.
    r->currentRow = r->rows.empty() ? 0 : 1;
    // One counter serves columns and computes of all reports, so handles do not repeat until a
    // reset. With two columns and one compute, the first report gets 1, 2 and 3; 0 stays free to
    // mean "no item".
    for (Column& c : r->columns) c.item = S().nextItem++;
    for (Compute& c : r->computes) c.item = S().nextItem++;
    // The reports sit behind unique_ptr, so the returned reference survives later growth of the
    // vector; a reset ends it.
    S().reports.push_back(std::move(r));
    return *S().reports.back();
}

Report* FindReport(HWND window) {
    for (auto& r : S().reports)
        if (r->window == window) return r.get();
    return nullptr;
}

const std::vector<Call>& Calls() {
    return S().calls;
}

std::vector<Call> CallsOf(const std::string& name) {
    std::vector<Call> out;
    for (const Call& c : S().calls)
        if (c.name == name) out.push_back(c);
    return out;
}

const std::vector<Event>& Events() {
    return S().events;
}

void AnswerEvent(uint16_t id, std::function<int32_t(const Event&)> answer) {
    S().eventAnswers[id] = std::move(answer);
}

void AnswerDescribe(const std::string& query, const std::string& answer) {
    S().describeAnswers[query] = answer;
}

void AnswerPrefilter(int16_t answer) {
    S().prefilter = answer;
}

} // namespace kw::gfe

using namespace kw::gfe;

LRESULT gfe_window_proc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    Log("gfe_window_proc", w, {std::to_string(msg), std::to_string(wParam), std::to_string(lParam)});
    Report* r = FindReport(w);
    switch (msg) {
    case kGfePrinterDC: {
        // A repeated request returns the DC already held, so one gfe_print_message_done is enough
        // to release it.
        if (S().printerDCs.count(w)) return S().printerDCs[w];
        char device[128] = "";
        GetProfileString("windows", "device", "", device, sizeof device);
        std::string line = device;
        // The entry splits at its first two commas: "Laser,DRV,LPT1:" gives a = 5 and b = 9, hence
        // name "Laser", driver "DRV" and port "LPT1:". With fewer than two commas b is npos and
        // the answer is 0.
        size_t a = line.find(','), b = a == std::string::npos ? a : line.find(',', a + 1);
        if (b == std::string::npos) return 0;
        std::string name = line.substr(0, a), driver = line.substr(a + 1, b - a - 1),
                    port = line.substr(b + 1);
        HDC dc = CreateDC(driver.c_str(), name.c_str(), port.c_str(), nullptr);
        if (dc) S().printerDCs[w] = dc;
        return dc;
    }
    case kGfeBoundColumns: return r ? static_cast<LRESULT>(r->columns.size()) : 0;
    case kGfeRowCount: return r ? static_cast<LRESULT>(r->rows.size()) : 0;
    case kGfeGoToRow:
    case kGfeSetRow:
        if (!r || lParam < 1 || lParam > static_cast<LPARAM>(r->rows.size())) return 0;
        r->currentRow = static_cast<int32_t>(lParam);
        return 1;
    case kGfeTestColumnItems:
        if (!r) return 0;
        for (const Column& c : r->columns)
            if (c.itemFlag) return 1;
        return 0;
    default: return 0;
    }
}
