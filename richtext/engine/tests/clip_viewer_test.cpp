// A clipboard viewer sees what the engine copied, drawn by a hidden child engine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "edit_fixture.h"
#include "testkit/clipboard.h"
#include "testkit/journal_view.h"

namespace kw::rtc::test {
namespace {

using namespace win16;
using kw::test::clipboard;

// The test window plays the clipboard viewer, and the tests send the engine the messages such a
// viewer sends to a clipboard owner. The engine answers through a child engine kept in
// hwndClipViewer, whose text, size and scroll state are then compared with the viewer's.
class ClipViewerTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        if (HasFatalFailure()) return;
        viewer_ = CreateWindow("STATIC", "", WS_OVERLAPPED | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, 0, 200,
                               150, 0, 0, 0, nullptr);
        ASSERT_NE(viewer_, 0);
        Type("abcde");
    }
    // The viewer goes before the engine, and is skipped when the setup stopped before creating it.
    void TearDown() override {
        if (viewer_) DestroyWindow(viewer_);
        EditTest::TearDown();
    }
    void Copy(uint16_t from, uint16_t to) {
        *sel() = Selection{from, 0, to, 0, nullptr};
        es()->wStateFlags |= SF_SELECTION;
        Send(WM_COPY);
        es()->wStateFlags &= static_cast<uint16_t>(~SF_SELECTION);
    }
    // What the child engine drew into the viewer for one paint message.
    std::string Painted() {
        HDC dc = GetDC(viewer_);
        // Without this, text drawn by an earlier paint would be found again.
        kw::test::clearJournal(viewer_);
        PAINTSTRUCT ps{};
        ps.hdc = dc;
        ps.rcPaint = RECT{0, 0, 200, 150};
        // WM_PAINTCLIPBOARD carries a global memory handle in its low word, not a pointer, so the
        // paint structure is copied into a block. The sender keeps that block and frees it after
        // the call.
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof ps);
        std::memcpy(GlobalLock(h), &ps, sizeof ps);
        GlobalUnlock(h);
        Send(WM_PAINTCLIPBOARD, viewer_, MAKELPARAM(h, 0));
        GlobalFree(h);
        std::string text;
        // The text may be drawn in several pieces, so they are joined before a test searches them.
        for (const auto& e : kw::test::only(kw::test::journal(viewer_), kw::test::JournalOp::Text))
            text += e.text;
        ReleaseDC(viewer_, dc);
        return text;
    }
    // The same handle passing as for painting, here with the viewer's client area as a RECT.
    void Size(const RECT& rc) {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof rc);
        std::memcpy(GlobalLock(h), &rc, sizeof rc);
        GlobalUnlock(h);
        Send(WM_SIZECLIPBOARD, viewer_, MAKELPARAM(h, 0));
        GlobalFree(h);
    }
    std::string ChildText() {
        char buffer[64] = {};
        SendMessage(es()->hwndClipViewer, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
        return buffer;
    }

    HWND viewer_ = 0;
};

// The child is created on the first paint request and is kept: the second copy changes its text
// but not its window handle.
TEST_F(ClipViewerTest, APaintRequestDrawsTheCopiedTextThroughAHiddenChild) {
    Copy(1, 4);
    EXPECT_NE(Painted().find("bcd"), std::string::npos);
    const HWND child = es()->hwndClipViewer;
    ASSERT_NE(child, 0);
    EXPECT_EQ(GetDlgCtrlID(child), IDC_CLIPVIEWER);
    EXPECT_FALSE(IsWindowVisible(child));
    EXPECT_EQ(ChildText(), "bcd");
    // A new copy reloads the open viewer.
    Copy(0, 2);
    EXPECT_EQ(es()->hwndClipViewer, child);
    EXPECT_EQ(ChildText(), "ab");
    EXPECT_NE(Painted().find("ab"), std::string::npos);
}

TEST_F(ClipViewerTest, TheChildFollowsTheViewerSizeAndGoesWithAnEmptyArea) {
    Size(RECT{0, 0, 120, 80});
    EXPECT_EQ(es()->hwndClipViewer, 0) << "nothing copied yet";
    Copy(0, 5);
    Size(RECT{0, 0, 120, 80});
    const HWND child = es()->hwndClipViewer;
    ASSERT_NE(child, 0);
    RECT rc{};
    GetClientRect(child, &rc);
    EXPECT_EQ(rc.right, 120);
    EXPECT_EQ(rc.bottom, 80);
    EXPECT_EQ(ChildText(), "abcde");
    // An empty area tells the owner that the viewer is closing or minimized, so the child must be
    // destroyed and its handle set back to 0.
    Size(RECT{0, 0, 0, 0});
    EXPECT_EQ(es()->hwndClipViewer, 0);
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(ClipViewerTest, TheChildScrollStateReachesTheViewerScrollBars) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + "\r\n";
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    *sel() = Selection{0, 0, 0, 39, nullptr};
    es()->wStateFlags |= SF_SELECTION;
    Send(WM_COPY);
    clipboard().size(viewer_, RECT{0, 0, 200, 60});
    const HWND child = es()->hwndClipViewer;
    ASSERT_NE(child, 0);
    int low = -1, high = -1;
    GetScrollRange(viewer_, SB_VERT, &low, &high);
    EXPECT_EQ(low, 0);
    // The expected range is asked from the child, so the test does not depend on font or line
    // height.
    EXPECT_EQ(high, static_cast<int16_t>(LOWORD(SendMessage(child, 0x045F, 0, 0))));
    clipboard().scroll(viewer_, true, SB_LINEDOWN, 0);
    EXPECT_EQ(GetScrollPos(viewer_, SB_VERT), static_cast<int16_t>(LOWORD(SendMessage(child, 0x0460, 0, 0))));
    // The comparison above would also hold if neither side had moved from 0.
    EXPECT_GT(GetScrollPos(viewer_, SB_VERT), 0);
}

TEST_F(ClipViewerTest, WhenAnotherProgramTakesTheClipboardTheViewerIsReset) {
    Copy(0, 5);
    // Called for its side effect: the paint request is what opens the child.
    Painted();
    ASSERT_NE(es()->hwndClipViewer, 0);
    clipboard().clear();
    EXPECT_EQ(ChildText(), "");
}

} // namespace
} // namespace kw::rtc::test
