#pragma once
// The page and printer set-up, kept once per creating module: engine windows created with
// the same instance handle share one PageSetup and the printer contexts made from it.
#include <cstdint>

#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

#pragma pack(push, 1)
struct PageSetup {
    char szPrinterNames[64]; // driver, device and port, NUL-separated
    uint16_t wDeviceNameOffset;
    uint16_t wDriverNameOffset;
    uint16_t wPortNameOffset;
    int32_t lLayoutScale;
    int32_t lLayoutScaleY;
    int32_t lBaseScale;
    int32_t lBaseScaleY;
    uint16_t wLayoutDpiX;
    uint16_t wLayoutDpiY;
    uint16_t w12PointHeight;
    uint8_t bPrinterFlags;
    uint8_t bReserved;
    win16::POINT ptPhysPage;
    win16::POINT ptPrintOffset;
    win16::RECT rcPrintable;
    win16::HGLOBAL hglbDevMode;
};

struct PageSetupTableEntry {
    uint16_t wKey; // hInstance of the sharing module; 0 marks a free entry
    uint16_t wUseCount;
    PageSetup setup;
    win16::HDC hdcPrinter;
    win16::HDC hicPrinter;
};
#pragma pack(pop)
static_assert(sizeof(PageSetup) == 112);
static_assert(sizeof(PageSetupTableEntry) == 120);

constexpr uint8_t PSF_LANDSCAPE = 0x01;
constexpr uint8_t PSF_DEFAULTPRINTER = 0x02;

struct PageSetupTable {
    uint16_t wCount;
    win16::HGLOBAL hglbEntries;
};

// 0: the key's entry existed and is shared; 1: a new entry to fill; -1: the table could
// not grow and *index is 0xFFFF.
KW_RTC_API int16_t PageSetupAcquire(uint16_t key, uint16_t* index, PageSetupTable* table);
// Both refuse an index that names no entry (the destination is then zeroed).
KW_RTC_API void ReadPageSetup(uint16_t index, PageSetup* dst, PageSetupTable* table);
KW_RTC_API void WritePageSetup(uint16_t index, const PageSetup* src, PageSetupTable* table);
// 1 when the last user released the entry (its DC, IC and DEVMODE block are gone).
KW_RTC_API int16_t PageSetupRelease(uint16_t index, PageSetupTable* table);
KW_RTC_API void PageSetupDeleteDCs(uint16_t index, PageSetupTable* table);
KW_RTC_API void PageSetupTableInit(PageSetupTable* table);
KW_RTC_API void PageSetupTableFree(PageSetupTable* table);

// Our own accessors to one entry; false when the index names none.
KW_RTC_API bool PageSetupEntryAt(uint16_t index, PageSetupTable* table, PageSetupTableEntry* out);
KW_RTC_API bool PageSetupSetCachedDCs(uint16_t index, PageSetupTable* table, win16::HDC hdc, win16::HDC hic);

} // namespace kw::rtc
