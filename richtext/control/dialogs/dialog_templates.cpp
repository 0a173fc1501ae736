/*
 * Lays out the editor's dialogs as constant tables: one list of controls per layout, wrapped by
 * Dialog() into a descriptor with a common frame, font and start position. The tables hold looks
 * and ids; behaviour lives in the dialog procedures, which find controls by number, so an id
 * changed here must change there too. The order in a list is the order of creation and so of the
 * Tab key, and a label must stand directly before the control its "&" letter leads to. Rows shared
 * by the search dialogs and by the file dialogs come from macros, while the dialogs with the same
 * controls share a whole list.
 */
#include "richtext/control/dialogs/dialog_templates.h"

#include "richtext/control/dialogs/file_dialogs.h"

namespace kw::rtc {
namespace {

using namespace win16;
using win16::ext::DialogItemTemplate;
using win16::ext::DialogTemplate;

// DS_SETFONT announces that a point size and face name follow in the template; Dialog() supplies
// them. Positions and sizes are then measured in units of that font, so another font would rescale
// the whole layout.
constexpr DWORD kFrame = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kStop = WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kLabel = WS_VISIBLE | SS_LEFT;
// ES_AUTOHSCROLL lets a text run on past the width of its box; without it typing would stop at the
// right edge.
constexpr DWORD kEdit = kStop | WS_BORDER | ES_AUTOHSCROLL;
// Group boxes close each list: a child made later lies under those before it, so clicks reach
// the buttons they frame.
constexpr DWORD kGroup = WS_VISIBLE | BS_GROUPBOX;
// Not an automatic check box: a click just notifies the dialog procedure, which has to set or
// clear the tick itself.
constexpr DWORD kCheck = kStop | BS_CHECKBOX;
// Carries no WS_TABSTOP, because a set of radio buttons is one stop for the Tab key. The first
// button of a set adds WS_GROUP | WS_TABSTOP, and the arrow keys move on from there. The mark is
// not set automatically either, so the procedure must move it.
constexpr DWORD kRadio = WS_VISIBLE | BS_RADIOBUTTON;
constexpr DWORD kButton = kStop | BS_PUSHBUTTON;
constexpr DWORD kDefault = kStop | BS_DEFPUSHBUTTON;
// The list's owner paints the items. Without LBS_HASSTRINGS an item is a bare 32-bit value, not a
// text, so it has to be read back as item data.
constexpr DWORD kSwatches = kStop | WS_BORDER | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_MULTICOLUMN;
// For controls no code needs to address. Several in one dialog share it, so GetDlgItem cannot tell
// them apart; a control that must be found, hidden or read needs a number of its own.
constexpr WORD kNoId = 0xFFFF;

// N is deduced from the array, so the item count follows the list when a row is added or removed.
// The lists and captions used below have static lifetime, which lets a descriptor point at them
// for as long as the program runs. The position 20, 20 is a mere start, as the procedures centre
// their dialog while it initialises.
template <size_t N> constexpr DialogTemplate Dialog(int16_t cx, int16_t cy, const char* caption,
                                                    const DialogItemTemplate (&items)[N]) {
    return {kFrame, 20, 20, cx, cy, caption, {8, "MS Sans Serif"}, items, N};
}

// CBS_SIMPLE keeps both lists permanently open, so their height of 80 is really occupied: from 16
// down to 96, just above control 605 at 100. The "Attribute" box spans 4 to 66 and frames the four
// check boxes, the last of which ends at 62.
const DialogItemTemplate kFontItems[] = {
    {"Static", "&Font :", kNoId, 6, 6, 90, 8, kLabel},
    {"ComboBox", "", 603, 6, 16, 110, 80, kStop | CBS_SIMPLE | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | CBS_AUTOHSCROLL | WS_VSCROLL},
    {"Static", "&Size :", kNoId, 122, 6, 40, 8, kLabel},
    {"ComboBox", "", 606, 122, 16, 40, 80, kStop | CBS_SIMPLE | CBS_AUTOHSCROLL | WS_VSCROLL},
    {"Button", "&Bold", 601, 174, 16, 60, 10, kCheck},
    {"Button", "&Italic", 604, 174, 28, 60, 10, kCheck},
    {"Button", "&Underline", 608, 174, 40, 60, 10, kCheck},
    {"Button", "Stri&keout", 607, 174, 52, 60, 10, kCheck},
    {"Static", "Color:", kNoId, 168, 70, 70, 8, kLabel},
    {"ListBox", "", 602, 168, 80, 70, 20, kSwatches},
    {"Static", "", 605, 6, 100, 156, 30, WS_VISIBLE | SS_LEFT | WS_BORDER},
    {"Button", "Sc&reen fonts", 609, 6, 136, 80, 10, kCheck},
    {"Button", "OK", IDOK, 244, 6, 44, 14, kDefault},
    {"Button", "Cancel", IDCANCEL, 244, 24, 44, 14, kButton},
    {"Button", "Attribute", kNoId, 168, 4, 70, 62, kGroup},
};

// Six rows placed relative to `top`, since an array initialiser cannot take in another array. With
// 36 the check boxes stand at 36, 48 and 60, the radio buttons at 44 and 56, and the box runs from
// 32 to 70. The box comes after the two radio buttons it frames; the push buttons that follow it
// start at x 188, beyond its right edge at 182.
#define KW_SEARCH_OPTIONS(top)                                                                  \
    {"Button", "&Whole words only", 702, 6, top, 90, 10, kCheck},                               \
        {"Button", "Case insens&itive", 703, 6, top + 12, 90, 10, kCheck},                      \
        {"Button", "Start at &cursor position", 704, 6, top + 24, 100, 10, kCheck},             \
        {"Button", "Forward", 705, 118, top + 8, 56, 10, kRadio | WS_GROUP | WS_TABSTOP},        \
        {"Button", "Backward", 706, 118, top + 20, 56, 10, kRadio},                              \
        {"Button", "&Direction", kNoId, 112, top - 4, 70, 38, kGroup}

// The search button has the number IDOK, so Enter in the edit field starts the search.
const DialogItemTemplate kSearchItems[] = {
    {"Static", "Search &expression", kNoId, 6, 6, 120, 8, kLabel},
    {"Edit", "", 701, 6, 16, 176, 12, kEdit},
    KW_SEARCH_OPTIONS(36),
    {"Button", "&Search", IDOK, 188, 6, 50, 14, kDefault},
    {"Button", "Cancel", IDCANCEL, 188, 24, 50, 14, kButton},
};

// Keeps the numbers 701 to 706 of the plain search dialog and adds 801 and 802. The second label
// and field take 26 units, which is why the options move from 36 to 62.
const DialogItemTemplate kSearchReplaceItems[] = {
    {"Static", "Search &expression", kNoId, 6, 6, 120, 8, kLabel},
    {"Edit", "", 701, 6, 16, 176, 12, kEdit},
    {"Static", "&Replace with", kNoId, 6, 32, 120, 8, kLabel},
    {"Edit", "", 801, 6, 42, 176, 12, kEdit},
    KW_SEARCH_OPTIONS(62),
    {"Button", "&Replace", IDOK, 188, 6, 56, 14, kDefault},
    {"Button", "Re&place all", 802, 188, 24, 56, 14, kButton},
    {"Button", "Cancel", IDCANCEL, 188, 42, 56, 14, kButton},
};

#undef KW_SEARCH_OPTIONS

// The buttons stand in Tab order, 54 units apart, and not in the order of their numbers: 902 comes
// before 901.
const DialogItemTemplate kReplaceItems[] = {
    {"Static", "Replace marking ?", kNoId, 6, 8, 120, 8, kLabel},
    {"Button", "&Replace", IDOK, 6, 24, 50, 14, kDefault},
    {"Button", "&Skip", 902, 60, 24, 50, 14, kButton},
    {"Button", "Re&place all", 901, 114, 24, 50, 14, kButton},
    {"Button", "Cancel", IDCANCEL, 168, 24, 50, 14, kButton},
};

// The swatch list has the same number, 602, as the one in the font dialog.
const DialogItemTemplate kColourItems[] = {
    {"ListBox", "", 602, 6, 6, 120, 30, kSwatches},
    {"Button", "OK", IDOK, 6, 42, 56, 14, kDefault},
    {"Button", "Cancel", IDCANCEL, 70, 42, 56, 14, kButton},
};

const DialogItemTemplate kBackColourItems[] = {
    {"Static", "Text background:", kNoId, 6, 6, 120, 8, kLabel},
    {"ListBox", "", 1601, 6, 16, 120, 30, kSwatches},
    {"Static", "Field background:", kNoId, 6, 52, 120, 8, kLabel},
    {"ListBox", "", 1602, 6, 62, 120, 30, kSwatches},
    {"Button", "OK", IDOK, 6, 98, 56, 14, kDefault},
    {"Button", "Cancel", IDCANCEL, 70, 98, 56, 14, kButton},
};

const DialogItemTemplate kDocFormatItems[] = {
    {"Static", "&Width:", kNoId, 6, 8, 40, 8, kLabel},
    {"Edit", "", 1101, 50, 6, 50, 12, kEdit},
    {"Static", "&Height:", kNoId, 6, 24, 40, 8, kLabel},
    {"Edit", "", 1102, 50, 22, 50, 12, kEdit},
    {"Static", "&Tabs:", kNoId, 6, 40, 40, 8, kLabel},
    {"Edit", "", 1108, 50, 38, 50, 12, kEdit},
    {"Static", "&Left:", kNoId, 114, 14, 36, 8, kLabel},
    {"Edit", "", 1104, 152, 12, 50, 12, kEdit},
    {"Static", "&Top:", kNoId, 114, 28, 36, 8, kLabel},
    {"Edit", "", 1103, 152, 26, 50, 12, kEdit},
    {"Static", "&Right:", kNoId, 114, 42, 36, 8, kLabel},
    {"Edit", "", 1106, 152, 40, 50, 12, kEdit},
    {"Static", "&Bottom:", kNoId, 114, 56, 36, 8, kLabel},
    {"Edit", "", 1105, 152, 54, 50, 12, kEdit},
    {"Button", "OK", IDOK, 214, 6, 56, 14, kDefault},
    {"Button", "Cancel", IDCANCEL, 214, 24, 56, 14, kButton},
    {"Button", "&Printer value", 1107, 214, 42, 56, 14, kButton},
    {"Button", "Margins:", kNoId, 108, 2, 100, 70, kGroup},
};

// The six texts, 1501 to 1506, and the three dates, 1507 to 1509, are addressed as a first number
// plus an index, so both runs must stay consecutive and in this order. Fields with WS_DISABLED
// display values the user cannot edit. The comment field has several lines but no ES_WANTRETURN,
// so Enter still presses OK there.
const DialogItemTemplate kDocInfoItems[] = {
    {"Static", "&Title:", kNoId, 6, 8, 60, 8, kLabel},
    {"Edit", "", 1501, 70, 6, 160, 12, kEdit},
    {"Static", "T&heme:", kNoId, 6, 22, 60, 8, kLabel},
    {"Edit", "", 1502, 70, 20, 160, 12, kEdit},
    {"Static", "&Operator:", kNoId, 6, 36, 60, 8, kLabel},
    {"Edit", "", 1503, 70, 34, 160, 12, kEdit},
    {"Static", "A&uthor:", kNoId, 6, 50, 60, 8, kLabel},
    {"Edit", "", 1504, 70, 48, 160, 12, kEdit},
    {"Static", "&Keywords:", kNoId, 6, 64, 60, 8, kLabel},
    {"Edit", "", 1505, 70, 62, 160, 12, kEdit},
    {"Static", "&Comment:", kNoId, 6, 78, 60, 8, kLabel},
    {"Edit", "", 1506, 70, 76, 160, 30, kStop | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL},
    {"Static", "Written at:", kNoId, 6, 112, 60, 8, kLabel},
    {"Edit", "", 1507, 70, 110, 100, 12, WS_VISIBLE | WS_BORDER | WS_DISABLED},
    {"Static", "Last saving:", kNoId, 6, 126, 60, 8, kLabel},
    {"Edit", "", 1508, 70, 124, 100, 12, WS_VISIBLE | WS_BORDER | WS_DISABLED},
    {"Static", "Last printing:", kNoId, 6, 140, 60, 8, kLabel},
    {"Edit", "", 1509, 70, 138, 100, 12, WS_VISIBLE | WS_BORDER | WS_DISABLED},
    {"Static", "Document version:", kNoId, 6, 154, 64, 8, kLabel},
    {"Edit", "", 1510, 70, 152, 40, 12, WS_VISIBLE | WS_BORDER | WS_DISABLED},
    {"Static", "Saved with version:", kNoId, 116, 154, 70, 8, kLabel},
    {"Edit", "", 1511, 186, 152, 44, 12, WS_VISIBLE | WS_BORDER | WS_DISABLED},
    {"Button", "OK", IDOK, 236, 6, 50, 14, kDefault},
    {"Button", "Cancel", IDCANCEL, 236, 24, 50, 14, kButton},
};

// Three sets of radio buttons, for alignment, line spacing and tab type, each opened by a button
// with WS_GROUP. A button added to a set must go after its opening one, or the arrow keys would
// count it to the set before.
const DialogItemTemplate kParagraphItems[] = {
    {"Static", "&Left:", kNoId, 10, 14, 40, 8, kLabel},
    {"Edit", "", 1801, 52, 12, 42, 12, kEdit},
    {"Static", "&Right:", kNoId, 10, 27, 40, 8, kLabel},
    {"Edit", "", 1802, 52, 25, 42, 12, kEdit},
    {"Static", "&First line:", kNoId, 10, 40, 40, 8, kLabel},
    {"Edit", "", 1803, 52, 38, 42, 12, kEdit},
    {"Button", "L&eft", 1804, 110, 12, 54, 10, kRadio | WS_GROUP | WS_TABSTOP},
    {"Button", "R&ight", 1805, 110, 22, 54, 10, kRadio},
    {"Button", "&Centered", 1806, 110, 32, 54, 10, kRadio},
    {"Button", "&Justify", 1807, 110, 42, 54, 10, kRadio},
    {"Button", "&1 line", 1817, 178, 12, 54, 10, kRadio | WS_GROUP | WS_TABSTOP},
    {"Button", "1.&5 lines", 1818, 178, 22, 54, 10, kRadio},
    {"Button", "&2 lines", 1819, 178, 32, 54, 10, kRadio},
    {"Static", "&Tabs:", kNoId, 4, 60, 60, 8, kLabel},
    {"ComboBox", "", 1816, 4, 70, 70, 70, kStop | CBS_SIMPLE | CBS_OWNERDRAWFIXED | CBS_AUTOHSCROLL | WS_VSCROLL},
    {"Button", "Le&ft", 1811, 86, 70, 50, 10, kRadio | WS_GROUP | WS_TABSTOP},
    {"Button", "Ri&ght", 1812, 86, 80, 50, 10, kRadio},
    {"Button", "Ce&ntered", 1813, 86, 90, 50, 10, kRadio},
    {"Button", "&Decimal", 1814, 86, 100, 50, 10, kRadio},
    {"Button", "Delete", 1808, 146, 62, 44, 14, kButton},
    {"Button", "Add", 1809, 146, 80, 44, 14, kButton},
    {"Button", "Delete all", 1810, 146, 98, 44, 14, kButton},
    {"Static", "&Standard tab:", kNoId, 4, 146, 56, 8, kLabel},
    {"Edit", "", 1815, 62, 144, 42, 12, kEdit},
    {"Button", "OK", IDOK, 196, 62, 44, 14, kDefault},
    {"Button", "Cancel", IDCANCEL, 196, 80, 44, 14, kButton},
    {"Button", "Margins:", kNoId, 4, 2, 96, 54, kGroup},
    {"Button", "Alignment:", kNoId, 104, 2, 64, 54, kGroup},
    {"Button", "Line spacing:", kNoId, 172, 2, 64, 44, kGroup},
    {"Button", "Tab type:", kNoId, 80, 60, 60, 54, kGroup},
};

// The file dialogs share their lists and name field; the documents add their formats, the
// picture dialog its preview (its format buttons stay hidden).
#define KW_FILE_ITEMS                                                                            \
    {"Static", "File &name ", kNoId, 6, 6, 120, 8, kLabel},                                      \
        {"Edit", "", 201, 6, 16, 120, 12, kEdit},                                                \
        {"Static", "Path", kNoId, 6, 32, 20, 8, kLabel},                                         \
        {"Edit", "", 203, 28, 30, 98, 12, WS_VISIBLE | WS_BORDER | WS_DISABLED | ES_AUTOHSCROLL}, \
        {"Static", "&Files", kNoId, 6, 46, 70, 8, kLabel},                                       \
        {"ListBox", "", 202, 6, 56, 70, 72, kStop | WS_BORDER | WS_VSCROLL | LBS_NOTIFY},        \
        {"Static", "&Directories", kNoId, 82, 46, 70, 8, kLabel},                                \
        {"ListBox", "", 204, 82, 56, 70, 72, kStop | WS_BORDER | WS_VSCROLL | LBS_NOTIFY},       \
        {"Button", "OK", IDOK, 162, 6, 50, 14, kDefault},                                        \
        {"Button", "Cancel", IDCANCEL, 162, 24, 50, 14, kButton}

// The four radio buttons must stand in the order of the document extensions, because a button's
// number less 205 becomes the format index: 208 gives 3, the fourth extension.
const DialogItemTemplate kDocumentFileItems[] = {
    KW_FILE_ITEMS,
    {"Button", "Vellumix", 205, 166, 60, 44, 10, kRadio | WS_GROUP | WS_TABSTOP},
    {"Button", "ANSI", 206, 166, 72, 44, 10, kRadio},
    {"Button", "OEM", 207, 166, 84, 44, 10, kRadio},
    {"Button", "RTF", 208, 166, 96, 44, 10, kRadio},
    {"Button", "&Format", kNoId, 160, 48, 54, 62, kGroup},
};

// The preview frame 1207 covers the same rectangle as the format buttons, which works because
// InitDialog hides those buttons. Their group box needs a number, 1209, to be hidden along with
// them. The preview check box is an automatic one: the procedure reads its state but does not set
// it.
const DialogItemTemplate kPictureFileItems[] = {
    KW_FILE_ITEMS,
    {"Button", "BMP", 1201, 166, 60, 20, 10, kRadio | WS_GROUP | WS_TABSTOP},
    {"Button", "PCX", 1202, 166, 72, 20, 10, kRadio},
    {"Button", "GIF", 1203, 166, 84, 20, 10, kRadio},
    {"Button", "TIF", 1204, 190, 60, 20, 10, kRadio},
    {"Button", "TGA", 1205, 190, 72, 20, 10, kRadio},
    {"Button", "WMF", 1206, 190, 84, 20, 10, kRadio},
    {"Static", "", 1207, 160, 48, 54, 62, WS_VISIBLE | WS_BORDER},
    {"Button", "&Preview", 1208, 160, 114, 54, 10, kStop | BS_AUTOCHECKBOX},
    {"Button", "&Format", 1209, 160, 48, 54, 50, kGroup},
};

} // namespace

// Sizes are the outermost control edge plus a margin of 6 units: here 244 + 44 + 6 = 294 across
// and 136 + 10 + 6 = 152 down. Document Format alone leaves 4 at the bottom. A control moved
// outwards needs a larger size here, or it is cut off.
const DialogTemplate kFontDialogTemplate = Dialog(294, 152, "Replace Font", kFontItems);
const DialogTemplate kSearchDialogTemplate = Dialog(244, 76, "Search", kSearchItems);
const DialogTemplate kSearchReplaceDialogTemplate = Dialog(250, 102, "Search & Replace", kSearchReplaceItems);
const DialogTemplate kReplaceDialogTemplate = Dialog(224, 44, "Replace", kReplaceItems);
const DialogTemplate kColourDialogTemplate = Dialog(132, 62, "Font color", kColourItems);
const DialogTemplate kBackColourDialogTemplate = Dialog(132, 118, "Background color", kBackColourItems);
const DialogTemplate kDocFormatDialogTemplate = Dialog(276, 76, "Document Format", kDocFormatItems);
const DialogTemplate kDocInfoDialogTemplate = Dialog(292, 170, "Document Info", kDocInfoItems);
const DialogTemplate kParagraphDialogTemplate = Dialog(246, 162, "Paragraph", kParagraphItems);
// Open, Insert, Save and Delete differ in nothing but the caption as far as the template goes.
// Whether the file must exist is decided by the record's `saving` flag, so a control added for one
// of them appears in all four.
const DialogTemplate kFileOpenDialogTemplate = Dialog(220, 134, "File open", kDocumentFileItems);
const DialogTemplate kInsertFileDialogTemplate = Dialog(220, 134, "Insert File", kDocumentFileItems);
const DialogTemplate kSaveFileDialogTemplate = Dialog(220, 134, "Save File", kDocumentFileItems);
const DialogTemplate kDeleteFileDialogTemplate = Dialog(220, 134, "Delete file", kDocumentFileItems);
const DialogTemplate kInsertPictureDialogTemplate = Dialog(220, 134, "Insert picture", kPictureFileItems);
const DialogTemplate kSparePictureDialogTemplate = Dialog(220, 134, "Insert Picture", kPictureFileItems);


} // namespace kw::rtc
