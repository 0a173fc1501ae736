// The BMP file reader on arbitrary file bytes: what it accepts is a packed DIB whose header,
// colour table and bits fill its block exactly and draw inside the device; nothing leaks.
#include <cstdint>

#include "fuzz_picture_device.h"
#include "richtext/print/pictures/dib_routines.h"
#include "win16/gdi/gdi.h"
#include "win16/handles.h"
#include "win16/kernel/files.h"
#include "win16/kernel/memory.h"
#include "win16/layer.h"

using namespace win16;

using kw::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static kw::fuzz::PictureDevice device("bmp", 16, 16, false);
    if (size > (1u << 16)) return 0;
    if (!device.WriteInput("PIC.BMP", data, size)) return 0;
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
