// The object table: stock objects on fixed handles, creation, deletion and GetObject.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "win16/gdi/dc_internal.h"
#include "win16/gdi/gdi_objects.h"
#include "win16/gdi/objects_internal.h"
#include "win16/layer.h"

namespace win16::gdi {
namespace {

// Builds the stock objects once, keeps them on fixed handles, and creates, describes and deletes
// the other GDI objects. Creation calls check and normalise a record, wrap it in a GdiObject and
// hand it to AddGdiObject, after which the handle table holds the raw pointer until FreeObject
// deletes it. Lookups of low handles pass through EnsureStock first, which puts the stock handles
// back into the table if a reset dropped them. DeleteObject leaves stock objects alone, refuses
// selected ones and tells recording metafile DCs before a handle dies.
constexpr int kStockCount = 18;
// The last slot, kDefaultBitmap, lies above this limit, so GetStockObject does not give it out;
// code inside the layer reaches it through StockHandle.
constexpr int kLastPublicStock = SYSTEM_FIXED_FONT;

// Owns the stock objects by their stock index. An index the constructor does not fill stays a null
// pointer, so each loop over the array tests for that.
struct Stock {
    std::array<std::unique_ptr<GdiObject>, kStockCount> objects;
    Stock();
};

std::unique_ptr<GdiObject> StockBrush(UINT style, COLORREF color) {
    auto b = std::make_unique<BrushObj>();
    b->log = {style, color, 0};
    return b;
}

std::unique_ptr<GdiObject> StockPen(UINT style, COLORREF color) {
    auto p = std::make_unique<PenObj>();
    p->log = {style, {1, 0}, color};
    return p;
}

std::unique_ptr<GdiObject> StockFont(int16_t height, int16_t weight, BYTE charSet, BYTE pitchFamily,
                                     const char* face) {
    auto f = std::make_unique<FontObj>();
    f->log.lfHeight = height;
    f->log.lfWeight = weight;
    f->log.lfCharSet = charSet;
    f->log.lfPitchAndFamily = pitchFamily;
    // At most LF_FACESIZE - 1 characters are copied into a zeroed record, so the last byte stays 0
    // and ends the name.
    std::strncpy(f->log.lfFaceName, face, LF_FACESIZE - 1);
    return f;
}

Stock::Stock() {
    objects[WHITE_BRUSH] = StockBrush(BS_SOLID, RGB(255, 255, 255));
    objects[LTGRAY_BRUSH] = StockBrush(BS_SOLID, RGB(192, 192, 192));
    objects[GRAY_BRUSH] = StockBrush(BS_SOLID, RGB(128, 128, 128));
    objects[DKGRAY_BRUSH] = StockBrush(BS_SOLID, RGB(64, 64, 64));
    objects[BLACK_BRUSH] = StockBrush(BS_SOLID, RGB(0, 0, 0));
    objects[NULL_BRUSH] = StockBrush(BS_NULL, 0);
    objects[WHITE_PEN] = StockPen(PS_SOLID, RGB(255, 255, 255));
    objects[BLACK_PEN] = StockPen(PS_SOLID, RGB(0, 0, 0));
    objects[NULL_PEN] = StockPen(PS_NULL, 0);
    objects[OEM_FIXED_FONT] = StockFont(12, FW_NORMAL, OEM_CHARSET, FIXED_PITCH | FF_MODERN, "Terminal");
    objects[ANSI_FIXED_FONT] = StockFont(13, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "Courier");
    objects[ANSI_VAR_FONT] =
        StockFont(13, FW_NORMAL, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
    objects[SYSTEM_FONT] = StockFont(16, FW_BOLD, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "System");
    objects[DEVICE_DEFAULT_FONT] = StockFont(16, FW_BOLD, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "System");
    objects[SYSTEM_FIXED_FONT] = StockFont(15, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "Fixedsys");
    auto pal = std::make_unique<PaletteObj>();
    // The twenty static colours.
    static constexpr BYTE kStatic[20][3] = {
        {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
        {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
        {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
        {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    for (const auto& c : kStatic) pal->entries.push_back({c[0], c[1], c[2], 0});
    objects[DEFAULT_PALETTE] = std::move(pal);
    // A memory DC's bitmap until one is selected: 1 x 1, monochrome.
    auto bm = std::make_unique<BitmapObj>();
    // The declared size and the image are separate and must agree. Planes and bitsPixel keep their
    // default of 1, which makes the bitmap monochrome.
    bm->width = bm->height = 1;
    bm->image.Create(1, 1);
    objects[kDefaultBitmap] = std::move(bm);
    // The flag is what makes DeleteObject return TRUE without freeing. These records belong to the
    // array's unique_ptrs, so a delete through the handle would free them twice.
    for (auto& o : objects)
        if (o) o->stock = true;
}

// A function-local static is built on the first call, so code that runs during static
// initialisation can call this too.
Stock& stock() {
    static Stock s;
    return s;
}

// The handle table forgets fixed handles when the layer resets; they come back on first use.
void EnsureStock() {
    Stock& s = stock();
    // One brush stands for the whole set, since the loop below reserves all the handles together.
    // It asks ext::HandleObject directly: LookupGdiObject would call EnsureStock again for a low
    // handle and never end.
    if (ext::HandleObject(StockHandle(WHITE_BRUSH), HandleKind::Brush) == s.objects[WHITE_BRUSH].get())
        return;
    for (int i = 0; i < kStockCount; ++i)
        if (s.objects[i]) ext::ReserveFixedHandle(StockHandle(i), s.objects[i]->kind, s.objects[i].get());
}

// The kinds that count as GDI objects here. The kind test, the leak check and the reset all work
// from this list, so a kind missing from it is refused by DeleteObject, not reported as a leak and
// not freed by a reset.
const HandleKind kGdiKinds[] = {HandleKind::Pen,    HandleKind::Brush,  HandleKind::Font,
                                HandleKind::Bitmap, HandleKind::Region, HandleKind::Palette};

bool IsGdiKind(HandleKind k) {
    return std::find(std::begin(kGdiKinds), std::end(kGdiKinds), k) != std::end(kGdiKinds);
}

// Frees without asking whether the object is stock or selected; callers check that first. The
// record is fetched before FreeHandle, while the handle still leads to it, and the virtual
// destructor of GdiObject lets the delete work for each derived type.
void FreeObject(HGDIOBJ h) {
    auto* obj = static_cast<GdiObject*>(ext::HandleObject(h, ext::KindOf(h)));
    ext::FreeHandle(h);
    delete obj;
}

ext::LeakCheck leakObjects([](std::vector<std::string>& leaks) {
    for (HandleKind k : kGdiKinds)
        ext::ForEachHandle(k, [&](uint16_t h) {
            // Stock handles live as long as the layer does and are no leak.
            if (ext::IsFixedHandle(h)) return;
            char buf[64];
            std::snprintf(buf, sizeof buf, "GDI %s 0x%04X", ext::HandleKindName(k), h);
            leaks.push_back(buf);
        });
});

} // namespace

void ResetGdiObjects() {
    for (HandleKind k : kGdiKinds) {
        // The handles are collected first and freed afterwards, so the table does not change while
        // ForEachHandle is walking it.
        std::vector<HGDIOBJ> live;
        ext::ForEachHandle(k, [&](uint16_t h) {
            if (!ext::IsFixedHandle(h)) live.push_back(h);
        });
        for (HGDIOBJ h : live) FreeObject(h);
    }
    // Stock objects outlive the reset while the DCs that counted them do not, so their counts
    // start again from 0.
    for (auto& o : stock().objects)
        if (o) o->selected = 0;
}

HGDIOBJ StockHandle(int index) {
    // An index in range can still have no object, so the empty slot is tested as well and gives 0.
    if (index < 0 || index >= kStockCount || !stock().objects[index]) return 0;
    // Brushes stay clear of 1..COLOR_ENDCOLORS + 1, which a class background reads as a
    // system colour.
    if (index <= NULL_BRUSH) return static_cast<HGDIOBJ>(0x16 + index);
    // WHITE_PEN is 6 and gets handle 1; the default bitmap, index 17, gets 12. Brushes take 0x16
    // to 0x1B, so the two ranges do not meet.
    return static_cast<HGDIOBJ>(index - WHITE_PEN + 1);
}

GdiObject* LookupGdiObject(HGDIOBJ h, HandleKind kind) {
    // Just the low, fixed handles can be stock objects. Ordinary handles skip the check and go
    // straight to the table.
    if (h != 0 && h < ext::kFirstHandle) EnsureStock();
    return static_cast<GdiObject*>(ext::HandleObject(h, kind));
}

HandleKind GdiKindOf(HGDIOBJ h) {
    if (h != 0 && h < ext::kFirstHandle) EnsureStock();
    HandleKind k = ext::KindOf(h);
    // A live handle of some other kind is reported as Free, so callers need one test to turn away
    // both dead handles and handles that are not GDI objects.
    return IsGdiKind(k) ? k : HandleKind::Free;
}

HGDIOBJ AddGdiObject(std::unique_ptr<GdiObject> obj) {
    const HandleKind kind = obj->kind;
    HGDIOBJ h = ext::AllocHandle(kind, obj.get());
    // Ownership passes to the table only once a handle exists. With h at 0 the unique_ptr still
    // holds the object and frees it on return.
    if (h) obj.release();
    return h;
}

} // namespace win16::gdi

namespace win16 {
using namespace gdi;

HGDIOBJ GetStockObject(int index) {
    // Only the upper end is tested here; StockHandle turns a negative index or an empty slot into
    // 0.
    if (index > kLastPublicStock) return 0;
    EnsureStock();
    return StockHandle(index);
}

BOOL DeleteObject(HGDIOBJ h) {
    const HandleKind kind = GdiKindOf(h);
    if (kind == HandleKind::Free) {
        ext::ReportMisuse("DeleteObject of 0x" + std::to_string(h) + ", not a GDI object");
        return FALSE;
    }
    GdiObject* obj = LookupGdiObject(h, kind);
    // This comes before the selection test, so deleting a stock object succeeds and does nothing
    // even while a DC uses it.
    if (obj->stock) return TRUE;
    if (obj->selected > 0) {
        // Freeing it would leave the DC drawing with a dead object.
        ext::ReportMisuse("DeleteObject of selected " + std::string(ext::HandleKindName(kind)));
        return FALSE;
    }
    // Recorders hear of the deletion before FreeObject, while the handle still leads to its
    // object. AnyMetafileDC spares the walk over all DCs when nothing is being recorded.
    if (AnyMetafileDC())
        for (DC* dc : AllDCs())
            if (dc->meta) dc->meta->ObjectDeleted(h);
    FreeObject(h);
    return TRUE;
}

// No palette is mapped on this display and no brush is reset here, so the call only tells whether
// the handle is a live GDI object.
BOOL UnrealizeObject(HGDIOBJ h) {
    return GdiKindOf(h) != HandleKind::Free ? TRUE : FALSE;
}

int GetObject(HGDIOBJ h, int count, void* out) {
    if (count < 0) return 0;
    // With no buffer the answer is the full record size, whatever count says, so a caller can ask
    // how much room it needs. Otherwise the record is cut to count: a palette's two-byte entry
    // count with count 10 writes and returns 2, with count 1 it writes and returns 1.
    auto copy = [&](const void* rec, int size) {
        if (!out) return size;
        const int n = std::min(count, size);
        std::memcpy(out, rec, static_cast<size_t>(n));
        return n;
    };
    switch (GdiKindOf(h)) {
    case HandleKind::Pen: return copy(&Obj<PenObj>(h)->log, sizeof(LOGPEN));
    case HandleKind::Brush: return copy(&Obj<BrushObj>(h)->log, sizeof(LOGBRUSH));
    case HandleKind::Font: return copy(&Obj<FontObj>(h)->log, sizeof(LOGFONT));
    case HandleKind::Palette: {
        // A palette is described by its number of entries alone; the colours come from
        // GetPaletteEntries.
        const WORD n = static_cast<WORD>(Obj<PaletteObj>(h)->entries.size());
        return copy(&n, sizeof n);
    }
    case HandleKind::Bitmap: {
        const BitmapObj* b = Obj<BitmapObj>(h);
        // The size and format are those the bitmap was declared in, not the 32-bit image behind
        // it. The bits pointer is null, so the pixels cannot be reached through this record.
        BITMAP bm{0,
                  static_cast<int16_t>(b->width),
                  static_cast<int16_t>(b->height),
                  static_cast<int16_t>(b->WidthBytes()),
                  static_cast<BYTE>(b->planes),
                  static_cast<BYTE>(b->bitsPixel),
                  nullptr};
        return copy(&bm, sizeof bm);
    }
    // Regions end up here too: they are GDI objects but have no record to copy.
    default:
        ext::ReportMisuse("GetObject of 0x" + std::to_string(h) +
                          ", not a pen, brush, font, palette or bitmap");
        return 0;
    }
}

HPEN CreatePen(int style, int width, COLORREF color) {
    // The range is tested on the int, before the cast to UINT could turn a negative or large value
    // into a valid style.
    if (style < 0 || style > static_cast<int>(PS_INSIDEFRAME)) return 0;
    LOGPEN lp{static_cast<UINT>(style), {clamp16(width), 0}, color};
    return CreatePenIndirect(&lp);
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
    if (!pen || pen->lopnStyle > PS_INSIDEFRAME) return 0;
    auto p = std::make_unique<PenObj>();
    p->log = *pen;
    // Only x carries the pen width. Clearing y means GetObject returns 0 there whatever the caller
    // passed.
    p->log.lopnWidth.y = 0;
    return AddGdiObject(std::move(p));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    LOGBRUSH lb{BS_SOLID, color, 0};
    return CreateBrushIndirect(&lb);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    // Tested before the cast to int16_t: 65536 would become 0 there, which is HS_HORIZONTAL.
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return 0;
    LOGBRUSH lb{BS_HATCHED, color, static_cast<int16_t>(hatch)};
    return CreateBrushIndirect(&lb);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    // The bitmap handle travels in lbHatch, a signed 16-bit field. CreateBrushIndirect casts it
    // back, so a handle such as 0x8001 is negative on the way and comes out unchanged.
    LOGBRUSH lb{BS_PATTERN, 0, static_cast<int16_t>(bitmap)};
    return CreateBrushIndirect(&lb);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    if (!brush) return 0;
    auto b = std::make_unique<BrushObj>();
    b->log = *brush;
    switch (brush->lbStyle) {
    case BS_SOLID:
    // These styles have no hatch, so whatever the caller left in the field is dropped from the
    // stored record.
    case BS_NULL: b->log.lbHatch = 0; break;
    case BS_HATCHED:
        if (brush->lbHatch < HS_HORIZONTAL || brush->lbHatch > HS_DIAGCROSS) return 0;
        break;
    case BS_PATTERN: {
        BitmapObj* bm = Obj<BitmapObj>(static_cast<HBITMAP>(brush->lbHatch));
        // A handle that is not a live bitmap gives nullptr. Empty bitmaps are refused because
        // BrushPixel takes remainders by the pattern's width and height.
        if (!bm || bm->width == 0 || bm->height == 0) return 0;
        // The brush keeps its own copy: the caller may delete the bitmap afterwards.
        b->patternWidth = std::min(bm->width, 8);
        b->patternHeight = std::min(bm->height, 8);
        b->patternMono = bm->Mono();
        // Cairo may still hold drawing for this bitmap; without the flush, Pixel could read old
        // contents.
        bm->image.Flush();
        for (int y = 0; y < b->patternHeight; ++y)
            for (int x = 0; x < b->patternWidth; ++x) b->pattern.push_back(bm->image.Pixel(x, y));
        b->log.lbColor = 0;
        break;
    }
    default: return 0; // DIB patterns are made by CreateDIBPatternBrush
    }
    return AddGdiObject(std::move(b));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                 BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                 BYTE quality, BYTE pitchAndFamily, const char* face) {
    // Starts all zero, so a null face leaves an empty name, and a long one still ends in 0 after
    // the strncpy below.
    LOGFONT lf{};
    lf.lfHeight = clamp16(height);
    lf.lfWidth = clamp16(width);
    lf.lfEscapement = clamp16(escapement);
    lf.lfOrientation = clamp16(orientation);
    lf.lfWeight = clamp16(weight);
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

HFONT CreateFontIndirect(const LOGFONT* font) {
    if (!font) return 0;
    auto f = std::make_unique<FontObj>();
    f->log = *font;
    f->log.lfFaceName[LF_FACESIZE - 1] = 0; // a face name without its NUL is cut, never read past
    return AddGdiObject(std::move(f));
}

} // namespace win16
