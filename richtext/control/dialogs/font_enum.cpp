/*
 * Collects the faces and sizes a printer or the display offers into two sorted global-memory
 * lists, and turns a chosen size back into a font record. RtcEnumFaces and RtcEnumSizes empty a
 * list and let EnumFonts call the matching callback, which inserts entries through the shared
 * RtcFontEnumContext. RtcEnumFaces also fills in the dpi and text capabilities that the size
 * functions depend on, so it has to run before them.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "richtext/control/dialogs/dialog_shared.h"
#include "richtext/control/dialogs/font_dialog.h"
#include "richtext/control/dialogs/font_units.h"

namespace kw::rtc {

using namespace win16;

const int16_t kRtcStandardSizes[kRtcStandardSizeCount] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// 288 is 72 points times 4 quarters. The quotient is kept in tenths of a pixel so that adding 5
// rounds to the nearest: 40 quarter points at 96 dpi give 133 tenths, then 138 / 10 = 13 pixels.
int32_t RtcQuarterPointsToPixels(int32_t quarterPoints, int dpi) {
    return (quarterPoints * dpi * 10 / 288 + 5) / 10;
}

// Rounds through tenths as above: 16 pixels at 96 dpi become 500 tenths, so 50 pixels at 300 dpi.
// A source resolution of 0 returns the pixels unscaled instead of dividing by zero.
int32_t RtcPixelsBetweenDevices(int32_t pixels, int fromDpi, int toDpi) {
    return fromDpi ? (pixels * toDpi * 10 / fromDpi + 5) / 10 : pixels;
}

int32_t RtcPixelsToQuarterPoints(int32_t pixels, int dpi) {
    if (!dpi) return 0;
    const int32_t hundredths = pixels * 7200 / dpi;
    const int32_t points = hundredths / 100, r = hundredths % 100;
    // Snaps the hundredths of a point to the nearest quarter, with 88 and up carrying into the
    // next point: 13 pixels at 96 dpi are 975 hundredths, so 9 * 4 + 3 = 39.
    return points * 4 + (r < 13 ? 0 : r < 38 ? 1 : r < 63 ? 2 : r <= 87 ? 3 : 4);
}

HDC RtcPrinterIC() {
    char device[64] = {};
    GetProfileString("windows", "device", "", device, sizeof device);
    std::string parts[3];
    int part = 0;
    for (const char* p = device; *p && part < 3; ++p) {
        if (*p == ',') ++part;
        else parts[part] += *p;
    }
    for (const std::string& s : parts)
        if (s.empty()) return 0;
    // CreateIC wants the driver first, while the entry starts with the device, hence the swapped
    // indexes.
    return CreateIC(parts[1].c_str(), parts[0].c_str(), parts[2].c_str(), nullptr);
}

namespace {

// Grows `list` to hold `count` entries of `size` bytes; false when it cannot.
bool Room(HGLOBAL& list, size_t count, size_t size) {
    if (GlobalSize(list) >= count * size) return true;
    // The block has to be unlocked here, since growing may move it or change its handle. On
    // failure the old handle stays valid and `list` is left as it was.
    const HGLOBAL grown = GlobalReAlloc(list, count * size, GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (!grown) return false;
    list = grown;
    return true;
}

bool FreeList(uint16_t& list) {
    // GlobalFree returns 0 on success; a list that could not be freed keeps its handle.
    if (list && GlobalFree(list)) return false;
    list = 0;
    return true;
}

} // namespace

// Returning 1 continues the enumeration, 0 stops it. Entries stay sorted by lstrcmp. A name met
// again merges its type bits into the existing entry, which keeps its first source, so the display
// pass does not relabel a printer face.
int ENUMFUNCFONTS(const LOGFONT* lf, const TEXTMETRIC*, int fontType, LPARAM data) {
    auto* ctx = reinterpret_cast<RtcFontEnumContext*>(data);
    if (ctx->source == 1 && !(fontType & RASTER_FONTTYPE)) return 1;
    auto* faces = static_cast<RtcFaceEntry*>(GlobalLock(ctx->faceList));
    if (!faces) return 0;
    int at = 0;
    for (; at < ctx->faceCount; ++at) {
        const int order = lstrcmp(faces[at].name, lf->lfFaceName);
        if (order == 0) {
            faces[at].type = static_cast<uint16_t>(faces[at].type | fontType);
            GlobalUnlock(ctx->faceList);
            return 1;
        }
        if (order > 0) break;
    }
    GlobalUnlock(ctx->faceList);
    HGLOBAL list = ctx->faceList;
    if (!Room(list, ctx->faceCount + 1u, sizeof(RtcFaceEntry))) return 0;
    ctx->faceList = list;
    faces = static_cast<RtcFaceEntry*>(GlobalLock(list));
    std::memmove(faces + at + 1, faces + at, sizeof *faces * static_cast<size_t>(ctx->faceCount - at));
    RtcFaceEntry& entry = faces[at];
    entry = {};
    entry.type = static_cast<uint16_t>(fontType);
    entry.source = ctx->source;
    std::memcpy(entry.name, lf->lfFaceName, std::min(sizeof entry.name - 1, strnlen(lf->lfFaceName, sizeof lf->lfFaceName)));
    ++ctx->faceCount;
    GlobalUnlock(list);
    return 1;
}

// Keeps the sizes in ascending lfHeight and skips a height already listed. `source` must match the
// device being enumerated, as it decides the dpi used for nSize and RtcEnumSizes leaves it
// unchanged.
int ENUMFUNCSIZES(const LOGFONT* lf, const TEXTMETRIC* tm, int fontType, LPARAM data) {
    auto* ctx = reinterpret_cast<RtcFontEnumContext*>(data);
    auto* sizes = static_cast<RtcSizeEntry*>(GlobalLock(ctx->sizeList));
    if (!sizes) return 0;
    int at = 0;
    for (; at < ctx->sizeCount; ++at) {
        if (sizes[at].font.lf.lfHeight == lf->lfHeight) {
            GlobalUnlock(ctx->sizeList);
            return 1;
        }
        if (sizes[at].font.lf.lfHeight > lf->lfHeight) break;
    }
    GlobalUnlock(ctx->sizeList);
    HGLOBAL list = ctx->sizeList;
    if (!Room(list, ctx->sizeCount + 1u, sizeof(RtcSizeEntry))) return 0;
    ctx->sizeList = list;
    sizes = static_cast<RtcSizeEntry*>(GlobalLock(list));
    std::memmove(sizes + at + 1, sizes + at, sizeof *sizes * static_cast<size_t>(ctx->sizeCount - at));
    RtcSizeEntry& entry = sizes[at];
    entry = {};
    entry.type = static_cast<uint16_t>(fontType);
    entry.font.lf = *lf;
    // Zero width lets the font mapper choose one by aspect ratio when the height changes.
    entry.font.lf.lfWidth = 0;
    // Display sizes come from the cell height less internal leading: 16 - 3 = 13 pixels at 96 dpi
    // give 39 quarter points.
    entry.font.nSize = static_cast<int16_t>(
        ctx->source == 1 ? RtcPixelsToQuarterPoints(tm->tmHeight - tm->tmInternalLeading, ctx->displayDpi)
                         : RtcPixelsToQuarterPoints(lf->lfHeight, ctx->printerDpi));
    ++ctx->sizeCount;
    GlobalUnlock(list);
    return 1;
}

int RtcEnumFaces(HWND, HDC display, HDC printer, RtcFontEnumContext* ctx, bool screenFonts) {
    if (!FreeList(ctx->faceList) || !FreeList(ctx->sizeList)) return -1;
    ctx->faceCount = ctx->sizeCount = 0;
    // Without a printer the display stands in for dpi and text capabilities, and the printer pass
    // below is skipped.
    if (!printer) printer = display;
    ctx->faceList = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(RtcFaceEntry));
    ctx->displayDpi = static_cast<int16_t>(GetDeviceCaps(display, LOGPIXELSY));
    ctx->printerDpi = static_cast<int16_t>(GetDeviceCaps(printer, LOGPIXELSY));
    ctx->textCaps = static_cast<uint16_t>(GetDeviceCaps(printer, TEXTCAPS));
    if (!ctx->faceList) return 0;
    if (printer != display) {
        ctx->source = 0;
        EnumFonts(printer, nullptr, ENUMFUNCFONTS, reinterpret_cast<LPARAM>(ctx));
    }
    if (screenFonts) {
        ctx->source = 1;
        EnumFonts(display, nullptr, ENUMFUNCFONTS, reinterpret_cast<LPARAM>(ctx));
    }
    return 0;
}

int RtcEnumSizes(HWND, HDC ic, RtcFontEnumContext* ctx, const char* face) {
    if (!FreeList(ctx->sizeList)) return -1;
    ctx->sizeCount = 0;
    ctx->sizeList = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(RtcSizeEntry));
    if (!ctx->sizeList || !ic) return 0;
    EnumFonts(ic, face, ENUMFUNCSIZES, reinterpret_cast<LPARAM>(ctx));
    return 0;
}

bool RtcStandardSizes(const RtcFontEnumContext* ctx) {
    if (ctx->textCaps & TC_SA_CONTIN) return true;
    if (!ctx->sizeCount) return false;
    const auto* sizes = static_cast<const RtcSizeEntry*>(GlobalLock(ctx->sizeList));
    const bool scalable = sizes && !(sizes[0].type & RASTER_FONTTYPE);
    if (sizes) GlobalUnlock(ctx->sizeList);
    return scalable;
}

void RtcAddSizeItems(HWND combo, const RtcFontEnumContext* ctx, bool standard) {
    char text[kRtcNumberTextSize];
    if (standard) {
        for (int16_t points : kRtcStandardSizes) {
            std::snprintf(text, sizeof text, "%d", points);
            SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        }
        return;
    }
    if (!ctx->sizeCount) return;
    const auto* sizes = static_cast<const RtcSizeEntry*>(GlobalLock(ctx->sizeList));
    if (!sizes) return;
    for (int i = 0; i < ctx->sizeCount; ++i)
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(RtcFormatQuarterPoints(text, sizes[i].font.nSize)));
    GlobalUnlock(ctx->sizeList);
}

void RtcTakeFontSize(const RtcFontEnumContext* ctx, int position, FontRecord* record, bool standard) {
    const FontRecord kept = *record;
    const auto* sizes = ctx->sizeCount ? static_cast<const RtcSizeEntry*>(GlobalLock(ctx->sizeList)) : nullptr;
    if (standard) {
        if (position >= 0 && position < kRtcStandardSizeCount) {
            // The first entry supplies the face's LOGFONT, then size and height are replaced: 12
            // points become nSize 48, or 50 pixels at 300 dpi.
            if (sizes) *record = sizes[0].font;
            record->nSize = static_cast<int16_t>(kRtcStandardSizes[position] * 4);
            if (sizes)
                record->lf.lfHeight = static_cast<int16_t>(RtcQuarterPointsToPixels(record->nSize, ctx->printerDpi));
        }
    } else if (sizes && position >= 0 && position < ctx->sizeCount) {
        *record = sizes[position].font;
    }
    if (sizes) GlobalUnlock(ctx->sizeList);
    // A copied entry overwrites these attributes too, so they are put back from the saved record.
    record->crColor = kept.crColor;
    record->lf.lfWeight = kept.lf.lfWeight;
    record->lf.lfItalic = kept.lf.lfItalic;
    record->lf.lfUnderline = kept.lf.lfUnderline;
    record->lf.lfStrikeOut = kept.lf.lfStrikeOut;
}

void RtcDrawFaceItem(const DRAWITEMSTRUCT* di, const RtcFaceEntry& face, const HBITMAP bitmaps[6]) {
    const HDC dc = di->hDC;
    const int saved = SaveDC(dc);
    const bool selected = (di->itemState & ODS_SELECTED) != 0;
    SetBkColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHT) : GetBkColor(dc));
    if (selected) SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    // ETO_OPAQUE fills the whole row with the background colour; the text starts 20 pixels in to
    // leave room for the icon.
    ExtTextOut(dc, di->rcItem.left + 20, di->rcItem.top, ETO_OPAQUE, &di->rcItem, face.name,
               static_cast<UINT>(strnlen(face.name, sizeof face.name)), nullptr);
    int image = -1, mask = -1;
    if (face.source == 1) image = 4, mask = 5;
    else if (face.type & TRUETYPE_FONTTYPE) image = 0, mask = 2;
    else if (face.type & DEVICE_FONTTYPE) image = 1, mask = 3;
    if (image >= 0 && bitmaps[image] && bitmaps[mask]) {
        BITMAP info{};
        GetObject(bitmaps[image], sizeof info, &info);
        const HDC memory = CreateCompatibleDC(dc);
        const int top = di->rcItem.top + (di->rcItem.bottom - di->rcItem.top - info.bmHeight) / 2;
        const HGDIOBJ old = SelectObject(memory, bitmaps[mask]);
        // The mask goes first: MERGEPAINT turns the row white where the mask is black, then SRCAND
        // lays the image over it. In the other order the white would wipe out the image.
        BitBlt(dc, di->rcItem.left + 4, top, info.bmWidth, info.bmHeight, memory, 0, 0, MERGEPAINT);
        SelectObject(memory, bitmaps[image]);
        BitBlt(dc, di->rcItem.left + 4, top, info.bmWidth, info.bmHeight, memory, 0, 0, SRCAND);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    RestoreDC(dc, saved);
}

} // namespace kw::rtc
