// The Replace Font dialog's face enumeration, printer and display passes into the sorted face
// list, against plain EnumFonts calls that only count the same faces.
#include <benchmark/benchmark.h>

#include "richtext/control/dialogs/font_dialog.h"
#include "win16/layer.h"
#include "win16/win16.h"

namespace {

using namespace win16;

// Compares building the font dialog's face list with merely counting the faces that GDI enumerates
// on the same two devices. Devices resets the layer and switches to the test fonts before it opens
// the display and printer contexts, so both benchmarks see the same fonts.
struct Devices {
    Devices() {
        ext::ResetLayer();
        ext::UseTestFonts(true);
        display = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        printer = CreateIC("KWPRN", "Test Printer", "LPT1:", nullptr);
    }
    ~Devices() {
        DeleteDC(printer);
        DeleteDC(display);
    }
    HDC display = 0, printer = 0;
};

void BM_EnumFacesWithDisplayPass(benchmark::State& state) {
    Devices d;
    kw::rtc::RtcFontEnumContext ctx{};
    for (auto _ : state) {
        kw::rtc::RtcEnumFaces(0, d.display, d.printer, &ctx, true);
        benchmark::DoNotOptimize(ctx.faceCount);
    }
    state.counters["faces"] = ctx.faceCount;
    // The context outlives the iterations, so its list handles are freed once, after the loop, and
    // only if they were allocated.
    if (ctx.faceList) GlobalFree(ctx.faceList);
    if (ctx.sizeList) GlobalFree(ctx.sizeList);
}
BENCHMARK(BM_EnumFacesWithDisplayPass);

// EnumFonts goes on while the callback returns nonzero. A face found on both devices counts twice.
int CountFace(const LOGFONT*, const TEXTMETRIC*, int, LPARAM data) {
    ++*reinterpret_cast<int*>(data);
    return 1;
}

void BM_EnumFontsCountOnly(benchmark::State& state) {
    Devices d;
    int count = 0;
    for (auto _ : state) {
        count = 0;
        EnumFonts(d.printer, nullptr, CountFace, reinterpret_cast<LPARAM>(&count));
        EnumFonts(d.display, nullptr, CountFace, reinterpret_cast<LPARAM>(&count));
        benchmark::DoNotOptimize(count);
    }
    state.counters["faces"] = count;
}
BENCHMARK(BM_EnumFontsCountOnly);

} // namespace

BENCHMARK_MAIN();
