// The packed-DIB reader on arbitrary bytes: whatever it accepts decodes inside its bytes, encodes
// back in the same format and decodes to the same pixels; drawing it stays inside the device.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "win16/gdi/dib_codec.h"
#include "win16/gdi/gdi.h"
#include "win16/kernel/memory.h"
#include "win16/layer.h"

using namespace win16;

namespace {

struct Device {
    HDC dc = 0;
    HBITMAP bitmap = 0;
    Device() {
        ext::ResetLayer();
        gdi::SetJournalDefault(false);
        HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, 24, 24);
        DeleteDC(screen);
        old = SelectObject(dc, bitmap);
    }
    ~Device() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HGDIOBJ old = 0;
};

void Check(bool ok) {
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Device device;
    gdi::DibLayout l;
    const uint8_t* bits = nullptr;
    size_t bitsSize = 0;
    if (!gdi::ReadPackedDib(data, size, l, &bits, &bitsSize)) return 0;
    if (uint64_t(l.width) * l.height > (1u << 20)) return 0; // keep runs quick
    std::vector<uint32_t> px;
    if (!gdi::DecodeDibRows(l, bits, bitsSize, l.height, px)) return 0;

    // Indices past a short colour table have no colour to come back to.
    if (l.bitCount <= 8)
        for (uint32_t c : px)
            if (std::find(l.colors.begin(), l.colors.end(), c) == l.colors.end()) return 0;
    std::vector<uint8_t> again;
    gdi::EncodeDibRows(l, px, l.height, again);
    std::vector<uint32_t> back;
    Check(gdi::DecodeDibRows(l, again.data(), again.size(), l.height, back));
    Check(back == px);

    // Through the interface, from a block of exactly these bytes.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(size));
    if (!block) return 0;
    auto* p = static_cast<uint8_t*>(GlobalLock(block));
    std::memcpy(p, data, size);
    const auto* bmi = reinterpret_cast<const BITMAPINFO*>(p);
    const uint8_t* b = p + l.infoSize();
    StretchDIBits(device.dc, -3, 2, 40, -30, 1, -1, l.width, l.height + 2, b, bmi, DIB_RGB_COLORS, SRCINVERT);
    SetDIBitsToDevice(device.dc, 2, 2, l.width, l.height, 0, 0, 1, static_cast<UINT>(l.height), b, bmi,
                      DIB_RGB_COLORS);
    GlobalUnlock(block);
    GlobalFree(block);
    return 0;
}
