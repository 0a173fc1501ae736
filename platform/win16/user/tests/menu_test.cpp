/*
 * Checks menus from three sources: a module's resource table, calls at run time, and template
 * bytes in memory. The static tables below nest from items to bar to menu to resource to module,
 * and LoadMenu finds the menu through an instance made from that module. For a tracked popup, a
 * callback stands in for the user's choice, and the resulting command is seen only after the queue
 * is pumped.
 */
#include "recorder.h"
#include "testkit/hooks.h"
#include "testkit/pump.h"
#include "win16/handles.h"
#include "win16/kernel/modules.h"

namespace kw::test {
namespace {
using namespace win16;

using MenuTest = RecordingTest;

// The separator takes position 2, so "&Ruler" with id 103 is at position 3; the first test names
// it both ways. The length 4 in kBar must follow this array.
const ext::MenuTemplateItem kEditItems[] = {
    {MF_STRING, 101, "Cu&t"},
    {MF_STRING | MF_GRAYED, 102, "&Paste"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_CHECKED, 103, "&Ruler"},
};
const ext::MenuTemplateItem kBar[] = {{MF_POPUP, 0, "Edit", kEditItems, 4}};
const ext::MenuTemplate kMenu{kBar, 1};
const ext::ResourceRecord kResources[] = {{RT_MENU, MAKEINTRESOURCE(7), nullptr, 0, &kMenu}};
const KwModuleDescriptor kModule{kKwModuleAbi, "MENUTEST", nullptr, 0,       nullptr, 0,
                                 kResources,   1,          nullptr, nullptr, 0};

TEST_F(MenuTest, LoadedMenuKeepsItsItemsAndStates) {
    HINSTANCE inst = ext::NewAppInstance("MENUTEST", &kModule);
    HMENU bar = LoadMenu(inst, MAKEINTRESOURCE(7));
    ASSERT_NE(bar, 0);
    EXPECT_EQ(LoadMenu(inst, MAKEINTRESOURCE(8)), 0);
    HMENU edit = GetSubMenu(bar, 0);
    ASSERT_NE(edit, 0);
    EXPECT_EQ(GetMenuItemCount(edit), 4);
    EXPECT_EQ(GetMenuItemID(edit, 3), 103);
    EXPECT_EQ(GetMenuState(edit, 102, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(GetMenuState(bar, 103, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED); // found inside the popup
    // Both calls return the state from before the change, so the old flag is checked while it is
    // being replaced; -1 below means no such item.
    EXPECT_EQ(EnableMenuItem(edit, 102, MF_ENABLED), static_cast<int>(MF_GRAYED));
    EXPECT_EQ(CheckMenuItem(edit, 3, MF_BYPOSITION | MF_UNCHECKED), static_cast<int>(MF_CHECKED));
    EXPECT_EQ(GetMenuState(edit, 103, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(EnableMenuItem(edit, 999, MF_GRAYED), -1);
    EXPECT_TRUE(DestroyMenu(bar)); // takes its popups along
    FreeLibrary(inst);
}

TEST_F(MenuTest, TrackPopupMenuPostsTheChosenCommand) {
    HWND w = Top("w");
    pumpUntilIdle();
    HMENU popup = CreatePopupMenu();
    AppendMenu(popup, MF_STRING, 201, "One");
    AppendMenu(popup, MF_STRING | MF_GRAYED, 202, "Two");
    struct Case {
        UINT chosen;
        int commands;
    };
    for (Case c : {Case{201, 1}, Case{202, 0}, Case{0, 0}}) {
        SCOPED_TRACE(c.chosen);
        onPopupMenu([&](HMENU m, HWND owner) {
            EXPECT_EQ(m, popup);
            EXPECT_EQ(owner, w);
            return c.chosen;
        });
        log.clear();
        // The call succeeds even when nothing is chosen or the choice is grayed; the number of
        // WM_COMMAND messages tells the cases apart.
        EXPECT_TRUE(TrackPopupMenu(popup, TPM_LEFTALIGN, 10, 10, 0, w, nullptr));
        EXPECT_EQ(Trace({WM_COMMAND}), ""); // it comes later, through the queue
        pumpUntilIdle();
        auto commands =
            std::count_if(log.begin(), log.end(), [](const Event& e) { return e.msg == WM_COMMAND; });
        EXPECT_EQ(commands, c.commands);
        if (c.commands) {
            EXPECT_EQ(Trace(), "w:INITMENU w:INITMENUPOPUP w:MENUSELECT w:MENUSELECT w:COMMAND");
        }
    }
    DestroyMenu(popup);
}

TEST_F(MenuTest, MenuTemplateBytesAreReadWithBoundsChecks) {
    // header, popup "E" { 301 "A", 302 "B" (end) } (end)
    const uint8_t bytes[] = {0,    0, 0,   0, MF_POPUP | MF_END, 0, 'E', 0, 0, 0, 0x2D, 1, 'A', 0, MF_END, 0,
                             0x2E, 1, 'B', 0};
    HMENU m = LoadMenuIndirect(bytes, sizeof bytes);
    ASSERT_NE(m, 0);
    EXPECT_EQ(GetMenuItemID(GetSubMenu(m, 0), 1), 302);
    DestroyMenu(m);
    // The count is taken after the good menu is gone, so an equal count later shows that the
    // failed load left no half-built menu behind.
    uint32_t menus = ext::handleStats().of(ext::HandleKind::Menu);
    EXPECT_EQ(LoadMenuIndirect(bytes, sizeof bytes - 3), 0); // cut inside the last text
    EXPECT_EQ(ext::handleStats().of(ext::HandleKind::Menu), menus);
}

} // namespace
} // namespace kw::test
