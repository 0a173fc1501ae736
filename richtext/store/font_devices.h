#pragma once
// The devices the font table measures on and the steps it shares between building, lazy
// measuring and re-measuring. Internal to the font table and the font messages.
#include <cstdint>

#include "richtext/store/font_table.h"
#include "win16/win16.h"

namespace kw::rtc {

// The screen device of the table's window: the foreign DC when one is set, else a window DC.
class ScreenDevice {
public:
    explicit ScreenDevice(FontTable* t);
    ~ScreenDevice();
    ScreenDevice(const ScreenDevice&) = delete;
    ScreenDevice& operator=(const ScreenDevice&) = delete;
    win16::HDC hdc() const { return hdc_; }

private:
    win16::HWND hwnd_;
    win16::HDC hdc_;
    bool owned_;
};

// A font selected into a device for a scope: the previous font goes back and an owned font is
// deleted at the end. A null font selects nothing, so the device keeps measuring with its own.
class SelectedFont {
public:
    SelectedFont(win16::HDC hdc, win16::HGDIOBJ font, bool owned = false);
    ~SelectedFont();
    SelectedFont(const SelectedFont&) = delete;
    SelectedFont& operator=(const SelectedFont&) = delete;
    // Selects another owned font in place of this one, which is deleted.
    void Replace(win16::HFONT font);
    // Gives up the font: it stays selected and is neither restored nor deleted here.
    win16::HFONT Release();
    win16::HGDIOBJ font() const { return font_; }

private:
    win16::HDC hdc_;
    win16::HGDIOBJ font_;
    win16::HGDIOBJ old_ = 0;
    bool owned_;
};

// The entry array held in lpEntries for a scope: it does not grow meanwhile.
class LockedArray {
public:
    explicit LockedArray(FontTable* t);
    ~LockedArray();
    LockedArray(const LockedArray&) = delete;
    LockedArray& operator=(const LockedArray&) = delete;
    explicit operator bool() const { return locked_; }

private:
    FontTable* table_;
    bool locked_ = false;
};

int DeviceDpi(win16::HDC hdc);
win16::HDC PrinterIC(FontTable* t);

// TEXTMETRIC and the 256 single-character widths of the font selected into the device.
void MeasureFontHalf(win16::HDC hdc, FontHalf* half, bool screenHalf);
// The printer half from the entry's size on the printer IC (the screen without one); its face
// name goes to the screen half. fChecked creates the fonts through CheckGdiResources.
void ComputePrinterHalf(FontTable* t, int16_t size, FontEntry* e, bool fChecked);
// Measures the screen half's LOGFONT as it stands on the screen device.
void MeasureScreenHalf(FontTable* t, FontEntry* e, bool fChecked);
// The screen pitch and family from the printer's realised metrics.
void ConvertScreenPitch(FontEntry* e);
void ReleaseHandedOutFonts(FontTable* t);
// Builds both halves of entry n anew from a record (the default font's replacement); the
// array is locked by the caller.
void RebuildFontEntry(FontTable* t, uint16_t n, const FontRecord* record, uint16_t modeWord);

} // namespace kw::rtc
