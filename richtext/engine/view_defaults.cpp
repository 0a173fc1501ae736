/*
 * Resets a view's state to default settings, after giving the parent window a chance to respond. A
 * create-only call sets just flags, unit and background; a full call also works out the page
 * measures in layout units and chooses the caret font. Document measures pass through the default
 * unit on the way and return to the caller's unit at the end.
 */
#include "richtext/engine/view_defaults.h"

#include <cstring>

#include "richtext/store/colour_table.h"
#include "richtext/store/font_table.h"
#include "richtext/store/module_data.h"
#include "richtext/store/notify.h"

namespace kw::rtc {

using namespace win16;

namespace {
constexpr uint16_t kDefaultUnit = 2540;
constexpr uint16_t kDefaultTabDoc = 1500; // 1.5 cm

// A zero `from` means no unit is known, so the value passes unchanged and the division by zero is
// avoided. For example, 1440 at 1440 becomes 36576005 / 14400 = 2540 at 2540.
uint16_t ConvertUnit(uint16_t v, uint16_t from, uint16_t to) {
    if (from == 0) return v;
    return static_cast<uint16_t>((static_cast<uint32_t>(to) * v * 10 + 5) /
                                 (static_cast<uint32_t>(from) * 10));
}
} // namespace

// Reads the old unit from es->wUnit but leaves that field alone, so the caller must store newUnit
// afterwards, not before.
void RescalePageValues(EditState* es, uint16_t newUnit) {
    for (uint16_t* v :
         {&es->wTextWidthDoc, &es->wTextHeightDoc, &es->wDefTabDoc, &es->wLeftMarginDoc, &es->wTopMarginDoc})
        *v = ConvertUnit(*v, es->wUnit, newUnit);
}

int16_t ApplyViewDefaults(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, PageSetup* ps,
                          int16_t fCreateOnly) {
    NotifyParent(hwnd, VXN_QUERYDEFAULTS, es);
    // The parent's handler may have destroyed the window, so this check comes before es is touched
    // again.
    if (!IsWindow(hwnd) || GetWindowWord(hwnd, 0) == 0) return 0;
    if (fCreateOnly) {
        es->wViewFlags = static_cast<uint16_t>((es->wViewFlags & ~0x1F74u) | VF_SHADEFIELDS);
        es->wViewFlags &= static_cast<uint16_t>(~VF_GRAY);
        es->wUnit = kDefaultUnit;
        SetClassWord(hwnd, GCW_HBRBACKGROUND, GetStockObject(WHITE_BRUSH));
        return 1;
    }
    const uint16_t oldUnit = es->wUnit;
    PageSetup copy{};
    if (!ps) {
        ReadPageSetup(es->wPageSetupIndex, &copy, EngineModule().lpPageSetupTable);
        ps = &copy;
    }
    es->wUnit = kDefaultUnit;
    es->wViewFlags |= VF_INSERT | VF_WRAP;
    es->wViewFlags &= static_cast<uint16_t>(~VF_FIELDNAMES);
    es->wDefTabDoc = kDefaultTabDoc;
    if (oldUnit != kDefaultUnit) {
        // The default tab is absent here because it was just set in the default unit.
        for (uint16_t* v : {&es->wLeftMarginDoc, &es->wTopMarginDoc, &es->wTextWidthDoc, &es->wTextHeightDoc})
            *v = ConvertUnit(*v, oldUnit, kDefaultUnit);
    }
    es->wLeftMargin = static_cast<uint16_t>(DocToLayout(es->wLeftMarginDoc, ps->wLayoutDpiX, es->wUnit));
    es->wTextWidth = static_cast<uint16_t>(DocToLayout(es->wTextWidthDoc, ps->wLayoutDpiX, es->wUnit));
    es->wTopMargin = static_cast<uint16_t>(DocToLayout(es->wTopMarginDoc, ps->wLayoutDpiY, es->wUnit));
    es->wTextHeight = static_cast<uint16_t>(DocToLayout(es->wTextHeightDoc, ps->wLayoutDpiY, es->wUnit));
    es->wDefTab = static_cast<uint16_t>(DocToLayout(es->wDefTabDoc, ps->wLayoutDpiX, es->wUnit));
    if (es->wDefTab == 0) es->wDefTab = 1;
    // A tab of 1500 goes back to 850 when the old unit was 1440. An old unit of zero is not
    // restored; the default stays.
    if (oldUnit != kDefaultUnit && oldUnit != 0) {
        RescalePageValues(es, oldUnit);
        es->wUnit = oldUnit;
    }
    (void)heap;
    FontRecord record{};
    record.nSize = 40;
    record.lf.lfHeight = 40;
    record.lf.lfWeight = FW_NORMAL;
    record.lf.lfCharSet = DEFAULT_CHARSET;
    record.lf.lfOutPrecision = OUT_TT_PRECIS;
    record.lf.lfPitchAndFamily = 18;
    std::strcpy(record.lf.lfFaceName, "Tms Rmn");
    const int16_t font = FindOrAddFont(&record, es->bCaretAttr, kSizeQuarterPoints, FontTableOf(doc));
    if (font < 0) return 0;
    es->wCaretFont = static_cast<uint16_t>(font);
    if (es->wMiscFlags & MF_STYLE80) {
        const uint8_t black = FindColorIndex(hwnd, doc, es, RGB(0, 0, 0));
        // Without a match for black, the caret keeps its colour.
        if (black != kNoColorIndex) es->bCaretColor = black;
    }
    return 1;
}

} // namespace kw::rtc
