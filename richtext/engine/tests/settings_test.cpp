/*
 * Sends the engine window its setting, query and state messages and checks the answers together
 * with the fields they leave in the engine block. Many tests write fields straight through
 * Block(), send a message, and read the block or the parent's notifications afterwards. A test
 * lets go of its hold on the block before it sends the next message. Where a mode flag or a linked
 * window was forced in by hand and would outlast its purpose, the test usually takes it out again
 * at its end.
 */
#include <cstring>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/line_store.h"
#include "richtext/store/notify.h"
#include "testkit/journal_view.h"

namespace kw::rtc::test {
namespace {

using namespace win16;
using Settings = EngineTest;

TEST_F(Settings, FlagSettersReadBackThroughTheirGetters) {
    const std::pair<uint16_t, uint16_t> pairs[] = {
        {VXM_SETRETURNSVISIBLE, VXM_GETRETURNSVISIBLE}, {VXM_SETWORDWRAP, VXM_GETWORDWRAP},
        {VXM_SETFIELDSVISIBLE, VXM_GETFIELDSVISIBLE},   {VXM_SETSPACESVISIBLE, VXM_GETSPACESVISIBLE},
        {VXM_SETTABSVISIBLE, VXM_GETTABSVISIBLE},       {VXM_SETVIEWFLAG400, VXM_GETVIEWFLAG400},
        {VXM_SETPICTUREFRAME, VXM_GETPICTUREFRAME},     {VXM_SETVIEWFLAG1000, VXM_GETVIEWFLAG1000},
        {VXM_SETVIEWFLAG2000, VXM_GETVIEWFLAG2000},     {VXM_SETEXPORTFLAGGED, VXM_GETEXPORTFLAGGED},
        {VXM_SETVIEWFLAG8000, VXM_GETVIEWFLAG8000},     {VXM_SETVIEWFLAG98_1, VXM_GETVIEWFLAG98_1},
        {VXM_SETVIEWFLAG98_800, VXM_GETVIEWFLAG98_800},
    };
    // Every flag is driven up and then down, so one stuck at either value fails. The getters must
    // answer exactly 1, so a raw masked bit such as 0x0400 would not do.
    for (const auto& [set, get] : pairs) {
        EXPECT_EQ(Send(set, 1), 0) << std::hex << set;
        EXPECT_EQ(Send(get), 1) << std::hex << get;
        EXPECT_EQ(Send(set, 0), 0) << std::hex << set;
        EXPECT_EQ(Send(get), 0) << std::hex << get;
    }
    // Word wrap takes bit 0 of wParam only.
    Send(VXM_SETWORDWRAP, 1);
    // The value 2 is not zero but has bit 0 clear, so it turns wrapping off. The 1 sent just
    // before makes that change visible.
    Send(VXM_SETWORDWRAP, 2);
    EXPECT_EQ(Send(VXM_GETWORDWRAP), 0);
}

TEST_F(Settings, FieldEditorModeSettersNeedTheHostStyle) {
    Send(VXM_SETVIEWFLAG10, 1);
    Send(VXM_SETEDITFLAG08, 1);
    // The first round must change nothing. The same two messages succeed below, so the host style
    // alone makes the difference.
    EXPECT_FALSE(Block()->edit.wOptionFlags & OF_NOFITONDELETE);
    EXPECT_FALSE(Block()->edit.wMiscFlags & MF_FITPARENT);
    Block()->edit.wStateFlags |= SF_HOSTSTYLE;
    Send(VXM_SETVIEWFLAG10, 1);
    Send(VXM_SETEDITFLAG08, 1);
    EXPECT_TRUE(Block()->edit.wOptionFlags & OF_NOFITONDELETE);
    EXPECT_TRUE(Block()->edit.wMiscFlags & MF_FITPARENT);
    Block()->edit.wStateFlags &= static_cast<uint16_t>(~SF_HOSTSTYLE);
}

// Reads the end mark from the stored text. Block 0, offset 0 names the last line, and the mark is
// its final byte, so UsedLen must be at least 1. The line record stays locked while its text is
// read, and the locks are released in reverse order.
uint8_t EndMark(EngineBlock* block) {
    MemoryManager* heap = block->edit.lpHeap;
    LineRecord* last = LockLineRecord(&block->doc, heap, 0, 0);
    auto* text = static_cast<uint8_t*>(LockBlock(heap, last->mhText));
    const uint8_t mark = text[last->UsedLen - 1];
    UnlockBlock(heap, last->mhText);
    UnlockLineRecord(&block->doc, heap, 0);
    return mark;
}

// The cases run in order on one window, so a refused code leaves the character of the case before:
// 0x0A answers 0xA4 at first, but 'x' once 'x' has been taken. The last case shows that the low
// byte alone counts: 0x1E7 becomes 0xE7.
TEST_F(Settings, TheFillCharacterRefusesControlCodesAndRewritesTheEndMark) {
    struct Case {
        uint16_t wParam;
        uint8_t after;
    } cases[] = {{0x1F, 0xA4}, {0x7F, 0xA4}, {0x0A, 0xA4}, {'x', 'x'},
                 {0x0A, 'x'},  {0xA4, 0xA4}, {0x1E7, 0xE7}};
    for (const Case& c : cases) {
        EXPECT_EQ(Send(VXM_SETFILLCHAR, c.wParam), 0);
        EXPECT_EQ(Send(VXM_GETFILLCHAR), c.after) << std::hex << c.wParam;
        // The getter could answer correctly while the document kept its old last byte, so the mark
        // is read from the text as well.
        EXPECT_EQ(EndMark(Block().get()), c.after) << std::hex << c.wParam;
    }
}

TEST_F(Settings, TheActivePartTakesTwoBitsAndAnswersThePreviousPart) {
    EXPECT_EQ(Send(VXM_ISHEADERFOOTERSHOWN), 0);
    // Binary 101 keeps its low two bits, which gives part 1. The answer is the part active before
    // the call: 0 here, and 1 when the test goes back to part 0 below.
    EXPECT_EQ(Send(VXM_SETACTIVEPART, 5), 0);
    EXPECT_EQ(Send(VXM_GETACTIVEPART), 1);
    EXPECT_EQ(Send(VXM_ISHEADERFOOTERSHOWN), 1);
    // Without a header engine, active-part messages now answer 0.
    EXPECT_EQ(Send(VXM_GETFILLCHAR), 0xA4);
    // The body has one line, but with part 1 active the question goes to a header engine that is
    // not there. The fill character above is still answered, so that message does not follow the
    // active part.
    EXPECT_EQ(Send(VXM_GETLINECOUNT), 0);
    EXPECT_EQ(Send(VXM_SETACTIVEPART, 0), 1);
    EXPECT_EQ(Send(VXM_GETLINECOUNT), 1);
}

TEST_F(Settings, TheModifiedStateIncludesTheFooterEngine) {
    const win16::HWND footer = NewEngine();
    {
        auto body = Block();
        body->edit.wPaneFlags |= PF_HEADERFOOTER;
        body->edit.hwndFooter = footer;
    }
    // A linked footer without changes of its own must not make the body count as modified.
    EXPECT_EQ(Send(VXM_GETMODIFIED), 0);
    win16::SendMessage(footer, VXM_SETMODIFIED, 1, 0);
    EXPECT_EQ(Send(VXM_GETMODIFIED), 1);
    // The body's own flag is still clear, so the 1 came from the footer. Clearing through the body
    // must therefore reach the footer too, or the body would go on answering 1.
    EXPECT_FALSE(Block()->edit.wStateFlags & SF_MODIFIED);
    Send(VXM_SETMODIFIED, 0);
    EXPECT_EQ(win16::SendMessage(footer, VXM_GETMODIFIED, 0, 0), 0);
    EXPECT_EQ(Send(VXM_GETMODIFIED), 0);
    // The link was made by writing the fields, so it is cut the same way, and the body goes into
    // teardown without a footer handle.
    auto body = Block();
    body->edit.wPaneFlags &= static_cast<uint16_t>(~PF_HEADERFOOTER);
    body->edit.hwndFooter = 0;
}

TEST_F(Settings, SettingModifiedNotifiesOnlyTheFirstChange) {
    Block()->edit.wOptionFlags |= OF_NOTIFY;
    // Drops whatever the parent heard during setup, so the count below covers these two messages
    // only.
    parent().clear();
    Send(VXM_SETMODIFIED, 1);
    Send(VXM_SETMODIFIED, 1);
    EXPECT_EQ(parent().notifications(VXN_MODIFIED).size(), 1u);
    EXPECT_EQ(Send(VXM_GETMODIFIED), 1);
}

TEST_F(Settings, PositionsComeBackThroughTheResultRecord) {
    {
        auto b = Block();
        b->edit.wCaretColumn = 0; // the document has one line; the position need not be valid here
        b->edit.dwCaretLine = 0;
        b->edit.wEventColumn = 7;
        // This is above 65535 on purpose: a line number cut to 16 bits would come back as 4464.
        b->edit.dwEventLine = 70000;
    }
    // The answer is the address of a position record, so it is checked for null before its fields
    // are read.
    const auto* pos = reinterpret_cast<const TextPos*>(Send(VXM_GETEVENTPOS));
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(pos->wColumn, 7);
    EXPECT_EQ(pos->wZero, 0);
    EXPECT_EQ(pos->dwLine, 70000u);
    // Without a selection the start is 0 and the record keeps the last position.
    EXPECT_EQ(Send(VXM_GETSELSTART), 0);
    EXPECT_EQ(pos->wColumn, 7);
    const auto* caret = reinterpret_cast<const TextPos*>(Send(VXM_GETCARETPOS));
    EXPECT_EQ(caret->wColumn, 0);
    EXPECT_EQ(caret->dwLine, 0u);
}

TEST_F(Settings, NotificationArgumentsReadBackWithTheirWidths) {
    {
        auto b = Block();
        // The high values tell signed from unsigned answers: 0xFFFF here is sign-extended to -1,
        // while 0xFFFE in wEventArg below comes back as 65534.
        b->edit.wEventArg1 = 0xFFFF;
        b->edit.nHScrollDelta = -5;
        b->edit.wEventArg = 0xFFFE;
        b->edit.dwEventLParam = 0x12345678;
        b->edit.wScrollArgA = 3;
        b->edit.wScrollArgB = 4;
        b->edit.dwNativeSize = 4242;
    }
    EXPECT_EQ(Send(VXM_GETNOTIFYARG18E), -1);
    EXPECT_EQ(Send(VXM_GETHSCROLLDELTA), -5);
    EXPECT_EQ(Send(VXM_GETNOTIFYARG164), 0xFFFE);
    EXPECT_EQ(Send(VXM_GETEVENTLPARAM), 0x12345678);
    EXPECT_EQ(Send(VXM_GETVSCROLLRANGEARG), win16::MAKELRESULT(3, 4));
    EXPECT_EQ(Send(VXM_GETNATIVESIZE), 4242);
    EXPECT_EQ(Send(VXM_GETFIELDCOUNT), 0);
    EXPECT_EQ(Send(VXM_GETFIELDBACKCOLOR), 0x00C0C0C0);
}

TEST_F(Settings, PastingNeedsAnEditableDocumentAndAFormatTheEngineTakes) {
    EXPECT_EQ(Send(VXM_CANPASTE), 0);
    ASSERT_TRUE(win16::OpenClipboard(parent().hwnd()));
    win16::EmptyClipboard();
    // The clipboard owns the block once it is set, so the test does not free it. The bytes are
    // left unfilled because the presence of the format is what counts here.
    win16::SetClipboardData(win16::CF_TEXT, win16::GlobalAlloc(win16::GMEM_MOVEABLE, 4));
    win16::CloseClipboard();
    EXPECT_EQ(Send(VXM_CANPASTE), 1);
    // The text is still on the clipboard, so the 0 that follows comes from the display-only flag.
    Block()->edit.wOptionFlags |= OF_DISPLAYONLY;
    EXPECT_EQ(Send(VXM_CANPASTE), 0);
    Block()->edit.wOptionFlags &= static_cast<uint16_t>(~OF_DISPLAYONLY);
}

TEST_F(Settings, SettingTheStatusPanesDrawsPageLineAndColumn) {
    const HWND status = CreateWindow(kw::test::TestParent::kClassName, "", WS_CHILD | WS_VISIBLE, 0, 180, 300,
                                     20, parent(), 9, 0, nullptr);
    {
        auto b = Block();
        b->edit.wPage = 3;
        b->edit.dwCaretLine = 1234567;
        b->edit.wCaretColumn = 42;
    }
    // Suppressing pane 2 takes away the line number and pane 1 the column, and the remaining texts
    // keep their order. Short numbers are padded with blanks, the page to five characters and the
    // column to four, while the seven-digit line number must come out whole.
    struct Case {
        uint16_t suppressed; // pane number, 0 for none
        std::vector<std::string> texts;
    } cases[] = {{0, {"3    ", "1234567", "42  "}}, {2, {"3    ", "42  "}}, {1, {"3    ", "1234567"}}};
    for (const Case& c : cases) {
        StatusPane panes[4] = {
            {0, 0, 50, 20, 0, 0}, {50, 0, 100, 20, 0, 0}, {100, 0, 200, 20, 0, 0}, {200, 0, 300, 20, 0, 0}};
        if (c.suppressed) panes[c.suppressed].wSuppress = 1;
        // The journal gathers across calls, so it is emptied for each case; otherwise the texts of
        // the case before would be counted again.
        kw::test::clearJournal(status);
        parent().clear();
        EXPECT_EQ(Send(VXM_SETSTATUSVALUES, status, reinterpret_cast<LPARAM>(panes)), 0);
        std::vector<std::string> texts;
        for (const auto& e : kw::test::only(kw::test::journal(status), kw::test::JournalOp::Text))
            texts.push_back(e.text);
        EXPECT_EQ(texts, c.texts) << "pane " << c.suppressed << " suppressed";
        EXPECT_TRUE(parent().notifications(VXN_CODE49).empty());
    }
    parent().clear();
    Send(VXM_SETSTATUSVALUES, 0, 0);
    EXPECT_EQ(parent().notifications(VXN_CODE49).size(), 1u) << "without a status window the parent is told";
    DestroyWindow(status);
}

TEST_F(Settings, AForeignPaintDCTakesTheViewOriginOfTheWindowsOwnDC) {
    RECT client{};
    GetClientRect(engine_, &client);
    EXPECT_EQ(Send(VXM_SETVIEWORIGIN, 0, MAKELPARAM(5, 7)), 0);
    // The visible rectangle loses what the origin takes: 5 from the width and 7 from the height.
    EXPECT_EQ(Block()->edit.rcView.right, client.right - 5);
    EXPECT_EQ(Block()->edit.rcView.bottom, client.bottom - 7);
    HDC own = GetDC(engine_);
    // The memory DC only needs the window's DC while it is being created, so that one can be
    // released at once.
    const HDC foreign = CreateCompatibleDC(own);
    ReleaseDC(engine_, own);
    EXPECT_EQ(Send(VXM_SETPAINTDC, foreign, 0), 0);
    EXPECT_EQ(Send(VXM_GETPAINTDC), foreign);
    EXPECT_EQ(GetViewportOrg(foreign), MAKELONG(5, 7));
    // The engine gives up the DC before it is deleted, so it is not left holding a dead handle.
    Send(VXM_SETPAINTDC, 0, 0);
    DeleteDC(foreign);
    // An origin right of or below the client area leaves nothing visible, not a negative size.
    Send(VXM_SETVIEWORIGIN, 0, MAKELPARAM(client.right + 10, client.bottom));
    // Unclamped, the width would be -10. The height comes out at exactly 0, the edge of the range.
    EXPECT_EQ(Block()->edit.rcView.right, 0);
    EXPECT_EQ(Block()->edit.rcView.bottom, 0);
    // If the locked window took the new origin, the right edge would become client.right - 1
    // instead of staying 0.
    Block()->edit.wOptionFlags |= OF_NOEDITS;
    Send(VXM_SETVIEWORIGIN, 0, MAKELPARAM(1, 1));
    EXPECT_EQ(Block()->edit.rcView.right, 0) << "edits locked: the origin stays";
    Block()->edit.wOptionFlags &= static_cast<uint16_t>(~OF_NOEDITS);
}

TEST_F(Settings, TheNoHeightFlagMarksTheCaretLineForRelayout) {
    // Switching the flag off must ask for a new layout just as switching it on does.
    for (WPARAM on : {WPARAM{1}, WPARAM{0}}) {
        {
            auto b = Block();
            // The line number and the pending flag start at values the test does not expect, so a
            // match with the caret's line further down shows that this message wrote them.
            b->edit.dwRelayoutLine = 0xFFFFFFFF;
            b->edit.bRelayoutFlags = 0;
            b->edit.wPage = 2;
        }
        EXPECT_EQ(Send(VXM_SETPARAFLAG2000, on), 0);
        EXPECT_EQ(Send(VXM_GETPARAFLAG2000), on ? 1 : 0);
        auto b = Block();
        EXPECT_EQ(b->edit.dwRelayoutLine, b->edit.dwCaretLine) << on;
        EXPECT_EQ(b->edit.wRelayoutPage, 2) << on;
        EXPECT_EQ(b->edit.wRelayoutBlock, b->edit.wCaretLineBlock) << on;
        EXPECT_EQ(b->edit.wRelayoutOffset, b->edit.wCaretLineOffset) << on;
        EXPECT_TRUE(b->edit.bRelayoutFlags & RF_PENDING) << on;
    }
}

TEST_F(Settings, PushAndPopRestoreCaretAndSelection) {
    EXPECT_EQ(Send(VXM_POPSTATE), 0); // nothing pushed: nothing changes
    {
        auto b = Block();
        b->edit.wStateFlags |= SF_SELECTION;
        b->selection.wColumnA = 0;
        b->selection.wColumnB = 1;
        b->edit.dwScrollX = 12;
    }
    EXPECT_EQ(Send(VXM_PUSHSTATE), 0);
    {
        // Everything that was pushed is changed here, so the values found after the pop can only
        // come from the saved state.
        auto b = Block();
        b->edit.wStateFlags &= static_cast<uint16_t>(~SF_SELECTION);
        b->selection.wColumnB = 0;
        b->edit.dwScrollX = 0;
    }
    EXPECT_EQ(Send(VXM_POPSTATE), 0);
    auto b = Block();
    EXPECT_TRUE(b->edit.wStateFlags & SF_SELECTION);
    EXPECT_EQ(b->selection.wColumnB, 1);
    EXPECT_EQ(b->edit.dwScrollX, 12u);
}

} // namespace
} // namespace kw::rtc::test
