// The Print Specifications page of the control's sheet and the paper lists of the current
// printer's driver.
#include <cstdio>
#include <cstring>
#include <vector>

#include "richtext/control/documents.h"
#include "richtext/control/sheets/sheet_data.h"
#include "richtext/print/printer/printer_select.h"
#include "runtime/kwgfe60w/gfe.h"

namespace kw::rtc {

using namespace win16;

namespace {

constexpr int kName = 2110, kInches = 2111, kCentimetres = 2112, kOrientation = 2117, kSize = 2118,
              kSource = 2119, kPrompt = 2120;
// Left, right, top, bottom: the same order as the margins array, which is read and written by
// index.
constexpr int kMargins[4] = {2113, 2114, 2115, 2116};
// The paper controls with their labels and group box, hidden as one set when HasPaper is false.
constexpr int kPaperControls[] = {kSource, kSize, kOrientation, kPrompt, 2121, 2123, 2124, 2122};
// Reading the name asks for one byte more, 32 in all, so documentName must have room for that.
constexpr int kNameLimit = 31;

// A string id is the first id plus the driver's code: paper code 9 (A4) gives 3659 + 9 = 3668. The
// last ids limit the codes that have a name of their own, 41 for paper and 12 for bins.
constexpr uint16_t kFirstPaperString = 3659, kLastPaperString = 3700, kFirstBinString = 3703,
                   kLastBinString = 3715, kUnknownString = 3702;

// Orientation, paper, source and prompt apply where a printer set-up does: a report or the painter.
bool HasPaper(const RtcSheetData* d) {
    return d->gridformMode || !d->runTime;
}

// Turns a list position into the driver's code. No list, no selection (CB_ERR is negative) and a
// position past the end all give 0, the code of the "Default" entry. The flag must match the item
// type the list was built with.
uint16_t ListCode(const VmList* list, LRESULT position, bool sizes) {
    if (!list || position < 0 || static_cast<uint32_t>(position) >= list->count) return 0;
    const void* item = list->items[position];
    return sizes ? static_cast<const RtcPaperSizeItem*>(item)->code
                 : static_cast<const RtcPaperSourceItem*>(item)->code;
}

// Adds the entries in list order, so a box position is also an index for ListCode. The first entry
// with the wanted code is selected. With codes 0, 1 and 9, a setting of 9 selects position 2,
// while a setting of 5 matches nothing and falls back to position 0.
void FillList(HWND page, int id, const VmList* list, uint16_t code, bool sizes) {
    LRESULT selected = 0;
    for (uint32_t i = 0; list && i < list->count; ++i) {
        const void* item = list->items[i];
        const char* name = sizes ? static_cast<const RtcPaperSizeItem*>(item)->name
                                 : static_cast<const RtcPaperSourceItem*>(item)->name;
        SendDlgItemMessage(page, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        if (selected == 0 && ListCode(list, static_cast<LRESULT>(i), sizes) == code)
            selected = static_cast<LRESULT>(i);
    }
    SendDlgItemMessage(page, id, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void FillPrintSpec(HWND page, RtcSheetData* d) {
    if (HasPaper(d)) {
        for (uint16_t id : {kDefaultString, kPortraitString, kLandscapeString})
            RtcAddStringItem(page, kOrientation, d, id);
        // The list order differs from the stored values: 1 is landscape at position 2, and 2 is
        // portrait at position 1. A stored 3 shows as default but ticks the prompt box below, so
        // reading the page turns it into 0 with the prompt set.
        const WPARAM position = d->orientation == 1 ? 2 : d->orientation == 2 ? 1 : 0;
        SendDlgItemMessage(page, kOrientation, CB_SETCURSEL, position, 0);
        CheckDlgButton(page, kPrompt, d->prompt || d->orientation == 3 ? 1 : 0);
        // The list is kept in the sheet data because ReadPrintSpec needs it to turn the selected
        // position back into a code.
        d->paperSizes = RtcListPaperSizes(d->pool, d->group, d->libraryInstance);
        FillList(page, kSize, d->paperSizes, d->paperSize, true);
        d->paperSources = RtcListPaperSources(d->pool, d->group, d->libraryInstance);
        FillList(page, kSource, d->paperSources, d->paperSource, false);
    } else {
        RtcShowControls(page, kPaperControls, static_cast<int>(std::size(kPaperControls)), false);
    }
    SendDlgItemMessage(page, kName, EM_LIMITTEXT, kNameLimit, 0);
    SetDlgItemText(page, kName, d->documentName);
    const bool centimetres = d->unit == 2540;
    ShowWindow(GetDlgItem(page, kCentimetres), centimetres ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(page, kInches), centimetres ? SW_HIDE : SW_SHOW);
    for (int i = 0; i < 4; ++i) RtcShowMeasurement(page, kMargins[i], d->margins[i]);
}

// A plain control at run time never showed its paper controls: what was loaded stays.
bool ReadPrintSpec(HWND page, RtcSheetData* d) {
    if (HasPaper(d)) {
        const LRESULT position = SendDlgItemMessage(page, kOrientation, CB_GETCURSEL, 0, 0);
        // The reverse of the mapping in FillPrintSpec; no selection counts as default.
        d->orientation = position == 1 ? 2 : position == 2 ? 1 : 0;
        d->prompt = IsDlgButtonChecked(page, kPrompt) ? 1 : 0;
        d->paperSize = ListCode(d->paperSizes, SendDlgItemMessage(page, kSize, CB_GETCURSEL, 0, 0), true);
        d->paperSource =
            ListCode(d->paperSources, SendDlgItemMessage(page, kSource, CB_GETCURSEL, 0, 0), false);
    }
    GetDlgItemText(page, kName, d->documentName, kNameLimit + 1);
    for (int i = 0; i < 4; ++i) d->margins[i] = RtcReadMeasurement(page, kMargins[i]);
    return true;
}

// There is no command step, since no control on this page has to act before the page is read.
const RtcPageSteps kPrintSpecSteps = {322,     FillPrintSpec, ReadPrintSpec, &RtcSheetData::printSpecUpdate,
                                      nullptr, nullptr};

// One list of the driver's codes, "Default" first; `name` makes an item's text from its code.
template <class Item>
VmList* ListPaper(VmPool* pool, VmGroup* group, HINSTANCE library, UINT capability, uint16_t offset,
                  uint16_t last) {
    // Null is returned only when the list itself cannot be made. Later failures end the work early
    // and return what has been gathered so far.
    VmList* list = vm_list_create(pool, group);
    if (!list) return nullptr;
    // Items come from the caller's pool and group, as the list does. The name is cut to fit its
    // field, and false means that there was no memory for the item or its entry.
    auto append = [&](uint16_t code, const char* name) {
        auto* item = static_cast<Item*>(vm_mem_alloc(pool, sizeof(Item), group));
        if (!item) return false;
        *item = Item{};
        std::snprintf(item->name, sizeof item->name, "%s", name);
        item->code = code;
        return vm_list_append(list, item) != 0;
    };
    char text[64] = "";
    LoadString(library, kDefaultString, text, sizeof text);
    // This entry is added before the printer is asked, so a system without a printer still offers
    // one choice.
    if (!append(0, text)) return list;
    char device[kVmPrinterNameSize], driver[kVmPrinterNameSize], port[kVmPrinterNameSize];
    if (!RtcGetPrinterNames(device, driver, port)) return list;
    HINSTANCE lib = 0;
    const DEVICECAPABILITIESPROC caps = CallDeviceCapabilities(driver, &lib);
    // From here on the driver's library is loaded, so every path must reach FreeLibrary; the loop
    // therefore leaves by break, not by return.
    if (!lib) return list;
    // A count of 0 or below ends the list: a negative one would size the buffer below zero.
    const auto count = caps ? static_cast<int32_t>(caps(device, port, capability, nullptr, nullptr)) : 0;
    if (count > 0) {
        // The first call only counts and the second fills the buffer. The driver may report a
        // different number the second time, so the loop below is bounded by both.
        std::vector<uint16_t> codes(static_cast<size_t>(count) + 1);
        const auto got = static_cast<int32_t>(
            caps(device, port, capability, reinterpret_cast<char*>(codes.data()), nullptr));
        for (int32_t i = 0; i < got && i < count; ++i) {
            const uint16_t code = codes[static_cast<size_t>(i)];
            const int number = code + offset;
            // Code 0 already stands for "Default", and a code past the last id has no name. Both
            // are shown by number: paper code 256 would give 3659 + 256 = 3915, which is above
            // 3700. The loaded format must take exactly one integer.
            if (code == 0 || number > last) {
                char format[32] = "";
                LoadString(library, kUnknownString, format, sizeof format);
                std::snprintf(text, sizeof text, format, code);
            } else {
                LoadString(library, static_cast<UINT>(number), text, sizeof text);
            }
            if (!append(code, text)) break;
        }
    }
    FreeLibrary(lib);
    return list;
}

} // namespace

BOOL RTC_DLGPRINTSPECPROC(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    return RtcPageProc(kPrintSpecSteps, page, msg, wParam, lParam);
}

// Loads the page's values from one of three places: the painter, the grid form's print settings or
// the control's own record. Only the last uses rec, which must then not be null.
void RtcFillPrintSpecValues(RtcSheetData* d, RtcControlRecord* rec) {
    const char* name = nullptr;
    RtcPrintSetup report{};
    const RtcPrintSetup* setup = nullptr;
    if (!d->runTime) {
        auto at = [](auto* field) { return reinterpret_cast<intptr_t>(field); };
        // The painter writes through these pointers, so their order and types are fixed by the
        // call. The name is closed by hand afterwards in case it fills the whole buffer.
        RtcPainterCall(d, kPrintSpecInit,
                       {at(d->documentName), at(&d->margins[0]), at(&d->margins[1]), at(&d->margins[2]),
                        at(&d->margins[3]), at(&d->orientation), at(&d->paperSize), at(&d->paperSource),
                        at(&d->prompt)});
        d->documentName[sizeof d->documentName - 1] = '\0';
        return;
    }
    if (d->gridformMode) {
        gfe_get_print_info(d->controlWindow, &report);
        setup = &report;
    } else {
        setup = &rec->printSetup;
    }
    name = setup->documentName;
    // With no stored name, documentName keeps what it held before.
    if (name) std::snprintf(d->documentName, sizeof d->documentName, "%s", name);
    std::memcpy(d->margins, setup->margins, sizeof d->margins);
    d->orientation = setup->orientation;
    d->paperSize = setup->paperSize;
    d->paperSource = setup->paperSource;
    d->prompt = static_cast<uint16_t>(setup->prompt);
}

// Writes the values back to the place RtcFillPrintSpecValues took them from, choosing by the same
// two flags.
int RTC_PRINTSPECUPDATE(RtcSheetData* d) {
    if (!d->runTime) {
        RtcPainterCall(d, kPrintSpecUpdate,
                       {reinterpret_cast<intptr_t>(d->documentName), d->margins[0], d->margins[1],
                        d->margins[2], d->margins[3], d->orientation, d->paperSize, d->paperSource,
                        d->prompt});
    } else if (d->gridformMode) {
        RtcPrintSetup spec{};
        // The name is only lent for the call from the sheet's buffer. Margins travel in a separate
        // call, so those in spec stay zero.
        spec.documentName = d->documentName;
        spec.paperSize = d->paperSize;
        spec.paperSource = d->paperSource;
        spec.orientation = d->orientation;
        spec.prompt = static_cast<int16_t>(d->prompt);
        gfe_set_print_spec(d->controlWindow, &spec);
        gfe_set_margins(d->controlWindow, d->margins);
    } else if (RtcControlRecord* rec = RtcGetControlRecord(d->controlWindow)) {
        RtcPrintSetup& ps = rec->printSetup;
        ps.orientation = d->orientation;
        ps.paperSource = d->paperSource;
        ps.paperSize = d->paperSize;
        ps.prompt = static_cast<int16_t>(d->prompt);
        // The record owns its name, so the old text is released before the new one takes its
        // place. The new one is a pool text because the sheet's buffer does not last as long as
        // the record.
        RtcPoolFree(rec, ps.documentName);
        ps.documentName = RtcPoolText(rec, d->documentName);
        std::memcpy(ps.margins, d->margins, sizeof ps.margins);
        // Storing the margins only records them; this call applies them to the control.
        RtcApplyMargins(d->controlWindow,
                        RtcMarginBlock{d->margins[0], d->margins[1], d->margins[2], d->margins[3]});
    }
    d->applied = 1;
    return 1;
}

// DC_PAPERS asks the driver for paper codes, which must be paired with the paper range of string
// ids.
VmList* RtcListPaperSizes(VmPool* pool, VmGroup* group, HINSTANCE library) {
    return ListPaper<RtcPaperSizeItem>(pool, group, library, DC_PAPERS, kFirstPaperString, kLastPaperString);
}

VmList* RtcListPaperSources(VmPool* pool, VmGroup* group, HINSTANCE library) {
    return ListPaper<RtcPaperSourceItem>(pool, group, library, DC_BINS, kFirstBinString, kLastBinString);
}

// The order of the arguments changes here: vm_printer_get takes the driver before the device. Each
// buffer must hold kVmPrinterNameSize bytes, as in ListPaper.
int16_t RtcGetPrinterNames(char* device, char* driver, char* port) {
    HGLOBAL setup = 0;
    return vm_printer_get(driver, device, port, &setup) ? 1 : 0;
}

} // namespace kw::rtc
