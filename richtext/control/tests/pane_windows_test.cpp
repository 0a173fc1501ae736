/*
 * Checks the status line and the splitter between the header and footer panes. The layout
 * functions are tested on a bare StatusBarState with no window. The status line is driven through
 * its messages and then examined through the state block whose handle it keeps in its window word.
 * The splitter gets real mouse messages, and its position is read back from the engine's block and
 * from the pane itself.
 */
#include "richtext/control/pane_windows.h"

#include <string>

#include "richtext/engine/engine_messages.h"
#include "richtext/engine/tests/engine_fixture.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

using PaneWindows = EngineDesk;

// In a width of 400 the fields, 180 wide together, are set from the right edge: field 0 takes 300
// to 400 and field 1 takes 220 to 300, each ending 2 short. A left area of 150 fits before them.
// One of 300 does not, so the fields start at 302 instead and run on to 480, past the edge.
TEST(StatusLayout, FieldsStandRightOfTheLeftAreaOrFollowIt) {
    StatusBarState s{};
    // This is the index of the last field, so 1 means two fields.
    s.lastField = 1;
    s.fields[0].width = 100;
    s.fields[1].width = 80;
    s.fieldTotal = 180;
    struct Case {
        int16_t leftWidth;
        StatusSpan field0, field1, left;
    } const cases[] = {{150, {300, 398}, {220, 298}, {2, 217}}, {300, {382, 480}, {302, 380}, {2, 301}}};
    for (const Case& c : cases) {
        s.leftWidth = c.leftWidth;
        const StatusSpan f0 = StatusFieldSpan(s, 400, 0), f1 = StatusFieldSpan(s, 400, 1),
                         left = StatusLeftSpan(s, 400);
        // The six edges are joined into one text so that a failure prints the whole layout at
        // once.
        EXPECT_EQ(std::to_string(f0.left) + "-" + std::to_string(f0.right) + " " + std::to_string(f1.left) +
                      "-" + std::to_string(f1.right) + " " + std::to_string(left.left) + "-" +
                      std::to_string(left.right),
                  std::to_string(c.field0.left) + "-" + std::to_string(c.field0.right) + " " +
                      std::to_string(c.field1.left) + "-" + std::to_string(c.field1.right) + " " +
                      std::to_string(c.left.left) + "-" + std::to_string(c.left.right))
            << "left width " << c.leftWidth;
    }
}

TEST_F(PaneWindows, StatusLineShowsTextFieldsAndAMessage) {
    const HWND line = CreateWindow(kToolsStatusClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 400, 30,
                                   *parent_, 7, library_, nullptr);
    ASSERT_NE(line, 0);
    const LRESULT height = SendMessage(line, STBM_GETHEIGHT, 0, 0);
    EXPECT_GT(height, 8);
    SendMessage(line, STBM_SETLEFTWIDTH, 150, 0);
    SendMessage(line, STBM_ADDFIELD, 100, 1);
    SendMessage(line, STBM_ADDFIELD, 80, 0);
    SendMessage(line, STBM_SETFIELDTEXT, 0, reinterpret_cast<LPARAM>("Page 1 of many, too long to fit"));
    // The wParam is the number of characters to take, so 5 leaves "Ready" of "Ready now".
    SendMessage(line, STBM_SETLEFTTEXT, 5, reinterpret_cast<LPARAM>("Ready now"));
    {
        // The window word holds a local memory handle, not a pointer: it must be locked for
        // reading and unlocked again.
        const auto h = static_cast<HLOCAL>(GetWindowWord(line, 0));
        const auto* s = static_cast<const StatusBarState*>(LocalLock(h));
        EXPECT_STREQ(s->fields[0].text, "Page 1 of many, too") << "a field holds 19 characters";
        EXPECT_STREQ(s->leftText, "Ready");
        EXPECT_EQ(s->lastField, 1);
        EXPECT_EQ(s->fieldTotal, 180);
        LocalUnlock(h);
    }
    SendMessage(line, STBM_SHOWMESSAGE, 6, reinterpret_cast<LPARAM>("Saving"));
    SendMessage(line, STBM_ENDMESSAGE, 0, 0);
    const HFONT big = CreateFont(24, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    SendMessage(line, WM_SETFONT, big, 0);
    EXPECT_GT(SendMessage(line, STBM_GETHEIGHT, 0, 0), height);
    SendMessage(line, WM_SETFONT, 0, 0);
    EXPECT_EQ(SendMessage(line, STBM_GETHEIGHT, 0, 0), height);
    // The font can go now, because the line was set back to font 0 above.
    DeleteObject(big);
    DestroyWindow(line);
}

TEST_F(PaneWindows, DraggingTheSplitterMovesTheHeaderAndFooterPanes) {
    const HWND body = Create(VXS_HEADERFOOTER);
    ASSERT_NE(body, 0);
    ASSERT_EQ(SendMessage(body, VXM_SHOWHEADERFOOTER, 1, 0), 1);
    HWND tools = 0, footer = 0;
    {
        // The view ends with these braces, before the drags send their messages.
        BlockView b(body);
        tools = b.es().hwndToolsPane;
        footer = b.es().hwndFooter;
    }
    ASSERT_NE(tools, 0);
    // Presses, moves and releases on the bar, with y given in the body's coordinates. Mouse
    // messages carry the bar's own coordinates, so the target is converted by way of the screen.
    // Each drag starts where the last one left the bar.
    auto drag = [&](int y) {
        SendMessage(tools, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
        POINT p{0, static_cast<int16_t>(y)};
        ClientToScreen(body, &p);
        ScreenToClient(tools, &p);
        SendMessage(tools, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(1, p.y));
        SendMessage(tools, WM_LBUTTONUP, 0, MAKELPARAM(1, p.y));
        BlockView b(body);
        return static_cast<int>(b.es().wSplitPos);
    };
    EXPECT_EQ(drag(60), 60);
    EXPECT_EQ(SendMessage(tools, PANEM_GETPOSITION, 0, 0), 60);
    RECT f{};
    GetWindowRect(footer, &f);
    POINT top{f.left, f.top};
    ScreenToClient(body, &top);
    EXPECT_EQ(top.y, 63) << "the footer starts below the bar";
    EXPECT_EQ(drag(-20), 1) << "above the top: a header of one pixel";
    RECT client{};
    GetClientRect(body, &client);
    // Below the bottom the bar stops 4 pixels above the client area's lower edge.
    EXPECT_EQ(drag(client.bottom + 50), client.bottom - 4);
}

} // namespace
} // namespace kw::rtc::test
