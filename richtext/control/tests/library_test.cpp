#include <string>

#include "richtext/control/library.h"
#include "richtext/control/tests/control_fixture.h"
#include "win16/handles.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

using Library = ControlDesk;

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

TEST_F(Library, LoadingRegistersEveryClassAndLoadsTheSplitCursors) {
    for (const ClassCase& c : kClasses) {
        WNDCLASS wc{};
        ASSERT_TRUE(GetClassInfo(0, c.name, &wc)) << c.name;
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
    EXPECT_NE(lib.splitH, lib.splitV);
    EXPECT_EQ(lib.vScrollWidth, GetSystemMetrics(SM_CXVSCROLL) - 1);
}

TEST_F(Library, ASecondRegistrationChangesNothing) {
    const HINSTANCE other = LoadLibrary("KWVM60W.DLL");
    ASSERT_GE(other, 32);
    EXPECT_EQ(RtcRegisterClasses(other), 1);
    EXPECT_EQ(RtcLibrary().libraryInstance, library_);
    for (const ClassCase& c : kClasses) {
        WNDCLASS wc{};
        ASSERT_TRUE(GetClassInfo(0, c.name, &wc)) << c.name;
        EXPECT_EQ(wc.hInstance, library_) << c.name;
    }
    FreeLibrary(other);
}

TEST_F(Library, TheLastFreeLeavesNoClass) {
    FreeLibrary(library_);
    library_ = 0;
    for (const ClassCase& c : kClasses) {
        WNDCLASS wc{};
        EXPECT_FALSE(GetClassInfo(0, c.name, &wc)) << c.name;
    }
}

TEST_F(Library, TheLastFreeDestroysTheSplitCursors) {
    const RtcLibraryData& lib = RtcLibrary();
    const HCURSOR split[] = {lib.splitH, lib.splitV, lib.splitX};
    for (HCURSOR c : split) ASSERT_EQ(ext::KindOf(c), ext::HandleKind::Cursor);
    FreeLibrary(library_);
    library_ = 0;
    for (HCURSOR c : split) EXPECT_EQ(ext::KindOf(c), ext::HandleKind::Free) << c;
    EXPECT_EQ(lib.splitH, 0);
    EXPECT_EQ(lib.splitV, 0);
    EXPECT_EQ(lib.splitX, 0);
}

TEST_F(Library, TheToolWindowsAnswerAsPlainWindowsUntilTheyHaveProcedures) {
    for (const char* name : {"KW60IconBar", "KW60ToolsRuler", "KW60ToolsButton", "KW60ToolsTab"}) {
        const HWND w =
            CreateWindow(name, "strip", WS_CHILD | WS_VISIBLE, 0, 0, 50, 16, *parent_, 5, library_, nullptr);
        ASSERT_NE(w, 0) << name;
        char text[16] = {};
        EXPECT_EQ(SendMessage(w, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text)), 5) << name;
        DestroyWindow(w);
    }
}

} // namespace
} // namespace kw::rtc::test
