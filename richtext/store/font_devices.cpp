/*
 * Measures the two halves of a font entry, one on the printer and one on the screen, with scope
 * objects that pair each device, selection and hold with its release. The steps feed each other:
 * ComputePrinterHalf writes the realised face name into the screen half and fills the metrics
 * ConvertScreenPitch reads, and MeasureScreenHalf then measures the screen LOGFONT as those two
 * left it. Without a printer context the printer half is measured on the screen instead.
 */
#include "richtext/store/font_devices.h"

#include <cstdlib>
#include <cstring>

#include "richtext/store/engine_block.h"
#include "richtext/store/printer_link.h"

namespace kw::rtc {

using namespace win16;

ScreenDevice::ScreenDevice(FontTable* t) : hwnd_(t->hwnd), hdc_(t->lpEditState->hdcForeign), owned_(false) {
    if (!hdc_) {
        hdc_ = GetDC(hwnd_);
        owned_ = hdc_ != 0;
    }
}

ScreenDevice::~ScreenDevice() {
    if (owned_) ReleaseDC(hwnd_, hdc_);
}

SelectedFont::SelectedFont(HDC hdc, HGDIOBJ font, bool owned) : hdc_(hdc), font_(font), owned_(owned) {
    if (font_ && hdc_) old_ = SelectObject(hdc_, font_);
}

SelectedFont::~SelectedFont() {
    if (!font_) return;
    // The old font goes back first, because a font should not be deleted while a device still has
    // it selected.
    if (old_) SelectObject(hdc_, old_);
    if (owned_) DeleteObject(font_);
}

void SelectedFont::Replace(HFONT font) {
    if (font) {
        const HGDIOBJ previous = SelectObject(hdc_, font);
        // Only the first selection is remembered, so the destructor restores the device's own font
        // and not one that was deleted here.
        if (!old_) old_ = previous;
    } else if (old_) {
        SelectObject(hdc_, old_);
    }
    if (font_ && owned_) DeleteObject(font_);
    font_ = font;
    owned_ = true;
    if (!font_) old_ = 0;
}

HFONT SelectedFont::Release() {
    const HGDIOBJ font = font_;
    font_ = 0;
    return static_cast<HFONT>(font);
}

LockedArray::LockedArray(FontTable* t) : table_(t) {
    if (!t->lpEntries) return;
    // A count and not a flag, so that holds can nest.
    ++t->wArrayHolds;
    locked_ = true;
}

LockedArray::~LockedArray() {
    if (locked_) --table_->wArrayHolds;
}

int DeviceDpi(HDC hdc) {
    return hdc ? GetDeviceCaps(hdc, LOGPIXELSY) : 0;
}

HDC PrinterIC(FontTable* t) {
    return LinkedPrinterIC(t->lpEditState->wPageSetupIndex);
}

void MeasureFontHalf(HDC hdc, FontHalf* half, bool screenHalf) {
    GetTextMetrics(hdc, &half->tm);
    // A display Courier of 16 pixels is measured as the system's own raster face was.
    if (screenHalf && std::strncmp(half->lf.lfFaceName, "Courier", 7) == 0 &&
        std::abs(half->lf.lfHeight) == 16) {
        half->tm.tmAscent = 14;
        half->tm.tmDescent = 5;
    }
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        // The extent of a string includes the overhang once, so it comes off each single
        // character: 9 with an overhang of 1 is stored as 8.
        half->awWidths[c] = static_cast<uint16_t>(LOWORD(GetTextExtent(hdc, &ch, 1)) - half->tm.tmOverhang);
    }
}

namespace {
HFONT MakeFont(FontTable* t, const LOGFONT* lf, bool fChecked) {
    return fChecked ? CheckGdiResources(t, lf) : FontServiceCreate(lf);
}
} // namespace

void ComputePrinterHalf(FontTable* t, int16_t size, FontEntry* e, bool fChecked) {
    LOGFONT& lf = e->PrinterHalf.lf;
    if (const HDC ic = PrinterIC(t)) {
        lf.lfHeight = static_cast<int16_t>(-SizeToHeight(size, DeviceDpi(ic)));
        SelectedFont font(ic, MakeFont(t, &lf, fChecked), true);
        TEXTMETRIC tm{};
        GetTextMetrics(ic, &tm);
        if (lf.lfHeight != 0) {
            // The height becomes the realised character height, negative as GDI expects it: a cell
            // of 50 with 8 of internal leading gives 8 - 50 = -42. The font is then made again
            // from that value, so LOGFONT and metrics agree.
            lf.lfHeight = static_cast<int16_t>(tm.tmInternalLeading - tm.tmHeight);
            font.Replace(MakeFont(t, &lf, fChecked));
        }
        MeasureFontHalf(ic, &e->PrinterHalf, false);
        GetTextFace(ic, LF_FACESIZE, e->ScreenHalf.lf.lfFaceName);
    } else {
        ScreenDevice screen(t);
        lf.lfHeight = static_cast<int16_t>(-SizeToHeight(size, DeviceDpi(screen.hdc())));
        SelectedFont font(screen.hdc(), MakeFont(t, &lf, fChecked), true);
        MeasureFontHalf(screen.hdc(), &e->PrinterHalf, false);
        GetTextFace(screen.hdc(), LF_FACESIZE, e->ScreenHalf.lf.lfFaceName);
    }
}

void MeasureScreenHalf(FontTable* t, FontEntry* e, bool fChecked) {
    ScreenDevice screen(t);
    SelectedFont font(screen.hdc(), MakeFont(t, &e->ScreenHalf.lf, fChecked), true);
    MeasureFontHalf(screen.hdc(), &e->ScreenHalf, true);
}

void ConvertScreenPitch(FontEntry* e) {
    const BYTE tmPitch = e->PrinterHalf.tm.tmPitchAndFamily;
    // TMPF_FIXED_PITCH is set when the font has variable pitch, hence the order of the choice.
    // Metrics of 0x21 give 0x22, family 0x20 with VARIABLE_PITCH.
    e->ScreenHalf.lf.lfPitchAndFamily =
        static_cast<BYTE>((tmPitch & 0xF0) | ((tmPitch & TMPF_FIXED_PITCH) ? VARIABLE_PITCH : FIXED_PITCH));
}

void ReleaseHandedOutFonts(FontTable* t) {
    for (HFONT& f : t->ahfontHandedOut) {
        if (f) DeleteObject(f);
        f = 0;
    }
}

} // namespace kw::rtc
