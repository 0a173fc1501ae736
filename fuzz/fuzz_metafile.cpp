// The metafile player on arbitrary bytes: it plays or refuses, never reading past the block, and
// leaves no object behind.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "win16/gdi/gdi.h"
#include "win16/handles.h"
#include "win16/kernel/memory.h"
#include "win16/layer.h"

using namespace win16;

namespace {

// Plays each input as a metafile into one memory DC that lives as long as the process, then
// compares handle counts from before and after. The device is built once, on the first call, so
// its own DC and bitmap weigh equally in both counts.
struct Device {
    HDC dc = 0;
    Device() {
        ext::ResetLayer();
        gdi::SetJournalDefault(false);
        HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, 32, 32);
        old = SelectObject(dc, bitmap);
        DeleteDC(screen);
    }
    ~Device() {
        // The bitmap must be out of the DC before it can be deleted.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HBITMAP bitmap = 0;
    HGDIOBJ old = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Device device;
    if (size < 18 || size > (1u << 16)) return 0;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(size));
    if (!block) return 0;
    std::memcpy(GlobalLock(block), data, size);
    GlobalUnlock(block);
    HMETAFILE hmf = SetMetaFileBits(block);
    if (!hmf) {
        // A refused block still belongs to the caller; an accepted one goes with DeleteMetaFile.
        GlobalFree(block);
        return 0;
    }
    const auto before = ext::handleStats();
    const int saved = SaveDC(device.dc);
    PlayMetaFile(device.dc, hmf);
    // Puts the earlier objects and settings back, so one input does not affect the next.
    RestoreDC(device.dc, saved);
    DeleteMetaFile(hmf);
    const auto after = ext::handleStats();
    for (auto kind : {ext::HandleKind::Pen, ext::HandleKind::Brush, ext::HandleKind::Font,
                      ext::HandleKind::Palette, ext::HandleKind::Bitmap, ext::HandleKind::Region})
        if (after.of(kind) != before.of(kind)) std::abort();
    return 0;
}
