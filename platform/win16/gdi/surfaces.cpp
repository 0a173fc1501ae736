// Window surfaces: one image per window, the DCs that draw on it, and snapshots.
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "win16/gdi/dc_internal.h"
#include "win16/gdi/gdi_dc.h"
#include "win16/gdi/gdi_draw.h"
#include "win16/gdi/gdi_ext.h"
#include "win16/gdi/gdi_objects.h"
#include "win16/gdi/surface_internal.h"
#include "win16/gdi/window_bridge.h"
#include "win16/layer.h"

namespace win16::gdi {
namespace {

// Owned by the raw pointer in the window's GDI data slot; the set in Screen holds the same pointer
// so that every surface can be reached without its window. DCs point straight at the image and the
// journal, so they must be destroyed or cut loose before a surface is deleted.
struct WindowSurface {
    HWND hwnd = 0;
    // The part of the window that lies on the screen, window coordinates: only what can show is
    // kept, so a window of any legal size costs at most a screen's worth of pixels.
    Rect32 cover;
    Image image;
    Journal journal;
    // Null until the first GetDC of a window that has its own DC. The DC then lives until
    // WindowDestroyed takes it down.
    DC* ownDC = nullptr;
};

struct Screen {
    Image overlay;
    Journal journal;
    std::set<WindowSurface*> surfaces;
};

Screen& screen() {
    static Screen s;
    return s;
}

// Made on first use, at the display size of that moment. ScreenResized therefore skips an overlay
// that does not exist yet.
Image& Overlay() {
    Image& o = screen().overlay;
    if (!o.Surface()) o.Create(DisplayDevice().horzRes, DisplayDevice().vertRes);
    return o;
}

// An inverted rectangle counts as size 0 rather than as a negative one.
SIZE WindowSize(HWND hwnd) {
    const RECT r = ext::WindowScreenRect(hwnd);
    return {static_cast<int16_t>(std::max(0, r.right - r.left)),
            static_cast<int16_t>(std::max(0, r.bottom - r.top))};
}

// Client (0, 0) inside the window.
Point32 ClientOffset(HWND hwnd) {
    const RECT r = ext::WindowScreenRect(hwnd);
    const POINT c = ext::WindowClientScreenOrigin(hwnd);
    return {c.x - r.left, c.y - r.top};
}

// Answers in window coordinates: a window from x = -20 to x = 80 shows 0 to 80 on the screen,
// which becomes 20 to 100. A window wholly off the screen gives the one rectangle Rect32{}, so
// Relayout's comparison with the old cover stays exact.
Rect32 OnScreen(HWND hwnd) {
    const RECT r = ext::WindowScreenRect(hwnd);
    const Rect32 on = Intersect(ToRect32(r), {0, 0, DisplayDevice().horzRes, DisplayDevice().vertRes});
    return on.Empty() ? Rect32{} : Offset(on, -r.left, -r.top);
}

// Where device (0, 0) of a DC on the surface falls inside its image.
Point32 ImageOrigin(const WindowSurface& s, bool whole) {
    // The origin may lie outside the image. With the client area 4 pixels inside the window and a
    // cover that starts at 20, device x = 0 falls at image x = -16, and the first visible client
    // column is 16.
    const Point32 at = whole ? Point32{} : ClientOffset(s.hwnd);
    return {at.x - s.cover.left, at.y - s.cover.top};
}

// `except` is in image coordinates and keeps its pixels; an empty rectangle at the origin excludes
// nothing, so the whole image turns white. The caller does the Flush before and the MarkDirty
// after.
void FillWhite(Image& image, const Rect32& except) {
    for (int y = 0; y < image.Height(); ++y) {
        uint32_t* row = image.Row(y);
        for (int x = 0; x < image.Width(); ++x)
            if (x < except.left || x >= except.right || y < except.top || y >= except.bottom)
                row[x] = kWhitePixel;
    }
}

// Moves the image to the part of the window now on the screen, keeping the pixels both parts
// share; new area is white, as an erased window would be. The DCs drawing on it follow.
void Relayout(WindowSurface& s) {
    const Rect32 want = OnScreen(s.hwnd);
    // The cover is stored even when creating the image fails, so comparing covers alone would not
    // be enough; the size comparison lets such a surface be tried again.
    if (want == s.cover && s.image.Width() == want.Width() && s.image.Height() == want.Height()) return;
    // The new picture is put together in a second image because s.image is created anew in place,
    // and its old pixels are needed until then.
    Image fresh;
    fresh.Create(want.Width(), want.Height());
    const Rect32 keep = Intersect(want, s.cover);
    if (fresh.Surface()) {
        s.image.Flush();
        // Source and target columns differ by the shift of the cover. If it started at 20 and now
        // starts at 0, the kept part starts at 20: it is read from old column 0 and written to new
        // column 20.
        for (int32_t y = keep.top; y < keep.bottom; ++y)
            std::copy_n(s.image.Row(y - s.cover.top) + (keep.left - s.cover.left), keep.Width(),
                        fresh.Row(y - want.top) + (keep.left - want.left));
        FillWhite(fresh, keep.Empty() ? Rect32{} : Offset(keep, -want.left, -want.top));
        fresh.MarkDirty();
    }
    s.image.Create(want.Width(), want.Height());
    if (s.image.Surface()) {
        fresh.Flush();
        for (int y = 0; y < fresh.Height(); ++y) std::copy_n(fresh.Row(y), fresh.Width(), s.image.Row(y));
        s.image.MarkDirty();
    }
    s.cover = want;
    // Each target holds the origin worked out from the old cover, so it is replaced. DCs without a
    // target have been cut off from their window and stay that way.
    for (DC* dc : AllDCs())
        if (dc->hwnd == s.hwnd && dc->target)
            dc->target = NewImageTarget(&s.image, ImageOrigin(s, dc->wholeWindow));
}

// Finds the window's surface or makes a white one, and gives null for a dead window or when the
// image can't be created. An existing surface is laid out again on each call, so callers see a
// cover that fits the window's present place; the pointer itself stays the same.
WindowSurface* SurfaceOf(HWND hwnd) {
    if (!ext::IsLiveWindow(hwnd)) return nullptr;
    if (auto* s = static_cast<WindowSurface*>(ext::WindowGdiData(hwnd))) {
        Relayout(*s);
        return s;
    }
    auto made = std::make_unique<WindowSurface>();
    made->hwnd = hwnd;
    made->journal.enabled = JournalDefault();
    made->cover = OnScreen(hwnd);
    if (!made->image.Create(made->cover.Width(), made->cover.Height())) return nullptr;
    made->image.Flush();
    FillWhite(made->image, {});
    made->image.MarkDirty();
    // From here the window's slot and the set share the pointer, and FreeSurface or ResetSurfaces
    // deletes it.
    WindowSurface* s = made.release();
    screen().surfaces.insert(s);
    ext::SetWindowGdiData(hwnd, s);
    return s;
}

// Replaces the visible region outright, which also drops any clip to an update region left by
// BeginPaintDC.
void ClientVis(DC& dc) {
    const SIZE c = ext::WindowClientSize(dc.hwnd);
    dc.vis.SetRect({0, 0, c.cx, c.cy});
}

DC* NewWindowDC(HWND hwnd, DcKind kind, bool whole) {
    // The surface comes before the DC, so a failure here leaves no DC behind.
    WindowSurface* surface = SurfaceOf(hwnd);
    if (!surface) return nullptr;
    DC* dc = NewDC(kind);
    if (!dc) return nullptr;
    dc->hwnd = hwnd;
    dc->wholeWindow = whole;
    dc->target = NewImageTarget(&surface->image, ImageOrigin(*surface, whole));
    dc->journal = &surface->journal;
    if (whole) {
        const SIZE w = WindowSize(hwnd);
        dc->vis.SetRect({0, 0, w.cx, w.cy});
    } else {
        ClientVis(*dc);
    }
    return dc;
}

// DCs still out for a window that goes draw nowhere from now on; the leak check names them.
void OrphanDCs(HWND hwnd) {
    for (DC* dc : AllDCs()) {
        // The window's own DC is skipped because WindowDestroyed destroys it. The others keep
        // their hwnd, but must let go of the image and the surface's journal, both of which are
        // about to be deleted.
        if (dc->hwnd != hwnd || dc->ownDC) continue;
        dc->target.reset();
        dc->vis = {};
        dc->journal = dc->ownJournal.get();
    }
}

void FreeSurface(WindowSurface* s) {
    screen().surfaces.erase(s);
    delete s;
}

// The order matters: DCs are detached first, then the own DC goes, then the slot is cleared, and
// only then is the surface they all referred to deleted.
void WindowDestroyed(HWND hwnd) {
    auto* s = static_cast<WindowSurface*>(ext::WindowGdiData(hwnd));
    OrphanDCs(hwnd);
    if (!s) return;
    if (s->ownDC) DestroyDC(s->ownDC);
    ext::SetWindowGdiData(hwnd, nullptr);
    FreeSurface(s);
}

void WindowMoved(HWND hwnd) {
    // Reads the slot directly instead of calling SurfaceOf, so moving a window that nobody has
    // drawn on does not give it an image. Children are visited even then, since their screen
    // position changes with the parent's.
    if (auto* s = static_cast<WindowSurface*>(ext::WindowGdiData(hwnd))) Relayout(*s);
    for (HWND child : ext::WindowChildrenTopFirst(hwnd)) WindowMoved(child);
}

void WindowResized(HWND hwnd) {
    auto* s = static_cast<WindowSurface*>(ext::WindowGdiData(hwnd));
    if (s) {
        Relayout(*s);
        // Only the own DC gets the new client area; other DCs that are still out keep the visible
        // region they were made with.
        if (s->ownDC) ClientVis(*s->ownDC);
    }
    // A new size can move the client area, and the children with it.
    for (HWND child : ext::WindowChildrenTopFirst(hwnd)) WindowMoved(child);
}

// Uses the window's own DC if it has one, otherwise a temporary DC of kind Paint, which ReleaseDC
// refuses and EndPaintDC destroys. The visible region ends up as the client area cut to the union
// of the update rectangles, or to `paint` when there are none.
HDC BeginPaintDC(HWND hwnd, const RECT& paint) {
    WindowSurface* surface = SurfaceOf(hwnd);
    if (!surface) return 0;
    DC* dc = nullptr;
    if (ext::WindowHasOwnDC(hwnd)) {
        dc = LookupDC(GetDC(hwnd));
    } else {
        dc = NewWindowDC(hwnd, DcKind::Paint, false);
    }
    if (!dc) return 0;
    // An own DC may have been used before, so its region is reset to the client area before it is
    // narrowed.
    ClientVis(*dc);
    RegionData update;
    for (const RECT& r : ext::WindowUpdateRegion(hwnd)) {
        RegionData part;
        part.SetRect(ToRect32(r));
        CombineRegionData(update, update, part, RGN_OR);
    }
    if (update.Empty()) update.SetRect(ToRect32(paint));
    CombineRegionData(dc->vis, dc->vis, update, RGN_AND);
    return dc->handle;
}

void EndPaintDC(HWND hwnd, HDC hdc) {
    DC* dc = LookupDC(hdc);
    if (!dc || dc->hwnd != hwnd) return;
    // The own DC outlives the paint and gets its full client area back.
    if (dc->ownDC) {
        if (ext::IsLiveWindow(hwnd)) ClientVis(*dc);
        return;
    }
    DestroyDC(dc);
}

BOOL EraseBackground(HWND hwnd, HDC hdc, HBRUSH brush) {
    DC* dc = LookupDC(hdc);
    if (!dc || !brush) return FALSE;
    // The client area in device units, whatever mapping the DC has.
    const SIZE c = ext::WindowClientSize(hwnd);
    PatDevice(*dc, {0, 0, c.cx, c.cy}, brush, PATCOPY);
    return TRUE;
}

BOOL SlotDeleteObject(HGDIOBJ h) {
    return win16::DeleteObject(h);
}

// Runs during static initialisation, before main, so the window side finds the slots filled. Gdi()
// builds its table on first call, which makes the order of initialisation between source files
// irrelevant.
const bool kSlotsFilled = [] {
    ext::GdiSlots& g = ext::Gdi();
    g.beginPaintDC = BeginPaintDC;
    g.endPaintDC = EndPaintDC;
    g.eraseBackground = EraseBackground;
    g.windowDestroyed = WindowDestroyed;
    g.windowResized = WindowResized;
    g.windowMoved = WindowMoved;
    g.deleteObject = SlotDeleteObject;
    return true;
}();

// Paints `hwnd` and its visible children into `out` with the window's top left at (x, y).
void Compose(HWND hwnd, Image& out, int x0, int y0) {
    // SurfaceOf makes a surface for a window that has never drawn, so such a window shows as white
    // instead of letting its parent through.
    WindowSurface* s = SurfaceOf(hwnd);
    if (s && s->image.Surface()) {
        // Pixels are read and written directly, so cairo's pending drawing is flushed first and
        // the target is marked dirty afterwards.
        s->image.Flush();
        out.Flush();
        for (int y = 0; y < s->image.Height(); ++y) {
            const int oy = y + y0 + s->cover.top;
            if (oy < 0 || oy >= out.Height()) continue;
            for (int x = 0; x < s->image.Width(); ++x) {
                const int ox = x + x0 + s->cover.left;
                if (ox >= 0 && ox < out.Width()) out.Row(oy)[ox] = s->image.Pixel(x, y);
            }
        }
        out.MarkDirty();
    }
    const RECT me = ext::WindowScreenRect(hwnd);
    std::vector<HWND> children = ext::WindowChildrenTopFirst(hwnd);
    // The list has the topmost child first; walking it backwards paints that child last, over its
    // siblings.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (!ext::WindowShownOnScreen(*it)) continue;
        const RECT r = ext::WindowScreenRect(*it);
        Compose(*it, out, x0 + r.left - me.left, y0 + r.top - me.top);
    }
}

// The on-screen part of a top-level window, its children and the overlay.
bool ComposeWithOverlay(HWND hwnd, Image& out) {
    if (!ext::IsLiveWindow(hwnd)) return false;
    const Rect32 part = OnScreen(hwnd);
    if (!out.Create(part.Width(), part.Height())) return false;
    // Shifts the window so that its first visible pixel lands at (0, 0). For a window at x = -20
    // the part starts at 20, and output column 0 is window column 20 and screen column 0.
    Compose(hwnd, out, -part.left, -part.top);
    const RECT me = ext::WindowScreenRect(hwnd);
    Image& ov = Overlay();
    ov.Flush();
    out.Flush();
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x) {
            const int sx = x + part.left + me.left, sy = y + part.top + me.top;
            // Exclusive or leaves the window's pixel alone where the overlay is 0 and inverts it
            // where the overlay is all ones.
            if (sx >= 0 && sy >= 0 && sx < ov.Width() && sy < ov.Height()) out.Row(y)[x] ^= ov.Pixel(sx, sy);
        }
    out.MarkDirty();
    return true;
}

// The pixel at screen point (sx, sy) of the last window Compose would paint there: children
// over their parent, the topmost child last.
bool PixelAt(HWND hwnd, int32_t sx, int32_t sy, uint32_t& pixel) {
    for (HWND child : ext::WindowChildrenTopFirst(hwnd))
        if (ext::WindowShownOnScreen(child) && PixelAt(child, sx, sy, pixel)) return true;
    const RECT r = ext::WindowScreenRect(hwnd);
    if (sx < r.left || sx >= r.right || sy < r.top || sy >= r.bottom) return false;
    WindowSurface* s = SurfaceOf(hwnd);
    if (!s) return false;
    const int32_t x = sx - r.left - s->cover.left, y = sy - r.top - s->cover.top;
    if (x < 0 || y < 0 || x >= s->image.Width() || y >= s->image.Height()) return false;
    s->image.Flush();
    pixel = s->image.Pixel(x, y);
    return true;
}

} // namespace

void AttachScreen(DC& dc) {
    dc.target = NewImageTarget(&Overlay());
    screen().journal.enabled = JournalDefault();
    dc.journal = &screen().journal;
    dc.vis.SetRect({0, 0, DisplayDevice().horzRes, DisplayDevice().vertRes});
}

// DisplayDevice() must already report the new size, as both the overlay and OnScreen read it.
void ScreenResized() {
    Screen& s = screen();
    if (s.overlay.Surface()) s.overlay.Create(DisplayDevice().horzRes, DisplayDevice().vertRes);
    for (WindowSurface* w : s.surfaces)
        if (ext::IsLiveWindow(w->hwnd)) Relayout(*w);
}

void ResetSurfaces() {
    Screen& s = screen();
    for (WindowSurface* w : s.surfaces) {
        // Live windows outlast this call, so their slots are cleared; otherwise the next SurfaceOf
        // would return a deleted surface.
        if (ext::IsLiveWindow(w->hwnd)) ext::SetWindowGdiData(w->hwnd, nullptr);
        delete w;
    }
    s.surfaces.clear();
    s.overlay.Create(0, 0);
    s.journal = Journal{};
}

} // namespace win16::gdi

namespace win16 {
using namespace gdi;

HDC GetDC(HWND hwnd) {
    if (hwnd == 0) {
        DC* dc = NewDC(DcKind::Window);
        if (!dc) return 0;
        AttachScreen(*dc);
        return dc->handle;
    }
    if (!ext::IsLiveWindow(hwnd)) {
        ext::ReportMisuse("GetDC of 0x" + std::to_string(hwnd) + ", not a window");
        return 0;
    }
    if (ext::WindowHasOwnDC(hwnd)) {
        WindowSurface* s = SurfaceOf(hwnd);
        if (!s) return 0;
        // Made once and handed out again on each later call, so what the program sets in this DC
        // lasts from one GetDC to the next.
        if (!s->ownDC) {
            s->ownDC = NewWindowDC(hwnd, DcKind::Window, false);
            if (!s->ownDC) return 0;
            s->ownDC->ownDC = true;
        }
        return s->ownDC->handle;
    }
    DC* dc = NewWindowDC(hwnd, DcKind::Window, false);
    return dc ? dc->handle : 0;
}

HDC GetWindowDC(HWND hwnd) {
    if (hwnd == 0) return GetDC(0);
    if (!ext::IsLiveWindow(hwnd)) return 0;
    // A window with its own DC still gets a fresh DC here, because the own DC covers just the
    // client area.
    DC* dc = NewWindowDC(hwnd, DcKind::Window, true);
    return dc ? dc->handle : 0;
}

int ReleaseDC(HWND hwnd, HDC hdc) {
    DC* dc = LookupDC(hdc);
    if (!dc || dc->kind != DcKind::Window || dc->hwnd != hwnd) {
        ext::ReportMisuse("ReleaseDC of 0x" + std::to_string(hdc) + ", not a DC from GetDC of that window");
        return 0;
    }
    // Releasing an own DC succeeds without effect; the handle stays valid while the window lives.
    if (dc->ownDC) return 1;
    DestroyDC(dc);
    return 1;
}

DWORD GetDCOrg(HDC hdc) {
    DC* dc = LookupDC(hdc);
    if (!dc || !dc->hwnd || !ext::IsLiveWindow(dc->hwnd)) return 0;
    const POINT c = ext::WindowClientScreenOrigin(dc->hwnd);
    // Each coordinate is cut to 16 bits, x in the low word and y in the high word, so a client
    // origin at x = -4 comes back as 0xFFFC.
    return MAKELONG(static_cast<WORD>(c.x), static_cast<WORD>(c.y));
}

} // namespace win16

namespace win16::ext {

GdiSlots& Gdi() {
    static GdiSlots slots;
    return slots;
}

WindowQueries& Windows() {
    static WindowQueries queries;
    return queries;
}

// Handle 0 means the screen's journal. A window without a surface gets one here, so its journal
// can be switched on or read before anything is drawn.
gdi::Journal* WindowJournal(HWND hwnd) {
    if (hwnd == 0) return &screen().journal;
    auto* s = static_cast<WindowSurface*>(WindowGdiData(hwnd));
    if (!s) s = SurfaceOf(hwnd);
    return s ? &s->journal : nullptr;
}

gdi::Journal* DCJournal(HDC hdc) {
    DC* dc = LookupDC(hdc);
    return dc ? dc->journal : nullptr;
}

bool SnapshotWindow(HWND hwnd, const char* path) {
    if (!path) return false;
    Image out;
    if (!ComposeWithOverlay(hwnd, out) || !out.Surface()) return false;
    return cairo_surface_write_to_png(out.Surface(), path) == CAIRO_STATUS_SUCCESS;
}

int SnapshotAllWindows(const char* folder, const char* prefix) {
    if (!folder || !prefix) return 0;
    int written = 0;
    for (HWND hwnd : WindowChildrenTopFirst(0)) {
        if (!WindowShownOnScreen(hwnd)) continue;
        char name[16];
        // Window 0x1A2 with the prefix "main" gives "main-01A2.png". The handle keeps the names of
        // different windows apart.
        std::snprintf(name, sizeof name, "-%04X.png", hwnd);
        if (SnapshotWindow(hwnd, (std::string(folder) + "/" + prefix + name).c_str())) ++written;
    }
    return written;
}

COLORREF WindowPixel(HWND hwnd, int x, int y) {
    if (!IsLiveWindow(hwnd)) return CLR_INVALID;
    const Point32 c = ClientOffset(hwnd);
    const RECT me = WindowScreenRect(hwnd);
    // Added in 64 bits because x and y may be any int, and the range check has to come before the
    // sum is narrowed. Negative client points are allowed as far as the window's frame reaches.
    const int64_t wx = int64_t{x} + c.x, wy = int64_t{y} + c.y;
    if (wx < 0 || wy < 0 || wx >= me.right - me.left || wy >= me.bottom - me.top) return CLR_INVALID;
    const auto sx = static_cast<int32_t>(me.left + wx), sy = static_cast<int32_t>(me.top + wy);
    uint32_t pixel = kWhitePixel;
    if (!PixelAt(hwnd, sx, sy, pixel)) return CLR_INVALID;
    Image& ov = Overlay();
    ov.Flush();
    // Only the upper bounds need a test: surfaces hold nothing but on-screen pixels, so a point
    // that PixelAt found has no negative coordinate.
    if (sx < ov.Width() && sy < ov.Height()) pixel ^= ov.Pixel(sx, sy);
    return ColorOf(pixel);
}

// Reports the image as last laid out, without making or updating it, so a window that was never
// drawn on gives 0 by 0.
SIZE WindowImageSize(HWND hwnd) {
    auto* s = static_cast<WindowSurface*>(WindowGdiData(hwnd));
    if (!s) return SIZE{};
    return {static_cast<int16_t>(s->image.Width()), static_cast<int16_t>(s->image.Height())};
}

} // namespace win16::ext
