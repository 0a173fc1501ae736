/*
 * Checks what the library offers to the programs around it: entry points found by name and by
 * ordinal, registered window classes, control data for a dialog editor, and a field editor window
 * that passes certain keys to its owner. The first two tests call the library and read plain data
 * back. The last one creates a real child window, sends it keys, counts what reaches the parent
 * and then looks into the engine the child holds.
 */
#include <cstring>

#include "engine_fixture.h"
#include "richtext/engine/dialog_editor.h"
#include "testkit/input.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

using Exports = EngineDesk;

TEST_F(Exports, TheLibraryExportsItsEntryPointsByNameAndOrdinal) {
    struct Case {
        const char* name;
        uint16_t ordinal;
    } cases[] = {{"VELLUMIXINFO", 401},    {"VELLUMIXSTYLE", 402},  {"VELLUMIXFLAGS", 403},
                 {"vellumixwndfn", 404},   {"VELLUMIXDLGFN", 405},  {"PROTECTEDITPROC", 406},
                 {"VELLUMIXVERSION", 409}, {"GRAYOUTPUTFUNC", 410}, {"PAGINATEFUNC", 412}};
    for (const Case& c : cases) {
        const FARPROC byName = GetProcAddress(library_, c.name);
        EXPECT_NE(byName, nullptr) << c.name;
        // Both lookups must give the same address, so a swapped or shifted ordinal fails even
        // though it still finds some function.
        EXPECT_EQ(GetProcAddress(library_, MAKEINTRESOURCE(c.ordinal)), byName) << c.name;
    }
    auto version = reinterpret_cast<uint32_t (*)()>(GetProcAddress(library_, "VELLUMIXVERSION"));
    EXPECT_EQ(version(), 0x000400DFu);
    for (const char* cls : {kEngineClass, kProtectEditClass, kPreviewClass, kPreviewMonitorClass}) {
        WNDCLASS wc{};
        EXPECT_TRUE(GetClassInfo(0, cls, &wc)) << cls;
    }
    WNDCLASS wc{};
    GetClassInfo(0, kEngineClass, &wc);
    EXPECT_EQ(wc.style, 0x4028);
    EXPECT_EQ(wc.cbWndExtra, 2);
}

TEST_F(Exports, TheDialogEditorGetsTheControlInformation) {
    HGLOBAL h = VELLUMIXINFO();
    // The block belongs to the caller from here on, which is why the test unlocks and frees it at
    // the end.
    ASSERT_NE(h, 0);
    EXPECT_EQ(GlobalSize(h), 512u);
    const auto* info = static_cast<const CTLINFO*>(GlobalLock(h));
    // The unary plus hands EXPECT_EQ a plain value instead of a reference to the structure's
    // field.
    EXPECT_EQ(+info->wVersion, 100);
    EXPECT_EQ(+info->wCtlTypes, 1);
    EXPECT_STREQ(info->szClass, "Vellumix");
    EXPECT_STREQ(info->szTitle, "Vellumix Control");
    EXPECT_EQ(+info->Type[0].dwStyle, 0x52B00090u);
    EXPECT_EQ(+info->Type[0].wWidth, 33);
    EXPECT_STREQ(info->Type[0].szDescr, "Vellumix");
    GlobalUnlock(h);
    GlobalFree(h);
    // Filled beforehand, so the empty result below proves that the call wrote to the buffer.
    char flags[8] = "junk";
    EXPECT_EQ(VELLUMIXFLAGS(0, flags, sizeof flags), 0);
    EXPECT_STREQ(flags, "");
}

// Five keys go in without Ctrl and one with it. The counts on the parent tell which were passed
// on, so the parent's record is cleared after the window's creation and before the first key.
TEST_F(Exports, TheFieldEditorLeavesTheEndingKeysToItsOwner) {
    const HWND editor = CreateWindow(kProtectEditClass, "", WS_CHILD | WS_VISIBLE | VXS_FIELDEDITOR, 0, 0,
                                     100, 20, parent(), IDC_FIELDEDITOR, library_, nullptr);
    ASSERT_NE(editor, 0);
    parent().clear();
    SendMessage(editor, WM_KEYDOWN, VK_RETURN, 0);
    SendMessage(editor, WM_KEYDOWN, VK_ESCAPE, 0);
    SendMessage(editor, WM_KEYDOWN, VK_TAB, 0);
    SendMessage(editor, WM_CHAR, 0x13, 0);
    SendMessage(editor, WM_KEYDOWN, 'A', 0);
    kw::test::Input input;
    input.hold(VK_CONTROL);
    SendMessage(editor, WM_KEYDOWN, VK_RETURN, 0);
    input.hold(VK_CONTROL, false);
    EXPECT_EQ(parent().count(WM_KEYDOWN), 3) << "Enter, Esc and Tab; not A, not Ctrl+Enter";
    EXPECT_EQ(parent().count(WM_CHAR), 1);
    {
        // The inner block ends the view's life before the window and its engine are destroyed.
        BlockView b(editor);
        ASSERT_TRUE(b) << "the editor holds its own engine";
        EXPECT_TRUE(b.es().wStateFlags & SF_HOSTSTYLE);
        EXPECT_EQ(b.es().wFillChar, ' ');
        EXPECT_EQ(b->doc.hglbReserve, 0) << "field editor mode keeps no reserve";
    }
    DestroyWindow(editor);
}

} // namespace
} // namespace kw::rtc::test
