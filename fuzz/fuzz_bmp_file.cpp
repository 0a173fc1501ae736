// The BMP file reader on arbitrary file bytes: what it accepts is a packed DIB whose header,
// colour table and bits fill its block exactly and draw inside the device; nothing leaks.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "richtext/print/dib_routines.h"
#include "win16/gdi/gdi.h"
#include "win16/handles.h"
#include "win16/kernel/files.h"
#include "win16/kernel/memory.h"
#include "win16/layer.h"

using namespace win16;

namespace {

struct Device {
    std::string folder;
    HDC dc = 0;
    HBITMAP bitmap = 0;
    HGDIOBJ old = 0;
    Device() {
        ext::ResetLayer();
        gdi::SetJournalDefault(false);
        folder =
            (std::filesystem::temp_directory_path() / ("kw-fuzz-bmp-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(folder);
        ext::MapDrive('C', folder);
        HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, 16, 16);
        old = SelectObject(dc, bitmap);
        DeleteDC(screen);
    }
    ~Device() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        std::filesystem::remove_all(folder);
    }
};

void Check(bool ok) {
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Device device;
    if (size > (1u << 16)) return 0;
    {
        FILE* f = std::fopen((device.folder + "/PIC.BMP").c_str(), "wb");
        if (!f) return 0;
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    const auto before = ext::handleStats();
    HGLOBAL dib = kw::rtc::ReadDibFile("C:\\PIC.BMP");
    Check(ext::OpenFileCount() == 0);
    if (dib) {
        BITMAPINFOHEADER h{};
        Check(kw::rtc::GetDibInfo(dib, &h) == 1);
        Check(GlobalSize(dib) == 40u + kw::rtc::DibColorTableSize(&h) + h.biSizeImage);
        Check(h.biSizeImage <= size);
        Check(kw::rtc::GetDibBits(dib, nullptr, nullptr) == 1);
        kw::rtc::DrawDib(device.dc, 0, 0, 16, 16, dib, 1, 1, SRCCOPY);
        kw::rtc::DrawDibStretched(device.dc, 0, 0, 16, 16, dib, 0, 0, h.biWidth, 4, SRCCOPY);
        if (HPALETTE pal = kw::rtc::DibPaletteFromHandle(dib)) DeleteObject(pal);
        GlobalFree(dib);
    }
    const auto after = ext::handleStats();
    for (auto kind : {ext::HandleKind::Global, ext::HandleKind::Palette, ext::HandleKind::Bitmap})
        Check(after.of(kind) == before.of(kind));
    return 0;
}
