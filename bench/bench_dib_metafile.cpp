// Pictures as the engine draws them: a screen-sized RLE8 DIB decoded and stretched, and a
// recorded metafile played on a memory DC.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "win16/gdi/dib_codec.h"
#include "win16/gdi/gdi.h"
#include "win16/layer.h"

using namespace win16;

namespace {

// Times picture drawing at three levels: decoding RLE8 rows, stretching the same packed DIB onto a
// bitmap, and replaying a metafile. Screen supplies the off-screen target for the last two, and
// its destructor selects the old bitmap back before deleting its own, since a bitmap still
// selected in a DC must not be deleted.
struct Screen {
    HDC dc = 0;
    HBITMAP bitmap = 0;
    HGDIOBJ old = 0;
    Screen(int w, int h) {
        ext::ResetLayer();
        gdi::SetJournalDefault(false);
        HDC display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        dc = CreateCompatibleDC(display);
        // Made from the display DC, because a new memory DC holds a monochrome bitmap and would
        // yield another one.
        bitmap = CreateCompatibleBitmap(display, w, h);
        DeleteDC(display);
        old = SelectObject(dc, bitmap);
    }
    ~Screen() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ext::ResetLayer();
    }
};

// A 640 x 480 8-bit RLE picture of bands and noise, as a packed DIB.
std::vector<uint8_t> Rle8Picture() {
    const int w = 640, h = 480;
    gdi::DibLayout l;
    l.headerSize = 40, l.width = w, l.height = h, l.bitCount = 8, l.compression = BI_RLE8;
    std::vector<uint32_t> px(size_t(w) * h);
    uint32_t seed = 1;
    for (size_t i = 0; i < px.size(); ++i) {
        seed = seed * 1103515245 + 12345;
        // Of each 111 pixels, 37 are noise and 74 belong to a band whose grey changes per row and
        // repeats after 16. The fixed seed gives the same picture on each run.
        px[i] = (i / 37) % 3 ? ((i / 640) % 16) * 0x101010 : (seed >> 16) % 8 * 0x202020;
    }
    l.colors = gdi::ChooseDibColors(8, px);
    std::vector<uint8_t> bits;
    gdi::EncodeDibRows(l, px, h, bits);
    std::vector<uint8_t> dib(40);
    BITMAPINFOHEADER bi{40, w, h, 1, 8, BI_RLE8, static_cast<DWORD>(bits.size()), 0, 0, 0, 0};
    std::memcpy(dib.data(), &bi, sizeof bi);
    // Table entries are stored low byte first with a zero fourth byte.
    for (uint32_t c : l.colors) dib.insert(dib.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0});
    dib.insert(dib.end(), bits.begin(), bits.end());
    return dib;
}

void BM_Rle8Decode(benchmark::State& state) {
    const auto dib = Rle8Picture();
    for (auto _ : state) {
        gdi::DibLayout l;
        const uint8_t* bits;
        size_t n;
        std::vector<uint32_t> px;
        gdi::ReadPackedDib(dib.data(), dib.size(), l, &bits, &n);
        benchmark::DoNotOptimize(gdi::DecodeDibRows(l, bits, n, l.height, px));
    }
    state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_Rle8Decode);

void BM_StretchDIBits(benchmark::State& state) {
    Screen screen(800, 600);
    const auto dib = Rle8Picture();
    const auto* bmi = reinterpret_cast<const BITMAPINFO*>(dib.data());
    // Pixel data starts at 40 + 256 * 4 = 1064, which holds only while the colour table has the
    // full 256 entries.
    const uint8_t* bits = dib.data() + 40 + 256 * 4;
    for (auto _ : state)
        StretchDIBits(screen.dc, 0, 0, 800, 600, 0, 0, 640, 480, bits, bmi, DIB_RGB_COLORS, SRCCOPY);
    state.SetItemsProcessed(state.iterations() * 800 * 600);
}
BENCHMARK(BM_StretchDIBits);

void BM_PlayMetaFile(benchmark::State& state) {
    Screen screen(400, 300);
    HDC mdc = CreateMetaFile(nullptr);
    SetMapMode(mdc, MM_ANISOTROPIC);
    SetWindowExt(mdc, 1000, 1000);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 128));
    SelectObject(mdc, pen);
    for (int i = 0; i < 200; ++i) {
        MoveTo(mdc, i * 5, 0);
        LineTo(mdc, 1000 - i * 5, 1000);
        Rectangle(mdc, i * 4, i * 4, i * 4 + 20, i * 4 + 20);
    }
    HMETAFILE hmf = CloseMetaFile(mdc);
    // The metafile keeps its own description of the pen, so playback does not need this handle.
    DeleteObject(pen);
    SetMapMode(screen.dc, MM_ANISOTROPIC);
    // The recording sets a 1000 x 1000 window and leaves the viewport to the player, so point
    // (500, 500) lands at (200, 150).
    SetViewportExt(screen.dc, 400, 300);
    for (auto _ : state) PlayMetaFile(screen.dc, hmf);
    state.SetItemsProcessed(state.iterations() * 601);
    DeleteMetaFile(hmf);
}
BENCHMARK(BM_PlayMetaFile);

} // namespace

BENCHMARK_MAIN();
