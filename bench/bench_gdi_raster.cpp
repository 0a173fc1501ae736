// Raster core and text output throughput: what the engine's painting and highlighting cost.
#include <benchmark/benchmark.h>

#include <string>

#include "win16/layer.h"
#include "win16/win16.h"

using namespace win16;

namespace {

// Times raster and region work through the GDI-style calls themselves. Every benchmark calls Fresh
// before it makes any handle, prepares its objects outside the measured loop and frees them after
// it. Most draw into a Canvas, a memory DC that keeps its own 24-bit bitmap selected for as long
// as the struct lives; the region benchmarks need no surface, and the pixel read works on real
// windows.
struct Canvas {
    HDC dc;
    HBITMAP bm;
    HGDIOBJ old;
    Canvas(int w, int h) : dc(CreateCompatibleDC(0)), bm(CreateBitmap(w, h, 1, 24, nullptr)) {
        old = SelectObject(dc, bm);
    }
    ~Canvas() {
        // The old bitmap goes back first, because GDI does not allow a bitmap to be deleted while
        // a DC has it selected.
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
    }
};

void Fresh() {
    ext::ResetLayer();
    gdi::SetJournalDefault(false);
}

void BM_InvertLineHighlight(benchmark::State& state) {
    Fresh();
    Canvas c(640, 480);
    // Right and bottom edges are exclusive, so this covers 640 * 16 = 10240 pixels, the number
    // counted per iteration below.
    const RECT r{0, 0, 640, 16};
    for (auto _ : state) InvertRect(c.dc, &r);
    state.SetItemsProcessed(state.iterations() * 640 * 16);
}
BENCHMARK(BM_InvertLineHighlight);

void BM_BitBltSrcCopy(benchmark::State& state) {
    Fresh();
    // The argument is a side length: 64 copies 4096 pixels and 256 copies 65536, and counting n *
    // n keeps the two rates comparable.
    const int n = static_cast<int>(state.range(0));
    Canvas src(n, n), dst(n, n);
    for (auto _ : state) BitBlt(dst.dc, 0, 0, n, n, src.dc, 0, 0, SRCCOPY);
    state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_BitBltSrcCopy)->Arg(64)->Arg(256);

// A whole screen copied from a memory DC, as a repaint from an off-screen image does.
void BM_BitBltScreenSrcCopy(benchmark::State& state) {
    Fresh();
    Canvas src(1024, 768), dst(1024, 768);
    for (auto _ : state) BitBlt(dst.dc, 0, 0, 1024, 768, src.dc, 0, 0, SRCCOPY);
    state.SetItemsProcessed(state.iterations() * 1024 * 768);
}
BENCHMARK(BM_BitBltScreenSrcCopy)->Unit(benchmark::kMillisecond);

// One pixel read back from a screen-sized window with a child, as drawing tests do.
void BM_WindowPixel(benchmark::State& state) {
    Fresh();
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "BenchWindow";
    RegisterClass(&wc);
    HWND top = CreateWindow("BenchWindow", "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 1024, 768, 0, 0, 0, nullptr);
    HWND child = CreateWindow("BenchWindow", "", WS_CHILD | WS_VISIBLE, 10, 10, 300, 200, top, 0, 0, nullptr);
    HDC dc = GetDC(child);
    PatBlt(dc, 0, 0, 300, 200, BLACKNESS);
    ReleaseDC(child, dc);
    int i = 0;
    // x cycles from 5 to 404. That stretch is wider than the 300-pixel child, so some reads fall
    // outside it.
    for (auto _ : state) benchmark::DoNotOptimize(ext::WindowPixel(top, 5 + (i++ % 400), 20));
    // Destroying the parent destroys the child with it.
    DestroyWindow(top);
}
BENCHMARK(BM_WindowPixel)->Unit(benchmark::kMicrosecond);

// Single pixels merged one by one into one region, as a scattered update region grows.
void BM_MergePixelsIntoRegion(benchmark::State& state) {
    Fresh();
    const int n = static_cast<int>(state.range(0));
    HRGN acc = CreateRectRgn(0, 0, 0, 0);
    HRGN piece = CreateRectRgn(0, 0, 0, 0);
    for (auto _ : state) {
        // Emptied on each pass; otherwise later passes would merge pixels the region already
        // holds.
        SetRectRgn(acc, 0, 0, 0, 0);
        for (int i = 0; i < n; ++i) {
            // 701 and 499 are different primes, so no position repeats within 349799 steps and all
            // 5000 pixels are distinct. For example, i = 19 gives (2, 9).
            const int x = (i * 37) % 701, y = (i * 53) % 499;
            SetRectRgn(piece, x, y, x + 1, y + 1);
            CombineRgn(acc, acc, piece, RGN_OR);
        }
    }
    DeleteObject(piece);
    DeleteObject(acc);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MergePixelsIntoRegion)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_ExtTextOutLine(benchmark::State& state) {
    Fresh();
    ext::UseTestFonts(state.range(0) != 0);
    Canvas c(800, 40);
    HFONT f = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(c.dc, f);
    const std::string line(80, 'x');
    // ETO_OPAQUE fills this whole rectangle, so an iteration pays for 16000 background pixels
    // besides its 80 characters.
    const RECT r{0, 0, 800, 20};
    for (auto _ : state)
        ExtTextOut(c.dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &r, line.data(), static_cast<UINT>(line.size()),
                   nullptr);
    SelectObject(c.dc, old);
    DeleteObject(f);
    state.SetItemsProcessed(state.iterations() * 80);
}
BENCHMARK(BM_ExtTextOutLine)->Arg(0)->Arg(1);

void BM_CombineBandedRegions(benchmark::State& state) {
    Fresh();
    HRGN acc = CreateRectRgn(0, 0, 0, 0);
    HRGN piece = CreateRectRgn(0, 0, 0, 0);
    for (auto _ : state) {
        SetRectRgn(acc, 0, 0, 0, 0);
        for (int i = 0; i < 50; ++i) {
            // Each 30 by 12 piece lies 7 right of and 5 below the last, overlapping it by 23 by 7
            // pixels, so the union is a staircase of many bands.
            SetRectRgn(piece, i * 7, i * 5, i * 7 + 30, i * 5 + 12);
            CombineRgn(acc, acc, piece, RGN_OR);
        }
    }
    DeleteObject(piece);
    DeleteObject(acc);
}
BENCHMARK(BM_CombineBandedRegions);

// A clip region cut by many small holes, as a picture full of ExcludeClipRect records makes.
void BM_ExcludeClipHoles(benchmark::State& state) {
    Fresh();
    const int n = static_cast<int>(state.range(0));
    Canvas c(256, 256);
    for (auto _ : state) {
        // A null region removes the clipping, so each pass cuts its holes afresh.
        SelectClipRgn(c.dc, 0);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) ExcludeClipRect(c.dc, 2 * i, 2 * j, 2 * i + 1, 2 * j + 1);
        PatBlt(c.dc, 0, 0, 256, 256, PATINVERT);
    }
    state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_ExcludeClipHoles)->Arg(16)->Arg(64);

// Polylines whose segments reach far past the surface, thin and wide: the cost is what shows.
void BM_PolylineFarSegments(benchmark::State& state) {
    Fresh();
    Canvas c(640, 480);
    HPEN pen = CreatePen(PS_SOLID, static_cast<int>(state.range(0)), 0);
    HGDIOBJ old = SelectObject(c.dc, pen);
    // Points 0 to 3 are (-32768, -30000), (32767, -30000), (-32768, 30000) and (32767, 30000),
    // then repeat. The horizontal segments miss the surface entirely, while the one from point 3
    // to point 4 crosses it diagonally.
    POINT pts[1000];
    for (int i = 0; i < 1000; ++i)
        pts[i] = {static_cast<int16_t>(i % 2 ? 32767 : -32768),
                  static_cast<int16_t>(i % 4 < 2 ? -30000 : 30000)};
    for (auto _ : state) Polyline(c.dc, pts, 1000);
    SelectObject(c.dc, old);
    DeleteObject(pen);
    state.SetItemsProcessed(state.iterations() * 999);
}
BENCHMARK(BM_PolylineFarSegments)->Arg(1)->Arg(9);

} // namespace

BENCHMARK_MAIN();
