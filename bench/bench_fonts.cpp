// Realising fonts and measuring characters, as the font table does for every new entry.
#include <benchmark/benchmark.h>

#include <cstring>

#include "win16/fonts/fonts.h"
#include "win16/fonts/realize.h"
#include "win16/gdi/gdi_constants.h"
#include "win16/gdi/gdi_dc.h"
#include "win16/gdi/gdi_fonts.h"
#include "win16/gdi/gdi_objects.h"
#include "win16/layer.h"

namespace {

using namespace win16;

LOGFONT Arial(int height) {
    LOGFONT lf{};
    lf.lfHeight = static_cast<int16_t>(height);
    lf.lfWeight = FW_NORMAL;
    std::strcpy(lf.lfFaceName, "Arial");
    return lf;
}

// A realisation the cache has not seen: 256 advances and the metrics.
void BM_RealizeUncached(benchmark::State& state) {
    ext::ResetLayer();
    ext::UseTestFonts(state.range(0) != 0);
    const LOGFONT lf = Arial(-13);
    for (auto _ : state) {
        fonts::ForgetRealizedFonts();
        benchmark::DoNotOptimize(fonts::RealizeFont(lf, fonts::PrinterDevice(300, 300)));
    }
}
BENCHMARK(BM_RealizeUncached)->Arg(0)->Arg(1)->ArgName("testFonts");

// One font half measured: a GetTextExtent per character code.
void BM_MeasureAllCodes(benchmark::State& state) {
    ext::ResetLayer();
    HDC ic = CreateIC("KWPRN", "Test Printer", "LPT1:", nullptr);
    const LOGFONT lf = Arial(-50);
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(ic, font);
    for (auto _ : state) {
        long sum = 0;
        for (int c = 0; c < 256; ++c) {
            const char ch = static_cast<char>(c);
            sum += LOWORD(GetTextExtent(ic, &ch, 1));
        }
        benchmark::DoNotOptimize(sum);
    }
    SelectObject(ic, old);
    DeleteObject(font);
    DeleteDC(ic);
}
BENCHMARK(BM_MeasureAllCodes);

} // namespace

BENCHMARK_MAIN();
