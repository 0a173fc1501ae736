/*
 * Checks the loaded library from the outside: the window classes it registers, the procedures and
 * script functions it exports, and the strings, dialogs, menu and bitmaps in its resources. The
 * fixture supplies library_, the module handle used for the lookups, and parent_, the window that
 * child windows are made in. One class table drives the registration, second registration and
 * unload tests, so a row added there is checked in all three. The tests that unload the library
 * clear library_ straight after FreeLibrary, because the handle means nothing from then on.
 */
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "richtext/control/library.h"
#include "richtext/control/tests/control_fixture.h"
#include "win16/handles.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

using Library = ControlDesk;

// The values expected in a class's WNDCLASS. A style of 0 leaves the exact style open, so that
// only the CS_GLOBALCLASS bit is required. The cursor flag tells whether the class has a cursor,
// not which one.
struct ClassCase {
    const char* name;
    UINT style;
    int windowExtra;
    bool cursor;
};
// The control's classes, then the engine's.
constexpr ClassCase kClasses[] = {
    {"KWRTC60", CS_GLOBALCLASS | CS_DBLCLKS, 6, true},
    {"IXRTF", CS_GLOBALCLASS, 2, false},
    {"KW60IconBar", CS_GLOBALCLASS | CS_DBLCLKS, 2, true},
    {"KW60ToolsRuler", CS_GLOBALCLASS | CS_DBLCLKS, 2, true},
    {"KW60ToolsStatus", CS_GLOBALCLASS, 2, true},
    {"KW60ToolsPane", CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 2, false},
    {"KW60ToolsButton", CS_GLOBALCLASS, 2, true},
    {"KW60ToolsTab", CS_GLOBALCLASS, 2, true},
    {"KW60RichTextEdit", 0, 2, true},
    {"KW60Preview", 0, 4, true},
    {"KW60PreviewMonitor", 0, 4, true},
    {"KW60ProtectEdit", 0, 2, true},
};

// Each class is looked up with instance 0 and not with the library's handle; the hInstance that
// comes back then shows which module owns it.
TEST_F(Library, LoadingRegistersEveryClassAndLoadsTheSplitCursors) {
    for (const ClassCase& c : kClasses) {
        WNDCLASS wc{};
        ASSERT_TRUE(GetClassInfo(0, c.name, &wc)) << c.name;
        // KW60Preview has 0 in the table and skips this check, while KWRTC60 must have exactly
        // CS_GLOBALCLASS | CS_DBLCLKS, with no further bit.
        if (c.style) {
            EXPECT_EQ(wc.style, c.style) << c.name;
        }
        EXPECT_TRUE(wc.style & CS_GLOBALCLASS) << c.name;
        EXPECT_EQ(wc.cbWndExtra, c.windowExtra) << c.name;
        EXPECT_EQ(wc.hCursor != 0, c.cursor) << c.name;
        EXPECT_EQ(wc.hInstance, library_) << c.name;
    }
    const RtcLibraryData& lib = RtcLibrary();
    EXPECT_EQ(lib.libraryInstance, library_);
    EXPECT_NE(lib.splitH, 0);
    EXPECT_NE(lib.splitV, 0);
    EXPECT_NE(lib.splitX, 0);
    // Two valid handles could still be one cursor loaded twice, so the horizontal and vertical
    // ones must differ.
    EXPECT_NE(lib.splitH, lib.splitV);
    // The stored width is one pixel less than the system's scroll bar: a bar of 17 pixels gives
    // 16.
    EXPECT_EQ(lib.vScrollWidth, GetSystemMetrics(SM_CXVSCROLL) - 1);
}

// The second call gets the handle of another loaded module. If it registered anything again or
// overwrote the shared data, that other handle would show up in libraryInstance or in a class's
// hInstance. With the library's own handle such a change could not be seen.
TEST_F(Library, ASecondRegistrationChangesNothing) {
    const HINSTANCE other = LoadLibrary("KWVM60W.DLL");
    // LoadLibrary reports failure with a value below 32, so 0 is not the only error to rule out.
    ASSERT_GE(other, 32);
    // The answer is still 1: a repeated registration counts as success, not as an error.
    EXPECT_EQ(RtcRegisterClasses(other), 1);
    EXPECT_EQ(RtcLibrary().libraryInstance, library_);
    for (const ClassCase& c : kClasses) {
        WNDCLASS wc{};
        ASSERT_TRUE(GetClassInfo(0, c.name, &wc)) << c.name;
        EXPECT_EQ(wc.hInstance, library_) << c.name;
    }
    // Gives back the reference taken by LoadLibrary above; library_ stays loaded.
    FreeLibrary(other);
}

// The test needs the fixture's reference to be the last one, since a module stays in memory until
// its count reaches zero. The classes are global, but they still have to go with the module that
// registered them.
TEST_F(Library, TheLastFreeLeavesNoClass) {
    FreeLibrary(library_);
    library_ = 0;
    for (const ClassCase& c : kClasses) {
        WNDCLASS wc{};
        EXPECT_FALSE(GetClassInfo(0, c.name, &wc)) << c.name;
    }
}

// The handles are copied before the unload because the library's own fields are expected to be 0
// afterwards. lib is a reference, so the closing checks read the live record and not an earlier
// copy of it.
TEST_F(Library, TheLastFreeDestroysTheSplitCursors) {
    const RtcLibraryData& lib = RtcLibrary();
    const HCURSOR split[] = {lib.splitH, lib.splitV, lib.splitX};
    // Without this check a handle that never was a cursor would pass as freed later on.
    for (HCURSOR c : split) ASSERT_EQ(ext::KindOf(c), ext::HandleKind::Cursor);
    FreeLibrary(library_);
    library_ = 0;
    for (HCURSOR c : split) EXPECT_EQ(ext::KindOf(c), ext::HandleKind::Free) << c;
    EXPECT_EQ(lib.splitH, 0);
    EXPECT_EQ(lib.splitV, 0);
    EXPECT_EQ(lib.splitX, 0);
}

// Made outside a control, with no record or parent of their kind, the tool windows still live
// and die as windows: their title is kept and they leave nothing behind.
TEST_F(Library, TheToolWindowsLiveOutsideAControl) {
    for (const char* name : {"KW60IconBar", "KW60ToolsRuler", "KW60ToolsButton", "KW60ToolsTab"}) {
        const HWND w =
            CreateWindow(name, "strip", WS_CHILD | WS_VISIBLE, 0, 0, 50, 16, *parent_, 5, library_, nullptr);
        ASSERT_NE(w, 0) << name;
        char text[16] = {};
        // WM_GETTEXT answers with the number of characters copied, without the ending NUL: 5 for
        // "strip".
        EXPECT_EQ(SendMessage(w, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text)), 5) << name;
        DestroyWindow(w);
    }
}

// Each class runs on the procedure that the library exports under the class's procedure name.
TEST_F(Library, EachClassRunsOnItsExportedProcedure) {
    struct Case {
        const char* className;
        const char* procedure;
    } const cases[] = {
        {"KWRTC60", "RTC_WNDPROC"},
        {"IXRTF", "RTFWNDFN"},
        {"KW60IconBar", "VXICONBARWNDFN"},
        {"KW60ToolsRuler", "RULERWNDFN"},
        {"KW60ToolsStatus", "STATUSWNDFN"},
        {"KW60ToolsPane", "PANEWNDFN"},
        {"KW60ToolsButton", "BUTTON3WNDFN"},
        {"KW60ToolsTab", "TABWNDFN"},
        {"KW60RichTextEdit", "VELLUMIXWNDFN"},
        {"KW60Preview", "VXPREVIEWWNDFN"},
        {"KW60PreviewMonitor", "VXPREVIEWMONITORWNDFN"},
        {"KW60ProtectEdit", "PROTECTEDITPROC"},
    };
    for (const Case& c : cases) {
        WNDCLASS wc{};
        ASSERT_TRUE(GetClassInfo(0, c.className, &wc)) << c.className;
        const FARPROC exported = GetProcAddress(library_, c.procedure);
        // This has to stop the test first, since a null export and a null class procedure would
        // compare equal below.
        ASSERT_NE(exported, nullptr) << c.procedure;
        EXPECT_EQ(reinterpret_cast<FARPROC>(wc.lpfnWndProc), exported) << c.className;
    }
}

// The procedures, dialog entry points and callbacks that callers bind by name.
TEST_F(Library, EveryEntryPointIsExportedByName) {
    // Only the presence of each name is checked; nothing is called through the addresses. The list
    // goes beyond the procedures of the registered classes, with dialog procedures, update
    // callbacks and font enumeration callbacks.
    for (const char* name :
         {"RTC_WNDPROC", "RTFWNDFN", "BUTTON3WNDFN", "RULERWNDFN", "TABWNDFN", "VXICONBARWNDFN",
          "VXICONNAMECOMBOWNDFN", "VXICONNAMELISTWNDFN", "VXICONSIZECOMBOWNDFN", "PANEWNDFN", "STATUSWNDFN",
          "VXPREVIEWWNDFN", "VXPREVIEWMONITORWNDFN", "VXPREVIEWEDITWNDFN", "VXPREVIEWPANELWNDFN", "PRINTERABORTPROC",
          "PRINTERDLGPROC", "RTC_PRTABORTDLG", "RTC_PRTABORTPROC", "RTC_DLGGENERALPROC", "RTC_DLGPRINTSPECPROC",
          "RTC_DLGIFPROC", "RTC_DLGCOMPUTEPROC", "RTC_DLGSELECTEDTEXTPROC", "RTC_DLGBITMAPPROC", "RTC_GENERALUPDATE",
          "RTC_PROPPTRUPDATE", "RTC_UTILPROPFONTUPDATE", "RTC_PRINTSPECUPDATE", "RTC_IFUPDATE", "RTC_COMPUTEUPDATE",
          "RTC_SELECTEDTEXTUPDATE", "RTC_BITMAPUPDATE", "FONTDIALOGBOX", "FONTDLGPROC", "PARAGRAPHDIALOGBOX",
          "PARAGRAPHDLGPROC", "COLORDIALOGBOX", "COLORDLGPROC", "ENUMFUNCFONTS", "ENUMFUNCSIZES", "ENUMFUNCFONTSX",
          "VELLUMIXVERSION", "WEP"})
        EXPECT_NE(GetProcAddress(library_, name), nullptr) << name;
}

// Scripts bind the functions by their own spelling; the library holds them in upper case.
TEST_F(Library, EveryScriptAndAttributeFunctionResolvesInAnyCase) {
    std::vector<std::string> names = {
        "rtcSelectText", "rtcSelectTextAll", "rtcSelectTextLine", "rtcSelectTextWord", "rtcSelectedColumn",
        "rtcSelectedLength", "rtcSelectedLine", "rtcSelectedPage", "rtcSelectedStart", "rtcSelectedText",
        "rtcPosition", "rtcLineCount", "rtcLineLength", "rtcTextLine", "rtcPageCount", "rtcReplaceText",
        "rtcGetAlignment", "rtcSetAlignment", "rtcGetSpacing", "rtcSetSpacing", "rtcGetParagraphSetting",
        "rtcSetParagraphSetting", "rtcGetTextColor", "rtcSetTextColor", "rtcGetText", "rtcSetTextStyle", "rtcCut",
        "rtcCopy", "rtcClear", "rtcPaste", "rtcCanUndo", "rtcUndo", "rtcFind", "rtcFindNext", "rtcCopyRTF",
        "rtcPasteRTF", "rtcInputFieldChangeData", "rtcInputFieldGetData", "rtcInputFieldDeleteCurrent",
        "rtcInputFieldCurrentName", "rtcInputFieldInsert", "rtcInputFieldLocate", "rtcInsertDocument",
        "rtcInsertPicture", "rtcSaveDocument", "rtcIsPreview", "rtcPreview", "rtcPrint", "rtcShowHeadFoot",
        "rtcScroll", "rtcScrollNextPage", "rtcScrollPriorPage", "rtcScrollNextRow", "rtcScrollPriorRow",
        "rtcScrollToRow", "rtcgfShareData"};
    // The counts guard the table itself: a name lost in an edit would otherwise just go untested.
    ASSERT_EQ(names.size(), 56u);
    const char* attributes[] = {"Pointer",          "HScrollBar",          "VScrollBar",
                                "BackColor",        "Modified",            "WordWrap",
                                "PictureFrame",     "ReturnsVisible",      "SpacesVisible",
                                "TabsVisible",      "InputFieldBackColor", "InputFieldsVisible",
                                "InputFieldNamesVisible", "RulerBar",      "TabBar",
                                "ToolBar",          "HeaderFooter",        "PopMenu",
                                "UndoDepth",        "MarginLeft",          "MarginTop",
                                "MarginRight",      "MarginBottom",        "DocumentName",
                                "DisplayOnly",      "Unit"};
    // Each attribute gives two names, so "Unit" becomes rtc_attrUnitGet and rtc_attrUnitSet, and
    // the 26 attributes add 52 names to the 56 functions.
    for (const char* attribute : attributes)
        for (const char* way : {"Get", "Set"}) names.push_back(std::string("rtc_attr") + attribute + way);
    ASSERT_EQ(names.size(), 56u + 52u);
    for (const std::string& name : names) {
        std::string upper = name;
        // The inner cast matters because toupper is undefined for a negative char value.
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        const FARPROC exported = GetProcAddress(library_, upper.c_str());
        EXPECT_NE(exported, nullptr) << upper;
        // Both spellings must lead to the same address: rtcCut has to resolve to what RTCCUT
        // gives. Since a missing export gives null for both, the check above is needed as well.
        EXPECT_EQ(GetProcAddress(library_, name.c_str()), exported) << name;
    }
}

// The texts are compared to the last character, because several end in a blank that separates them
// from what is appended, as "Load: " does. Some hold printf fields such as %ld, whose number and
// type must suit the arguments that go with them.
TEST_F(Library, TheStringTablesHoldEveryText) {
    struct Case {
        UINT id;
        const char* text;
    } const cases[] = {
        {20, "Load: "},
        {21, "Save: "},
        {25, "Paginate: "},
        {27, "Page "},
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
        {520, "Select a File Name"},
        {521, "Rich Text Format(.rtf)\t*.rtf\tText Files(.txt)\t*.txt\t\t"},
        {522, "Name chosen is a duplicate of existing column/computed column name."},
        {523, "No name has been entered."},
        {524, "Preparing page %ld of %ld."},
        {525, "Print: %s on %s"},
        {526, "Preparing page %ld of %ld.  Copy %d."},
        {527, "Default"},
        {528, "Portrait"},
        {529, "Landscape"},
        {531, "RichTextDocument"},
        {532, "Printing"},
        {533, "Column: "},
        {534, "Bitmap Selected "},
        {535, "All Selected "},
        {536, "Nothing Selected "},
        {537, "Text Selected "},
        {538, "RichText Error"},
        {539, "Cannot insert a document into an input field"},
        // The first and last paper size, the first and last paper source, and the unknown code.
        {3660, "Letter 8 1/2 x 11 in"},
        {3700, "German Legal Fanfold 8 1/2 x 13 in"},
        {3702, "Unknown - %d"},
        {3704, "Upper Tray"},
        {3715, "Cassette"},
    };
    for (const Case& c : cases) {
        char text[96] = {};
        // LoadString answers with the length it copied and with 0 for a missing string, so a text
        // cut short by the buffer would show here too.
        EXPECT_EQ(LoadString(library_, c.id, text, sizeof text), static_cast<int>(std::strlen(c.text))) << c.id;
        EXPECT_STREQ(text, c.text) << c.id;
    }
    // The range has 56 numbers and exactly two gaps, 3701 and 3703, one on each side of the text
    // for an unknown code at 3702. A string that turns up in a gap fails the test just as a
    // missing one does.
    for (UINT id = 3660; id <= 3715; ++id) {
        char text[64] = {};
        const bool expected = id != 3701 && id != 3703;
        EXPECT_EQ(LoadString(library_, id, text, sizeof text) > 0, expected) << id;
    }
}

// File open sits at 1400: 200 is the engine's style dialog in the same module.
TEST_F(Library, TheResourcesHoldEveryDialogMenuAndBitmap) {
    for (uint16_t id : {100, 200, 201, 300, 400, 600, 700, 800, 900, 1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007,
                        1100, 1200, 1300, 1400, 1500, 1600, 1800, 1900})
        EXPECT_NE(ext::FindResourceRecord(library_, RT_DIALOG, MAKEINTRESOURCE(id)), nullptr) << "dialog " << id;
    EXPECT_NE(ext::FindResourceRecord(library_, RT_MENU, MAKEINTRESOURCE(300)), nullptr);
    // The bitmaps lie in two ranges, 1 to 40 and 60 to 65, which makes 46; the numbers between are
    // not asked for.
    std::vector<int> bitmaps;
    for (int id = 1; id <= 40; ++id) bitmaps.push_back(id);
    for (int id = 60; id <= 65; ++id) bitmaps.push_back(id);
    for (int id : bitmaps) {
        const HBITMAP bitmap = LoadBitmap(library_, MAKEINTRESOURCE(id));
        EXPECT_NE(bitmap, 0) << "bitmap " << id;
        // LoadBitmap creates an object that the caller has to delete. The test goes on after a
        // failed EXPECT, so the handle can be 0 here.
        if (bitmap) DeleteObject(bitmap);
    }
}

} // namespace
} // namespace kw::rtc::test
