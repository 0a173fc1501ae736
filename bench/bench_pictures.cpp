// Pictures of a document: a 640 x 480 BMP file read into a packed DIB, and a picture record
// drawn at its natural size with a crop and fitted into a box keeping its ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "richtext/engine/services_print.h"
#include "richtext/print/pictures/dib_routines.h"
#include "richtext/print/pictures/picture_object.h"
#include "win16/gdi/gdi.h"
#include "win16/kernel/files.h"
#include "win16/kernel/memory.h"
#include "win16/layer.h"

using namespace win16;

namespace {

// A row of 640 pixels at three bytes each takes 1920 bytes, already a multiple of four, so the BMP
// rows need no padding.
constexpr int kWidth = 640, kHeight = 480;

// The file is a 14-byte file header, a 40-byte info header and 921,600 bytes of pixels, 921,654 in
// all. The string starts out zeroed, so header fields not written below stay 0. The positive
// height means that rows are stored from the bottom up.
std::string BmpFile() {
    const uint32_t stride = kWidth * 3, image = stride * kHeight;
    std::string out(14 + 40 + image, '\0');
    // The type of the value decides how many bytes are written, so each literal must have the
    // exact width of its header field. Bytes go out in the host's order, which must be
    // little-endian for a BMP.
    auto put = [&](size_t at, auto v) { std::memcpy(out.data() + at, &v, sizeof v); };
    put(0, uint16_t{0x4D42});
    put(2, uint32_t(out.size()));
    put(10, uint32_t{54});
    put(14, uint32_t{40});
    put(18, int32_t{kWidth});
    put(22, int32_t{kHeight});
    put(26, uint16_t{1});
    put(28, uint16_t{24});
    put(34, image);
    for (uint32_t i = 0; i < image; ++i) out[54 + i] = static_cast<char>((i * 31) >> 4);
    return out;
}

struct Sandbox {
    std::string folder;
    HDC dc = 0;
    HBITMAP bitmap = 0;
    HGDIOBJ old = 0;
    Sandbox() {
        ext::ResetLayer();
        gdi::SetJournalDefault(false);
        folder = (std::filesystem::temp_directory_path() / "kw-bench-pictures").string();
        std::filesystem::create_directories(folder);
        ext::MapDrive('C', folder);
        const std::string bytes = BmpFile();
        FILE* f = std::fopen((folder + "/PIC.BMP").c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        // The display DC is only a pattern for the memory DC and its bitmap. The bitmap is made
        // from the display because a new memory DC holds a monochrome one, and a bitmap compatible
        // with that would be monochrome too.
        HDC display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        dc = CreateCompatibleDC(display);
        bitmap = CreateCompatibleBitmap(display, 800, 600);
        DeleteDC(display);
        old = SelectObject(dc, bitmap);
    }
    ~Sandbox() {
        // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back
        // first.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        std::filesystem::remove_all(folder);
        ext::ResetLayer();
    }
};

void BM_ReadBmpFile(benchmark::State& state) {
    Sandbox box;
    for (auto _ : state) {
        HGLOBAL dib = kw::rtc::ReadDibFile("C:\\PIC.BMP");
        benchmark::DoNotOptimize(dib);
        GlobalFree(dib);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 3);
}
BENCHMARK(BM_ReadBmpFile);

// The DIB is read once and reused for every draw, so no file access is timed, and it is freed here
// after the loop. The target rectangle is 500 by 400 with its corner at 10,10, matching the
// picture's width and ascent.
void BM_DrawPicture(benchmark::State& state) {
    Sandbox box;
    HGLOBAL dib = kw::rtc::ReadDibFile("C:\\PIC.BMP");
    kw::rtc::PictureObject p{};
    p.dib = dib;
    p.naturalWidth = kWidth;
    p.naturalHeight = kHeight;
    p.width = 500;
    p.ascent = 400;
    p.offsetX = -40;
    p.offsetY = -30;
    p.sizeMode = static_cast<uint16_t>(state.range(0));
    const RECT r{10, 10, 510, 410};
    for (auto _ : state) kw::rtc::DrawPicture(0, box.dc, nullptr, &r, &p, 10, 10);
    GlobalFree(dib);
}
BENCHMARK(BM_DrawPicture)->Arg(0)->Arg(2);

} // namespace

BENCHMARK_MAIN();
