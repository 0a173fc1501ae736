// Drawing a picture record on a device context: its crop, size option and the halftone palette.
#include <algorithm>

#include "richtext/engine/services_print.h"
#include "richtext/print/pictures/dib_routines.h"
#include "richtext/print/pictures/picture_draw.h"
#include "richtext/store/line_paint.h"
#include "richtext/store/module_data.h"
#include "richtext/store/view_draw.h"

namespace kw::rtc {

using namespace win16;

namespace {

// White is the answer when there is no engine window to ask for its own background.
HBRUSH BackgroundBrush(HWND hwnd, HDC dc, EditState* es) {
    HBRUSH brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    COLORREF colour = 0;
    if (es && hwnd && IsWindow(hwnd)) GetBackgroundBrush(hwnd, dc, es, &brush, &colour);
    return brush;
}

// The brush, or the background bitmap drawn from the document origin.
void FillWithBackground(HDC dc, const RECT& r, EditState* es, HBRUSH brush) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    if (es)
        FillBackground(dc, &r, es, brush);
    else
        FillRect(dc, &r, brush);
}

int32_t Width(const RECT& r) {
    return int32_t{r.right} - r.left;
}
int32_t Height(const RECT& r) {
    return int32_t{r.bottom} - r.top;
}

// The null brush keeps Rectangle from painting over the background already laid inside the frame.
void Outline(HDC dc, const RECT& r) {
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}

// Fills the box, then maps the metafile's window onto a viewport chosen by the size option and
// plays it. The metafile may change any DC state, so the whole of it runs between SaveDC and
// RestoreDC.
void DrawMetafilePicture(HDC dc, const RECT& box, const RECT& rect, const PictureObject& p, POINT crop,
                         EditState* es, HBRUSH brush) {
    // SetViewportOrg is absolute, so the origin the caller had set is read first and added to each
    // new one: origin 50 and box left 20 give 70.
    const DWORD origin = GetViewportOrg(dc);
    const int ox = static_cast<int16_t>(LOWORD(origin)), oy = static_cast<int16_t>(HIWORD(origin));
    const int saved = SaveDC(dc);
    FillWithBackground(dc, box, es, brush);
    // The clip is in the DC's own units, before the picture's mapping replaces them.
    if (p.sizeMode == kPictureOriginalSize) IntersectClipRect(dc, box.left, box.top, box.right, box.bottom);
    SetMapMode(dc, MM_ANISOTROPIC);
    const bool placed = HasPlaceableBounds(p);
    const int32_t sourceW = placed ? int32_t{p.bounds[2]} - p.bounds[0] : p.naturalWidth;
    const int32_t sourceH = placed ? int32_t{p.bounds[3]} - p.bounds[1] : p.naturalHeight;
    bool play = true;
    // A placeable picture has its window set from its bounds. For others the window is left to the
    // metafile's own records.
    if (p.sizeMode <= kPictureKeepRatio && placed) {
        SetWindowOrg(dc, p.bounds[0], p.bounds[1]);
        SetWindowExt(dc, sourceW, sourceH);
    }
    switch (p.sizeMode) {
    case kPictureOriginalSize:
        // The crop moves the origin up and left, so a crop of 10 puts the picture's first ten
        // columns before the left edge of rect.
        SetViewportOrg(dc, ox + rect.left - crop.x, oy + rect.top - crop.y);
        SetViewportExt(dc, p.naturalWidth, p.naturalHeight);
        break;
    case kPictureResizable:
        SetViewportOrg(dc, ox + box.left, oy + box.top);
        SetViewportExt(dc, Width(box), Height(box));
        break;
    case kPictureKeepRatio: {
        RECT kept = rect;
        // The fit fails for an empty source or target; the background is then all that is drawn.
        play = FitAspect(sourceW, sourceH, &kept);
        SetViewportOrg(dc, ox + kept.left, oy + kept.top);
        SetViewportExt(dc, Width(kept), Height(kept));
        break;
    }
    default: break;
    }
    if (play) PlayMetaFile(dc, p.metafile);
    RestoreDC(dc, saved);
}

void DrawDibPicture(HDC dc, const RECT& box, const RECT& rect, const PictureObject& p, POINT crop,
                    EditState* es, HBRUSH brush) {
    if (p.sizeMode == kPictureOriginalSize) {
        // Four strips surround the bitmap's rectangle, so the background is not painted beneath
        // the pixels about to be drawn.
        const RECT strips[] = {{box.left, box.top, box.right, rect.top},
                               {box.left, rect.top, rect.left, rect.bottom},
                               {box.left, rect.bottom, box.right, box.bottom},
                               {rect.right, rect.top, box.right, rect.bottom}};
        for (const RECT& s : strips) FillWithBackground(dc, s, es, brush);
        DrawDib(dc, rect.left, rect.top, Width(rect), Height(rect), p.dib, crop.x, crop.y, SRCCOPY);
        return;
    }
    BITMAPINFOHEADER h{};
    // An unknown size option or an unreadable bitmap header leaves plain background in the box.
    if (p.sizeMode > kPictureKeepRatio || !GetDibInfo(p.dib, &h)) {
        FillWithBackground(dc, box, es, brush);
        return;
    }
    // A negative height marks a top-down bitmap; its size is the absolute value.
    const int32_t dibW = h.biWidth, dibH = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    RECT target = box;
    if (p.sizeMode == kPictureKeepRatio) {
        if (!FitAspect(dibW, dibH, &target)) return;
        // FitAspect keeps the top-left corner and shortens one side, so the uncovered area lies
        // below or to the right. The second strip stops at the bitmap's bottom and does not
        // overlap the first.
        FillWithBackground(dc, RECT{box.left, target.bottom, box.right, box.bottom}, es, brush);
        FillWithBackground(dc, RECT{target.right, box.top, box.right, target.bottom}, es, brush);
    }
    // COLORONCOLOR drops surplus lines when shrinking instead of combining their bits, which would
    // spoil the colours. The old mode is put back for the DC's next user.
    const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
    DrawDibStretched(dc, target.left, target.top, Width(target), Height(target), p.dib, 0, 0, dibW, dibH,
                     SRCCOPY);
    SetStretchBltMode(dc, oldMode);
}

} // namespace

// Shrinks one side of target to the source's proportions and leaves its top-left corner in place.
// False means that a side was 0 or negative and target is unchanged.
bool FitAspect(int32_t sourceWidth, int32_t sourceHeight, RECT* target) {
    const int32_t tw = Width(*target), th = Height(*target);
    if (sourceWidth <= 0 || sourceHeight <= 0 || tw <= 0 || th <= 0) return false;
    // The factors are thousandths of source per target pixel, and the larger one decides. A 400 by
    // 200 source in a 100 by 100 target gives 4000 and 2000, so the height becomes 200 * 1000 /
    // 4000 = 50. The divisor is strictly larger than the other factor, so it cannot be 0.
    const int64_t fx = int64_t{sourceWidth} * 1000 / tw;
    const int64_t fy = int64_t{sourceHeight} * 1000 / th;
    if (fx > fy)
        target->bottom = static_cast<int16_t>(target->top + int64_t{sourceHeight} * 1000 / fx);
    else if (fy > fx)
        target->right = static_cast<int16_t>(target->left + int64_t{sourceWidth} * 1000 / fy);
    return true;
}

// A positive offset uses up part of the displayed size, while a negative one cuts into the natural
// size. Width 100 with offset 30 leaves 70; natural width 80 with offset -30 leaves 50. Neither
// side exceeds the natural size, and a null record gives 0 by 0.
void PictureVisibleSize(const PictureObject* p, int32_t* width, int32_t* height) {
    int32_t w = 0, h = 0;
    if (p) {
        if (p->offsetX > 0)
            w = p->width > p->offsetX ? p->width - p->offsetX : 0;
        else if (p->offsetX < 0)
            w = -p->offsetX < p->naturalWidth ? p->naturalWidth + p->offsetX : 0;
        else
            w = p->width;
        w = std::min<int32_t>(w, p->naturalWidth);
        const int32_t total = int32_t{p->ascent} + p->descent;
        if (p->offsetY > 0)
            h = std::max(total - p->offsetY, 0);
        else if (p->offsetY < 0)
            h = -p->offsetY < p->naturalHeight ? p->naturalHeight + p->offsetY : 0;
        else
            h = total;
        h = std::min<int32_t>(h, p->naturalHeight);
    }
    *width = w;
    *height = h;
}

void PictureClipRect(const RECT* box, const void* pictureRecord, int16_t x, int16_t y, RECT* out) {
    if (!out) return;
    const auto* p = static_cast<const PictureObject*>(pictureRecord);
    if (!box || !p) {
        *out = RECT{0, 0, 0, 0};
        return;
    }
    int32_t w, h;
    PictureVisibleSize(p, &w, &h);
    // Cut to the box and held at 0, so an inverted box cannot give a negative size.
    w = std::max(0, std::min(w, Width(*box)));
    h = std::max(0, std::min(h, Height(*box)));
    // A positive offset shifts the picture: x 10 with offset 5 starts at 15. With offset -5 it
    // still starts at 10, because the crop is taken from the source instead. The box edge is the
    // lower limit in both cases.
    const int32_t left =
        p->offsetX >= 0 ? std::max<int32_t>(x + p->offsetX, box->left) : std::max<int32_t>(box->left, x);
    const int32_t top =
        p->offsetY >= 0 ? std::max<int32_t>(y + p->offsetY, box->top) : std::max<int32_t>(box->top, y);
    *out = RECT{clamp16(left), clamp16(top), clamp16(left + w), clamp16(top + h)};
}

void DrawPicture(HWND hwnd, HDC dc, EditState* es, const RECT* boxIn, const void* pictureRecord, int16_t x,
                 int16_t y) {
    const auto* p = static_cast<const PictureObject*>(pictureRecord);
    if (!dc || !boxIn || !p) return;
    const RECT box = *boxIn;
    // The crop is the positive amount hidden at the left and top, and 0 for a picture that is
    // shifted or in place.
    const POINT crop{static_cast<int16_t>(p->offsetX < 0 ? -p->offsetX : 0),
                     static_cast<int16_t>(p->offsetY < 0 ? -p->offsetY : 0)};
    const HBRUSH brush = BackgroundBrush(hwnd, dc, es);
    RECT rect;
    PictureClipRect(&box, p, x, y, &rect);

    // In frame mode an outline stands in for the picture, and neither its pixels nor the palette
    // are touched.
    if (es && (es->wViewFlags & VF_PICTUREFRAME)) {
        FillWithBackground(dc, box, es, brush);
        RECT frame = box;
        if (p->sizeMode == kPictureOriginalSize) {
            frame = rect;
        } else if (p->sizeMode == kPictureKeepRatio && p->dib) {
            BITMAPINFOHEADER h{};
            // A header that cannot be read leaves the frame at the full box; a size that cannot be
            // fitted draws no outline.
            if (GetDibInfo(p->dib, &h) &&
                !FitAspect(h.biWidth, h.biHeight < 0 ? -h.biHeight : h.biHeight, &frame))
                return;
        }
        Outline(dc, frame);
        return;
    }

    HPALETTE oldPalette = 0;
    const HPALETTE halftone = EngineModule().hpalHalftone;
    // The palette has to be selected and realized before any drawing, since colours are matched
    // through it as they are drawn.
    if (halftone) {
        oldPalette = SelectPalette(dc, halftone, FALSE);
        RealizePalette(dc);
    }
    // A record with both forms is drawn from its bitmap.
    if (p->metafile && !p->dib)
        DrawMetafilePicture(dc, box, rect, *p, crop, es, brush);
    else if (p->dib)
        DrawDibPicture(dc, box, rect, *p, crop, es, brush);
    // Puts the caller's palette back, so the DC does not go on holding the shared halftone
    // palette.
    if (halftone) SelectPalette(dc, oldPalette, FALSE);
}

} // namespace kw::rtc
