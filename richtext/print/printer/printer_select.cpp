/*
 * Switches a page set-up entry to another printer and brings the document into line with it.
 * Selection checks the names, replaces the cached contexts, measures the new printer and stores
 * the result, keeping the earlier scale as the base scale. Applying the change is a separate step:
 * it compares the two scales, converts the view's sizes from document units, rescales fields and
 * rulers and wraps the text again. Notifications are sent along the way and the parent may destroy
 * the window in one, so the window is tested again before work goes on.
 */
#include "richtext/print/printer/printer_select.h"

#include <cstring>
#include <string>
#include <vector>

#include "richtext/engine/engine_messages.h"
#include "richtext/engine/services_print.h"
#include "richtext/engine/view_defaults.h"
#include "richtext/print/printer/print_dc.h"
#include "richtext/store/font_table.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/module_data.h"
#include "richtext/store/notify.h"
#include "richtext/store/notify_helpers.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/ruler_block.h"
#include "richtext/store/store_cursor.h"
#include "richtext/store/utilities.h"

namespace kw::rtc {

using namespace win16;

namespace {

// The static lives inside the function so that it exists at the first call, even one made while
// other statics are being set up. Both hooks are tested before they are called, so either may be
// unset.
PrinterChangeSteps& Steps() {
    static PrinterChangeSteps steps{};
    return steps;
}

PageSetupTable* Table() {
    return EngineModule().lpPageSetupTable;
}

int ScreenDpi(int index) {
    HDC screen = GetDC(0);
    // 0 means that no screen DC was available; Scale then falls back to 1000.
    const int dpi = screen ? GetDeviceCaps(screen, index) : 0;
    if (screen) ReleaseDC(0, screen);
    return dpi;
}

int32_t Scale(int printerDpi, int screenDpi) {
    // Thousandths of printer pixels per screen pixel: 300 dpi against 96 gives 3125, and 1000
    // means equal resolutions.
    return screenDpi > 0 ? printerDpi * 1000 / screenDpi : 1000;
}

// The three names of a DEVNAMES block, each checked to start and end inside the block.
bool ReadDevNames(HGLOBAL h, std::string* driver, std::string* device, std::string* port) {
    if (!h) return false;
    const DWORD size = GlobalSize(h);
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(h));
    if (!bytes) return false;
    bool ok = size >= sizeof(DEVNAMES);
    // The first bad name clears ok, and the names after it are skipped. The strings may be partly
    // filled when the answer is false, so callers must not use them then.
    auto name = [&](WORD offset, std::string* out) {
        // An offset below the size of the header would take the offsets themselves for text.
        if (!ok || offset < sizeof(DEVNAMES) || offset >= size) {
            ok = false;
            return;
        }
        const void* end = std::memchr(bytes + offset, 0, size - offset);
        if (!end) {
            ok = false;
            return;
        }
        out->assign(reinterpret_cast<const char*>(bytes + offset),
                    static_cast<const uint8_t*>(end) - (bytes + offset));
    };
    if (ok) {
        DEVNAMES head{};
        std::memcpy(&head, bytes, sizeof head);
        name(head.wDriverOffset, driver);
        name(head.wDeviceOffset, device);
        name(head.wOutputOffset, port);
    }
    GlobalUnlock(h);
    return ok;
}

// Whether a DEVMODE block asks for landscape; a block too short for its fields asks nothing.
bool IsLandscape(HGLOBAL devMode) {
    // dmFields and dmOrientation both lie before dmPaperSize, so a block that reaches this far
    // holds the two fields read below.
    if (!devMode || GlobalSize(devMode) < offsetof(DEVMODE, dmPaperSize)) return false;
    const auto* dm = static_cast<const DEVMODE*>(GlobalLock(devMode));
    if (!dm) return false;
    const bool landscape = (dm->dmFields & DM_ORIENTATION) && dm->dmOrientation == DMORIENT_LANDSCAPE;
    GlobalUnlock(devMode);
    return landscape;
}

// A new page size moves the text area by the change, in the old printer's pixels.
void FollowPageSize(EditState* es, const PageSetup& old, const PageSetup& ps, uint16_t* changed) {
    // The sizes of two pages compare only through their resolutions, so without all four the text
    // area is left alone.
    if (!old.wLayoutDpiX || !old.wLayoutDpiY || !ps.wLayoutDpiX || !ps.wLayoutDpiY) return;
    // Converts the new page to the old printer's pixels: 5100 pixels at 600 dpi are 2550 at 300
    // dpi, which can be compared with the old page.
    const int32_t newW = static_cast<int32_t>(old.wLayoutDpiX) * ps.ptPhysPage.x / ps.wLayoutDpiX;
    const int32_t newH = static_cast<int32_t>(old.wLayoutDpiY) * ps.ptPhysPage.y / ps.wLayoutDpiY;
    const bool turned = (old.bPrinterFlags & PSF_LANDSCAPE) != (ps.bPrinterFlags & PSF_LANDSCAPE);
    if (!turned) {
        if (newW == old.ptPhysPage.x && newH == old.ptPhysPage.y) return;
        // The text area takes the whole difference and the margins stay as they are: a width of
        // 2000 on a page going from 2550 to 2480 becomes 1930.
        es->wTextWidth = static_cast<uint16_t>(es->wTextWidth + newW - old.ptPhysPage.x);
        es->wTextHeight = static_cast<uint16_t>(es->wTextHeight + newH - old.ptPhysPage.y);
        // The document units follow from the new pixel sizes, because ApplyPrinterChange later
        // derives the new printer's pixels from them.
        es->wTextWidthDoc = static_cast<uint16_t>(LayoutToDoc(es->wTextWidth, old.wLayoutDpiX, es->wUnit));
        es->wTextHeightDoc = static_cast<uint16_t>(LayoutToDoc(es->wTextHeight, old.wLayoutDpiY, es->wUnit));
        *changed = 1;
        return;
    }
    // A turned page exchanges width and height first. The new width is then compared with the old
    // height: a page of 2550 by 3300 turned to 3300 by 2550 is the same paper and needs no more
    // than the exchange.
    std::swap(es->wTextWidth, es->wTextHeight);
    std::swap(es->wTextWidthDoc, es->wTextHeightDoc);
    if (newW != old.ptPhysPage.y || newH != old.ptPhysPage.x) {
        es->wTextWidth = static_cast<uint16_t>(es->wTextWidth + newW - old.ptPhysPage.y);
        es->wTextHeight = static_cast<uint16_t>(es->wTextHeight + newH - old.ptPhysPage.x);
        es->wTextWidthDoc = static_cast<uint16_t>(LayoutToDoc(es->wTextWidth, ps.wLayoutDpiX, es->wUnit));
        es->wTextHeightDoc = static_cast<uint16_t>(LayoutToDoc(es->wTextHeight, ps.wLayoutDpiY, es->wUnit));
    }
    *changed = 1;
}

} // namespace

void SetPrinterChangeSteps(const PrinterChangeSteps& steps) {
    PrinterChangeSteps& s = Steps();
    TakeHook(s.rescalePictures, steps.rescalePictures);
    TakeHook(s.resizePreview, steps.resizePreview);
}

// The caller owns *library and must free it after the last use of the entry. It is set even when
// the entry is not found, so it has to be tested apart from the returned pointer.
FARPROC LoadDriverEntry(const char* driver, const char* entry, HINSTANCE* library) {
    *library = 0;
    const std::string file = std::string(driver) + ".DRV";
    // The changed error mode covers just the load and is put back at once, since it is not local
    // to this call.
    const UINT mode = SetErrorMode(0x8000);
    const HINSTANCE lib = LoadLibrary(file.c_str());
    SetErrorMode(mode);
    // LoadLibrary reports failure with values below 32, not with 0 alone.
    if (lib < 32) return nullptr;
    *library = lib;
    return GetProcAddress(lib, entry);
}

EXTDEVICEMODEPROC CallExtDeviceMode(const char* driver, HINSTANCE* library) {
    return reinterpret_cast<EXTDEVICEMODEPROC>(LoadDriverEntry(driver, "EXTDEVICEMODE", library));
}

DEVICECAPABILITIESPROC CallDeviceCapabilities(const char* driver, HINSTANCE* library) {
    // This entry is found by ordinal, where EXTDEVICEMODE is found by name; the caller frees the
    // library in both cases.
    return reinterpret_cast<DEVICECAPABILITIESPROC>(
        LoadDriverEntry(driver, MAKEINTRESOURCE(kDeviceCapabilitiesOrdinal), library));
}

HGLOBAL GetDefaultDevMode(const char* driver, const char* device, const char* port) {
    HINSTANCE lib = 0;
    const EXTDEVICEMODEPROC proc = CallExtDeviceMode(driver, &lib);
    HGLOBAL block = 0;
    if (proc) {
        // A mode of 0 asks how many bytes the driver's DEVMODE takes, private data included. The
        // second call, with DM_OUT_BUFFER, fills a block of that size.
        const int size = proc(0, lib, nullptr, device, port, nullptr, nullptr, 0);
        block = size > 0 ? GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(size)) : 0;
        if (auto* dm = block ? static_cast<DEVMODE*>(GlobalLock(block)) : nullptr) {
            const int answer = proc(0, lib, dm, device, port, nullptr, nullptr, DM_OUT_BUFFER);
            GlobalUnlock(block);
            // A block the driver did not fill is freed, so the caller gets either usable settings,
            // which it must free, or 0.
            if (answer != IDOK) {
                GlobalFree(block);
                block = 0;
            }
        } else if (block) {
            GlobalFree(block);
            block = 0;
        }
    }
    // The library is freed after the last call into it, and also when it loaded without the entry.
    if (lib) FreeLibrary(lib);
    return block;
}

// Answers 1 only when the printer could be opened. A default printer that cannot be opened still
// has its set-up stored, with the screen's measures, but answers 0. The checks down to the length
// test change nothing in the entry.
int16_t SelectPrinter(HWND, DocContext*, EditState* es, MemoryManager*, HGLOBAL devNames, HGLOBAL devMode,
                      uint16_t index, uint16_t followsDefault, uint16_t* changed) {
    uint16_t localChanged = 0;
    uint16_t& change = changed ? *changed : localChanged;
    change = 0;
    PageSetupTable* table = Table();
    PageSetupTableEntry entry{};
    std::string driver, device, port;
    if (!PageSetupEntryAt(index, table, &entry) || entry.wKey == 0) return 0;
    if (!ReadDevNames(devNames, &driver, &device, &port) || driver.empty() || device.empty()) return 0;
    PageSetup ps = entry.setup;
    // The 3 counts the NUL after each name. Lengths of 7, 10 and 5 take 25 bytes, with the names
    // at 0, 8 and 19.
    if (driver.size() + device.size() + port.size() + 3 > sizeof ps.szPrinterNames) return 0;
    const PageSetup old = entry.setup;
    // The cached contexts belong to the old printer. Left in place, they would be handed out again
    // in the requests below and the new printer would not be measured.
    PageSetupDeleteDCs(index, table);

    // Clearing the buffer supplies the NULs between and after the names, which are copied without
    // them.
    std::memset(ps.szPrinterNames, 0, sizeof ps.szPrinterNames);
    std::memcpy(ps.szPrinterNames, driver.data(), driver.size());
    std::memcpy(ps.szPrinterNames + driver.size() + 1, device.data(), device.size());
    std::memcpy(ps.szPrinterNames + driver.size() + device.size() + 2, port.data(), port.size());
    ps.wDriverNameOffset = 0;
    ps.wDeviceNameOffset = static_cast<uint16_t>(driver.size() + 1);
    ps.wPortNameOffset = static_cast<uint16_t>(driver.size() + device.size() + 2);
    const PrinterNames before = NamesOf(old);
    // Case does not count, and another port alone is not a change of printer.
    if (lstrcmpi(before.device.c_str(), device.c_str()) != 0 ||
        lstrcmpi(before.driver.c_str(), driver.c_str()) != 0)
        change = 1;
    // The scale in force until now becomes the base, from which ApplyPrinterChange tells whether
    // the document has to be rescaled.
    ps.lBaseScale = old.lLayoutScale;
    ps.lBaseScaleY = old.lLayoutScaleY;
    // Landscape is cleared here and set again below if the DEVMODE asks for it.
    ps.bPrinterFlags = static_cast<uint8_t>((ps.bPrinterFlags & ~(PSF_LANDSCAPE | PSF_DEFAULTPRINTER)) |
                                            (followsDefault ? PSF_DEFAULTPRINTER : 0));

    // The old DEVMODE copy goes only once the new printer is accepted.
    HGLOBAL kept = devMode ? CopyGlobalBlock(devMode) : 0;
    // Nothing has been written yet, so the entry still describes the old printer; its contexts are
    // created again when next asked for.
    if (devMode && !kept) return 0;
    // Without a given DEVMODE the driver's defaults are fetched just to learn the orientation.
    // They are not stored, so the entry's DEVMODE handle is then 0.
    const HGLOBAL probe = devMode ? 0 : GetDefaultDevMode(driver.c_str(), device.c_str(), port.c_str());
    if (IsLandscape(devMode ? kept : probe)) ps.bPrinterFlags |= PSF_LANDSCAPE;
    if (probe) GlobalFree(probe);
    ps.hglbDevMode = kept;
    // Written before the request below because GetPrinterIC takes the names and the DEVMODE from
    // the table, not from ps.
    WritePageSetup(index, &ps, table);

    const HDC ic = GetPrinterIC(index);
    HDC metrics = ic;
    if (ic) {
        POINT page{0, 0};
        Escape(ic, GETPHYSPAGESIZE, 0, nullptr, &page);
        ps.ptPhysPage = page;
    } else if (!followsDefault) {
        // The printer was chosen explicitly and cannot be opened, so the old set-up goes back, the
        // new DEVMODE copy is freed and no change is reported.
        PageSetupDeleteDCs(index, table);
        WritePageSetup(index, &old, table);
        if (kept) GlobalFree(kept);
        change = 0;
        return 0;
    } else {
        // A default printer that cannot be opened is replaced by the screen, so that the text can
        // still be laid out.
        metrics = GetDC(0);
    }
    const int dpiX = metrics ? GetDeviceCaps(metrics, LOGPIXELSX) : 0;
    const int dpiY = metrics ? GetDeviceCaps(metrics, LOGPIXELSY) : 0;
    ps.wLayoutDpiX = static_cast<uint16_t>(dpiX);
    ps.wLayoutDpiY = static_cast<uint16_t>(dpiY);
    // Twelve points are a sixth of an inch: 300 dpi gives 50 pixels.
    ps.w12PointHeight = static_cast<uint16_t>(dpiY * 12 / 72);
    ps.lLayoutScale = Scale(dpiX, ScreenDpi(LOGPIXELSX));
    ps.lLayoutScaleY = Scale(dpiY, ScreenDpi(LOGPIXELSY));
    if (ic) {
        WritePageSetup(index, &ps, table);
        // The clip box and the printing offset are read from a DC made for the purpose. It is
        // dropped afterwards, unless a print run is active.
        if (const HDC dc = GetPrinterDC(index)) {
            RECT clip{};
            GetClipBox(dc, &clip);
            ps.rcPrintable = clip;
            POINT offset{0, 0};
            Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset);
            ps.ptPrintOffset = offset;
            DeletePrinterDC(index);
        }
    } else {
        // The screen stands in: its whole area prints, from its corner.
        ps.ptPhysPage =
            POINT{clamp16(GetDeviceCaps(metrics, HORZRES)), clamp16(GetDeviceCaps(metrics, VERTRES))};
        ps.ptPrintOffset = POINT{0, 0};
        ps.rcPrintable = RECT{0, 0, ps.ptPhysPage.x, ps.ptPhysPage.y};
        if (metrics) ReleaseDC(0, metrics);
    }
    // This needs the final page size, resolutions and landscape flag, so it follows both branches
    // above. It may set the change flag as well.
    FollowPageSize(es, old, ps, &change);
    // An entry without an earlier scale has nothing to convert from. Base and layout scale are
    // made equal, so applying the change does not rescale the document.
    if (old.lLayoutScale == 0 || old.lLayoutScaleY == 0) {
        ps.lBaseScale = ps.lLayoutScale;
        ps.lBaseScaleY = ps.lLayoutScaleY;
    } else if (old.lLayoutScale != ps.lLayoutScale || old.lLayoutScaleY != ps.lLayoutScaleY) {
        change = 1;
    }
    WritePageSetup(index, &ps, table);
    if (old.hglbDevMode && old.hglbDevMode != kept) GlobalFree(old.hglbDevMode);
    return ic ? 1 : 0;
}

// Builds a DEVNAMES block from the system's default printer entry and passes it to SelectPrinter.
// An empty entry yields empty names, which SelectPrinter refuses.
int16_t GetDefaultPrinter(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, uint16_t index,
                          uint16_t* changed) {
    char text[65] = {};
    GetProfileString("windows", "device", "", text, 64);
    const size_t length = std::strlen(text);
    int16_t answer = 0;
    // The 9 extra bytes are the 8 of the DEVNAMES header and the closing NUL.
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(length + 9))) {
        if (auto* bytes = static_cast<uint8_t*>(GlobalLock(block))) {
            char* names = reinterpret_cast<char*>(bytes + sizeof(DEVNAMES));
            std::memcpy(names, text, length + 1);
            WORD offsets[3] = {8, 8, 8};
            // The text reads device, driver, port and is split in place by turning the commas into
            // NULs. "Laser,DRV,LPT1:" puts the names at 8, 14 and 18.
            char* part = names;
            for (int i = 0; i < 3 && part; ++i) {
                offsets[i] = static_cast<WORD>(sizeof(DEVNAMES) + (part - names));
                char* comma = std::strchr(part, ',');
                if (comma) *comma = 0;
                part = comma ? comma + 1 : nullptr;
            }
            // DEVNAMES wants the driver first, while the text has the device first, so the first
            // two offsets change places.
            const DEVNAMES head{offsets[1], offsets[0], offsets[2], DN_DEFAULTPRN};
            std::memcpy(bytes, &head, sizeof head);
            GlobalUnlock(block);
            answer = SelectPrinter(hwnd, doc, es, heap, block, 0, index, 1, changed);
        }
        GlobalFree(block);
    }
    // The parent is told also when the screen stands in for the printer, because SelectPrinter
    // answers 0 then.
    if (!answer) NotifyParent(hwnd, VXN_NOPRINTER, es);
    return answer;
}

int16_t UsesDefaultPrinter(uint16_t index) {
    PageSetupTableEntry entry{};
    if (!PageSetupEntryAt(index, Table(), &entry)) return 0;
    return (entry.setup.bPrinterFlags & PSF_DEFAULTPRINTER) ? 1 : 0;
}

int16_t GetPrinterSetup(HWND, DocContext*, EditState*, MemoryManager*, uint16_t index, LPARAM lParam) {
    auto* out = reinterpret_cast<uint16_t*>(lParam);
    PageSetupTableEntry entry{};
    if (!out || !PageSetupEntryAt(index, Table(), &entry)) return 0;
    const PageSetup& ps = entry.setup;
    const HGLOBAL names = GlobalAlloc(GMEM_MOVEABLE, sizeof(DEVNAMES) + sizeof ps.szPrinterNames);
    auto* bytes = names ? static_cast<uint8_t*>(GlobalLock(names)) : nullptr;
    if (!bytes) {
        if (names) GlobalFree(names);
        return 0;
    }
    // The stored offsets count from the start of the names. Adding the 8 header bytes makes them
    // count from the start of the block, so a device at 8 is given as 16.
    const DEVNAMES head{static_cast<WORD>(8 + ps.wDriverNameOffset),
                        static_cast<WORD>(8 + ps.wDeviceNameOffset),
                        static_cast<WORD>(8 + ps.wPortNameOffset),
                        static_cast<WORD>((ps.bPrinterFlags & PSF_DEFAULTPRINTER) ? DN_DEFAULTPRN : 0)};
    std::memcpy(bytes, &head, sizeof head);
    std::memcpy(bytes + sizeof head, ps.szPrinterNames, sizeof ps.szPrinterNames);
    GlobalUnlock(names);
    out[0] = names;
    // The caller gets copies of both blocks and frees them; the entry's own DEVMODE handle is not
    // given out.
    out[1] = ps.hglbDevMode ? CopyGlobalBlock(ps.hglbDevMode) : 0;
    return 1;
}

void BroadcastPrinterChange(HWND hwnd) {
    GArray* list = EngineModule().lpEngineWindows;
    if (!list || list->wArrayCount == 0) return;
    // The message goes just to windows of the same instance as hwnd.
    const WORD instance = GetWindowWord(hwnd, GWW_HINSTANCE);
    // The list may change while the windows handle the message; work on a copy.
    std::vector<uint16_t> windows;
    if (auto* handles = static_cast<const uint16_t*>(GArrayLock(list))) {
        windows.assign(handles, handles + list->wArrayCount);
        GArrayUnlock(list);
    }
    // A window may be destroyed while an earlier one handles the message, so each handle is tested
    // right before its own send.
    for (uint16_t w : windows)
        if (IsWindow(w) && GetWindowWord(w, GWW_HINSTANCE) == instance)
            SendMessage(w, VXM_PRINTERCHANGED, 0, 0);
}

void RescaleForPrinter(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, const PageSetup* ps) {
    // A change told twice must not scale the widths twice: they go from the scale they stand on.
    const int32_t from = es->lFieldScale ? es->lFieldScale : ps->lBaseScale;
    if (!from) return;
    // Set before the walk starts, so that a second call finds the new scale and leaves the widths
    // as they are.
    es->lFieldScale = ps->lLayoutScale;
    // Once the window is gone, doc, es and heap must not be touched. Without a window there is
    // nothing to lose, so the work runs through.
    auto gone = [hwnd] { return hwnd && !IsWindow(hwnd); };
    ProgressRecord progress{};
    ProgressBegin(hwnd, es, &progress, IDS_PRINTERADJUST);
    if (gone()) return;
    // Progress is told about once per percent: 5000 lines give a step of 50. The lower bound of 1
    // keeps the remainder below from dividing by 0 in short documents.
    const uint32_t step = es->dwLineCount / 100 ? es->dwLineCount / 100 : 1;
    uint32_t done = 0;
    ForEachLine(doc, heap, [&](LineRecord* line) {
        RunCursor runs(heap, doc->hglbRunTable);
        uint32_t left = RunWalkLimit(doc->hglbRunTable);
        for (uint16_t rb = line->wFirstRunBlock, ro = line->wFirstRunOffset; ro != 0 && left > 0; --left) {
            const TextRun* r = runs.At(rb, ro);
            if (!r) break;
            if (r->wKind >= RK_FIELD && from != ps->lLayoutScale && r->mhObject &&
                SegmentOfHandle(heap, r->mhObject)) {
                if (auto* rec = static_cast<uint8_t*>(LockBlock(heap, r->mhObject))) {
                    const int32_t width = rec[4] | (rec[5] << 8);
                    // Rounds to the nearest pixel, working in 64 bits. A width of 33 going from
                    // scale 3125 to 1000 is 10.56; the added half makes it 11 where plain division
                    // would give 10.
                    const int32_t scaled = static_cast<int32_t>(
                        (static_cast<int64_t>(width) * ps->lLayoutScale * 10 + 5 * from) /
                        (static_cast<int64_t>(from) * 10));
                    rec[4] = LOBYTE(scaled);
                    rec[5] = HIBYTE(scaled);
                    UnlockBlock(heap, r->mhObject);
                }
            }
            rb = r->wNextBlock;
            ro = r->wNextOffset;
        }
        // The run lock is given up before the ruler is locked and before the parent is notified.
        runs.Release();
        if ((line->fLineFlags & LF_RULER) && line->mhRuler && SegmentOfHandle(heap, line->mhRuler)) {
            if (auto* ruler = static_cast<uint8_t*>(LockBlock(heap, line->mhRuler))) {
                const uint8_t count = RulerEntriesInBlock(ruler);
                for (uint8_t i = 0; i < count; ++i) {
                    // Two bytes precede the entries. Each entry begins with its position in
                    // pixels, followed by the same position in document units. The pixels are
                    // derived from the document units and not from the old pixels, so repeated
                    // printer changes do not add up rounding errors.
                    uint8_t* e = ruler + 2 + i * kRulerEntryBytes;
                    int32_t docPos = 0;
                    std::memcpy(&docPos, e + 4, 4);
                    const int32_t pos = DocToLayout(docPos, ps->wLayoutDpiX, es->wUnit);
                    std::memcpy(e, &pos, 4);
                }
                UnlockBlock(heap, line->mhRuler);
            }
        }
        if (++done % step == 0)
            ProgressStep(hwnd, es, &progress,
                         static_cast<uint16_t>(es->dwLineCount ? done * 100 / es->dwLineCount : 100));
        // The parent may have destroyed the window in the progress notification.
        return !gone();
    });
    // The walk also ends early when the window goes, so this is tested before es is used again.
    if (gone()) return;
    ProgressEnd(hwnd, es, &progress);
    if (gone()) return;
    if (Steps().rescalePictures) Steps().rescalePictures(hwnd, doc, es, heap, ps);
}

// The order matters here: sizes and fonts come first, then fields and rulers, then the wrapping
// that depends on them. Each step that can notify the parent is followed by a test that the window
// still has its data, and the work stops if it does not.
int16_t ApplyPrinterChange(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                           PageSetup*) {
    PageSetup ps{};
    ReadPageSetup(es->wPageSetupIndex, &ps, Table());
    // SelectPrinter left the earlier scale in the base fields, so a difference on either axis
    // means that the stored pixel values belong to another printer.
    const bool rescaled = ps.lLayoutScale != ps.lBaseScale || ps.lLayoutScaleY != ps.lBaseScaleY;
    if (rescaled) {
        const int32_t tab = DocToLayout(es->wDefTabDoc, ps.wLayoutDpiX, es->wUnit);
        // A default tab that rounds down to 0 is raised to one pixel, so that a tab still
        // advances.
        es->wDefTab = static_cast<uint16_t>(tab > 0 ? tab : 1);
        es->wTextWidth = static_cast<uint16_t>(DocToLayout(es->wTextWidthDoc, ps.wLayoutDpiX, es->wUnit));
        es->wLeftMargin = static_cast<uint16_t>(DocToLayout(es->wLeftMarginDoc, ps.wLayoutDpiX, es->wUnit));
        es->wTextHeight = static_cast<uint16_t>(DocToLayout(es->wTextHeightDoc, ps.wLayoutDpiY, es->wUnit));
        es->wTopMargin = static_cast<uint16_t>(DocToLayout(es->wTopMarginDoc, ps.wLayoutDpiY, es->wUnit));
    }
    // The fonts are measured again before any text is wrapped, since the old printer's widths
    // would break the lines in the wrong places.
    RecalcFontTable(FontTableOf(doc));
    NotifyParent(hwnd, VXN_FONTCHANGED, es);
    if (!StillHasBlock(hwnd)) return 0;
    // Compared after the conversion above, so both sides are in the new printer's pixels. With an
    // offset of 75 a margin of 50 is raised to 75, and its document value is derived again so that
    // the two agree.
    if (es->wLeftMargin < ps.ptPrintOffset.x) {
        es->wLeftMargin = static_cast<uint16_t>(ps.ptPrintOffset.x);
        es->wLeftMarginDoc = static_cast<uint16_t>(LayoutToDoc(es->wLeftMargin, ps.wLayoutDpiX, es->wUnit));
    }
    if (es->wTopMargin < ps.ptPrintOffset.y) {
        es->wTopMargin = static_cast<uint16_t>(ps.ptPrintOffset.y);
        es->wTopMarginDoc = static_cast<uint16_t>(LayoutToDoc(es->wTopMargin, ps.wLayoutDpiY, es->wUnit));
    }
    // Runs before the reformatting, which needs field widths and ruler positions in the new
    // printer's pixels.
    if (rescaled) RescaleForPrinter(hwnd, doc, es, heap, &ps);
    if (!StillHasBlock(hwnd)) return 0;
    if (es->wViewFlags & VF_WRAP) ReformatDocument(hwnd, doc, es, heap, sel, &ps, 0);
    if (!StillHasBlock(hwnd)) return 0;
    NotifyCaretRulerChanged(hwnd, doc, es, heap);
    if (!StillHasBlock(hwnd)) return 0;
    if (const LineRecord* last = LockLineRecord(doc, heap, 0, 0)) {
        // The last line's next link leads to the first line, so the relayout is marked from the
        // start of the document. The links are copied out before the record is unlocked.
        const uint16_t firstBlock = last->wNextBlock, firstOffset = last->wNextOffset;
        UnlockLineRecord(doc, heap, 0);
        es->bRelayoutFlags |= RF_FORCE;
        MarkRelayoutFrom(es, 0, 0, firstBlock, firstOffset);
    }
    if (es->hwndPreview && Steps().resizePreview) Steps().resizePreview(hwnd, es);
    return 0;
}

} // namespace kw::rtc
