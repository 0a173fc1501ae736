/*
 * Holds the two dialog layouts as constant data: the style dialog, whose control ids VELLUMIXDLGFN
 * uses, and the print progress dialog. The templates point at the item tables and take the item
 * count from the table's size, so a new row needs no other change.
 */
#include "richtext/engine/dialog_resources.h"

#include "richtext/engine/dialog_editor.h"

namespace kw::rtc {
namespace {

using namespace win16;
using win16::ext::DialogItemTemplate;
using win16::ext::DialogTemplate;

// Given to edit fields and buttons; the labels go without the tab stop, so Tab passes over them.
constexpr DWORD kVisibleStop = WS_VISIBLE | WS_TABSTOP;

// The dialog editor's style dialog: the control's id and title.
const DialogItemTemplate kStyleItems[] = {
    {"Static", "&ID:", 0xFFFF, 6, 8, 30, 8, WS_VISIBLE | SS_LEFT},
    {"Edit", "", IDC_STYLEID, 40, 6, 110, 12, kVisibleStop | WS_BORDER | ES_AUTOHSCROLL},
    {"Static", "&Title:", 0xFFFF, 6, 24, 30, 8, WS_VISIBLE | SS_LEFT},
    {"Edit", "", IDC_STYLETITLE, 40, 22, 110, 12, kVisibleStop | WS_BORDER | ES_AUTOHSCROLL},
    {"Button", "OK", IDOK, 40, 42, 50, 14, kVisibleStop | BS_DEFPUSHBUTTON},
    {"Button", "Cancel", IDCANCEL, 100, 42, 50, 14, kVisibleStop | BS_PUSHBUTTON},
};

// The print job's progress dialog: the page, the document's title and the printer.
const DialogItemTemplate kPrintItems[] = {
    {"Static", "", 301, 10, 8, 140, 8, WS_VISIBLE | SS_CENTER},
    {"Static", "", 302, 10, 20, 140, 8, WS_VISIBLE | SS_CENTER},
    {"Static", "", 303, 10, 32, 140, 8, WS_VISIBLE | SS_CENTER},
    {"Button", "Cancel", IDCANCEL, 55, 48, 50, 14, kVisibleStop | BS_DEFPUSHBUTTON},
};

} // namespace

// Has no WS_VISIBLE, unlike the style dialog, so a modeless dialog made from it stays hidden until
// it is shown.
const DialogTemplate kPrintDialogTemplate = {
    WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT,
    40,
    40,
    160,
    68,
    "Print",
    {8, "MS Sans Serif"},
    kPrintItems,
    sizeof kPrintItems / sizeof kPrintItems[0],
};

// The items reach 150 units across and 56 down, inside the 158 by 62 given here; larger items need
// a larger dialog.
const DialogTemplate kStyleDialogTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT,
    30,
    30,
    158,
    62,
    "Vellumix Style",
    {8, "MS Sans Serif"},
    kStyleItems,
    sizeof kStyleItems / sizeof kStyleItems[0],
};

} // namespace kw::rtc
