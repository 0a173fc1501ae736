// Measuring text through the font table: 1 MB of mixed-font text measured with the cached
// per-character widths of each run's font, beside the cost of asking GDI for every width, and
// the cost of building a new entry (both halves, 512 single-character extents).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_sandbox.h"
#include "richtext/store/engine_block.h"
#include "richtext/store/font_table.h"
#include "richtext/store/printer_link.h"
#include "win16/layer.h"
#include "win16/win16.h"

using namespace kw::rtc;

namespace {

constexpr size_t kTextBytes = 1 << 20;
constexpr size_t kRunBytes = 48;

win16::HDC g_ic = 0;
win16::HDC LinkIC(uint16_t) {
    return g_ic;
}

using kw::bench::Sandbox;

// A document's font table with fonts of three faces, two sizes and two styles, measured on the
// test printer, and a megabyte of text cut into runs that cycle through them.
struct Fixture {
    Sandbox sandbox;
    std::unique_ptr<EngineBlock> block = std::make_unique<EngineBlock>();
    FontTable table{};
    PrinterLink previous{};
    std::string text;
    std::vector<uint16_t> runFonts;

    Fixture() {
        block->edit.lpHeap = &block->heap;
        OpenSwapFile(0, &block->heap, kSegmentData);
        g_ic = win16::CreateIC("KWPRN", "Test Printer", "LPT1:", nullptr);
        previous = SetPrinterLink(PrinterLink{&LinkIC});
        InitFontTable(0, &block->doc, &block->edit, &block->heap, 0, &table);
        block->doc.lpFontTable = &table;
        for (const char* face : {"Times New Roman", "Arial", "Courier New"})
            for (int16_t size : {40, 48})
                for (uint8_t style : {uint8_t{0}, uint8_t{FS_BOLD}}) AddFont(face, size, style);
        text.resize(kTextBytes);
        for (size_t i = 0; i < kTextBytes; ++i)
            text[i] = static_cast<char>(i % 7 == 6 ? ' ' : 'a' + (i * 7) % 26);
        for (size_t r = 0; r * kRunBytes < kTextBytes; ++r)
            runFonts.push_back(static_cast<uint16_t>(r % table.wCount));
    }
    ~Fixture() {
        FreeFontTable(&table);
        SetPrinterLink(previous);
        if (g_ic) win16::DeleteDC(g_ic);
        g_ic = 0;
        ReleaseAllBlocks(&block->heap);
    }
    int16_t AddFont(const char* face, int16_t size, uint8_t style) {
        FontRecord r{};
        r.nSize = size;
        r.lf.lfWeight = win16::FW_NORMAL;
        std::strcpy(r.lf.lfFaceName, face);
        const int16_t n = FindOrAddFont(&r, style, kSizeQuarterPoints, &table);
        LockedFontEntry settle(&table, static_cast<uint16_t>(n));
        return n;
    }
};

void BM_MeasureThroughFontTable(benchmark::State& state) {
    Fixture f;
    const auto* bytes = reinterpret_cast<const uint8_t*>(f.text.data());
    for (auto _ : state) {
        uint64_t width = 0;
        for (size_t r = 0; r < f.runFonts.size(); ++r) {
            LockedFontEntry e(&f.table, f.runFonts[r]);
            const uint16_t* widths = e->PrinterHalf.awWidths;
            const size_t end = std::min(kTextBytes, (r + 1) * kRunBytes);
            for (size_t i = r * kRunBytes; i < end; ++i) width += widths[bytes[i]];
        }
        benchmark::DoNotOptimize(width);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTextBytes));
}
BENCHMARK(BM_MeasureThroughFontTable)->Unit(benchmark::kMillisecond);

// The same text measured by asking the device for each character's width.
void BM_MeasureWithGetCharWidth(benchmark::State& state) {
    Fixture f;
    constexpr size_t kBytes = 64 * 1024;
    std::vector<win16::HFONT> fonts;
    for (uint16_t n = 0; n < f.table.wCount; ++n) {
        LockedFontEntry e(&f.table, n);
        fonts.push_back(win16::CreateFontIndirect(&e->PrinterHalf.lf));
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(f.text.data());
    for (auto _ : state) {
        uint64_t width = 0;
        for (size_t r = 0; r * kRunBytes < kBytes; ++r) {
            const win16::HGDIOBJ old = win16::SelectObject(g_ic, fonts[f.runFonts[r]]);
            for (size_t i = r * kRunBytes; i < (r + 1) * kRunBytes && i < kBytes; ++i) {
                int w = 0;
                win16::GetCharWidth(g_ic, bytes[i], bytes[i], &w);
                width += static_cast<uint64_t>(w);
            }
            win16::SelectObject(g_ic, old);
        }
        benchmark::DoNotOptimize(width);
    }
    for (win16::HFONT h : fonts) win16::DeleteObject(h);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_MeasureWithGetCharWidth)->Unit(benchmark::kMillisecond);

// A new font: the entry added and both halves measured.
void BM_BuildFontEntry(benchmark::State& state) {
    Fixture f;
    int16_t size = 60;
    for (auto _ : state) {
        f.AddFont("Arial", size, 0);
        if (++size > 2000) {
            state.PauseTiming();
            FreeFontTable(&f.table);
            InitFontTable(0, &f.block->doc, &f.block->edit, &f.block->heap, 0, &f.table);
            size = 60;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_BuildFontEntry)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
