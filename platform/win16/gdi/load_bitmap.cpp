// LoadBitmap: a module's RT_BITMAP resource, kept as the bytes of a .bmp file, made a device bitmap.
#include "win16/gdi/dib.h"
#include "win16/gdi/dib_bytes.h"
#include "win16/gdi/dib_codec.h"
#include "win16/gdi/gdi_dc.h"
#include "win16/gdi/gdi_objects.h"
#include "win16/kernel/resources.h"

namespace win16 {

HBITMAP LoadBitmap(HINSTANCE instance, const char* name) {
    const ext::ResourceRecord* rec = ext::FindResourceRecord(instance, RT_BITMAP, name);
    if (!rec || !rec->bytes || rec->size < sizeof(BITMAPFILEHEADER)) return 0;
    const auto* file = static_cast<const uint8_t*>(rec->bytes);
    if (gdi::Get16(file) != kBitmapFileType) return 0;
    const uint32_t offBits = gdi::Get32(file + 10);
    const uint8_t* info = file + sizeof(BITMAPFILEHEADER);
    gdi::DibLayout layout;
    if (!gdi::ReadDibInfo(info, rec->size - sizeof(BITMAPFILEHEADER), layout)) return 0;
    if (offBits < sizeof(BITMAPFILEHEADER) + layout.infoSize() || offBits > rec->size) return 0;
    const size_t bitsSize = rec->size - offBits;
    const size_t needed = layout.rle() ? layout.sizeImage : layout.rgbImageSize();
    if (needed == 0 || needed > bitsSize) return 0;

    // A two-colour picture stays monochrome (drawn in the text and background colours); any other
    // becomes a bitmap of the screen's format.
    const bool mono = layout.bitCount == 1;
    const HDC dc = mono ? CreateCompatibleDC(0) : GetDC(0);
    if (!dc) return 0;
    const HBITMAP bitmap =
        CreateDIBitmap(dc, reinterpret_cast<const BITMAPINFOHEADER*>(info), CBM_INIT, file + offBits,
                       reinterpret_cast<const BITMAPINFO*>(info), DIB_RGB_COLORS);
    if (mono)
        DeleteDC(dc);
    else
        ReleaseDC(0, dc);
    return bitmap;
}

} // namespace win16
