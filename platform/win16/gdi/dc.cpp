// The DC record: creation, kinds, selected objects, SaveDC/RestoreDC and the reset.
#include <algorithm>
#include <cstring>
#include <string>

#include "win16/gdi/dc_internal.h"
#include "win16/gdi/gdi_dc.h"
#include "win16/gdi/gdi_objects.h"
#include "win16/gdi/surface_internal.h"
#include "win16/gdi/wmf_functions.h"
#include "win16/layer.h"

namespace win16::gdi {
namespace {

// Copied into each DC's own journal when the DC is made; changing it later leaves existing DCs as
// they are.
bool gJournalDefault = false;
int gMetafileDCs = 0; // live metafile DCs, so DeleteObject looks for recorders only when there are any

DeviceInfo MakeDisplay() {
    DeviceInfo d;
    d.technology = DT_RASDISPLAY;
    d.horzRes = 1024;
    d.vertRes = 768;
    d.horzSize = 271; // millimetres at 96 pixels per inch
    d.vertSize = 203;
    d.bitsPixel = 24;
    d.planes = 1;
    d.numColors = -1;
    d.numFonts = 0;
    d.curveCaps = 0x00FF;
    d.lineCaps = 0x00FE;
    d.polygonalCaps = 0x00FF;
    d.textCaps = TC_CP_STROKE | TC_IA_ABLE | TC_UA_ABLE | TC_SO_ABLE | TC_RA_ABLE;
    d.rasterCaps = RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT |
                   RC_STRETCHBLT | RC_STRETCHDIB;
    d.colorRes = 24;
    return d;
}

// Built on first use, so it does not depend on the order of static initialisation. Each DC copies
// the record at creation, so later changes to it do not reach live DCs.
DeviceInfo& Display() {
    static DeviceInfo d = MakeDisplay();
    return d;
}

// Handles whose object is already gone are skipped, and the count stops at zero.
void Deselect(HGDIOBJ h) {
    if (!h) return;
    if (GdiObject* o = LookupGdiObject(h, GdiKindOf(h))) o->selected = std::max(0, o->selected - 1);
}

void SelectCounted(HGDIOBJ h) {
    if (GdiObject* o = LookupGdiObject(h, GdiKindOf(h))) ++o->selected;
}

// The objects a state holds are counted once per DC, not per saved copy: a saved state
// names objects the live state may no longer hold, and RestoreDC recounts.
void CountState(const DcState& s, bool add) {
    // The bitmap is left out because AttachBitmap and DetachBitmap count it themselves.
    for (HGDIOBJ h : {s.pen, s.brush, s.font, s.palette}) add ? SelectCounted(h) : Deselect(h);
}

// Points a memory DC at a bitmap: the target draws into the bitmap's image and the visible area
// becomes its full size. A stock bitmap is not marked as owned, so several DCs can hold it at
// once. Any earlier bitmap must be detached first, or its count and owner stay behind.
void AttachBitmap(DC& dc, HBITMAP h) {
    BitmapObj* bm = Obj<BitmapObj>(h);
    dc.s.bitmap = h;
    if (!bm) return;
    if (!bm->stock) bm->selectedInto = dc.handle;
    ++bm->selected;
    dc.target = NewImageTarget(&bm->image, {}, bm->Mono());
    dc.vis.SetRect({0, 0, bm->width, bm->height});
    dc.realized.reset();
}

// Must run while dc.s.bitmap still names the old bitmap, because that handle is how its count and
// owner are found.
void DetachBitmap(DC& dc) {
    if (BitmapObj* bm = Obj<BitmapObj>(dc.s.bitmap)) {
        bm->selected = std::max(0, bm->selected - 1);
        if (bm->selectedInto == dc.handle) bm->selectedInto = 0;
    }
    dc.target.reset();
}

ext::ResetHook resetGdi(ext::ResetOrder::Gdi, [] {
    ResetSurfaces();
    // DCs go before the GDI objects, since destroying a DC lowers the counts of the objects it
    // holds.
    for (DC* dc : AllDCs()) DestroyDC(dc);
    ResetGdiObjects();
    gJournalDefault = false;
    Display() = MakeDisplay();
});

ext::LeakCheck leakDCs([](std::vector<std::string>& leaks) {
    for (DC* dc : AllDCs()) {
        if (dc->ownDC) continue; // lives with its window
        // Indexed by DcKind, so the names must keep the order of that enum.
        static const char* const kKinds[] = {"window",  "paint",   "memory",  "information",
                                             "display", "printer", "metafile"};
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s DC 0x%04X", kKinds[static_cast<int>(dc->kind)], dc->handle);
        leaks.push_back(buf);
    }
});

} // namespace

const DeviceInfo& DisplayDevice() {
    return Display();
}

int DeviceCap(const DeviceInfo& d, int index) {
    switch (index) {
    case DRIVERVERSION: return d.driverVersion;
    case TECHNOLOGY: return d.technology;
    case HORZSIZE: return d.horzSize;
    case VERTSIZE: return d.vertSize;
    case HORZRES: return d.horzRes;
    case VERTRES: return d.vertRes;
    case BITSPIXEL: return d.bitsPixel;
    case PLANES: return d.planes;
    case NUMBRUSHES: return d.numBrushes;
    case NUMPENS: return d.numPens;
    case NUMMARKERS: return d.numMarkers;
    case NUMFONTS: return d.numFonts;
    case NUMCOLORS: return d.numColors;
    case PDEVICESIZE: return d.pdeviceSize;
    case CURVECAPS: return d.curveCaps;
    case LINECAPS: return d.lineCaps;
    case POLYGONALCAPS: return d.polygonalCaps;
    case TEXTCAPS: return d.textCaps;
    case CLIPCAPS: return d.clipCaps;
    case RASTERCAPS: return d.rasterCaps;
    case ASPECTX: return d.aspectX;
    case ASPECTY: return d.aspectY;
    case ASPECTXY: return d.aspectXY;
    case LOGPIXELSX: return d.logPixelsX;
    case LOGPIXELSY: return d.logPixelsY;
    case SIZEPALETTE: return d.sizePalette;
    case NUMRESERVED: return d.numReserved;
    case COLORRES: return d.colorRes;
    default: return 0;
    }
}

DeviceSlots& Devices() {
    static DeviceSlots s;
    return s;
}

void SetJournalDefault(bool on) {
    gJournalDefault = on;
}
bool JournalDefault() {
    return gJournalDefault;
}

DC* NewDC(DcKind kind) {
    auto dc = std::make_unique<DC>();
    dc->kind = kind;
    const HDC h = ext::AllocHandle(HandleKind::DC, dc.get());
    // On a full handle table the unique_ptr frees the record, and no object has been counted yet.
    if (!h) return nullptr;
    dc->handle = h;
    dc->ownJournal = std::make_unique<Journal>();
    dc->ownJournal->enabled = gJournalDefault;
    dc->journal = dc->ownJournal.get();
    dc->s.pen = StockHandle(BLACK_PEN);
    dc->s.brush = StockHandle(WHITE_BRUSH);
    dc->s.font = StockHandle(SYSTEM_FONT);
    dc->s.palette = StockHandle(DEFAULT_PALETTE);
    // Metafile DCs hold their objects uncounted; SelectObject, RestoreDC and DestroyDC follow the
    // same rule, so the counts stay balanced.
    if (kind != DcKind::Metafile)
        CountState(dc->s, true);
    else
        ++gMetafileDCs;
    // A memory DC therefore has a target and a visible area from the start, before the caller
    // selects a bitmap of its own.
    if (kind == DcKind::Memory) AttachBitmap(*dc, StockHandle(kDefaultBitmap));
    return dc.release();
}

// The driver hears first, while the handle, objects and target are still in place. The counts are
// given back before the record is deleted, and saved states need no release because they were
// never counted.
void DestroyDC(DC* dc) {
    if (!dc) return;
    if (dc->driver) dc->driver->Deleting(*dc);
    if (dc->kind != DcKind::Metafile)
        CountState(dc->s, false);
    else
        --gMetafileDCs;
    if (dc->kind == DcKind::Memory) DetachBitmap(*dc);
    ext::FreeHandle(dc->handle);
    delete dc;
}

DC* LookupDC(HDC hdc) {
    return ext::Lookup<DC>(hdc, HandleKind::DC);
}

DC* CheckDC(HDC hdc, const char* call) {
    DC* dc = LookupDC(hdc);
    if (!dc) ext::ReportMisuse(std::string(call) + " on 0x" + std::to_string(hdc) + ", not a DC");
    return dc;
}

bool AnyMetafileDC() {
    return gMetafileDCs > 0;
}

// Returns a snapshot, so a caller can destroy DCs while looping over it.
std::vector<DC*> AllDCs() {
    std::vector<DC*> all;
    ext::ForEachHandle(HandleKind::DC, [&](uint16_t h) { all.push_back(LookupDC(h)); });
    return all;
}

RegionData EffectiveClip(const DC& dc) {
    // Without a clip region the visible area alone is the limit.
    if (!dc.s.hasClip) return dc.vis;
    RegionData r;
    CombineRegionData(r, dc.vis, dc.s.clip, RGN_AND);
    return r;
}

} // namespace win16::gdi

namespace win16 {
using namespace gdi;

namespace {} // namespace

HDC CreateCompatibleDC(HDC hdc) {
    // A null handle asks for a DC compatible with the display. Otherwise the base DC's device
    // record is copied, so the new DC keeps those metrics even after the base is deleted.
    DeviceInfo device = DisplayDevice();
    if (hdc) {
        DC* base = CheckDC(hdc, "CreateCompatibleDC");
        if (!base) return 0;
        device = base->device;
    }
    DC* dc = NewDC(DcKind::Memory);
    if (!dc) return 0;
    dc->device = device;
    return dc->handle;
}

namespace {

bool IsDisplay(const char* driver) {
    // Small integers passed as pointers are not readable strings, so they are ruled out before the
    // std::string is built.
    if (!driver || IS_INTRESOURCE(driver)) return false;
    std::string d(driver);
    // Only ASCII letters are folded, which keeps the comparison independent of the locale.
    std::transform(d.begin(), d.end(), d.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
    return d == "DISPLAY";
}

HDC OpenDevice(const char* driver, const char* device, const char* output, const void* init, bool ic) {
    if (IsDisplay(driver)) {
        DC* dc = NewDC(ic ? DcKind::Info : DcKind::Display);
        if (!dc) return 0;
        dc->vis.SetRect({0, 0, dc->device.horzRes, dc->device.vertRes});
        // An information context gets the screen's extent but no target, so nothing can be drawn
        // through it.
        if (!ic) AttachScreen(*dc);
        return dc->handle;
    }
    if (!driver || IS_INTRESOURCE(driver) || !Devices().createDevice) return 0;
    return Devices().createDevice(driver, device, output, init, ic);
}

} // namespace

HDC CreateDC(const char* driver, const char* device, const char* output, const void* initData) {
    return OpenDevice(driver, device, output, initData, false);
}

HDC CreateIC(const char* driver, const char* device, const char* output, const void* initData) {
    return OpenDevice(driver, device, output, initData, true);
}

BOOL DeleteDC(HDC hdc) {
    DC* dc = CheckDC(hdc, "DeleteDC");
    if (!dc) return FALSE;
    // Window and paint DCs are left intact here, because their release goes through the window
    // calls.
    if (dc->kind == DcKind::Window || dc->kind == DcKind::Paint) {
        ext::ReportMisuse("DeleteDC of a window DC; ReleaseDC or EndPaint frees it");
        return FALSE;
    }
    DestroyDC(dc);
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
    DC* dc = CheckDC(hdc, "GetDeviceCaps");
    if (!dc) return 0;
    return DeviceCap(dc->device, index);
}

int Escape(HDC hdc, int escape, int count, const void* in, void* out) {
    DC* dc = CheckDC(hdc, "Escape");
    // Only DCs with a driver answer escapes; 0 is the reply for the rest.
    if (!dc || !dc->driver) return 0;
    return dc->driver->Escape(*dc, escape, count, in, out);
}

int SaveDC(HDC hdc) {
    DC* dc = CheckDC(hdc, "SaveDC");
    if (!dc) return 0;
    if (dc->meta) dc->meta->Record(META_SAVEDC, {});
    // The level returned is the stack depth after the push, so the first save gives 1. The copy
    // does not raise any object's count.
    dc->saved.push_back(dc->s);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
    DC* dc = CheckDC(hdc, "RestoreDC");
    if (!dc) return FALSE;
    const int depth = static_cast<int>(dc->saved.size());
    // Negative levels count back from the newest save: with three saved, -1 gives 3 and -3 gives
    // 1. Level 0 and anything outside 1 to 3 fail without changing the DC.
    const int level = saved < 0 ? depth + saved + 1 : saved;
    if (level < 1 || level > depth) return FALSE;
    // The caller's own value is recorded, so a relative level stays relative in the metafile.
    if (dc->meta) dc->meta->Record(META_RESTOREDC, {static_cast<uint16_t>(saved)});
    // Copied out before the resize destroys it. The chosen level and all newer ones are dropped:
    // restoring level 2 of 3 leaves one saved state.
    DcState next = dc->saved[level - 1];
    dc->saved.resize(level - 1);
    const bool counted = dc->kind != DcKind::Metafile;
    // Objects of the saved state that were deleted meanwhile are replaced by the defaults.
    if (!Obj<PenObj>(next.pen)) next.pen = StockHandle(BLACK_PEN);
    if (!Obj<BrushObj>(next.brush)) next.brush = StockHandle(WHITE_BRUSH);
    if (!Obj<FontObj>(next.font)) next.font = StockHandle(SYSTEM_FONT);
    if (!Obj<PaletteObj>(next.palette)) next.palette = StockHandle(DEFAULT_PALETTE);
    // The new state is counted before the old one is released, so an object held by both does not
    // pass through zero.
    if (counted) CountState(next, true), CountState(dc->s, false);
    // The live bitmap handle is kept in the state for now, because DetachBitmap needs it to
    // release the right bitmap.
    const HBITMAP bitmap = next.bitmap;
    next.bitmap = dc->s.bitmap;
    dc->s = next;
    if (dc->kind == DcKind::Memory && bitmap != dc->s.bitmap) {
        BitmapObj* bm = Obj<BitmapObj>(bitmap);
        // The saved bitmap returns only if it still exists and no other DC holds it, or if it is a
        // stock one. Otherwise the current bitmap stays selected.
        if (bm && (bm->selectedInto == 0 || bm->stock)) {
            DetachBitmap(*dc);
            AttachBitmap(*dc, bitmap);
        }
    }
    // The restored state may have another font or another vertical scale, so the font has to be
    // realised again.
    dc->realized.reset();
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
    DC* dc = CheckDC(hdc, "SelectObject");
    if (!dc) return 0;
    const HandleKind kind = GdiKindOf(obj);
    if (kind == HandleKind::Free) {
        ext::ReportMisuse("SelectObject of 0x" + std::to_string(obj) + ", not a GDI object");
        return 0;
    }
    // Selecting a region sets the clip and returns its complexity code, not a previous handle.
    if (kind == HandleKind::Region) return static_cast<HGDIOBJ>(SelectClipRgn(hdc, obj));
    HGDIOBJ* slot = nullptr;
    switch (kind) {
    case HandleKind::Pen: slot = &dc->s.pen; break;
    case HandleKind::Brush: slot = &dc->s.brush; break;
    case HandleKind::Font: slot = &dc->s.font; break;
    case HandleKind::Palette: return 0; // SelectPalette
    case HandleKind::Bitmap: {
        if (dc->kind != DcKind::Memory) return 0;
        BitmapObj* bm = Obj<BitmapObj>(obj);
        // A bitmap that is not stock can be in one DC at a time, and only memory DCs accept
        // bitmaps.
        if (bm->selectedInto && bm->selectedInto != hdc) return 0; // in another DC
        const HBITMAP old = dc->s.bitmap;
        // Selecting the current bitmap again succeeds without rebuilding the target.
        if (old == obj) return old;
        DetachBitmap(*dc);
        AttachBitmap(*dc, obj);
        return old;
    }
    default: return 0;
    }
    const HGDIOBJ old = *slot;
    // A metafile DC passes the object to its recorder instead of counting it. The slot below is
    // updated either way, so the previous handle can be returned next time.
    if (dc->meta) {
        dc->meta->SelectObject(obj);
    } else {
        SelectCounted(obj);
        Deselect(old);
    }
    *slot = obj;
    if (kind == HandleKind::Font) dc->realized.reset();
    return old;
}

} // namespace win16

namespace win16::ext {

void SetDisplayColors(int colors) {
    gdi::DeviceInfo& d = gdi::Display();
    const gdi::DeviceInfo was = d;
    // Starting again from the defaults undoes an earlier 16-colour setting; the current screen
    // size is then put back. Any count other than 16 gives the 24-bit display.
    d = gdi::MakeDisplay();
    d.horzRes = was.horzRes;
    d.vertRes = was.vertRes;
    d.horzSize = was.horzSize;
    d.vertSize = was.vertSize;
    if (colors == 16) {
        // A VGA: four planes of one bit, the sixteen colours only.
        d.bitsPixel = 1;
        d.planes = 4;
        d.numColors = 16;
        d.colorRes = 18;
    }
}

void SetDisplaySize(int cx, int cy) {
    gdi::DeviceInfo& d = gdi::Display();
    d.horzRes = cx;
    d.vertRes = cy;
    // Millimetres at 96 pixels per inch, as the default display has.
    d.horzSize = (cx * 254 + 480) / 960;
    // 254 / 960 is 25.4 mm over 96 pixels in whole numbers, and adding 480, half the divisor,
    // rounds to nearest: 600 pixels is 158.75 mm and gives 159.
    d.vertSize = (cy * 254 + 480) / 960;
    // Called last, once the new size is stored.
    gdi::ScreenResized();
}

} // namespace win16::ext
