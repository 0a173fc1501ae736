#pragma once
// What the icon bar's window, its painting and its font boxes share.
#include <cstdint>

#include "richtext/control/dialogs/font_dialog.h"
#include "richtext/control/iconbar/icon_bar.h"
#include "richtext/store/font_table.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc::iconbar {

struct IconBarState {
    win16::HWND styleBar, alignmentBar, spacingBar, scriptBar, marksBar, colourBar, tabKindBar;
    win16::HWND nameBox, sizeBox, nameList;
    uint8_t style;
    uint8_t alignment;
    uint8_t spacing;
    uint8_t tabKind;
    uint16_t marks;
    uint16_t arrowKey;   // an arrow key is held in one of the boxes
    uint16_t fontSource; // 1 when the face shown came from the display pass
    win16::HFONT boxFont;
    win16::HDC printerIC;
    uint32_t colour;
    win16::HLOCAL enumContext;
    FontRecord font; // the description the boxes build
};

// The state of a live bar, locked while the view lives. Whatever may end in the bar's destruction
// (a notification to the parent, a modal dialog) is sent after release().
class KW_RTC_API Locked {
public:
    explicit Locked(win16::HWND hwnd);
    ~Locked() { release(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    void release();
    explicit operator bool() const { return s_ != nullptr; }
    IconBarState* operator->() const { return s_; }
    IconBarState* get() const { return s_; }

private:
    win16::HLOCAL h_ = 0;
    IconBarState* s_ = nullptr;
};

// The enumeration context of the boxes, locked while the view lives; released, like the state,
// before anything that may end the bar.
class KW_RTC_API ContextView {
public:
    explicit ContextView(win16::HLOCAL handle);
    ~ContextView() { release(); }
    void release();
    ContextView(const ContextView&) = delete;
    ContextView& operator=(const ContextView&) = delete;
    explicit operator bool() const { return ctx_ != nullptr; }
    RtcFontEnumContext* operator->() const { return ctx_; }
    RtcFontEnumContext* get() const { return ctx_; }

private:
    win16::HLOCAL handle_;
    RtcFontEnumContext* ctx_ = nullptr;
};

// The library's data segment, for the bar's own local blocks, from the first procedure of the bar
// or its boxes that a call reaches until that one returns; the segment the call came in with stays
// known, because what the parent does when told (the control's formatting, the engine's font
// table and its atoms) is the caller's, as in every other call into the control.
class LibrarySegment {
public:
    LibrarySegment();
    ~LibrarySegment();
    LibrarySegment(const LibrarySegment&) = delete;
    LibrarySegment& operator=(const LibrarySegment&) = delete;
    // The segment of the call that came in; the current one outside the bar.
    static win16::UINT Caller();

private:
    win16::UINT savedCaller_;
    int savedDepth_;
    win16::ext::DataSegmentScope scope_;
};

// WM_COMMAND to the bar's parent with the bar's id and `code`, sent in the caller's segment.
void Notify(win16::HWND hwnd, win16::WORD code);

// The library's bitmaps 1 to 25, loaded with the first living bar and deleted with the last.
void AcquireBitmaps();
void ReleaseBitmaps();
win16::HBITMAP Bitmap(int number);

void PaintIconBar(win16::HWND hwnd);

// The font boxes.
void CreateFontBoxes(win16::HWND hwnd);
void RenewPrinterIC(IconBarState* s);
void RebuildLists(win16::HWND hwnd);
void OnNameBoxCommand(win16::HWND hwnd, win16::WORD code);
void OnSizeBoxCommand(win16::HWND hwnd, win16::WORD code);
win16::LRESULT OnNameKey(win16::HWND hwnd, int key);
win16::LRESULT OnSizeKey(win16::HWND hwnd, int key);
void ShowFont(win16::HWND hwnd, bool printerFont, const FontRecord* record);
void ShowSizeText(win16::HWND hwnd, int16_t quarterPoints);
void OnWinIniChange(win16::HWND hwnd, const char* section);
void MeasureNameItem(win16::MEASUREITEMSTRUCT* item);
void DrawNameItem(win16::HWND hwnd, const win16::DRAWITEMSTRUCT* item);
// WM_NCDESTROY's share: the box font, the lists and the context.
void FreeFontBoxes(IconBarState* s);

} // namespace kw::rtc::iconbar
