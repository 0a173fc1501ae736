#pragma once
// The font table of an engine window: the distinct fonts of its document, each keyed by face,
// size in quarter points and style bits, and each kept twice, realised on the printer (for
// layout) and on the screen (for painting). The screen half names the face the printer
// realised, so the screen shows what will print.
#include <cstdint>

#include "richtext/store/memory_manager.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

struct DocContext;
struct EditState;

// bStyle of an entry, bAttr of a run and bCaretAttr share these bits.
constexpr uint8_t FS_BOLD = 0x01;
constexpr uint8_t FS_UNDERLINE = 0x02;
constexpr uint8_t FS_ITALIC = 0x04;
constexpr uint8_t FS_STRIKEOUT = 0x08;
constexpr uint8_t FS_SUBSCRIPT = 0x10;
constexpr uint8_t FS_SUPERSCRIPT = 0x20;

// How far a script run's text moves down from where plain text of its font stands: a superscript
// goes up by half the font's ascent less its internal leading, a subscript down by the same.
inline int32_t ScriptDrop(const win16::TEXTMETRIC& tm, uint8_t attr) {
    const int32_t shift = tm.tmAscent / 2 - tm.tmInternalLeading;
    if (attr & FS_SUPERSCRIPT) return -shift;
    if (attr & FS_SUBSCRIPT) return shift;
    return 0;
}

// CompareFontEntries
constexpr uint16_t FC_FACE = 0x01;
constexpr uint16_t FC_SIZE = 0x02;
constexpr uint16_t FC_STYLE = 0x04;

// Size modes of a FontRecord's lfHeight.
constexpr uint16_t kSizeScreenPixels = 0;
constexpr uint16_t kSizePrinterPixels = 1;
constexpr uint16_t kSizeQuarterPoints = 2;

// One global block of 10-byte entries addressed with 16-bit offsets.
constexpr uint16_t kMaxFontEntries = 6553;
constexpr int16_t kFontNotFound = -3;

#pragma pack(push, 1)
struct FontTableEntry {
    int16_t nSize;
    uint16_t wFaceAtom;
    uint8_t bStyle;
    uint8_t bSpare;
    MemHandle mhFontEntry;
};

struct FontHalf {
    win16::TEXTMETRIC tm;
    win16::LOGFONT lf;
    uint16_t fValid;
    uint16_t awWidths[256];
};

struct FontEntry {
    FontHalf ScreenHalf;
    FontHalf PrinterHalf;
    uint16_t fScreenFont;
};

// Exchanged with VXM_GETPRINTERFONT, VXM_SETFONT and VXM_GETSCREENFONT.
struct FontRecord {
    int16_t nSize;
    win16::LOGFONT lf;
    win16::COLORREF crColor;
};
#pragma pack(pop)
static_assert(sizeof(FontTableEntry) == 10);
static_assert(sizeof(FontHalf) == 31 + 50 + 2 + 512);
static_assert(sizeof(FontRecord) == 56);

struct FontTable {
    win16::HGLOBAL hglbEntries;
    DocContext* lpDocContext;
    EditState* lpEditState;
    MemoryManager* lpHeap;
    FontTableEntry* lpEntries;
    uint16_t wCount;
    win16::HWND hwnd;
    uint16_t fMeasure;
    // The handles VXM_GETSTYLEFONT and WM_GETFONT handed out, one per half, with the LOGFONT
    // each was made from; replaced when that changes, deleted with the table.
    win16::HFONT ahfontHandedOut[2];
    win16::LOGFONT alfHandedOut[2];
    // The array stays locked into lpEntries from its allocation to its release, so that reading an
    // entry costs no global lock; the scopes reading it count here, and while any does the array
    // does not grow, as a locked block could not move.
    uint16_t wArrayHolds;
};

// The runtime's font service makes every font the table selects; until the runtime is linked
// the platform's CreateFontIndirect stands in. The caller owns and deletes the handle.
using FontServiceProc = win16::HFONT (*)(const win16::LOGFONT* lf);
KW_RTC_API void SetFontService(FontServiceProc proc);
KW_RTC_API win16::HFONT FontServiceCreate(const win16::LOGFONT* lf);

// Conversions; a device or resolution of 0 gives 0 rather than a division by zero.
KW_RTC_API int16_t SizeToHeight(int32_t size, int32_t dpi);
KW_RTC_API int16_t FontHeightToSize(win16::HDC hdc, int32_t height);
KW_RTC_API int16_t HeightToSizeAt(int32_t height, int32_t dpi);
KW_RTC_API int16_t PrinterToScreenHeight(int32_t h, int32_t dpiScreen, int32_t dpiPrinter);
KW_RTC_API int16_t ScreenToPrinterHeight(int32_t h, int32_t dpiScreen, int32_t dpiPrinter);

KW_RTC_API FontTable* InitFontTable(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                    uint16_t wInitialCount, FontTable* table);
KW_RTC_API void FreeFontTable(FontTable* table);
// The caller holds the array (LockedArray) and has checked n; it unlocks mhFontEntry after.
KW_RTC_API FontEntry* LockFontEntry(FontTable* table, uint16_t n);
// The index of the font, added and built when new; -1 when the table cannot grow.
KW_RTC_API int16_t FindOrAddFont(FontRecord* record, uint8_t bStyle, uint16_t wSizeMode, FontTable* table);
KW_RTC_API uint16_t CompareFontEntries(FontTable* table, uint16_t a, uint16_t b);
KW_RTC_API int16_t RecalcFontTable(FontTable* table);
KW_RTC_API int16_t RemeasureScreenFonts(FontTable* table);
KW_RTC_API win16::HFONT CheckGdiResources(FontTable* table, const win16::LOGFONT* lf);
KW_RTC_API int16_t EnumFontsDriver(win16::HDC hdc, const char* face);
KW_RTC_API int ENUMFUNCFONTSX(const win16::LOGFONT* lf, const win16::TEXTMETRIC* tm, int fontType,
                              win16::LPARAM data);

// The document's font table, or null before the view is built.
KW_RTC_API FontTable* FontTableOf(DocContext* doc);

// A font index as stored in a run or an object record: indices past the table read as font 0.
inline uint16_t CheckedFontIndex(const FontTable* table, uint16_t index) {
    return table && index < table->wCount ? index : 0;
}

struct TextRun;
// The advance width of a character in a run's font (an object's or field's own font word for
// kinds 5 and above): the screen half's with fScreen, else the printer half's.
KW_RTC_API uint16_t RunFontMetrics(DocContext* doc, MemoryManager* heap, const TextRun* run, uint8_t c,
                                   int16_t fScreen);

// Locks the array and one entry for as long as it lives, to read the entry: measuring and painting
// leave its segment clean unless a half had to be measured first. Null entry when either lock
// fails or the index names no entry.
class KW_RTC_API LockedFontEntry {
public:
    LockedFontEntry(FontTable* table, uint16_t index) : table_(table) {
        if (!table || index >= table->wCount || !table->lpEntries) return;
        ++table->wArrayHolds;
        heldArray_ = true;
        key_ = &table->lpEntries[index];
        // A complete entry in a segment in memory, the usual case, is read without a call.
        if (key_->mhFontEntry && lock_path::SegmentInMemory(table->lpHeap, key_->mhFontEntry)) {
            const auto* e = static_cast<const FontEntry*>(LockBlockToRead(table->lpHeap, key_->mhFontEntry));
            if (e->PrinterHalf.fValid && e->ScreenHalf.fValid) {
                entry_ = e;
                return;
            }
            UnlockBlock(table->lpHeap, key_->mhFontEntry);
        }
        entry_ = LockThroughTable(table, index);
    }
    ~LockedFontEntry() {
        if (entry_) UnlockBlock(table_->lpHeap, key_->mhFontEntry);
        if (heldArray_) --table_->wArrayHolds;
    }
    LockedFontEntry(const LockedFontEntry&) = delete;
    LockedFontEntry& operator=(const LockedFontEntry&) = delete;

    const FontEntry* get() const { return entry_; }
    const FontEntry* operator->() const { return entry_; }
    explicit operator bool() const { return entry_ != nullptr; }
    const FontTableEntry* key() const { return key_; }
    // The entry to change after all: its segment then leaves memory with a write.
    FontEntry* ToWrite() const;

private:
    static const FontEntry* LockThroughTable(FontTable* table, uint16_t index);
    FontTable* table_;
    const FontEntry* entry_ = nullptr;
    const FontTableEntry* key_ = nullptr;
    bool heldArray_ = false;
};

} // namespace kw::rtc
