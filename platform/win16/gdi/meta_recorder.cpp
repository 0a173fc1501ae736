/*
 * Turns the calls made on a metafile DC into WMF records and hands them over as a tagged global
 * block. CreateMetaFile attaches a recorder to a new DC, the recording methods append to one
 * shared writer, and CloseMetaFile finishes the bits, destroys the DC and copies the bits out.
 * Pens, brushes, fonts and palettes are written when first selected and then referred to by their
 * index in slots_, so that table must stay in step with the create and delete records already
 * written.
 */
#include "win16/gdi/meta_recorder.h"

#include <algorithm>
#include <cstring>

#include "win16/gdi/dib_bytes.h"
#include "win16/gdi/dib_codec.h"
#include "win16/gdi/gdi_constants.h"
#include "win16/kernel/memory.h"
#include "win16/layer.h"

namespace win16::gdi {
namespace {

// An odd count gets one zero byte so that whatever follows starts on a word: 5 characters take 6
// bytes. The count stored in the record stays 5.
void PutText(ByteWriter& w, const char* text, int count) {
    w.Bytes(text, static_cast<size_t>(count));
    if (count & 1) w.U8(0);
}

// Passes through a signed 16-bit value, so a coordinate of -1 is stored as 0xFFFF.
uint16_t W(int v) {
    return static_cast<uint16_t>(static_cast<int16_t>(clamp16(v)));
}

} // namespace

// The cast relies on CreateMetaFile, which gives a metafile DC a MetafileRecorder as its meta. A
// null DC is accepted and gives nullptr.
MetafileRecorder* RecorderOf(DC* dc) {
    return dc && dc->kind == DcKind::Metafile ? static_cast<MetafileRecorder*>(dc->meta) : nullptr;
}

void MetafileRecorder::Record(uint16_t function, std::initializer_list<uint16_t> params) {
    writer_.Record(function, params);
}

int MetafileRecorder::SlotOf(HGDIOBJ obj) const {
    auto it = std::find(slots_.begin(), slots_.end(), obj);
    return it == slots_.end() ? -1 : static_cast<int>(it - slots_.begin());
}

// Takes the lowest free index because a WMF player puts each created object in the first free
// entry of its table, and the indexes recorded here must match. With slots {A, 0, C} the new
// object gets 1. The object count grows only when no slot is free, so it ends as the peak table
// size, not the number of objects created.
int MetafileRecorder::NewSlot(HGDIOBJ obj) {
    auto it = std::find(slots_.begin(), slots_.end(), HGDIOBJ{0});
    if (it != slots_.end()) {
        *it = obj;
        return static_cast<int>(it - slots_.begin());
    }
    slots_.push_back(obj);
    writer_.SetObjectCount(static_cast<uint16_t>(slots_.size()));
    return static_cast<int>(slots_.size() - 1);
}

// Writes the record that recreates the object at playback, without touching slots_; SelectObject
// assigns the slot afterwards.
bool MetafileRecorder::CreateRecord(HGDIOBJ obj) {
    switch (GdiKindOf(obj)) {
    case HandleKind::Pen: {
        const LOGPEN& p = Obj<PenObj>(obj)->log;
        writer_.Record(META_CREATEPENINDIRECT,
                       {p.lopnStyle, static_cast<uint16_t>(p.lopnWidth.x),
                        static_cast<uint16_t>(p.lopnWidth.y), LOWORD(p.lopnColor), HIWORD(p.lopnColor)});
        return true;
    }
    case HandleKind::Brush: {
        const BrushObj* b = Obj<BrushObj>(obj);
        if (b->log.lbStyle == BS_PATTERN || b->log.lbStyle == BS_DIBPATTERN) {
            // The pattern goes in as a DIB: mono patterns keep taking the DC's colours.
            std::vector<uint8_t> dib =
                PackDib(b->patternWidth, b->patternHeight, b->patternMono ? 1 : 24, b->pattern);
            writer_.Record(
                META_DIBCREATEPATTERNBRUSH,
                {static_cast<uint16_t>(b->patternMono ? BS_PATTERN : BS_DIBPATTERN), DIB_RGB_COLORS},
                dib.data(), dib.size());
            return true;
        }
        writer_.Record(META_CREATEBRUSHINDIRECT,
                       {b->log.lbStyle, LOWORD(b->log.lbColor), HIWORD(b->log.lbColor),
                        static_cast<uint16_t>(b->log.lbHatch)});
        return true;
    }
    case HandleKind::Font: {
        const LOGFONT& f = Obj<FontObj>(obj)->log;
        uint8_t bytes[sizeof(LOGFONT)];
        // The bytes of LOGFONT become the record as they lie in memory, so a change to its fields
        // or packing would change the metafile format.
        std::memcpy(bytes, &f, sizeof bytes);
        writer_.Record(META_CREATEFONTINDIRECT, {}, bytes, sizeof bytes);
        return true;
    }
    case HandleKind::Palette: {
        const PaletteObj* p = Obj<PaletteObj>(obj);
        std::vector<uint8_t> bytes;
        ByteWriter w(bytes);
        // Two words come first, then four bytes per entry: 16 entries make 68 bytes.
        w.U16(0x0300), w.U16(static_cast<uint16_t>(p->entries.size()));
        for (const auto& e : p->entries) w.U8(e.peRed), w.U8(e.peGreen), w.U8(e.peBlue), w.U8(e.peFlags);
        writer_.Record(META_CREATEPALETTE, {}, bytes.data(), bytes.size());
        return true;
    }
    default: return false;
    }
}

// Selecting pen A, brush B and A again writes create, select 0, create, select 1, select 0.
void MetafileRecorder::SelectObject(HGDIOBJ obj) {
    int slot = SlotOf(obj);
    if (slot < 0) {
        // Comes before NewSlot so that an object the metafile cannot hold leaves neither a slot
        // nor a select record behind.
        if (!CreateRecord(obj)) return;
        slot = NewSlot(obj);
    }
    const uint16_t fn = GdiKindOf(obj) == HandleKind::Palette ? META_SELECTPALETTE : META_SELECTOBJECT;
    writer_.Record(fn, {static_cast<uint16_t>(slot)});
}

// An object that was never selected has no slot and needs no record. Clearing the slot frees the
// index, and also keeps a later object that gets the same handle value from being taken for the
// deleted one.
void MetafileRecorder::ObjectDeleted(HGDIOBJ obj) {
    int slot = SlotOf(obj);
    if (slot < 0) return;
    writer_.Record(META_DELETEOBJECT, {static_cast<uint16_t>(slot)});
    slots_[slot] = 0;
}

// The count leads, then x before y for each point, so 3 points make 7 words.
void MetafileRecorder::Poly(uint16_t function, const POINT* pts, int count) {
    std::vector<uint16_t> words{static_cast<uint16_t>(count)};
    for (int i = 0; i < count; ++i) {
        words.push_back(static_cast<uint16_t>(pts[i].x));
        words.push_back(static_cast<uint16_t>(pts[i].y));
    }
    writer_.Record(function, words);
}

void MetafileRecorder::TextOut(int x, int y, const char* text, int count) {
    std::vector<uint8_t> p;
    ByteWriter w(p);
    w.U16(static_cast<uint16_t>(count));
    PutText(w, text, count);
    // WMF stores these coordinates in reverse of the call, y before x. "Hi!" at (10, 20) becomes
    // 3, four text bytes, 20, 10: ten bytes in all.
    w.U16(W(y)), w.U16(W(x));
    writer_.Record(META_TEXTOUT, {}, p.data(), p.size());
}

void MetafileRecorder::ExtTextOut(int x, int y, UINT options, const RECT* rect, const char* text, int count,
                                  const int16_t* dx) {
    std::vector<uint8_t> p;
    ByteWriter w(p);
    w.U16(W(y)), w.U16(W(x)), w.U16(static_cast<uint16_t>(count)), w.U16(options);
    // A reader tells from these two flags whether a rectangle is present, so with a flag set and
    // no rect, four zero words still have to be written or the text would be read from the wrong
    // place.
    if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
        RECT r = rect ? *rect : RECT{0, 0, 0, 0};
        w.U16(static_cast<uint16_t>(r.left)), w.U16(static_cast<uint16_t>(r.top));
        w.U16(static_cast<uint16_t>(r.right)), w.U16(static_cast<uint16_t>(r.bottom));
    }
    PutText(w, text, count);
    // No flag marks the spacing array; a reader sees it by the bytes left after the padded text.
    if (dx)
        for (int i = 0; i < count; ++i) w.U16(static_cast<uint16_t>(dx[i]));
    writer_.Record(META_EXTTEXTOUT, {}, p.data(), p.size());
}

void MetafileRecorder::StretchBlt(int x, int y, int w, int h, DC* src, int sx, int sy, int sw, int sh,
                                  DWORD rop) {
    // Without a source the record carries no bitmap, and an extra 0 word sits before the
    // destination: 11 words instead of the 10 used with a DIB.
    if (!src) {
        writer_.Record(META_DIBSTRETCHBLT,
                       {LOWORD(rop), HIWORD(rop), W(sh), W(sw), W(sy), W(sx), 0, W(h), W(w), W(y), W(x)});
        return;
    }
    if (!src->target) return;
    // The source goes in as a DIB of the device pixels it covers.
    const Rect32 area = LpToDpRect(*src, sx, sy, sx + sw, sy + sh);
    if (area.Empty()) return;
    // Pixels outside the source surface stay 0, as does the whole image when ReadPixels fails, so
    // the DIB keeps the full size of the area and the scaling is unchanged.
    std::vector<uint32_t> px(size_t(area.Width()) * area.Height(), 0);
    const Rect32 have = Intersect(area, src->target->Bounds());
    if (!have.Empty()) {
        std::vector<uint32_t> part(size_t(have.Width()) * have.Height());
        if (src->target->ReadPixels(have, part.data()))
            for (int32_t row = 0; row < have.Height(); ++row)
                std::copy_n(part.begin() + size_t(row) * have.Width(), have.Width(),
                            px.begin() + size_t(row + have.top - area.top) * area.Width() +
                                (have.left - area.left));
    }
    std::vector<uint8_t> dib = PackDib(area.Width(), area.Height(), src->target->Mono() ? 1 : 24, px);
    // The source origin is 0, 0 and its size is in device pixels, because the DIB holds just the
    // requested area and not the whole surface.
    writer_.Record(
        META_DIBSTRETCHBLT,
        {LOWORD(rop), HIWORD(rop), W(area.Height()), W(area.Width()), 0, 0, W(h), W(w), W(y), W(x)},
        dib.data(), dib.size());
}

// The bits follow the info directly, forming one packed DIB after the parameter words.
void MetafileRecorder::DibRecord(uint16_t function, const std::vector<uint16_t>& words, const uint8_t* info,
                                 size_t infoBytes, const uint8_t* bits, size_t bitsBytes) {
    std::vector<uint8_t> dib(info, info + infoBytes);
    dib.insert(dib.end(), bits, bits + bitsBytes);
    writer_.Record(function, words, dib.data(), dib.size());
}

std::vector<uint8_t> MetafileRecorder::Finish() {
    return writer_.Finish();
}

} // namespace win16::gdi

namespace win16 {

using namespace win16::gdi;

HDC CreateMetaFile(const char* lpszFile) {
    if (lpszFile) return 0; // disk metafiles are not kept
    DC* dc = NewDC(DcKind::Metafile);
    if (!dc) return 0;
    auto recorder = std::make_unique<MetafileRecorder>();
    // The plain pointer is taken before the move, while the local still holds the recorder; from
    // then on dc->driver owns it and dc->meta just points at it.
    dc->meta = recorder.get();
    dc->driver = std::move(recorder);
    return dc->handle;
}

HMETAFILE CloseMetaFile(HDC hdc) {
    DC* dc = LookupDC(hdc);
    MetafileRecorder* rec = RecorderOf(dc);
    if (!rec) {
        ext::ReportMisuse("CloseMetaFile of a DC that is not a metafile DC");
        return 0;
    }
    // Has to come before DestroyDC, since the DC owns the recorder. The DC is gone even when the
    // allocation below fails and 0 is returned.
    std::vector<uint8_t> bits = rec->Finish();
    DestroyDC(dc);
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bits.size()));
    if (!mem) return 0;
    std::memcpy(GlobalLock(mem), bits.data(), bits.size());
    GlobalUnlock(mem);
    // The tag marks the block as a metafile.
    ext::SetGlobalTag(mem, kMetafileTag);
    return mem;
}

} // namespace win16
