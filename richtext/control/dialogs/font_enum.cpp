#include <algorithm>
#include <cstring>
#include <string>

#include "richtext/control/dialogs/font_dialog.h"
#include "richtext/control/dialogs/font_units.h"

namespace kw::rtc {

using namespace win16;

const int16_t kRtcStandardSizes[kRtcStandardSizeCount] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

int32_t RtcQuarterPointsToPixels(int32_t quarterPoints, int dpi) {
    return (quarterPoints * dpi * 10 / 288 + 5) / 10;
}

int32_t RtcPixelsBetweenDevices(int32_t pixels, int fromDpi, int toDpi) {
    return fromDpi ? (pixels * toDpi * 10 / fromDpi + 5) / 10 : pixels;
}

int32_t RtcPixelsToQuarterPoints(int32_t pixels, int dpi) {
    if (!dpi) return 0;
    const int32_t hundredths = pixels * 7200 / dpi;
    const int32_t points = hundredths / 100, r = hundredths % 100;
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
    return CreateIC(parts[1].c_str(), parts[0].c_str(), parts[2].c_str(), nullptr);
}

namespace {

// Grows `list` to hold `count` entries of `size` bytes; false when it cannot.
bool Room(HGLOBAL& list, size_t count, size_t size) {
    if (GlobalSize(list) >= count * size) return true;
    const HGLOBAL grown = GlobalReAlloc(list, count * size, GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (!grown) return false;
    list = grown;
    return true;
}

bool FreeList(uint16_t& list) {
    if (list && GlobalFree(list)) return false;
    list = 0;
    return true;
}

} // namespace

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
    entry.font.lf.lfWidth = 0;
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

} // namespace kw::rtc
