// The templates of the sheets' own pages.
#include <iterator>

#include "richtext/control/property_sheets.h"
#include "richtext/control/sheets/sheet_data.h"

namespace kw::rtc {
namespace {

using namespace win16;
using win16::ext::DialogItemTemplate;
using win16::ext::DialogTemplate;

// DS_SETFONT says that the template names a font; without it the font given in Page would not
// apply.
constexpr DWORD kPage = WS_CHILD | DS_SETFONT;
constexpr DWORD kStop = WS_VISIBLE | WS_TABSTOP;
// A label takes no focus, so its mnemonic moves on to the next control that does. Each label must
// therefore stand directly before its own box in the lists below.
constexpr DWORD kLabel = WS_VISIBLE | SS_LEFT;
// ES_AUTOHSCROLL lets the text scroll; without it typing would stop at the right edge of the box.
constexpr DWORD kEdit = kStop | WS_BORDER | ES_AUTOHSCROLL;
// The automatic style toggles the box by itself before the page hears of the click, so
// FixedSizeCommand reads the new state straight away.
constexpr DWORD kCheck = kStop | BS_AUTOCHECKBOX;
// Has no group or tab stop of its own: the first button of each set adds both, and the arrow keys
// move among the rest.
constexpr DWORD kRadio = WS_VISIBLE | BS_AUTORADIOBUTTON;
// CBS_SORT is left out on purpose, because the pages turn a list position back into a value and
// need the order in which entries were added. The height given for such a box includes its dropped
// list.
constexpr DWORD kList = kStop | WS_VSCROLL | CBS_DROPDOWNLIST;
// With CBS_OWNERDRAWFIXED the page itself has to draw each entry, in answer to WM_DRAWITEM.
constexpr DWORD kColours = kStop | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED;
constexpr DWORD kButton = kStop | BS_PUSHBUTTON;
// Group boxes close each list: a child made later lies under those before it.
constexpr DWORD kGroup = WS_VISIBLE | BS_GROUPBOX;
// For items that no code looks up. A label or group box that is shown or hidden at run time needs
// a real id instead.
constexpr WORD kNoId = 0xFFFF;

// The item count is deduced from the array, so adding an item needs no second change. Positions
// are in dialog units and so scale with the font; the widest group boxes end at 6 + 242 = 248,
// within the page width of 252.
template <size_t N> constexpr DialogTemplate Page(const char* caption, const DialogItemTemplate (&items)[N]) {
    return {kPage, 0, 0, 252, 170, caption, {8, "MS Sans Serif"}, items, N};
}

const DialogItemTemplate kGeneralItems[] = {
    {"Button", "&Header/Footer", 2034, 8, 6, 100, 10, kCheck},
    {"Button", "&Display Only", 2046, 8, 18, 100, 10, kCheck},
    {"Button", "&PopUp Menu", 2040, 8, 30, 100, 10, kCheck},
    {"Button", "Pi&ctures As Frame", 2035, 8, 42, 100, 10, kCheck},
    {"Button", "&Word Wrap", 2030, 8, 54, 100, 10, kCheck},
    {"Button", "T&ool", 2043, 14, 80, 90, 10, kCheck},
    {"Button", "&Tab", 2044, 14, 92, 90, 10, kCheck},
    {"Button", "R&uler", 2045, 14, 104, 90, 10, kCheck},
    {"Button", "Input &Field Names Visible", 2037, 128, 16, 116, 10, kCheck},
    {"Button", "R&eturns Visible", 2031, 128, 28, 116, 10, kCheck},
    {"Button", "Ta&bs Visible", 2033, 128, 40, 116, 10, kCheck},
    {"Button", "&Spaces Visible", 2032, 128, 52, 116, 10, kCheck},
    {"Static", "&General:", kNoId, 128, 82, 44, 8, kLabel},
    {"ComboBox", "", 2039, 176, 80, 68, 80, kColours},
    {"Static", "&Input Field:", kNoId, 128, 98, 44, 8, kLabel},
    {"ComboBox", "", 2038, 176, 96, 68, 80, kColours},
    {"Button", "1/1000 I&nch", 2041, 14, 134, 100, 10, kRadio | WS_GROUP | WS_TABSTOP},
    {"Button", "1/1000 Centi&meter", 2042, 128, 134, 110, 10, kRadio},
    {"Button", "RichText Bars", kNoId, 6, 68, 110, 50, kGroup},
    {"Button", "RichText Presentation", kNoId, 122, 4, 126, 62, kGroup},
    {"Button", "Background Color", kNoId, 122, 68, 126, 50, kGroup},
    {"Button", "Unit Of Measure", kNoId, 6, 122, 242, 28, kGroup},
};

// The two margin boxes, 2111 and 2112, cover the same rectangle, and the page shows one of them
// according to the unit. The paper labels and their box have ids so that they can be hidden
// together with the lists.
const DialogItemTemplate kPrintSpecItems[] = {
    {"Static", "&Document Name:", kNoId, 8, 8, 70, 8, kLabel},
    {"Edit", "", 2110, 80, 6, 166, 12, kEdit},
    {"Static", "&Left:", kNoId, 14, 36, 30, 8, kLabel},
    {"Edit", "", 2113, 46, 34, 50, 12, kEdit},
    {"Static", "&Right:", kNoId, 120, 36, 30, 8, kLabel},
    {"Edit", "", 2114, 152, 34, 50, 12, kEdit},
    {"Static", "&Top:", kNoId, 14, 52, 30, 8, kLabel},
    {"Edit", "", 2115, 46, 50, 50, 12, kEdit},
    {"Static", "&Bottom:", kNoId, 120, 52, 30, 8, kLabel},
    {"Edit", "", 2116, 152, 50, 50, 12, kEdit},
    {"Static", "&Orientation:", 2122, 14, 86, 52, 8, kLabel},
    {"ComboBox", "", 2117, 70, 84, 100, 60, kList},
    {"Static", "&Size:", 2123, 14, 102, 52, 8, kLabel},
    {"ComboBox", "", 2118, 70, 100, 170, 90, kList},
    {"Static", "So&urce:", 2124, 14, 118, 52, 8, kLabel},
    {"ComboBox", "", 2119, 70, 116, 120, 90, kList},
    {"Button", "&Prompt before printing", 2120, 14, 134, 120, 10, kCheck},
    {"Button", "Margins in Inches", 2111, 6, 22, 242, 46, kGroup},
    {"Button", "Margins in Centimeters", 2112, 6, 22, 242, 46, kGroup},
    {"Button", "Paper", 2121, 6, 72, 242, 78, kGroup},
};

// Both field pages share these items and ids, as the helpers in field_sheets.cpp expect. Two
// captions are parameters because mnemonics must be unique within a page: M opens the More button
// on the Compute page, so MultiLine uses U there.
#define KW_FIELD_ITEMS(dataLabel, multiLine)                                                                 \
    {"Static", "&Name:", kNoId, 8, 8, 50, 8, kLabel}, {"Edit", "", 2010, 62, 6, 180, 12, kEdit},             \
        {"Static", dataLabel, kNoId, 8, 24, 50, 8, kLabel}, {"Edit", "", 2011, 62, 22, 180, 12, kEdit},      \
        {"Button", multiLine, 2009, 8, 40, 80, 10, kCheck},                                                  \
        {"Button", "&Fixed Size", 2003, 8, 54, 80, 10, kCheck},                                              \
        {"Static", "&Width:", 2005, 20, 70, 36, 8, kLabel}, {"Edit", "", 2004, 62, 68, 40, 12, kEdit},       \
        {"Static", "A&lignment:", 2007, 112, 70, 44, 8, kLabel}, {                                           \
        "ComboBox", "", 2006, 160, 68, 60, 40, kList                                                         \
    }

const DialogItemTemplate kInputFieldItems[] = {KW_FIELD_ITEMS("&Data Value:", "&MultiLine")};

// The expression box does not use kEdit, since ES_AUTOHSCROLL would switch off word wrap in a
// multi-line box. The data caption has no mnemonic because that box is disabled on this page.
const DialogItemTemplate kComputeItems[] = {
    KW_FIELD_ITEMS("Data Value:", "M&ultiLine"),
    {"Static", "&Expression:", kNoId, 8, 88, 60, 8, kLabel},
    {"Edit", "", 2022, 8, 98, 186, 52, kStop | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL},
    {"Button", "&More...", 2023, 200, 98, 46, 14, kButton},
    {"Button", "&Verify", 2025, 200, 116, 46, 14, kButton},
};
#undef KW_FIELD_ITEMS

// Ids 2006 and 2007 also occur on the field pages; an id has to be unique only within its own
// page.
const DialogItemTemplate kSelectedTextItems[] = {
    {"Static", "A&lignment:", 2007, 8, 10, 50, 8, kLabel},
    {"ComboBox", "", 2006, 62, 8, 90, 70, kList},
};

// WS_GROUP on the width box ends the set begun by Original Size. Without it the arrow keys would
// run on from the radio buttons into the edit boxes.
const DialogItemTemplate kBitmapItems[] = {
    {"Button", "&Original Size", 2012, 14, 16, 150, 10, kRadio | WS_GROUP | WS_TABSTOP},
    {"Button", "&Resizable", 2013, 14, 28, 150, 10, kRadio},
    {"Button", "Resizable - &Maintain X/Y Ratio", 2014, 14, 40, 150, 10, kRadio},
    {"Static", "&Width:", kNoId, 14, 72, 36, 8, kLabel},
    {"Edit", "", 2016, 54, 70, 56, 12, kEdit | WS_GROUP},
    {"Static", "&Height:", kNoId, 14, 88, 36, 8, kLabel},
    {"Edit", "", 2017, 54, 86, 56, 12, kEdit},
    {"Static", "&X:", kNoId, 136, 72, 20, 8, kLabel},
    {"Edit", "", 2018, 160, 70, 56, 12, kEdit},
    {"Static", "&Y:", kNoId, 136, 88, 20, 8, kLabel},
    {"Edit", "", 2019, 160, 86, 56, 12, kEdit},
    {"Button", "Picture Size Options", kNoId, 6, 4, 242, 52, kGroup},
    {"Button", "Picture Dimension", kNoId, 6, 58, 118, 46, kGroup},
    {"Button", "Picture Offset", kNoId, 128, 58, 120, 46, kGroup},
};

// The caption of a template becomes the text of its tab unless the sheet sets another title.
const DialogTemplate kGeneralTemplate = Page("General", kGeneralItems);
const DialogTemplate kPrintSpecTemplate = Page("Print Specifications", kPrintSpecItems);
const DialogTemplate kInputFieldTemplate = Page("Input Field", kInputFieldItems);
const DialogTemplate kComputeTemplate = Page("Compute", kComputeItems);
const DialogTemplate kSelectedTextTemplate = Page("Selected Text", kSelectedTextItems);
const DialogTemplate kBitmapTemplate = Page("Bitmap", kBitmapItems);

// Ties each page id to its template. A page added by id needs an entry here to be found.
const ext::ResourceRecord kPageResources[] = {
    {RT_DIALOG, MAKEINTRESOURCE(kGeneralPage), nullptr, 0, &kGeneralTemplate},
    {RT_DIALOG, MAKEINTRESOURCE(kBitmapPage), nullptr, 0, &kBitmapTemplate},
    {RT_DIALOG, MAKEINTRESOURCE(kInputFieldPage), nullptr, 0, &kInputFieldTemplate},
    {RT_DIALOG, MAKEINTRESOURCE(kComputePage), nullptr, 0, &kComputeTemplate},
    {RT_DIALOG, MAKEINTRESOURCE(kSelectedTextPage), nullptr, 0, &kSelectedTextTemplate},
    {RT_DIALOG, MAKEINTRESOURCE(kPrintSpecPage), nullptr, 0, &kPrintSpecTemplate},
};

} // namespace

// Hands out the static table itself, so the caller must not free it, and count must not be null.
const ext::ResourceRecord* RtcSheetResources(size_t* count) {
    *count = std::size(kPageResources);
    return kPageResources;
}

} // namespace kw::rtc
