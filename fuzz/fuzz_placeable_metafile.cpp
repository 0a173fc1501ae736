// The placeable-metafile file reader on arbitrary file bytes, and the picture it makes drawn with
// each size option on a DC that records what it draws: nothing reads past the file or the
// metafile, and nothing leaks.
#include <cstdint>

#include "fuzz_picture_device.h"
#include "richtext/engine/services_print.h"
#include "richtext/print/pictures/metafile_routines.h"
#include "richtext/print/pictures/picture_object.h"
#include "win16/gdi/gdi.h"
#include "win16/handles.h"
#include "win16/kernel/files.h"
#include "win16/kernel/memory.h"
#include "win16/layer.h"

using namespace win16;

using kw::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Made for the first input and kept for the later ones. It exists before the first count is
    // taken, so its own DC and bitmap stand in both counts and do not show as a leak.
    static kw::fuzz::PictureDevice device("wmf", 48, 32, true);
    if (size > (1u << 17)) return 0;
    if (!device.WriteInput("PIC.WMF", data, size)) return 0;
    const auto before = ext::handleStats();
    PLACEABLEMETAHEADER header{};
    HMETAFILE mf = kw::rtc::ReadPlaceableMetafile("C:\\PIC.WMF", &header);
    Check(ext::OpenFileCount() == 0);
    if (mf) {
        // The header and the metafile both come out of the file, so together they cannot be larger
        // than the input.
        Check(GlobalSize(mf) + sizeof header <= size);
        kw::rtc::PictureObject p{};
        p.metafile = mf;
        kw::rtc::PlaceableNaturalSize(device.dc, header, &p.naturalWidth, &p.naturalHeight);
        p.bounds[0] = header.bbox.left;
        p.bounds[1] = header.bbox.top;
        p.bounds[2] = header.bbox.right;
        p.bounds[3] = header.bbox.bottom;
        p.width = 40;
        p.ascent = 20;
        p.descent = 4;
        // The remainder runs from 0 to 6, so the offset runs from -3 to 3; an input of 100 bytes
        // leaves 2 and gives -1.
        p.offsetX = static_cast<int16_t>(size % 7) - 3;
        // 40 wide and 24 high: the picture's width, and its ascent of 20 plus its descent of 4.
        const RECT box{2, 2, 42, 26};
        for (uint16_t mode : {0, 1, 2}) {
            p.sizeMode = mode;
            ext::DCJournal(device.dc)->Clear();
            // Undoes what the drawing changes in the DC's state, so each size option starts from
            // the same one.
            const int saved = SaveDC(device.dc);
            kw::rtc::DrawPicture(0, device.dc, nullptr, &box, &p, 2, 2);
            RestoreDC(device.dc, saved);
        }
        ext::DCJournal(device.dc)->Clear();
        // The reader's metafile belongs to the caller and has to go before the second count.
        DeleteMetaFile(mf);
    }
    const auto after = ext::handleStats();
    for (auto kind :
         {ext::HandleKind::Global, ext::HandleKind::Pen, ext::HandleKind::Brush, ext::HandleKind::Font,
          ext::HandleKind::Palette, ext::HandleKind::Bitmap, ext::HandleKind::Region})
        Check(after.of(kind) == before.of(kind));
    return 0;
}
