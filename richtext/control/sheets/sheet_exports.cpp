// What the sheets add to the library: their exported pages and apply callbacks, and their texts.
#include <iterator>

#include "richtext/control/property_sheets.h"
#include "richtext/control/sheets/sheet_data.h"

namespace kw::rtc {
namespace {

// Supplies two static tables to the library: the exported page procedures and apply callbacks by
// name, and the English texts by number. Proc casts functions of different signatures to FARPROC
// so that they fit one table, and a user of an entry must cast it back to its real type before
// calling. RtcSheetExports and RtcSheetStrings hand out each table with its length.
template <class F> win16::FARPROC Proc(F f) {
    return reinterpret_cast<win16::FARPROC>(f);
}

// Each name is spelled exactly like the function beside it, and a lookup by name depends on that.
// The casts are not constant expressions, so the table may be filled at start-up; other static
// initialisers should not read it.
const KwExport kSheetExports[] = {
    {"RTC_DLGGENERALPROC", 0, Proc(RTC_DLGGENERALPROC)},
    {"RTC_DLGPRINTSPECPROC", 0, Proc(RTC_DLGPRINTSPECPROC)},
    {"RTC_DLGIFPROC", 0, Proc(RTC_DLGIFPROC)},
    {"RTC_DLGCOMPUTEPROC", 0, Proc(RTC_DLGCOMPUTEPROC)},
    {"RTC_DLGSELECTEDTEXTPROC", 0, Proc(RTC_DLGSELECTEDTEXTPROC)},
    {"RTC_DLGBITMAPPROC", 0, Proc(RTC_DLGBITMAPPROC)},
    {"RTC_GENERALUPDATE", 0, Proc(RTC_GENERALUPDATE)},
    {"RTC_PROPPTRUPDATE", 0, Proc(RTC_PROPPTRUPDATE)},
    {"RTC_UTILPROPFONTUPDATE", 0, Proc(RTC_UTILPROPFONTUPDATE)},
    {"RTC_PRINTSPECUPDATE", 0, Proc(RTC_PRINTSPECUPDATE)},
    {"RTC_IFUPDATE", 0, Proc(RTC_IFUPDATE)},
    {"RTC_COMPUTEUPDATE", 0, Proc(RTC_COMPUTEUPDATE)},
    {"RTC_SELECTEDTEXTUPDATE", 0, Proc(RTC_SELECTEDTEXTUPDATE)},
    {"RTC_BITMAPUPDATE", 0, Proc(RTC_BITMAPUPDATE)},
};

// Numbers 501 to 529 must agree with the constants in sheet_data.h, for example 518 with
// kCentreString. Paper names follow the Windows DMPAPER codes, with Letter, code 1, at 3660 and
// A4, code 9, at 3668. Tray names follow the DMBIN codes from 1 at 3704 up to Large Capacity, 11,
// at 3714, but Cassette, code 14, sits at 3715 and breaks that arithmetic. The text at 3702 is a
// format and needs its single integer conversion.
const win16::ext::StringResource kSheetStrings[] = {
    {501, "Rich Text - Input Field Object"},
    {502, "Rich Text - Bitmap Object"},
    {504, "Rich Text - Input Field Computed Column Object"},
    {505, "Rich Text Object"},
    {506, "Rich Text - Selected Text Object"},
    {511, "Font"},
    {512, "Pointer"},
    {516, "Right"},
    {517, "Left"},
    {518, "Center"},
    {519, "Justify"},
    {522, "Name chosen is a duplicate of existing column/computed column name."},
    {523, "No name has been entered."},
    {527, "Default"},
    {528, "Portrait"},
    {529, "Landscape"},
    {3660, "Letter 8 1/2 x 11 in"},
    {3661, "Letter Small 8 1/2 x 11 in"},
    {3662, "Tabloid 11 x 17 in"},
    {3663, "Ledger 17 x 11 in"},
    {3664, "Legal 8 1/2 x 14 in"},
    {3665, "Statement 5 1/2 x 8 1/2 in"},
    {3666, "Executive 7 1/4 x 10 1/2 in"},
    {3667, "A3 297 x 420 mm"},
    {3668, "A4 210 x 297 mm"},
    {3669, "A4 Small 210 x 297 mm"},
    {3670, "A5 148 x 210 mm"},
    {3671, "B4 250 x 354"},
    {3672, "B5 182 x 257 mm"},
    {3673, "Folio 8 1/2 x 13 in"},
    {3674, "Quarto 215 x 275 mm"},
    {3675, "10x14 in"},
    {3676, "11x17 in"},
    {3677, "Note 8 1/2 x 11 in"},
    {3678, "Envelope #9 3 7/8 x 8 7/8"},
    {3679, "Envelope #10 4 1/8 x 9 1/2"},
    {3680, "Envelope #11 4 1/2 x 10 3/8"},
    {3681, "Envelope #12 4 x 11"},
    {3682, "Envelope #14 5 x 11 1/2"},
    {3683, "C size sheet"},
    {3684, "D size sheet"},
    {3685, "E size sheet"},
    {3686, "Envelope DL 110 x 220 mm"},
    {3687, "Envelope C5 162 x 229 mm"},
    {3688, "Envelope C3  324 x 458 mm"},
    {3689, "Envelope C4  229 x 324 mm"},
    {3690, "Envelope C6  114 x 162 mm"},
    {3691, "Envelope C65 114 x 229 mm"},
    {3692, "Envelope B4  250 x 353 mm"},
    {3693, "Envelope B5  176 x 250 mm"},
    {3694, "Envelope B6  176 x 125 mm"},
    {3695, "Envelope 110 x 230 mm"},
    {3696, "Envelope Monarch 3.875 x 7.5 in"},
    {3697, "6 3/4 Envelope 3 5/8 x 6 1/2 in"},
    {3698, "US Std Fanfold 14 7/8 x 11 in"},
    {3699, "German Std Fanfold 8 1/2 x 12 in"},
    {3700, "German Legal Fanfold 8 1/2 x 13 in"},
    {3702, "Unknown - %d"},
    {3704, "Upper Tray"},
    {3705, "Lower Tray"},
    {3706, "Middle Tray"},
    {3707, "Manual Feed"},
    {3708, "Envelope Feed"},
    {3709, "Envelope Manual Feed"},
    {3710, "Auto Select"},
    {3711, "Tractor Feed"},
    {3712, "Small fmt"},
    {3713, "Large fmt"},
    {3714, "Large Capacity"},
    {3715, "Cassette"},
};

} // namespace

// The count is written unconditionally, so the pointer must not be null. It is computed from the
// array, so new rows are included without further changes.
const KwExport* RtcSheetExports(size_t* count) {
    *count = std::size(kSheetExports);
    // The array has static storage: the pointer stays valid while the library is loaded and must
    // not be freed.
    return kSheetExports;
}

// Follows the same contract as RtcSheetExports: a non-null count, and rows that remain owned by
// the library.
const win16::ext::StringResource* RtcSheetStrings(size_t* count) {
    *count = std::size(kSheetStrings);
    // The returned pointer carries no length and the table has no end marker, so callers must stop
    // at the count.
    return kSheetStrings;
}

} // namespace kw::rtc
