// Filling and searching list controls, as the font dialogs and the icon bar do with every face
// and size of a printer.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "win16/layer.h"
#include "win16/win16.h"

namespace {

using namespace win16;

std::vector<std::string> Names(int n) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.push_back("Face " + std::to_string((i * 7919) % n));
    return v;
}

// A sorted list box filled from nothing, then searched by prefix for every item.
void BM_SortedFillAndFind(benchmark::State& state) {
    ext::ResetLayer();
    const auto names = Names(static_cast<int>(state.range(0)));
    HWND list =
        CreateWindow("ListBox", "", WS_POPUP | LBS_SORT | LBS_HASSTRINGS, 0, 0, 100, 200, 0, 0, 0, nullptr);
    for (auto _ : state) {
        SendMessage(list, LB_RESETCONTENT, 0, 0);
        for (const std::string& n : names)
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
        LRESULT found = 0;
        for (const std::string& n : names)
            found += SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(n.c_str()));
        benchmark::DoNotOptimize(found);
    }
    DestroyWindow(list);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortedFillAndFind)->Arg(100)->Arg(1000);

// A drop-down combo's items through its list window, the way the icon bar refills its boxes.
void BM_ComboRefill(benchmark::State& state) {
    ext::ResetLayer();
    const auto names = Names(200);
    HWND owner = CreateWindow("Static", "", WS_POPUP, 0, 0, 300, 300, 0, 0, 0, nullptr);
    HWND combo = CreateWindow("ComboBox", "", WS_CHILD | CBS_DROPDOWN | CBS_SORT, 0, 0, 120, 100, owner, 1, 0,
                              nullptr);
    for (auto _ : state) {
        SendMessage(combo, CB_RESETCONTENT, 0, 0);
        for (const std::string& n : names)
            SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
        SendMessage(combo, CB_SETCURSEL, 0, 0);
    }
    DestroyWindow(owner);
}
BENCHMARK(BM_ComboRefill);

} // namespace

BENCHMARK_MAIN();
