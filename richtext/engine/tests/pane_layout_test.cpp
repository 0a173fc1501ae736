#include "engine_fixture.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/field_messages.h"
#include "richtext/store/notify.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

using PaneTest = EngineDesk;

RECT InBody(HWND body, HWND pane) {
    RECT r{};
    GetWindowRect(pane, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(body, &a);
    ScreenToClient(body, &b);
    return {a.x, a.y, b.x, b.y};
}

TEST_F(PaneTest, ShowingLaysOutThePanesAndHidingRestoresStyleAndFocus) {
    const HWND body = Create(VXS_HEADERFOOTER | WS_BORDER | WS_VSCROLL);
    ASSERT_NE(body, 0);
    HWND header = 0, footer = 0;
    {
        BlockView b(body);
        header = b.es().hwndHeader;
        footer = b.es().hwndFooter;
    }
    ASSERT_NE(header, 0);
    ASSERT_NE(footer, 0);
    {
        BlockView b(body), h(header);
        EXPECT_EQ(h.es().wUnit, b.es().wUnit) << "a pane takes the body's settings";
        EXPECT_EQ(h.es().wLeftMarginDoc, b.es().wLeftMarginDoc);
        EXPECT_EQ(h.es().wViewFlags & VF_WRAP, b.es().wViewFlags & VF_WRAP);
        EXPECT_FALSE(h.es().wStateFlags & SF_MODIFIED);
    }
    const HWND plain = Create(0, kEngineId + 1);
    EXPECT_EQ(SendMessage(plain, VXM_SHOWHEADERFOOTER, 1, 0), 0) << "a window without panes refuses";

    EXPECT_EQ(SendMessage(body, VXM_SHOWHEADERFOOTER, 1, 0), 1);
    EXPECT_FALSE(GetWindowLong(body, GWL_STYLE) & (WS_BORDER | WS_VSCROLL));
    EXPECT_TRUE(IsWindowVisible(header));
    RECT client{};
    GetClientRect(body, &client);
    int split = 0;
    HWND tools = 0;
    {
        BlockView b(body);
        split = b.es().wSplitPos;
        tools = b.es().hwndToolsPane;
    }
    EXPECT_EQ(split, 100) << "half the window's height";
    const RECT h = InBody(body, header), f = InBody(body, footer);
    EXPECT_EQ(h.top, 0);
    EXPECT_EQ(h.bottom, split);
    EXPECT_EQ(f.top, tools ? split + 3 : split);
    EXPECT_EQ(f.bottom, client.bottom);
    EXPECT_EQ(GetFocus(), header);

    SetFocus(footer);
    {
        BlockView b(body);
        EXPECT_EQ(ActivePart(&b.es()), 2) << "the caret messages now answer for the footer";
    }
    EXPECT_EQ(SendMessage(body, VXM_SHOWHEADERFOOTER, 0, 0), 1);
    EXPECT_TRUE(GetWindowLong(body, GWL_STYLE) & WS_BORDER);
    EXPECT_TRUE(GetWindowLong(body, GWL_STYLE) & WS_VSCROLL);
    EXPECT_FALSE(IsWindowVisible(footer));
    EXPECT_EQ(GetFocus(), body);
    {
        BlockView b(body);
        EXPECT_EQ(ActivePart(&b.es()), 0);
    }
    EXPECT_EQ(SendMessage(body, VXM_SHOWHEADERFOOTER, 1, 0), 1);
    EXPECT_EQ(GetFocus(), footer) << "the pane that had the focus gets it again";
    {
        BlockView b(body);
        EXPECT_EQ(b.es().wSplitPos, split);
    }
}

TEST_F(PaneTest, ShowingThePanesCommitsAnOpenFieldEditorAndStopsWhenItRefuses) {
    const HWND body = Create(VXS_HEADERFOOTER | VXS_NOTIFY | WS_BORDER);
    ASSERT_NE(body, 0);
    {
        BlockView b(body);
        b->edit.wStateFlags |= SF_READY;
        b->edit.wViewFlags = static_cast<uint16_t>(b->edit.wViewFlags & ~VF_WRAP);
    }
    SetFocus(body);
    SendMessage(body, WM_CHAR, 'x', 0);
    SendMessage(body, VXM_SETCARETPOS, 0, 0);
    InsertFieldArgs field{10, 0x24, nullptr};
    ASSERT_EQ(SendMessage(body, VXM_INSERTFIELD, 0, reinterpret_cast<LPARAM>(&field)), 1);
    const auto openEditor = [&] {
        SendMessage(body, VXM_SETCARETPOS, 0, 0);
        SendMessage(body, WM_CHAR, 'A', 0);
        BlockView b(body);
        return (b->edit.wStateFlags & SF_FIELDEDITOR) != 0;
    };
    ASSERT_TRUE(openEditor());
    const uint16_t refusal[2] = {0, 0};
    parent().answer(VXN_QUERYFIELDCHANGE, 1);
    parent().answer(VXN_FIELDCHANGING, reinterpret_cast<LRESULT>(refusal));
    EXPECT_EQ(SendMessage(body, VXM_SHOWHEADERFOOTER, 1, 0), 0);
    EXPECT_EQ(SendMessage(body, VXM_ISHEADERFOOTERSHOWN, 0, 0), 0)
        << "nothing changes when the editor refuses";
    EXPECT_TRUE(GetWindowLong(body, GWL_STYLE) & WS_BORDER);

    parent().answer(VXN_QUERYFIELDCHANGE, 0);
    EXPECT_EQ(SendMessage(body, VXM_SHOWHEADERFOOTER, 1, 0), 1);
    EXPECT_EQ(SendMessage(body, VXM_ISHEADERFOOTERSHOWN, 0, 0), 1);
    EXPECT_EQ(SendMessage(body, VXM_ISFIELDEDITING, 0, 0), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(SendMessage(body, VXM_LOCKFIELDTEXT, 10, 0)), "A")
        << "the typed text is stored";
    SendMessage(body, VXM_UNLOCKFIELDTEXT, 10, 0);
}

// The panes lay their text out in the body's width, from the start and after each change.
TEST_F(PaneTest, TheHeaderAndFooterTextWidthIsTheBodys) {
    const HWND body = Create(VXS_HEADERFOOTER);
    ASSERT_NE(body, 0);
    HWND panes[2] = {0, 0};
    {
        BlockView b(body);
        panes[0] = b.es().hwndHeader;
        panes[1] = b.es().hwndFooter;
    }
    ASSERT_NE(panes[0], 0);
    ASSERT_NE(panes[1], 0);
    auto widths = [&](const char* step) {
        SCOPED_TRACE(step);
        BlockView b(body);
        for (HWND pane : panes) {
            BlockView p(pane);
            EXPECT_EQ(p.es().wTextWidth, b.es().wTextWidth);
            EXPECT_EQ(p.es().wTextWidthDoc, b.es().wTextWidthDoc);
        }
    };
    widths("created");
    SendMessage(body, VXM_SETTEXTWIDTH, 3000, 0);
    ASSERT_EQ(BlockView(body).es().wTextWidthDoc, 3000);
    widths("a new width");
    SendMessage(body, VXM_SETTEXTAREA, 0, MAKELPARAM(4000, 5000));
    widths("a new text area");
    SendMessage(body, VXM_SETTEXTWIDTHPIXELS, 200, 0);
    widths("a width in pixels");
}

} // namespace
} // namespace kw::rtc::test
