/*
 * Checks engine windows from the outside: their creation and end, the routing of messages to
 * panes, the order of notifications, the resources shared by a module, and what is left when an
 * allocation or a file open fails. A test creates windows with Create, sends messages, and
 * compares the codes the parent recorded and the state seen through a BlockView. EngineModule()
 * holds the state shared between windows, so window counts and tables are checked around
 * DestroyWindow. Faults are armed just before the call that has to meet them.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/engine_window.h"
#include "richtext/engine/window_messages.h"
#include "richtext/store/caret_context.h"
#include "richtext/store/colour_table.h"
#include "richtext/store/line_store.h"
#include "richtext/store/notify.h"
#include "testkit/journal_view.h"
#include "win16/faults.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// True when `want` appears in `seen` in this order, other codes between them allowed.
bool InOrder(const std::vector<WORD>& seen, const std::vector<WORD>& want) {
    auto it = seen.begin();
    for (WORD w : want) {
        it = std::find(it, seen.end(), w);
        if (it == seen.end()) return false;
        // The search goes on behind the match, so a code wanted twice must also have been seen
        // twice.
        ++it;
    }
    return true;
}

std::string Show(const std::vector<WORD>& codes) {
    std::string s;
    for (WORD c : codes) s += std::to_string(c) + " ";
    return s;
}

using EngineLife = EngineDesk;

const char* TestParentClass() {
    return kw::test::TestParent::kClassName;
}

TEST_F(EngineLife, CreationNotifiesTheParentWithTheChildIdInOrder) {
    const HWND engine = Create(VXS_NOTIFY);
    ASSERT_NE(engine, 0);
    // The id and the window handle must already be right in notifications sent while CreateWindow
    // is still running.
    for (const auto& r : parent().notifications()) {
        EXPECT_EQ(r.id(), kEngineId);
        EXPECT_EQ(r.control(), engine);
    }
    const std::vector<WORD> codes = Codes();
    // The defaults are asked for at creation and again by the build; the last caret-context
    // update reports the first paragraph's ruler, and the first size the status numbers.
    EXPECT_EQ(codes,
              (std::vector<WORD>{VXN_QUERYDEFAULTS, VXN_QUERYDEFAULTS, VXN_FONTCHANGED, VXN_CHARFORMATCHANGED,
                                 VXN_VIEWREADY, VXN_NEWDOCUMENT, VXN_RULERCHANGED, VXN_CODE49}))
        << Show(codes);
    // 0x84 is DLGC_WANTCHARS (0x80) with DLGC_WANTALLKEYS (0x04), so a dialog leaves keys such as
    // Tab and Enter to the engine.
    EXPECT_EQ(SendMessage(engine, WM_GETDLGCODE, 0, 0), 0x84);
    BlockView b(engine);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b.es().wStateFlags & SF_READY);
    EXPECT_EQ(b.es().lpHeap, &b->heap);
    EXPECT_EQ(b.es().dwSavedWithVersion, 0x000400DFu);
    EXPECT_EQ(b.es().wFillChar, 0xA4);
    const HWND own = Create(VXS_SHAREDHEAP, kEngineId + 1);
    BlockView o(own);
    EXPECT_EQ(o.es().lpHeap, &o->heap) << "style 0x20 without a manager to share keeps its own";
    EXPECT_FALSE(o.es().wMiscFlags & MF_SHAREDHEAP);
}

TEST_F(EngineLife, RoutingClassesCoverTheWholeNumberRange) {
    int active = 0, broadcast = 0;
    // The counter is wider than 16 bits because a uint16_t would wrap from 0xFFFF to 0 and the
    // loop would never end.
    for (uint32_t n = 0; n <= 0xFFFF; ++n) {
        const Routing r = RoutingOf(static_cast<uint16_t>(n));
        active += r == Routing::ActivePart;
        broadcast += r == Routing::Broadcast;
    }
    // Exact totals catch a message that slips into or out of a class, even one that is not named
    // in the samples below.
    EXPECT_EQ(active, 184) << "14 of them standard messages";
    EXPECT_EQ(broadcast, 38);
    for (UINT m : {WM_SETREDRAW, WM_GETTEXTLENGTH, WM_ENDSESSION, WM_GETFONT, WM_CHAR, WM_VSCROLL, WM_CLEAR})
        EXPECT_EQ(RoutingOf(m), Routing::ActivePart) << m;
    for (UINT m : {WM_PAINT, WM_KEYDOWN, WM_NCDESTROY, WM_COMMAND})
        EXPECT_EQ(RoutingOf(m), Routing::Local) << m;
}

// Records which engine window a message reached, then lets the engine handle it.
std::vector<std::pair<HWND, UINT>>* g_seen = nullptr;
// Recording starts at WM_USER, which keeps paint, size and focus traffic out of the expected
// lists. With g_seen null, messages just pass through to the engine.
LRESULT Recording(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (g_seen && msg >= WM_USER) g_seen->push_back({hwnd, msg});
    return VELLUMIXWNDFN(hwnd, msg, wParam, lParam);
}

TEST_F(EngineLife, ActivePartAndBroadcastMessagesFollowTheActivePart) {
    const HWND body = Create(VXS_HEADERFOOTER);
    ASSERT_NE(body, 0);
    HWND header = 0, footer = 0;
    {
        BlockView b(body);
        header = b.es().hwndHeader;
        footer = b.es().hwndFooter;
        // The header is made active before the windows are subclassed, so the messages this causes
        // are not recorded.
        SetActivePart(&b.es(), kPartHeader);
    }
    ASSERT_NE(header, 0);
    ASSERT_NE(footer, 0);
    EXPECT_EQ(GetDlgCtrlID(header), IDC_HEADERENGINE);
    EXPECT_EQ(GetDlgCtrlID(footer), IDC_FOOTERENGINE);
    {
        BlockView h(header);
        BlockView bv(body);
        EXPECT_EQ(h.es().lpHeap, bv.es().lpHeap) << "the children live in the body's memory manager";
        EXPECT_TRUE(h.es().wMiscFlags & MF_SHAREDHEAP);
        EXPECT_EQ(h.es().hwndBody, body);
        EXPECT_TRUE(h->doc.hglbFieldTable == 0 || h->doc.hglbFieldTable == bv->doc.hglbFieldTable)
            << "a pane has no field table of its own";
    }
    std::vector<std::pair<HWND, UINT>> seen;
    g_seen = &seen;
    // The panes are subclassed as well as the body, since a forwarded message is seen only in the
    // window that receives it.
    for (HWND w : {body, header, footer})
        SetWindowLong(w, GWL_WNDPROC, reinterpret_cast<LRESULT>(&Recording));

    SendMessage(body, VXM_GETCARETPOS, 0, 0);
    // The body gets the message first and hands it to the header, the active part; the footer
    // never sees it.
    EXPECT_EQ(seen, (std::vector<std::pair<HWND, UINT>>{{body, VXM_GETCARETPOS}, {header, VXM_GETCARETPOS}}));
    seen.clear();
    SendMessage(body, VXM_SETWORDWRAP, 0, 0);
    // A broadcast reaches the body, the header and the footer once each, in this order.
    EXPECT_EQ(seen, (std::vector<std::pair<HWND, UINT>>{
                        {body, VXM_SETWORDWRAP}, {header, VXM_SETWORDWRAP}, {footer, VXM_SETWORDWRAP}}));
    EXPECT_EQ(ActivePart(&BlockView(body).es()), kPartHeader)
        << "the active part comes back after a broadcast";
    EXPECT_FALSE(BlockView(body).es().wViewFlags & VF_WRAP) << "the body handled it too";
    // The list is a local of this test while the windows stay subclassed until teardown, so the
    // pointer has to be cleared before the list goes away.
    g_seen = nullptr;
}

TEST_F(EngineLife, ABroadcastWithoutPanesIsHandledOnce) {
    const HWND engine = Create();
    std::vector<std::pair<HWND, UINT>> seen;
    g_seen = &seen;
    SetWindowLong(engine, GWL_WNDPROC, reinterpret_cast<LRESULT>(&Recording));
    SendMessage(engine, VXM_SETWORDWRAP, 1, 0);
    // Without panes the body must not send the message to itself a second time.
    EXPECT_EQ(seen.size(), 1u);
    g_seen = nullptr;
}

// The rows of a monochrome mark, top row first, '#' for black.
std::vector<std::string> MarkRows(HBITMAP hbm) {
    // Anything but a one-bit, one-plane bitmap gives no rows, so a comparison with a drawn pattern
    // fails.
    BITMAP bm{};
    if (!GetObject(hbm, sizeof bm, &bm) || bm.bmBitsPixel != 1 || bm.bmPlanes != 1) return {};
    std::vector<uint8_t> bits(static_cast<size_t>(bm.bmWidthBytes) * bm.bmHeight);
    GetBitmapBits(hbm, static_cast<LONG>(bits.size()), bits.data());
    std::vector<std::string> rows;
    for (int y = 0; y < bm.bmHeight; ++y) {
        std::string row;
        // The leftmost pixel is the highest bit of its byte: x = 9 lies in the row's second byte
        // under mask 0x40. A set bit is white.
        for (int x = 0; x < bm.bmWidth; ++x)
            row += (bits[static_cast<size_t>(y) * bm.bmWidthBytes + x / 8] & (0x80 >> (x % 8))) ? '.' : '#';
        rows.push_back(row);
    }
    return rows;
}

TEST_F(EngineLife, TheLastWindowFreesTheSharedResourcesButKeepsTheClasses) {
    // Nothing is loaded before the first engine window exists, which makes the handles below the
    // work of that window.
    EXPECT_EQ(EngineModule().hbmTabMark, 0);
    const HWND a = Create(VXS_HEADERFOOTER);
    // The handles are kept here because the module's fields are zero by the time the deletion is
    // checked.
    const HBITMAP tab = EngineModule().hbmTabMark, lineBreak = EngineModule().hbmBreakMark;
    EXPECT_EQ(MarkRows(tab), (std::vector<std::string>{"......#...", "......##..", "......###.", "##########",
                                                       "......###.", "......##..", "......#..."}));
    EXPECT_EQ(MarkRows(lineBreak),
              (std::vector<std::string>{".........#", ".........#", "..#......#", ".##......#", "##########",
                                        ".##.......", "..#......."}));
    const HWND b = Create(0, kEngineId + 1);
    EXPECT_EQ(EngineModule().wEngineWindowCount, 4) << "the body, its two panes and the second window";
    EXPECT_EQ(EngineModule().hbmTabMark, tab) << "only the first window loads the marks";
    EXPECT_NE(EngineModule().hpalHalftone, 0);
    {
        BlockView v(b);
        EXPECT_EQ(v.es().bTabMarkWidth, 10);
        EXPECT_EQ(v.es().bTabMarkHeight, 7);
        EXPECT_EQ(v.es().bBreakMarkWidth, 10);
        EXPECT_EQ(v.es().bBreakMarkHeight, 7);
    }
    // Destroying the body takes its two panes along, so the count falls from 4 to 1 and the shared
    // resources stay for the second window.
    DestroyWindow(a);
    EXPECT_EQ(EngineModule().wEngineWindowCount, 1);
    EXPECT_NE(EngineModule().hpalHalftone, 0);
    EXPECT_EQ(EngineModule().hbmTabMark, tab);
    DestroyWindow(b);
    EXPECT_EQ(EngineModule().wEngineWindowCount, 0);
    EXPECT_EQ(EngineModule().hpalHalftone, 0);
    EXPECT_EQ(EngineModule().hbmTabMark, 0);
    EXPECT_EQ(EngineModule().hbmBreakMark, 0);
    BITMAP bm{};
    // Asking about a deleted bitmap counts as misuse. The two queries are made on purpose, so
    // exactly two reports are expected.
    EXPECT_EQ(kw::test::MisuseIn([&] {
                  EXPECT_EQ(GetObject(tab, sizeof bm, &bm), 0) << "the last window deleted the marks";
                  EXPECT_EQ(GetObject(lineBreak, sizeof bm, &bm), 0);
              }),
              2u);
    EXPECT_EQ(EngineModule().lpEngineWindows->wArrayCount, 0);
    WNDCLASS wc{};
    EXPECT_TRUE(GetClassInfo(0, kEngineClass, &wc)) << "classes stay until the library ends";
    // The marks and the palette are gone but the class is still registered, so another window can
    // be created.
    EXPECT_NE(Create(), 0);
}

// A parent may destroy the window while the engine is still inside the call that notified it.
// After each notification the engine has to notice this, leave its freed block alone and answer 0.
TEST_F(EngineLife, AParentThatDestroysTheWindowInsideANotificationIsSafe) {
    // During creation: CreateWindow then answers 0.
    for (WORD code : {VXN_QUERYDEFAULTS, VXN_FONTCHANGED, VXN_VIEWREADY, VXN_NEWDOCUMENT}) {
        // A new parent for each code keeps the handler of one round out of the next.
        kw::test::TestParent p;
        p.onNotify(code, [](const kw::test::Recorded& r) {
            DestroyWindow(r.control());
            return LRESULT{0};
        });
        const HWND w = CreateWindow(kEngineClass, "", WS_CHILD | VXS_NOTIFY, 0, 0, 100, 100, p, kEngineId,
                                    library_, nullptr);
        EXPECT_EQ(w, 0) << code;
        EXPECT_EQ(EngineModule().wEngineWindowCount, 0) << code;
    }
    // Inside the echo of input.
    for (UINT msg :
         {WM_KEYDOWN, WM_KEYUP, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_SETFOCUS, WM_CHAR, WM_SYSKEYDOWN}) {
        // The window is created before this round's handlers are set. Those of earlier rounds
        // remain, but their codes are not among the ones a creation sends.
        const HWND w = Create(VXS_NOTIFY);
        ASSERT_NE(w, 0);
        auto destroy = [](const kw::test::Recorded& r) {
            DestroyWindow(r.control());
            return LRESULT{0};
        };
        // The handler is set for the whole group, so whichever echo the message causes destroys
        // the window.
        for (WORD code :
             {VXN_KEYDOWN, VXN_KEYUP, VXN_LBUTTONDOWN, VXN_LBUTTONUP, VXN_SETFOCUS, VXN_CHAR, VXN_SYSKEYDOWN})
            parent().onNotify(code, destroy);
        EXPECT_EQ(SendMessage(w, msg, 0x41, 0), 0) << msg;
        EXPECT_FALSE(IsWindow(w)) << msg;
    }
    // Inside the flush of held-back notifications, at each of them.
    for (WORD code : {VXN_RULERCHANGED, VXN_CHARFORMATCHANGED, VXN_ALIGNMENTCHANGED, VXN_FONTCHANGED}) {
        kw::test::TestParent p;
        const HWND w =
            CreateWindow(kEngineClass, "", WS_CHILD, 0, 0, 100, 100, p, kEngineId, library_, nullptr);
        ASSERT_NE(w, 0);
        {
            // The view ends with this block, so its lock is released before the key-up destroys
            // the window.
            BlockView b(w);
            // With this flag set, NotifyParent holds the codes back, so none of the calls below
            // reaches the parent yet.
            b.es().wStateFlags |= SF_DEFERNOTIFY;
            for (WORD held :
                 {VXN_CHARFORMATCHANGED, VXN_ALIGNMENTCHANGED, VXN_FONTCHANGED, VXN_FONTSIZECHANGED})
                NotifyParent(w, held, &b.es());
            NotifyParent(w, VXN_RULERCHANGED, &b.es(), 0);
        }
        // The handler is added after the codes were held back, so the window can only be destroyed
        // during the flush.
        p.onNotify(code, [](const kw::test::Recorded& r) {
            DestroyWindow(r.control());
            return LRESULT{0};
        });
        // The key-up starts the flush. Each round destroys the window at a different point of it,
        // with other notifications possibly still waiting.
        EXPECT_EQ(SendMessage(w, WM_KEYUP, 0, 0), 0) << code;
        EXPECT_FALSE(IsWindow(w)) << code;
    }
    EXPECT_EQ(EngineModule().wEngineWindowCount, 0);
}

TEST_F(EngineLife, InputEchoesNeedTheNotifyStyle) {
    // Answering 1 swallows the key, so the loud window's key-down goes no further than its echo.
    parent().answer(VXN_KEYDOWN, 1);
    const HWND quiet = Create();
    const HWND loud = Create(VXS_NOTIFY, kEngineId + 1);
    // Both creations have sent notifications of their own; clearing them leaves what the input
    // causes.
    parent().clear();
    for (HWND w : {quiet, loud}) {
        // The lParam holds a repeat count of 1 in its low word and scan code 0x1E, the A key,
        // above it.
        SendMessage(w, WM_KEYDOWN, 0x41, 0x1E0001);
        SendMessage(w, WM_LBUTTONDOWN, 1, MAKELPARAM(5, 6));
        SendMessage(w, WM_KEYUP, 0x41, 0);
    }
    std::vector<WORD> quietCodes, loudCodes;
    for (const auto& r : parent().notifications())
        (r.control() == quiet ? quietCodes : loudCodes).push_back(r.code());
    // The quiet window may still report changes of its own; only the codes from 64 to 82 are ruled
    // out.
    EXPECT_TRUE(std::none_of(quietCodes.begin(), quietCodes.end(), [](WORD c) { return c >= 64 && c <= 82; }))
        << Show(quietCodes);
    EXPECT_TRUE(InOrder(loudCodes, {VXN_KEYDOWN, VXN_LBUTTONDOWN, VXN_KEYUP})) << Show(loudCodes);
    BlockView b(loud);
    // The mouse message carried 1 in wParam, so 0x41 must come from a key message.
    EXPECT_EQ(b.es().wEventWParam, 0x41);
    EXPECT_FALSE(b.es().wMiscFlags & MF_USERBUSY);
    EXPECT_FALSE(BlockView(quiet).es().wPaneFlags & PF_GOALX) << "the key up ends the goal column";
}

TEST_F(EngineLife, AKeySwallowedByTheParentKeepsTheUserBusyUntilKeyUp) {
    const HWND w = Create(VXS_NOTIFY);
    // A nonzero answer to the echo ends the handling of the key. The busy flag is already set by
    // then and stays until the key comes up.
    parent().answer(VXN_KEYDOWN, 1);
    SendMessage(w, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_TRUE(BlockView(w).es().wMiscFlags & MF_USERBUSY);
    EXPECT_FALSE(BlockView(w).es().wPaneFlags & PF_GOALX) << "a swallowed key does not reach the caret";
    SendMessage(w, WM_KEYUP, VK_RIGHT, 0);
    EXPECT_FALSE(BlockView(w).es().wMiscFlags & MF_USERBUSY);
}

// Held-back notifications are remembered as marks and not as a queue, so they leave in a set order
// whatever the order of the calls. Here the font size is reported first and the ruler last, yet
// the ruler is sent first.
TEST_F(EngineLife, HeldBackNotificationsAreFlushedInTheirOrder) {
    const HWND w = Create();
    {
        BlockView b(w);
        b.es().wStateFlags |= SF_DEFERNOTIFY;
        parent().clear();
        for (WORD code : {VXN_FONTSIZECHANGED, VXN_SPACINGCHANGED, VXN_FONTCHANGED, VXN_ALIGNMENTCHANGED,
                          VXN_CHARFORMATCHANGED, VXN_REFUSED38})
            EXPECT_EQ(NotifyParent(w, code, &b.es()), 0);
        EXPECT_EQ(NotifyParent(w, VXN_RULERCHANGED, &b.es(), 0), 0);
        // The settled position is marked by a flag of its own, set by hand here, and is sent after
        // the others.
        b.es().wOptionFlags |= OF_PENDINGPOSITION;
        EXPECT_TRUE(Codes().empty()) << Show(Codes());
    }
    SendMessage(w, WM_KEYUP, 0, 0);
    EXPECT_EQ(Codes(), (std::vector<WORD>{VXN_RULERCHANGED, VXN_CHARFORMATCHANGED, VXN_ALIGNMENTCHANGED,
                                          VXN_SPACINGCHANGED, VXN_FONTCHANGED, VXN_POSITIONSETTLED}))
        << "61 goes with 60, and 38 is never sent";
    // The flush also has to clear its marks, or the next key-up would send the same notifications
    // again.
    EXPECT_FALSE(BlockView(w).es().wStateFlags & (SF_PENDINGRULER | SF_DEFERNOTIFY));
    EXPECT_FALSE(BlockView(w).es().wOptionFlags & OF_PENDINGPOSITION);
    EXPECT_FALSE(BlockView(w).es().wMiscFlags & (MF_PENDINGFONT | MF_PENDINGFONTSIZE | MF_PENDINGALIGN));
}

TEST_F(EngineLife, ProgressWithoutAStatusPaneTalksThroughTheStatusText) {
    const HWND w = Create();
    std::vector<std::string> texts;
    parent().onNotify(VXN_STATUSTEXT, [&](const kw::test::Recorded& r) {
        // The text is copied during the notification because the next progress step overwrites the
        // same field.
        texts.emplace_back(BlockView(r.control()).es().szNotifyText);
        return LRESULT{0};
    });
    BlockView b(w);
    ProgressRecord pr{};
    ProgressBegin(w, &b.es(), &pr, IDS_LOAD);
    ProgressStep(w, &b.es(), &pr, 37);
    ProgressEnd(w, &b.es(), &pr);
    // The end sends an empty text, which clears the status line.
    EXPECT_EQ(texts, (std::vector<std::string>{"Load: 0%", "Load: 37%", ""}));
    // The label now fills its field up to the last byte, which is left alone as the NUL. The
    // percentage no longer fits and is cut off instead of being written past the field.
    std::memset(pr.szText, 'x', sizeof pr.szText - 1);
    ProgressStep(w, &b.es(), &pr, 100);
    EXPECT_EQ(texts.back(), std::string(79, 'x')) << "the text is formatted within its field";
}

TEST_F(EngineLife, ProgressInAStatusPaneDrawsTheLabelThenThePercentages) {
    const HWND w = Create();
    const HWND status =
        CreateWindow(TestParentClass(), "", WS_CHILD | WS_VISIBLE, 0, 180, 300, 20, parent(), 9, 0, nullptr);
    // The pane starts at x = 4; the label moves this value and the end of the progress must put it
    // back.
    StatusPane pane{4, 2, 200, 18, 0, 0};
    {
        BlockView b(w);
        b.es().hwndStatus = status;
        // The engine keeps a pointer to a local of this test, so it is reset below before the
        // local and the status window go away.
        b.es().lpStatusPane = &pane;
    }
    kw::test::clearJournal(status);
    parent().clear();
    {
        BlockView b(w);
        ProgressRecord pr{};
        ProgressBegin(w, &b.es(), &pr, IDS_SAVE);
        ProgressStep(w, &b.es(), &pr, 50);
        EXPECT_GT(pane.x, 4) << "the pane's x moves behind the label";
        ProgressEnd(w, &b.es(), &pr);
        b.es().hwndStatus = 0;
        b.es().lpStatusPane = nullptr;
    }
    EXPECT_EQ(pane.x, 4);
    std::vector<std::string> texts;
    for (const auto& e : kw::test::only(kw::test::journal(status), kw::test::JournalOp::Text))
        texts.push_back(e.text);
    // The beginning draws the label alone, without a 0%, and the end adds no text.
    EXPECT_EQ(texts, (std::vector<std::string>{"Save: ", "50%"}))
        << kw::test::dump(kw::test::journal(status));
    // With a pane to draw in, the progress is not sent to the parent as well.
    EXPECT_TRUE(parent().notifications(VXN_STATUSTEXT).empty());
    DestroyWindow(status);
}

TEST_F(EngineLife, AStatusTextIsCutToItsField) {
    const HWND w = Create();
    BlockView b(w);
    const std::string longText(200, 'x');
    NotifyParentText(w, &b.es(), longText.c_str(), static_cast<uint16_t>(longText.size()));
    // 200 characters are cut to 79 and a NUL, and the stored length is that of the cut text.
    EXPECT_EQ(std::string(b.es().szNotifyText), std::string(79, 'x'));
    EXPECT_EQ(b.es().wNotifyTextLen, 79);
}

TEST_F(EngineLife, WindowsOfOneModuleShareAPageSetupAndFreedEntriesAreReused) {
    static const KwModuleDescriptor app{kKwModuleAbi, "APP"};
    const HINSTANCE appA = ext::NewAppInstance("APPA", &app);
    const HINSTANCE appB = ext::NewAppInstance("APPB", &app);
    const HINSTANCE appC = ext::NewAppInstance("APPC", &app);
    const HWND a1 = Create(0, 1, appA);
    const HWND a2 = Create(0, 2, appA);
    const HWND b1 = Create(0, 3, appB);
    // Windows share an entry by the module instance that created them: a1 and a2 get the same
    // index, b1 another.
    const uint16_t ia = BlockView(a1).es().wPageSetupIndex;
    EXPECT_EQ(BlockView(a2).es().wPageSetupIndex, ia);
    EXPECT_NE(BlockView(b1).es().wPageSetupIndex, ia);
    PageSetupTableEntry entry{};
    ASSERT_TRUE(PageSetupEntryAt(ia, EngineModule().lpPageSetupTable, &entry));
    EXPECT_EQ(entry.wUseCount, 2);
    DestroyWindow(a1);
    DestroyWindow(a2);
    ASSERT_TRUE(PageSetupEntryAt(ia, EngineModule().lpPageSetupTable, &entry));
    // A key of 0 marks an entry as free once its last user has gone; the entry stays in the table.
    EXPECT_EQ(entry.wKey, 0);
    const HWND c1 = Create(0, 4, appC);
    // The third module gets the freed index while b1 still holds the other entry, so the count
    // stays at 2 instead of growing to 3.
    EXPECT_EQ(BlockView(c1).es().wPageSetupIndex, ia);
    EXPECT_EQ(EngineModule().lpPageSetupTable->wCount, 2);
    // The windows go before the module instances that own them.
    DestroyWindow(c1);
    DestroyWindow(b1);
    for (HINSTANCE i : {appA, appB, appC}) FreeLibrary(i);
}

TEST_F(EngineLife, TheDefaultPrinterFillsTheSharedPageSetup) {
    const HWND w = Create();
    PageSetupTableEntry entry{};
    ASSERT_TRUE(PageSetupEntryAt(BlockView(w).es().wPageSetupIndex, EngineModule().lpPageSetupTable, &entry));
    const PageSetup& ps = entry.setup;
    // The three names are found by byte offsets counted from the start of the setup.
    const char* base = reinterpret_cast<const char*>(&ps);
    EXPECT_STREQ(base + ps.wDriverNameOffset, "KWPRN");
    EXPECT_STREQ(base + ps.wDeviceNameOffset, "Test Printer");
    EXPECT_STREQ(base + ps.wPortNameOffset, "LPT1:");
    EXPECT_EQ(+ps.wLayoutDpiX, 300);
    // 1000 * 300 / 96 is 3125.
    EXPECT_EQ(+ps.lLayoutScale, 1000 * 300 / 96) << "a packed field is read by value";
    // At 300 dots per inch, 12 points are 12 / 72 of an inch, which is 50 dots.
    EXPECT_EQ(+ps.w12PointHeight, 50);
    EXPECT_TRUE(ps.bPrinterFlags & PSF_DEFAULTPRINTER);
}

TEST_F(EngineLife, PrinterNamesLongerThanTheirFieldAreRefused) {
    // The profile entry lists device, driver and port separated by commas. Only the device name,
    // at 70 characters, is too long.
    const std::string device = std::string(70, 'P') + ",KWPRN,LPT1:";
    WriteProfileString("windows", "device", device.c_str());
    const HWND w = Create();
    ASSERT_NE(w, 0);
    const std::vector<WORD> codes = Codes();
    // The window is created all the same, and the parent hears of the missing printer exactly
    // once.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), VXN_NOPRINTER), 1) << Show(codes);
    PageSetupTableEntry entry{};
    ASSERT_TRUE(PageSetupEntryAt(BlockView(w).es().wPageSetupIndex, EngineModule().lpPageSetupTable, &entry));
    EXPECT_EQ(entry.setup.szPrinterNames[0], 0);
}

TEST_F(EngineLife, AFailedPageSetupIndexIsNeverUsed) {
    // This table is separate from the module's, so the failure does not touch the entries of other
    // windows, and the test frees it itself.
    PageSetupTable table{};
    uint16_t index = 0;
    ext::FaultSpec spec;
    ext::ArmFault(ext::FaultPoint::GlobalAlloc, spec);
    EXPECT_EQ(PageSetupAcquire(0x1234, &index, &table), -1);
    // A failed acquire still writes the index, so the caller holds a value that later calls
    // recognise as no setup.
    EXPECT_EQ(index, kNoPageSetup);
    PageSetup ps{};
    // The 7 shows that reading with the failed index really clears the caller's setup and does not
    // leave it as it was.
    ps.wLayoutDpiX = 7;
    ReadPageSetup(index, &ps, &table);
    EXPECT_EQ(ps.wLayoutDpiX, 0);
    WritePageSetup(index, &ps, &table);
    // Writing and releasing with that index must change nothing, which the entry count below
    // confirms.
    EXPECT_EQ(PageSetupRelease(index, &table), 0);
    // The armed failure is used up by now. The answer is 1 for a new entry and 0 when the key
    // already has one.
    EXPECT_EQ(PageSetupAcquire(0x1234, &index, &table), 1);
    EXPECT_EQ(PageSetupAcquire(0x1234, &index, &table), 0);
    EXPECT_EQ(table.wCount, 1) << "acquire on an empty table allocates exactly one entry";
    PageSetupTableFree(&table);
}

TEST_F(EngineLife, ASwapFileThatCannotBeOpenedFailsTheBuild) {
    ext::FaultSpec spec;
    spec.dosError = 5;
    // The predicate picks swap files by a part of their name, so other files still open. DOS error
    // 5 is access denied.
    spec.predicate = [](const ext::FaultContext& c) { return c.name.find("~VX") != std::string::npos; };
    ext::ArmFault(ext::FaultPoint::FileOpen, spec);
    const HWND w = Create();
    ASSERT_NE(w, 0) << "the window exists without a document";
    EXPECT_TRUE(InOrder(Codes(), {VXN_VIEWBUILT, VXN_VIEWFAILED})) << Show(Codes());
    EXPECT_FALSE(BlockView(w).es().wStateFlags & SF_READY);
    // A window without a document still gets messages, and an edit command has to end quietly with
    // 0.
    EXPECT_EQ(SendMessage(w, WM_CLEAR, 0, 0), 0);
}

TEST_F(EngineLife, StandardMessagesWithOutsideArguments) {
    const HWND w = Create();
    EXPECT_EQ(SendMessage(w, WM_WININICHANGE, 0, 0), 0) << "a null section is no section";
    EXPECT_EQ(SendMessage(w, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("intl")), 0);
    struct Case {
        uint16_t size;
        const char* text;
    } cases[] = {{1, ""}, {5, "Rich"}, {12, "RichTextEdi"}, {13, "RichTextEdit"}, {40, "RichTextEdit"}};
    for (const Case& c : cases) {
        // The largest size is 40, which leaves one byte behind it for the guard.
        char buf[41];
        std::memset(buf, '#', sizeof buf);
        SendMessage(w, WM_ASKCBFORMATNAME, c.size, reinterpret_cast<LPARAM>(buf));
        // The name has 12 characters and needs 13 bytes, so a size of 12 gives "RichTextEdi" and
        // the NUL.
        EXPECT_STREQ(buf, c.text) << c.size;
        EXPECT_EQ(buf[c.size], '#') << "nothing beyond the buffer";
    }
    // With a size of 0 the null pointer must not be written to.
    SendMessage(w, WM_ASKCBFORMATNAME, 0, 0);
    {
        BlockView b(w);
        b.es().wOptionFlags |= OF_DISPLAYONLY;
    }
    parent().clear();
    SendMessage(w, WM_CUT, 0, 0);
    SendMessage(w, WM_CLEAR, 0, 0);
    // Nothing is selected, so cut gets as far as reporting that, while clear stops before it
    // reports anything.
    EXPECT_EQ(Codes(), std::vector<WORD>{VXN_NOSELECTION})
        << "cut works in display-only mode, clear does not";
    const RECT before = BlockView(w).es().rcView;
    // A width of 0 and one of 32000 both leave the right edge of the view where it was.
    SendMessage(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(0, 100));
    SendMessage(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(32000, 100));
    EXPECT_EQ(BlockView(w).es().rcView.right, before.right);
}

TEST_F(EngineLife, AWindowWithoutItsBlockAnswersAsTheDefaultProcedure) {
    ext::FaultSpec spec;
    // Choosing the allocation by size hits the window's own block and lets the others through.
    spec.predicate = [](const ext::FaultContext& c) { return c.size == sizeof(EngineBlock); };
    ext::ArmFault(ext::FaultPoint::GlobalAlloc, spec);
    const HWND w = Create(VXS_HEADERFOOTER);
    ASSERT_NE(w, 0) << "creation answers 0 in every case";
    // Window word 0 holds the handle of the block, and a 0 there is how the window is known to
    // have none.
    EXPECT_EQ(GetWindowWord(w, 0), 0);
    EXPECT_EQ(Codes(), std::vector<WORD>{VXN_VIEWFAILED});
    // The three messages take the three ways of routing: to the active part, to all parts, and
    // handled by the window itself.
    EXPECT_EQ(SendMessage(w, VXM_GETCARETPOS, 0, 0), 0);
    EXPECT_EQ(SendMessage(w, VXM_SETWORDWRAP, 1, 0), 0);
    EXPECT_EQ(SendMessage(w, WM_KEYDOWN, VK_LEFT, 0), 0);
    // The header and footer style was asked for, but without a block no panes are made, so the
    // window counts alone. It still has to be taken off the count when it is destroyed.
    EXPECT_EQ(EngineModule().wEngineWindowCount, 1);
    DestroyWindow(w);
    EXPECT_EQ(EngineModule().wEngineWindowCount, 0);
    EXPECT_EQ(EngineModule().lpEngineWindows->wArrayCount, 0);
}

TEST_F(EngineLife, TheViewBuildMakesTheDefaultColoursAndTheCreationDate) {
    const HWND w = Create();
    // A missing date gives an empty string. The text is copied out while its block is locked, and
    // the block is unlocked before the function returns.
    auto createdText = [&] {
        BlockView b(w);
        const MemHandle h = b.es().amhDocInfo[kDocInfoCreated];
        const auto* text = h ? static_cast<const char*>(LockBlock(b.es().lpHeap, h)) : nullptr;
        std::string s = text ? text : "";
        if (text) UnlockBlock(b.es().lpHeap, h);
        return s;
    };
    EXPECT_EQ(createdText(), "1994-03-14-09.30.00");
    {
        BlockView b(w);
        EXPECT_EQ(b.es().wColorCount, 16);
        EXPECT_EQ(FindColorIndex(w, &b->doc, &b.es(), RGB(255, 0, 0)), 5);
        // The entries before the creation date must be empty in a new document.
        for (uint16_t i = 0; i < kDocInfoCreated; ++i) EXPECT_EQ(b.es().amhDocInfo[i], 0u) << i;
        // A run in a table colour gives the caret that colour.
        MemoryManager* heap = b.es().lpHeap;
        LineRecord* line = LockLineRecord(&b->doc, heap, 0, 0);
        ASSERT_NE(line, nullptr);
        // The run's position is copied before the line is unlocked, because the pointer to the
        // line must not be used after that.
        const uint16_t runBlock = line->wFirstRunBlock, runOffset = line->wFirstRunOffset;
        UnlockLineRecord(&b->doc, heap, 0);
        ASSERT_NE(runOffset, 0);
        TextRun* run = LockRunRecord(&b->doc, heap, runBlock, runOffset);
        ASSERT_NE(run, nullptr);
        // 12 is a valid index, as the table has 16 colours.
        run->bColor = 12;
        UnlockRunRecord(&b->doc, heap, runBlock);
        UpdateCaretContext(w, &b->doc, &b.es(), heap, &b->selection, nullptr, nullptr, 0, 0, 0, 0);
        EXPECT_EQ(b.es().bCaretColor, 12);
    }
    // 62000 milliseconds are one minute and two seconds, which takes 09.30.00 to 09.31.02.
    ext::AdvanceClock(62000);
    SendMessage(w, VXM_RESETVIEW, 0, 0);
    EXPECT_EQ(createdText(), "1994-03-14-09.31.02") << "a rebuilt view is a new document";
    EXPECT_EQ(BlockView(w).es().wColorCount, 16);
}

TEST_F(EngineLife, TheFirstSizeAfterABuildReportsTheCaretRuler) {
    const HWND w = Create();
    // This value stands for a caret ruler that has not been reported yet, so the next size has
    // something to report.
    BlockView(w).es().mhCaretRuler = kNoCaretRuler;
    parent().clear();
    SendMessage(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(200, 100));
    EXPECT_EQ(parent().notifications(VXN_RULERCHANGED).size(), 1u) << Show(Codes());
    EXPECT_EQ(BlockView(w).es().mhCaretRuler, 0u);
    parent().clear();
    // The width differs from the last one, so this is a real change of size and still brings no
    // second report.
    SendMessage(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(210, 100));
    EXPECT_TRUE(parent().notifications(VXN_RULERCHANGED).empty());
}

TEST_F(EngineLife, DestroyingTheWindowClosesAPendingEditFirst) {
    for (bool pending : {false, true}) {
        SCOPED_TRACE(pending);
        const HWND w = Create();
        // The flag is set by hand to leave the window as an unfinished edit would.
        if (pending) BlockView(w).es().wOptionFlags |= OF_NOEDITS;
        parent().clear();
        DestroyWindow(w);
        // Closing the edit reports the font once; a window with no edit pending is destroyed
        // without that notification.
        EXPECT_EQ(parent().notifications(VXN_FONTCHANGED).size(), pending ? 1u : 0u) << Show(Codes());
    }
}

TEST_F(EngineLife, ResetViewRebuildsTheDocument) {
    const HWND w = Create();
    parent().clear();
    EXPECT_EQ(SendMessage(w, VXM_RESETVIEW, 0, 0), 0);
    EXPECT_TRUE(InOrder(Codes(), {VXN_VIEWREADY, VXN_NEWDOCUMENT})) << Show(Codes());
    EXPECT_TRUE(BlockView(w).es().wStateFlags & SF_READY);
    const std::vector<WORD> codes = Codes();
    // The normal way does not announce a release; the code comes only when the old swap file
    // cannot be deleted.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), VXN_VIEWRELEASING), 0);

    // A swap file that cannot be deleted is reported, and the new view is built all the same.
    const std::string oldSwap = BlockView(w)->heap.szSwapPath;
    ext::FaultSpec spec;
    spec.dosError = 5;
    spec.predicate = [](const ext::FaultContext& c) { return c.name.find("~VX") != std::string::npos; };
    // The failure has to meet the old file's removal and be used up there, because the new view
    // opens a swap file as well.
    ext::ArmFault(ext::FaultPoint::FileOpen, spec);
    parent().clear();
    SendMessage(w, VXM_RESETVIEW, 0, 0);
    EXPECT_TRUE(InOrder(Codes(), {VXN_VIEWRELEASING, VXN_VIEWREADY})) << Show(Codes());
    EXPECT_TRUE(BlockView(w).es().wStateFlags & SF_READY);
    // The old file may still exist, so the new view must not take the same path.
    EXPECT_NE(std::string(BlockView(w)->heap.szSwapPath), oldSwap);
}

TEST_F(EngineLife, AResetViewPutsTheCaretAndTheViewTopOnTheNewDocumentsLine) {
    const HWND w = Create();
    const std::string text = "one\r\ntwo\r\nthree\r\nfour";
    ASSERT_EQ(SendMessage(w, VXM_REPLACESELECTION, 0, reinterpret_cast<LPARAM>(text.c_str())), 1);
    // The caret is behind "four", and three steps up bring it to the first of the four lines.
    for (int i = 0; i < 3; ++i) SendMessage(w, WM_KEYDOWN, VK_UP, 0);
    // The last line's record is at offset 0, so the caret has to stand on another line for a stale
    // position to be noticed.
    ASSERT_NE(BlockView(w).es().wCaretLineOffset, 0) << "the caret stands on another line record";
    SendMessage(w, VXM_RESETVIEW, 0, 0);
    {
        BlockView b(w);
        EXPECT_EQ(b.es().wCaretLineBlock, 0);
        EXPECT_EQ(b.es().wCaretLineOffset, 0);
        EXPECT_EQ(b.es().wViewTopBlock, 0);
        EXPECT_EQ(b.es().wViewTopOffset, 0);
    }
    // Typing goes through the caret position; one left over from the old document would not put
    // the character into the new line.
    SendMessage(w, WM_CHAR, 'x', 0);
    char back[16] = {};
    SendMessage(w, WM_GETTEXT, sizeof back, reinterpret_cast<LPARAM>(back));
    EXPECT_STREQ(back, "x");
    EXPECT_EQ(SendMessage(w, VXM_GETLINECOUNT, 0, 0), 1);
}

} // namespace
} // namespace kw::rtc::test
