// The control's own sheet: General, the stock Pointer page and Print Specifications.
#include <cstdio>
#include <cstring>

#include "richtext/control/control_messages.h"
#include "richtext/control/property_sheets.h"
#include "richtext/control/sheets/sheet_data.h"
#include "runtime/kwgfe60w/gfe.h"

namespace kw::rtc {

using namespace win16;

namespace {

constexpr uint16_t kUnitInch = 1000, kUnitCentimetre = 2540;
constexpr int kPointerTemplate = 166;

// Check box, flag, property; in the order the apply sends the properties. Input fields visible
// has no box: it goes back as it was read.
struct GeneralFlag {
    // Member pointers let one table serve for filling the page, reading it, asking the control and
    // setting it. A box of 0 keeps an entry out of the two page steps while its property is still
    // read and sent.
    int box;
    uint16_t RtcSheetData::*flag;
    uint16_t property;
};
// A new entry here is picked up by the page and by a running control, but the painter calls in
// ReadControlValues and RTC_GENERALUPDATE name their fields by hand and need it added as well.
const GeneralFlag kFlags[] = {
    {2030, &RtcSheetData::wordWrap, RTCP_WORDWRAP},
    {2040, &RtcSheetData::popMenu, RTCP_POPMENU},
    {2046, &RtcSheetData::displayOnly, RTCP_DISPLAYONLY},
    {2035, &RtcSheetData::pictureFrame, RTCP_PICTUREFRAME},
    {2034, &RtcSheetData::headerFooter, RTCP_HEADERFOOTER},
    {2037, &RtcSheetData::fieldNamesVisible, RTCP_INPUTFIELDNAMESVISIBLE},
    {0, &RtcSheetData::fieldsVisible, RTCP_INPUTFIELDSVISIBLE},
    {2033, &RtcSheetData::tabsVisible, RTCP_TABSVISIBLE},
    {2032, &RtcSheetData::spacesVisible, RTCP_SPACESVISIBLE},
    {2031, &RtcSheetData::returnsVisible, RTCP_RETURNSVISIBLE},
};
// Held apart from the other flags because the apply sends the bars last, after the unit and the
// colours.
const GeneralFlag kBars[] = {
    {2045, &RtcSheetData::rulerBar, RTCP_RULERBAR},
    {2044, &RtcSheetData::tabBar, RTCP_TABBAR},
    {2043, &RtcSheetData::toolBar, RTCP_TOOLBAR},
};
// The two unit buttons must keep neighbouring ids, since CheckRadioButton treats them as the first
// and last of a range and clears everything in it but the chosen one.
constexpr int kInch = 2041, kCentimetre = 2042, kFieldColour = 2038, kBackColour = 2039;
// Repeats the box id of the headerFooter entry in kFlags, so the two must change together.
constexpr int kHeaderFooterBox = 2034;

void FillGeneral(HWND page, RtcSheetData* d) {
    for (const GeneralFlag& f : kFlags)
        if (f.box) CheckDlgButton(page, f.box, d->*f.flag ? 1 : 0);
    for (const GeneralFlag& f : kBars) CheckDlgButton(page, f.box, d->*f.flag ? 1 : 0);
    // At run time the box shows its state but cannot be changed, so reading the page gives back
    // the value it was filled with.
    if (d->runTime) EnableWindow(GetDlgItem(page, kHeaderFooterBox), FALSE);
    // Any unit other than inches shows as centimetres, and ReadGeneral then stores kUnitCentimetre
    // for it.
    CheckRadioButton(page, kInch, kCentimetre, d->unit == kUnitInch ? kInch : kCentimetre);
    vm_colour_combo_fill(d->helpContext, GetDlgItem(page, kBackColour), d->backColour, 0);
    vm_colour_combo_fill(d->helpContext, GetDlgItem(page, kFieldColour), d->fieldBackColour, 0);
}

// The colour is kept as the item data of each combo entry. With nothing selected the caller's
// present colour is returned, so an untouched combo cannot lose it.
uint32_t ChosenColour(HWND page, int id, uint32_t fallback) {
    const LRESULT cur = SendDlgItemMessage(page, id, CB_GETCURSEL, 0, 0);
    if (cur < 0) return fallback;
    return static_cast<uint32_t>(SendDlgItemMessage(page, id, CB_GETITEMDATA, static_cast<WPARAM>(cur), 0));
}

// The reverse of FillGeneral: each flag that has a box becomes exactly 0 or 1, whatever non-zero
// value it held before. It always succeeds, as none of these controls can hold an invalid entry.
bool ReadGeneral(HWND page, RtcSheetData* d) {
    for (const GeneralFlag& f : kFlags)
        if (f.box) d->*f.flag = IsDlgButtonChecked(page, f.box) ? 1 : 0;
    for (const GeneralFlag& f : kBars) d->*f.flag = IsDlgButtonChecked(page, f.box) ? 1 : 0;
    d->unit = IsDlgButtonChecked(page, kInch) ? kUnitInch : kUnitCentimetre;
    d->backColour = ChosenColour(page, kBackColour, d->backColour);
    d->fieldBackColour = ChosenColour(page, kFieldColour, d->fieldBackColour);
    RtcPainterNeedSave(d);
    return true;
}

// Serves the two colour combos, which are drawn by their owner. Both messages carry the control's
// id in wParam, so those for other controls, like all other messages, answer FALSE as not handled.
BOOL GeneralOther(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    if ((msg != WM_MEASUREITEM && msg != WM_DRAWITEM) || (wParam != kFieldColour && wParam != kBackColour))
        return FALSE;
    if (msg == WM_MEASUREITEM)
        vm_colour_combo_measure(page, reinterpret_cast<void*>(lParam));
    else
        vm_colour_combo_draw(reinterpret_cast<const void*>(lParam));
    vm_propsheet_page_default(page, msg, wParam, lParam);
    return TRUE;
}

// Binds the page's steps together for RtcPageProc. The update is named as a member of the sheet
// data, so RtcShowControlSheet must set generalUpdate before the sheet runs.
const RtcPageSteps kGeneralSteps = {247,     FillGeneral, ReadGeneral, &RtcSheetData::generalUpdate,
                                    nullptr, GeneralOther};

int32_t Property(HWND control, uint16_t id) {
    return static_cast<int32_t>(SendMessage(control, RTCM_GETPROPERTY, id, 0));
}

void ReadControlValues(RtcSheetData* d) {
    if (!d->runTime) {
        // Outside run time the painter gets the addresses of the fields and writes the values into
        // them. Their order is fixed and is the same in which RTC_GENERALUPDATE hands the values
        // back; it is not the order of kFlags.
        auto at = [](auto* field) { return reinterpret_cast<intptr_t>(field); };
        RtcPainterCall(d, kGeneralInit,
                       {at(&d->wordWrap), at(&d->popMenu), at(&d->headerFooter), at(&d->fieldNamesVisible),
                        at(&d->fieldsVisible), at(&d->tabsVisible), at(&d->pictureFrame),
                        at(&d->spacesVisible), at(&d->returnsVisible), at(&d->rulerBar), at(&d->tabBar),
                        at(&d->toolBar), at(&d->displayOnly), at(&d->unit), at(&d->fieldBackColour),
                        at(&d->backColour)});
        return;
    }
    const HWND c = d->controlWindow;
    for (const GeneralFlag& f : kFlags) d->*f.flag = static_cast<uint16_t>(Property(c, f.property));
    for (const GeneralFlag& f : kBars) d->*f.flag = static_cast<uint16_t>(Property(c, f.property));
    d->unit = static_cast<uint16_t>(Property(c, RTCP_UNIT));
    d->fieldBackColour = static_cast<uint32_t>(Property(c, RTCP_INPUTFIELDBACKCOLOR));
    d->backColour = static_cast<uint32_t>(Property(c, RTCP_BACKCOLOR));
}

// The tabular engine answers the pointer as a quoted text; only a pair of surrounding quotes
// goes.
void PointerName(RtcSheetData* d, RtcControlRecord* rec, char* out, size_t size) {
    out[0] = '\0';
    const char* name = nullptr;
    if (!d->runTime) {
        name = reinterpret_cast<const char*>(RtcPainterCall(d, kPtrGet));
    } else if (d->gridformMode) {
        const char* answer = gfe_describe(d->gridformWindow, "gridform.pointer");
        // An answer that starts with a question mark is taken as no answer, which leaves the text
        // empty for the default below.
        if (answer && answer[0] != '?') {
            size_t length = std::strlen(answer);
            // The length test keeps a lone quote from counting as both the opening and the closing
            // one. A quoted HAND! of 7 characters becomes the 5 between the quotes.
            if (length >= 2 && answer[0] == '"' && answer[length - 1] == '"') {
                ++answer;
                length -= 2;
            }
            // An answer too long for the buffer is cut, leaving room for the terminator.
            const size_t n = length < size - 1 ? length : size - 1;
            std::memcpy(out, answer, n);
            out[n] = '\0';
        }
    } else {
        name = rec->pointerName;
    }
    if (name) std::snprintf(out, size, "%s", name);
    // The default covers a missing name, an empty one and a refused answer alike, so the fix-up
    // never starts from an empty text.
    if (!out[0]) std::snprintf(out, size, "%s", "ARROW!");
    vm_name_text_fixup(out);
}

} // namespace

BOOL RTC_DLGGENERALPROC(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    return RtcPageProc(kGeneralSteps, page, msg, wParam, lParam);
}

int RTC_GENERALUPDATE(RtcSheetData* d) {
    d->applied = 1;
    if (d->runTime) {
        const HWND c = d->controlWindow;
        // The cast through int16_t extends the sign, so a flag held as 0xFFFF reaches the control
        // as -1 and not as 65535.
        for (const GeneralFlag& f : kFlags)
            SendMessage(c, RTCM_SETPROPERTY, f.property,
                        static_cast<LPARAM>(static_cast<int16_t>(d->*f.flag)));
        SendMessage(c, RTCM_SETPROPERTY, RTCP_UNIT, static_cast<LPARAM>(static_cast<int16_t>(d->unit)));
        SendMessage(c, RTCM_SETPROPERTY, RTCP_BACKCOLOR, static_cast<LPARAM>(d->backColour));
        SendMessage(c, RTCM_SETPROPERTY, RTCP_INPUTFIELDBACKCOLOR, static_cast<LPARAM>(d->fieldBackColour));
        for (const GeneralFlag& f : kBars)
            SendMessage(c, RTCM_SETPROPERTY, f.property,
                        static_cast<LPARAM>(static_cast<int16_t>(d->*f.flag)));
        return 1;
    }
    RtcPainterCall(d, kGeneralUpdate,
                   {d->wordWrap, d->popMenu, d->headerFooter, d->fieldNamesVisible, d->fieldsVisible,
                    d->tabsVisible, d->pictureFrame, d->spacesVisible, d->returnsVisible, d->rulerBar,
                    d->tabBar, d->toolBar, d->displayOnly, d->unit, static_cast<intptr_t>(d->fieldBackColour),
                    static_cast<intptr_t>(d->backColour)});
    return 1;
}

// A name with a double quote could not stand inside the tabular engine's modify text; it is
// refused whole, as the control's pointer would then disagree with the report's.
int RTC_PROPPTRUPDATE(RtcPointerPageRecord* record) {
    auto* d = static_cast<RtcSheetData*>(record->sheetData);
    if (!d) return 0;
    // Terminated before any use, because the quote search and the formatting below read up to the
    // terminator.
    record->pointerName[sizeof record->pointerName - 1] = '\0';
    if (!d->runTime) {
        RtcPainterCall(d, kPtrUpdate, {reinterpret_cast<intptr_t>(record)});
    } else {
        if (std::strchr(record->pointerName, '"')) return 0;
        SendMessage(d->controlWindow, RTCM_SETPOINTER, 0, reinterpret_cast<LPARAM>(record->pointerName));
        if (d->gridformMode) {
            // The fixed part of the text takes 19 characters and the terminator is already counted
            // in the name's size, so the 24 extra bytes hold even the longest name.
            char text[sizeof record->pointerName + 24];
            std::snprintf(text, sizeof text, "gridform.pointer=\"%s\"", record->pointerName);
            gfe_modify(d->gridformWindow, text);
        }
    }
    // Reached only when the name was accepted; a refused one returns earlier and leaves the mark
    // as it was.
    d->applied = 1;
    return 1;
}

int16_t RtcShowControlSheet(HWND control) {
    RtcSheetBuild b;
    if (!RtcBeginSheet(b, control, kGeneralPage)) return 0;
    RtcSheetData& d = b.data;
    // The update functions and the values must be in place before the sheet runs, since the pages
    // are filled from this data and apply through these pointers.
    d.generalUpdate = RTC_GENERALUPDATE;
    d.printSpecUpdate = RTC_PRINTSPECUPDATE;
    ReadControlValues(&d);
    RtcFillPrintSpecValues(&d, b.rec);

    // This record, like the title, is a local whose address goes into the page, so both must stay
    // in scope until RtcRunSheet returns.
    RtcPointerPageRecord pointer{};
    PointerName(&d, b.rec, pointer.pointerName, sizeof pointer.pointerName);
    pointer.options = 4;
    pointer.pool = d.pool;
    pointer.sheetData = &d;
    pointer.apply = RTC_PROPPTRUPDATE;
    char title[32] = "";
    RtcSheetString(&d, kPointerTitle, title, sizeof title);

    RtcAddOwnPage(b, kGeneralPage, RTC_DLGGENERALPROC);
    // Takes the next free slot and raises the page count in one step. The pages are added in the
    // order General, pointer, print specifications, and the slot depends on the first having been
    // added already.
    PROPSHEETPAGE& p = b.pages[b.header.nPages++];
    p.dwSize = 38;
    // The help flag is set only outside run time. PSP_USETITLE makes the sheet show the title
    // loaded above in place of the template's own.
    p.dwFlags = (d.runTime ? 0 : PSP_HASHELP) | PSP_USETITLE;
    // The stock pointer page's template is looked up in the runtime's module, not in this library.
    p.hInstance = vm_runtime_instance();
    p.pszTemplate = MAKEINTRESOURCE(kPointerTemplate);
    p.pszTitle = title;
    p.pfnDlgProc = vm_pointer_page_proc;
    p.lParam = reinterpret_cast<LPARAM>(&pointer);
    RtcAddOwnPage(b, kPrintSpecPage, RTC_DLGPRINTSPECPROC);
    return RtcRunSheet(b, kControlCaption);
}

} // namespace kw::rtc
