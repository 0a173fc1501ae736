// The library's descriptor for the module loader: its exports, resources, start and end.
#include <vector>

#include "richtext/control/control_record.h"
#include "richtext/control/dialogs/colour_dialog.h"
#include "richtext/control/dialogs/dialog_templates.h"
#include "richtext/control/dialogs/file_dialogs.h"
#include "richtext/control/dialogs/font_dialog.h"
#include "richtext/control/dialogs/paragraph_dialog.h"
#include "richtext/control/iconbar/icon_bar.h"
#include "richtext/control/library.h"
#include "richtext/control/pane_windows.h"
#include "richtext/control/print_document.h"
#include "richtext/control/property_sheets.h"
#include "richtext/control/script_exports.h"
#include "richtext/control/tools/ruler.h"
#include "richtext/control/tools/tab_bar.h"
#include "richtext/control/tools/tool_button.h"
#include "richtext/engine/classes.h"
#include "richtext/engine/dialog_editor.h"
#include "richtext/engine/dialog_resources.h"
#include "richtext/engine/engine_window.h"
#include "richtext/engine/services_print.h"
#include "richtext/files/rtf/rtf_protocol.h"
#include "richtext/print/preview/preview.h"
#include "richtext/store/font_table.h"
#include "richtext/store/module_data.h"
#include "win16/win16.h"

#include "kwrtc60w_resources.h"

namespace kw::rtc {
namespace {

using win16::FARPROC;

// Turns a function of whatever signature into the one pointer type that the export rows hold. The
// cast drops the signature, so the compiler cannot notice a row whose function has changed its
// parameters. Whoever fetches a function from the table has to cast it back to its real type
// before calling it.
template <class F> FARPROC Proc(F f) {
    return reinterpret_cast<FARPROC>(f);
}

// Each row ties a name to a number and a function. The numbers are written out and not counted
// from the position: 406 is followed by 409, and from RTC_WNDPROC on they are all 0. A row can
// therefore be inserted without renumbering the others. The names are plain text, so renaming a
// function in the code leaves its exported name as it was until the text here is changed too. The
// window procedures of the classes in kRtcClasses are all listed here as well, so a new class with
// its own procedure normally needs a row in both tables.
const KwExport kWindowExports[] = {
    {"VELLUMIXINFO", 401, Proc(VELLUMIXINFO)},
    {"VELLUMIXSTYLE", 402, Proc(VELLUMIXSTYLE)},
    {"VELLUMIXFLAGS", 403, Proc(VELLUMIXFLAGS)},
    {"VELLUMIXWNDFN", 404, Proc(VELLUMIXWNDFN)},
    {"VELLUMIXDLGFN", 405, Proc(VELLUMIXDLGFN)},
    {"PROTECTEDITPROC", 406, Proc(PROTECTEDITPROC)},
    {"VELLUMIXVERSION", 409, Proc(VELLUMIXVERSION)},
    {"GRAYOUTPUTFUNC", 410, Proc(GRAYOUTPUTFUNC)},
    {"PAGINATEFUNC", 412, Proc(PAGINATEFUNC)},
    {"ENUMFUNCFONTSX", 421, Proc(ENUMFUNCFONTSX)},
    {"PRINTERABORTPROC", 430, Proc(PRINTERABORTPROC)},
    {"PRINTERDLGPROC", 431, Proc(PRINTERDLGPROC)},
    {"RTC_WNDPROC", 0, Proc(RTC_WNDPROC)},
    {"RTC_PRTABORTDLG", 0, Proc(RTC_PRTABORTDLG)},
    {"RTC_PRTABORTPROC", 0, Proc(RTC_PRTABORTPROC)},
    {"RTFWNDFN", 0, Proc(RTFWNDFN)},
    {"PANEWNDFN", 0, Proc(PANEWNDFN)},
    {"STATUSWNDFN", 0, Proc(STATUSWNDFN)},
    {"VXPREVIEWWNDFN", 0, Proc(VXPREVIEWWNDFN)},
    {"VXPREVIEWMONITORWNDFN", 0, Proc(VXPREVIEWMONITORWNDFN)},
    {"VXPREVIEWEDITWNDFN", 0, Proc(VXPREVIEWEDITWNDFN)},
    {"VXPREVIEWPANELWNDFN", 0, Proc(VXPREVIEWPANELWNDFN)},
    {"COLORDIALOGBOX", 0, Proc(COLORDIALOGBOX)},
    {"COLORDLGPROC", 0, Proc(COLORDLGPROC)},
    {"FONTDIALOGBOX", 0, Proc(FONTDIALOGBOX)},
    {"FONTDLGPROC", 0, Proc(FONTDLGPROC)},
    {"ENUMFUNCFONTS", 0, Proc(ENUMFUNCFONTS)},
    {"ENUMFUNCSIZES", 0, Proc(ENUMFUNCSIZES)},
    {"PARAGRAPHDIALOGBOX", 0, Proc(PARAGRAPHDIALOGBOX)},
    {"PARAGRAPHDLGPROC", 0, Proc(PARAGRAPHDLGPROC)},
    {"RULERWNDFN", 0, Proc(RULERWNDFN)},
    {"TABWNDFN", 0, Proc(TABWNDFN)},
    {"BUTTON3WNDFN", 0, Proc(BUTTON3WNDFN)},
    {"VXICONBARWNDFN", 0, Proc(VXICONBARWNDFN)},
    {"VXICONNAMECOMBOWNDFN", 0, Proc(VXICONNAMECOMBOWNDFN)},
    {"VXICONSIZECOMBOWNDFN", 0, Proc(VXICONSIZECOMBOWNDFN)},
    {"VXICONNAMELISTWNDFN", 0, Proc(VXICONNAMELISTWNDFN)},
    {"WEP", 0, Proc(WEP)},
};

// A text is known by its id and not by its place, which is why 51 can follow 62 and why 54 and 55
// can hold the same extension. Trailing spaces are part of the text. The format marks have to
// match the arguments of the code that fills them in: 526 takes two long values and then an int,
// so changing a mark here means changing that code too. In 521 labels and patterns alternate,
// parted by tabs, and two tabs end the list, so a new file type needs both its label and its
// pattern before that end.
const win16::ext::StringResource kStrings[] = {
    {20, "Load: "},
    {21, "Save: "},
    {22, "Format: "},
    {24, "Field: "},
    {25, "Paginate: "},
    {27, "Page "},
    {28, "File copy: "},
    {29, "Printeradjustment: "},
    {32, "Copy: "},
    {33, "Insert: "},
    {34, "Print Page %u of"},
    {35, "'%s'"},
    {36, "to %s "},
    {37, "Vellumix"},
    {53, ".VLX"},
    {54, ".TXT"},
    {55, ".TXT"},
    {56, ".RTF"},
    {57, ".BMP"},
    {58, ".PCX"},
    {59, ".GIF"},
    {60, ".TIF"},
    {61, ".TGA"},
    {62, ".WMF"},
    {51, "AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz\xC4\xE4\xD6\xF6\xDC\x81\x45"},
    {520, "Select a File Name"},
    {521, "Rich Text Format(.rtf)\t*.rtf\tText Files(.txt)\t*.txt\t\t"},
    {524, "Preparing page %ld of %ld."},
    {525, "Print: %s on %s"},
    {526, "Preparing page %ld of %ld.  Copy %d."},
    {531, "RichTextDocument"},
    {532, "Printing"},
    {533, "Column: "},
    {534, "Bitmap Selected "},
    {535, "All Selected "},
    {536, "Nothing Selected "},
    {537, "Text Selected "},
    {538, "RichText Error"},
    {539, "Cannot insert a document into an input field"},
};

// Rows appear in the menu in this order, each with its flags, command id and text; a separator has
// id 0 and no text. Cut, Copy, Paste and Clear start greyed and stay so until code enables them,
// while Properties and Insert File can be chosen from the start. The ampersand marks the access
// key, and the six in use (R, I, T, O, A, E) are all different, so a new item should take another
// letter.
const win16::ext::MenuTemplateItem kPopupItems[] = {
    {0, 307, "P&roperties..."},        {win16::MF_SEPARATOR, 0, nullptr}, {0, 311, "&Insert File..."},
    {win16::MF_SEPARATOR, 0, nullptr}, {win16::MF_GRAYED, 303, "Cu&t"},   {win16::MF_GRAYED, 304, "C&opy"},
    {win16::MF_GRAYED, 305, "P&aste"}, {win16::MF_GRAYED, 302, "Cl&ear"},
};
// The commands sit one level down, under a single popup, because the top level of a loaded menu is
// a menu bar; code that wants to show them as a floating menu takes the first submenu. The row
// count is computed from the array, now 8 with the separators, so rows added above are picked up
// without a change here.
const win16::ext::MenuTemplateItem kMenuItems[] = {
    {win16::MF_POPUP, 0, "RichText", kPopupItems, sizeof kPopupItems / sizeof kPopupItems[0]},
};
// The 1 is the number of top-level rows and is written by hand, so a second top-level popup needs
// it raised.
const win16::ext::MenuTemplate kControlMenuTemplate = {kMenuItems, 1};

// A row takes one of three shapes. A bitmap gives its bytes and their size, a dialog or menu gives
// null and 0 followed by a pointer to its template, and a cursor gives only its type and name. Ids
// need to be unique only within a type: bitmap 10 and cursor 10 are both present. Bitmaps numbered
// from a first constant depend on their offset; for the preview, 0 and 1 are the previous-page
// picture and its disabled form, 2 and 3 the same for the next page. The three split cursors carry
// the names that RtcLibInit loads.
const win16::ext::ResourceRecord kResources[] = {
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(kTabMarkBitmap), kw_res_tab_mark_bmp,
     sizeof kw_res_tab_mark_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(kBreakMarkBitmap), kw_res_line_break_mark_bmp,
     sizeof kw_res_line_break_mark_bmp},
    {win16::RT_DIALOG, win16::MAKEINTRESOURCE(kStyleDialog), nullptr, 0, &kStyleDialogTemplate},
    {win16::RT_DIALOG, win16::MAKEINTRESOURCE(kPrintDialog), nullptr, 0, &kPrintDialogTemplate},
    {win16::RT_DIALOG, win16::MAKEINTRESOURCE(kPreviewPanelDialog), nullptr, 0, &kPreviewPanelTemplate},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(kPreviewBitmapFirst), kw_res_page_previous_bmp,
     sizeof kw_res_page_previous_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(kPreviewBitmapFirst + 1), kw_res_page_previous_disabled_bmp,
     sizeof kw_res_page_previous_disabled_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(kPreviewBitmapFirst + 2), kw_res_page_next_bmp,
     sizeof kw_res_page_next_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(kPreviewBitmapFirst + 3), kw_res_page_next_disabled_bmp,
     sizeof kw_res_page_next_disabled_bmp},
    {win16::RT_MENU, win16::MAKEINTRESOURCE(kControlMenu), nullptr, 0, &kControlMenuTemplate},
    // The icon bar's pictures, in the order of its bars' parts.
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(1), kw_res_iconbar_align_left_bmp, sizeof kw_res_iconbar_align_left_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(2), kw_res_iconbar_align_centre_bmp, sizeof kw_res_iconbar_align_centre_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(3), kw_res_iconbar_align_right_bmp, sizeof kw_res_iconbar_align_right_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(4), kw_res_iconbar_align_justify_bmp, sizeof kw_res_iconbar_align_justify_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(5), kw_res_iconbar_style_bold_bmp, sizeof kw_res_iconbar_style_bold_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(6), kw_res_iconbar_style_italic_bmp, sizeof kw_res_iconbar_style_italic_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(7), kw_res_iconbar_style_underline_bmp, sizeof kw_res_iconbar_style_underline_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(8), kw_res_iconbar_style_strike_bmp, sizeof kw_res_iconbar_style_strike_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(9), kw_res_iconbar_spacing_single_bmp, sizeof kw_res_iconbar_spacing_single_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(10), kw_res_iconbar_spacing_half_bmp, sizeof kw_res_iconbar_spacing_half_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(11), kw_res_iconbar_spacing_double_bmp, sizeof kw_res_iconbar_spacing_double_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(12), kw_res_iconbar_script_super_bmp, sizeof kw_res_iconbar_script_super_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(13), kw_res_iconbar_script_sub_bmp, sizeof kw_res_iconbar_script_sub_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(14), kw_res_iconbar_tab_left_bmp, sizeof kw_res_iconbar_tab_left_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(15), kw_res_iconbar_tab_right_bmp, sizeof kw_res_iconbar_tab_right_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(16), kw_res_iconbar_tab_decimal_bmp, sizeof kw_res_iconbar_tab_decimal_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(17), kw_res_iconbar_tab_centre_bmp, sizeof kw_res_iconbar_tab_centre_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(18), kw_res_iconbar_marks_bmp, sizeof kw_res_iconbar_marks_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(19), kw_res_iconbar_colour_bmp, sizeof kw_res_iconbar_colour_bmp},
    // The editor dialogs, their face-type icons with masks and their tab kinds.
    {win16::RT_DIALOG, win16::MAKEINTRESOURCE(kFontDialog), nullptr, 0, &kFontDialogTemplate},
    {win16::RT_DIALOG, win16::MAKEINTRESOURCE(kSearchDialog), nullptr, 0, &kSearchDialogTemplate},
    {win16::RT_DIALOG, win16::MAKEINTRESOURCE(kSearchReplaceDialog), nullptr, 0, &kSearchReplaceDialogTemplate},
    {win16::RT_DIALOG, win16::MAKEINTRESOURCE(kReplaceDialog), nullptr, 0, &kReplaceDialogTemplate},
    {win16::RT_DIALOG, win16::MAKEINTRESOURCE(kColourDialog), nullptr, 0, &kColourDialogTemplate},
    {win16::RT_DIALOG, win16::MAKEINTRESOURCE(kDocFormatDialog), nullptr, 0, &kDocFormatDialogTemplate},
    {win16::RT_DIALOG, win16::MAKEINTRESOURCE(kDocInfoDialog), nullptr, 0, &kDocInfoDialogTemplate},
    {win16::RT_DIALOG, win16::MAKEINTRESOURCE(kBackColourDialog), nullptr, 0, &kBackColourDialogTemplate},
    {win16::RT_DIALOG, win16::MAKEINTRESOURCE(kParagraphDialog), nullptr, 0, &kParagraphDialogTemplate},
    {win16::RT_DIALOG, win16::MAKEINTRESOURCE(kPrintAbortDialog), nullptr, 0, &kPrintAbortDialogTemplate},
    {win16::RT_DIALOG, win16::MAKEINTRESOURCE(kFileOpenDialog), nullptr, 0, &kFileOpenDialogTemplate},
    {win16::RT_DIALOG, win16::MAKEINTRESOURCE(kInsertFileDialog), nullptr, 0, &kInsertFileDialogTemplate},
    {win16::RT_DIALOG, win16::MAKEINTRESOURCE(kSaveFileDialog), nullptr, 0, &kSaveFileDialogTemplate},
    {win16::RT_DIALOG, win16::MAKEINTRESOURCE(kDeleteFileDialog), nullptr, 0, &kDeleteFileDialogTemplate},
    {win16::RT_DIALOG, win16::MAKEINTRESOURCE(kInsertPictureDialog), nullptr, 0, &kInsertPictureDialogTemplate},
    {win16::RT_DIALOG, win16::MAKEINTRESOURCE(kSparePictureDialog), nullptr, 0, &kSparePictureDialogTemplate},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(20), kw_res_face_truetype_bmp, sizeof kw_res_face_truetype_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(21), kw_res_face_device_bmp, sizeof kw_res_face_device_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(22), kw_res_face_truetype_mask_bmp, sizeof kw_res_face_truetype_mask_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(23), kw_res_face_device_mask_bmp, sizeof kw_res_face_device_mask_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(24), kw_res_face_display_bmp, sizeof kw_res_face_display_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(25), kw_res_face_display_mask_bmp, sizeof kw_res_face_display_mask_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(26), kw_res_tab_left_bmp, sizeof kw_res_tab_left_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(27), kw_res_tab_right_bmp, sizeof kw_res_tab_right_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(28), kw_res_tab_decimal_bmp, sizeof kw_res_tab_decimal_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(29), kw_res_tab_centre_bmp, sizeof kw_res_tab_centre_bmp},
    // The tab-stop bar's markers and its default tab mark.
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(kTabBarFirstBitmap + 0), kw_res_tabbar_stop_left_bmp,
     sizeof kw_res_tabbar_stop_left_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(kTabBarFirstBitmap + 1), kw_res_tabbar_stop_right_bmp,
     sizeof kw_res_tabbar_stop_right_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(kTabBarFirstBitmap + 2), kw_res_tabbar_stop_decimal_bmp,
     sizeof kw_res_tabbar_stop_decimal_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(kTabBarFirstBitmap + 3), kw_res_tabbar_stop_centre_bmp,
     sizeof kw_res_tabbar_stop_centre_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(kTabBarFirstBitmap + 4), kw_res_tabbar_column_bmp,
     sizeof kw_res_tabbar_column_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(kTabBarFirstBitmap + 5), kw_res_tabbar_bracket_left_bmp,
     sizeof kw_res_tabbar_bracket_left_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(kTabBarFirstBitmap + 6), kw_res_tabbar_bracket_right_bmp,
     sizeof kw_res_tabbar_bracket_right_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(kTabBarFirstBitmap + 7), kw_res_tabbar_indent_left_bmp,
     sizeof kw_res_tabbar_indent_left_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(kTabBarFirstBitmap + 8), kw_res_tabbar_indent_right_bmp,
     sizeof kw_res_tabbar_indent_right_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(kTabBarFirstBitmap + 9), kw_res_tabbar_indent_first_bmp,
     sizeof kw_res_tabbar_indent_first_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(kTabBarFirstBitmap + 10), kw_res_tabbar_default_mark_bmp,
     sizeof kw_res_tabbar_default_mark_bmp},
    // The margin cursor, the cursors of the frame handles and the pane's split cursors; the
    // stand-in draws no cursor image.
    {win16::RT_CURSOR, win16::MAKEINTRESOURCE(10)},
    {win16::RT_CURSOR, win16::MAKEINTRESOURCE(11)},
    {win16::RT_CURSOR, win16::MAKEINTRESOURCE(12)},
    {win16::RT_CURSOR, win16::MAKEINTRESOURCE(13)},
    {win16::RT_CURSOR, win16::MAKEINTRESOURCE(14)},
    {win16::RT_CURSOR, win16::MAKEINTRESOURCE(15)},
    {win16::RT_CURSOR, "SPLITH_CURSOR"},
    {win16::RT_CURSOR, "SPLITV_CURSOR"},
    {win16::RT_CURSOR, "SPLITX_CURSOR"},
};

// Joins the exports of this table with those of the script functions and the property sheets. The
// list is built on the first call and not changed afterwards, so the address of its data stays
// valid for the descriptor that keeps it. The rows are copied, but the names inside them are still
// pointers, so the tables they come from have to live as long as the module.
const std::vector<KwExport>& Exports() {
    // The lambda is called on the spot, which lets the list be filled in several steps and still
    // be const.
    static const std::vector<KwExport> all = [] {
        std::vector<KwExport> list(std::begin(kWindowExports), std::end(kWindowExports));
        size_t count = 0;
        // The call sets the count and is a statement of its own for that reason: written inside
        // the insert below, it might run after the count had been read, as the order of arguments
        // is not fixed.
        const KwExport* script = RtcScriptExports(&count);
        list.insert(list.end(), script, script + count);
        // The same count is used again, so the script rows must already be in the list here. The
        // window rows fill places 0 to 37; with 10 script rows, for example, those take 38 to 47
        // and the sheet rows start at 48.
        const KwExport* sheets = RtcSheetExports(&count);
        list.insert(list.end(), sheets, sheets + count);
        return list;
    }();
    return all;
}

// Works like Exports, with one further source: the property sheets' texts follow the 39 above.
// Nothing checks for an id used twice, so a new text must avoid the ids of both tables.
const std::vector<win16::ext::StringResource>& Strings() {
    static const std::vector<win16::ext::StringResource> all = [] {
        std::vector<win16::ext::StringResource> list(std::begin(kStrings), std::end(kStrings));
        size_t count = 0;
        // The sheets' table and its length come from the same call, so texts added there need no
        // change here.
        const win16::ext::StringResource* sheets = RtcSheetStrings(&count);
        list.insert(list.end(), sheets, sheets + count);
        return list;
    }();
    return all;
}

// Also built once and then left alone. The records are copied, but the bitmap bytes and templates
// are not: the copies point at the same static data, which therefore has to outlast the list.
const std::vector<win16::ext::ResourceRecord>& Resources() {
    static const std::vector<win16::ext::ResourceRecord> all = [] {
        std::vector<win16::ext::ResourceRecord> list(std::begin(kResources), std::end(kResources));
        size_t count = 0;
        const win16::ext::ResourceRecord* pages = RtcSheetResources(&count);
        // The property sheets' records go last, after the library's own. A type and id pair used
        // in both tables would appear twice in the list, since nothing here merges them.
        list.insert(list.end(), pages, pages + count);
        return list;
    }();
    return all;
}

} // namespace
} // namespace kw::rtc

// Stands outside the namespace, so the using directive below is what brings the lists and the
// start and end functions into reach. The caller gets a pointer to static data that it must not
// free and that is good only while the module stays loaded.
KW_MODULE_EXPORT const KwModuleDescriptor* kw_module_descriptor() {
    using namespace kw::rtc;
    // The values are matched to the descriptor's members by position alone, so they must keep the
    // order of that struct. Each list function is called twice, once for the address and once for
    // the size; this works because both calls return a reference to the same static list. If one
    // returned a copy, the stored address would point into a list already destroyed. The first
    // call of this function builds all three lists, and later calls return the same descriptor.
    static const KwModuleDescriptor descriptor = {
        kKwModuleAbi,     "KWRTC60W",
        Exports().data(), Exports().size(),
        Strings().data(), Strings().size(),
        Resources().data(), Resources().size(),
        RtcLibMain,       WEP,
        0x2000,
    };
    return &descriptor;
}
