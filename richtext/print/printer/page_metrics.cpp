// The page of the window's printer in document units, and the page rectangle of the text.
#include <cstring>

#include "richtext/engine/services_print.h"
#include "richtext/engine/view_defaults.h"
#include "richtext/store/module_data.h"
#include "richtext/store/page_setup.h"

namespace kw::rtc {

using namespace win16;

namespace {

PageSetup SetupOf(const EditState* es) {
    // Zeroed first, so that fields the read does not fill count as 0.
    PageSetup ps{};
    ReadPageSetup(es->wPageSetupIndex, &ps, EngineModule().lpPageSetupTable);
    return ps;
}

// A pair of printer pixel values as document units in one dword; 0 without a resolution.
uint32_t ToDocPair(const EditState* es, const PageSetup& ps, int32_t x, int32_t y) {
    // The x goes to the low word and the y to the high word, each converted with the resolution of
    // its own axis.
    const auto w = static_cast<uint16_t>(LayoutToDoc(x, ps.wLayoutDpiX, es->wUnit));
    const auto h = static_cast<uint16_t>(LayoutToDoc(y, ps.wLayoutDpiY, es->wUnit));
    return MAKELONG(w, h);
}

uint32_t EscapePair(EditState* es, const PageSetup& ps, int escape) {
    const HDC ic = GetPrinterIC(es->wPageSetupIndex);
    POINT pt{0, 0};
    // An escape the driver does not support answers 0 and a failed one a negative value; both give
    // 0 here.
    if (!ic || Escape(ic, escape, 0, nullptr, &pt) <= 0) return 0;
    return ToDocPair(es, ps, pt.x, pt.y);
}

#pragma pack(push, 1)
// Laid over memory the caller passes as an LPARAM, so the rectangle must follow the handle without
// padding.
struct PageMetricsRecord {
    HDC dc;
    RECT rect;
};
#pragma pack(pop)

} // namespace

uint32_t QueryPrinterPageSize(EditState* es, PageSetup* given) {
    // A given set-up supplies the resolutions only; the page size is still asked of the printer in
    // the view's own entry.
    const PageSetup ps = given ? *given : SetupOf(es);
    return EscapePair(es, ps, GETPHYSPAGESIZE);
}

uint32_t QueryPrinterPageOffset(EditState* es, uint16_t, uint16_t) {
    return EscapePair(es, SetupOf(es), GETPRINTINGOFFSET);
}

uint32_t QueryPrintableArea(EditState* es, uint16_t, uint16_t) {
    const HDC dc = GetPrinterDC(es->wPageSetupIndex);
    if (!dc) return 0;
    RECT clip{};
    // The clip box of the printer DC is the area it can print on.
    GetClipBox(dc, &clip);
    return ToDocPair(es, SetupOf(es), clip.right - clip.left, clip.bottom - clip.top);
}

int16_t GetPageRect(EditState* es, LPARAM record, uint16_t, uint16_t, uint8_t takeDC, uint8_t marginsOnly) {
    auto* out = reinterpret_cast<PageMetricsRecord*>(record);
    if (!out) return 0;
    const PageSetup ps = SetupOf(es);
    int32_t left = es->wLeftMargin, top = es->wTopMargin;
    if (!marginsOnly) {
        // Margins count from the paper's edge while the DC's origin lies at the print offset. A
        // margin of 300 with an offset of 75 and a printable left of 0 gives 225.
        left = ps.rcPrintable.left + (es->wLeftMargin - ps.ptPrintOffset.x);
        top = ps.rcPrintable.top + (es->wTopMargin - ps.ptPrintOffset.y);
    }
    out->rect =
        RECT{clamp16(left), clamp16(top), clamp16(left + es->wTextWidth), clamp16(top + es->wTextHeight)};
    // This is the cached DC of the page set-up entry, so the caller must not delete it.
    if (takeDC) out->dc = GetPrinterDC(es->wPageSetupIndex);
    return 1;
}

} // namespace kw::rtc
