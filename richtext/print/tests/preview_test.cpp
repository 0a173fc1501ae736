// The print preview inside an engine window: opening and closing, the monitor's place, the panel's
// fields and paging.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <vector>

#include "../../engine/tests/edit_fixture.h"
#include "richtext/engine/classes.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/engine_window.h"
#include "richtext/engine/services_print.h"
#include "richtext/print/preview/preview.h"
#include "richtext/print/preview/tool_button_setup.h"
#include "richtext/store/line_fit.h"
#include "testkit/printer_view.h"
#include "testkit/pump.h"
#include "win16/gdi/gdi_ext.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// Points at a vector local to the running test; null means nothing is recorded. TearDown clears
// it, so a test that stops at a failed ASSERT leaves no dangling pointer for the next one.
std::vector<UINT>* g_sent = nullptr;
// Stands in as the engine's window procedure and notes messages from WM_USER up in order of
// arrival. It passes every message on, so the engine behaves as usual while it is being watched.
LRESULT Recording(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (g_sent && msg >= WM_USER) g_sent->push_back(msg);
    return VELLUMIXWNDFN(hwnd, msg, wParam, lParam);
}

struct DrawnPage {
    HWND engine;
    uint16_t first, last;
    RECT area;
    HDC dc;
};
std::vector<DrawnPage>* g_drawn = nullptr;
// Copies the fields out of the range during the call, so a test can check them after painting has
// ended. It draws nothing itself.
void DrawPage(HWND engine, PageRangeRecord* range) {
    if (g_drawn) g_drawn->push_back({engine, range->first, range->last, range->area, range->dc});
}

class PreviewTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so this check keeps
        // the code below from using an engine that may not exist.
        if (HasFatalFailure()) return;
        const auto style = static_cast<DWORD>(GetWindowLong(engine_, GWL_STYLE));
        // Gives the engine both scroll bars, so that tests can see the preview take them away and
        // put them back.
        SetWindowLong(engine_, GWL_STYLE, static_cast<LONG>(style | WS_VSCROLL | WS_HSCROLL));
    }
    void TearDown() override {
        g_sent = nullptr;
        g_drawn = nullptr;
        EditTest::TearDown();
    }
    HWND Preview() { return es()->hwndPreview; }
    // Locks the block whose handle is in window word 2 of the preview. Each caller must balance it
    // with GlobalUnlock on the same handle and must not use the pointer afterwards.
    PreviewBlock* Block() {
        return static_cast<PreviewBlock*>(GlobalLock(GetWindowWord(Preview(), 2)));
    }
    // Copies the handle out before unlocking, so callers have no lock to balance. Returns 0 when
    // the block cannot be locked.
    HWND Panel() {
        PreviewBlock* pb = Block();
        const HWND panel = pb ? pb->hwndPanel : 0;
        if (pb) GlobalUnlock(GetWindowWord(Preview(), 2));
        return panel;
    }
    HWND Monitor() { return GetDlgItem(Preview(), IDC_PREVIEWMONITOR); }
    HWND Field(int item) { return GetDlgItem(Panel(), item); }
    std::string Text(int item) {
        char text[40] = {};
        GetDlgItemText(Panel(), item, text, sizeof text);
        return text;
    }
    // Opens the preview and lets pending messages and paints run before the caller looks at it.
    // VXM_PREVIEW is a toggle, so call this only while no preview is open. A failed ASSERT leaves
    // only this helper, not the calling test.
    void Open() {
        ASSERT_EQ(Send(VXM_PREVIEW), 1);
        ASSERT_NE(Preview(), 0);
        kw::test::pumpUntilIdle();
    }
    // Asks the printer's information context for the whole paper in printer pixels. The point
    // starts at zero and stays so if the escape writes nothing.
    POINT Page() {
        POINT page{};
        Escape(GetPrinterIC(es()->wPageSetupIndex), GETPHYSPAGESIZE, 0, nullptr, &page);
        return page;
    }
    // GetWindowRect answers in screen coordinates, so both corners are converted to the preview's
    // client area, the system in which PlaceMonitor works.
    RECT MonitorRect() {
        RECT r{};
        GetWindowRect(Monitor(), &r);
        POINT a{r.left, r.top}, b{r.right, r.bottom};
        ScreenToClient(Preview(), &a);
        ScreenToClient(Preview(), &b);
        return RECT{static_cast<int16_t>(a.x), static_cast<int16_t>(a.y), static_cast<int16_t>(b.x),
                    static_cast<int16_t>(b.y)};
    }
    // Types the text into the field and presses Enter there.
    void Enter(int item, const char* text) {
        SetDlgItemText(Panel(), item, text);
        // Setting the text does not commit it; the key does. It is sent straight to the field, so
        // its effect is there when the call returns.
        SendMessage(Field(item), WM_KEYDOWN, VK_RETURN, 0);
    }
    // Joins the lines with CR LF but puts none after the last, so no empty extra line follows.
    // Inserting moves the caret, so it is sent back to the start afterwards.
    void Lines(int n) {
        std::string text;
        for (int i = 0; i < n; ++i) text += "line " + std::to_string(i) + (i + 1 < n ? "\r\n" : "");
        ASSERT_EQ(Send(VXM_REPLACESELECTION, text.size(), reinterpret_cast<LPARAM>(text.c_str())), 1);
        Send(VXM_CARETTOSTART);
    }
    bool PartEnabled(int part) {
        // A disabled part ignores BTM_SETDOWN's press; the bar's own state is not readable otherwise.
        const HWND button = Field(kPanelButton);
        SendMessage(button, BTM_SETDOWN, part, 1);
        const bool down = SendMessage(button, BTM_ISDOWN, part, 0) != 0;
        // Releases the part again, so that the probe does not leave the button pressed for later
        // checks.
        SendMessage(button, BTM_SETDOWN, part, 0);
        return down;
    }
};

TEST_F(PreviewTest, OpensOverTheEngineAndClosesWithTheCaretAtTheTopOfThePageShown) {
    Open();
    EXPECT_EQ(GetWindowLong(engine_, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL), 0);
    EXPECT_FALSE(es()->wStateFlags & SF_CARET);
    EXPECT_FALSE(es()->wStateFlags & SF_DRAWING);
    EXPECT_EQ(GetFocus(), Field(kPanelPage));
    // The identifiers from kPanelWidth to kPanelButton are consecutive, so the loop reaches every
    // panel item between them.
    for (int item = kPanelWidth; item <= kPanelButton; ++item) EXPECT_TRUE(IsWindowVisible(Field(item))) << item;
    const RECT m = MonitorRect();
    const POINT page = Page();
    ASSERT_GT(page.y, 0);
    // The sides are whole pixels, so the two proportions agree only within a small tolerance.
    EXPECT_NEAR(static_cast<double>(m.right - m.left) / (m.bottom - m.top),
                static_cast<double>(page.x) / page.y, 0.02);
    EXPECT_EQ(Text(kPanelPage), "1");

    es()->dwCaretX = 30;
    // The same message closes an open preview and again answers 1, so only hwndPreview tells the
    // two outcomes apart.
    ASSERT_EQ(Send(VXM_PREVIEW), 1);
    EXPECT_EQ(Preview(), 0);
    EXPECT_EQ(GetWindowLong(engine_, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL), WS_VSCROLL | WS_HSCROLL);
    EXPECT_TRUE(es()->wStateFlags & SF_DRAWING);
    EXPECT_EQ(es()->wCaretColumn, 0);
    EXPECT_EQ(es()->dwCaretLine, 0u);
    EXPECT_EQ(GetFocus(), engine_);
}

TEST_F(PreviewTest, ADocumentShorterThanAPageDisablesBothPageButtons) {
    Lines(3);
    Open();
    EXPECT_EQ(Text(kPanelPage), "1");
    EXPECT_FALSE(PartEnabled(0));
    EXPECT_FALSE(PartEnabled(1));
}

TEST_F(PreviewTest, APreviewThatCannotBeCreatedLeavesTheEngineAsItWas) {
    // Without its class the preview window cannot be created. This has to come before any preview
    // exists, because UnregisterClass fails while a window of the class is alive.
    ASSERT_TRUE(UnregisterClass(kPreviewClass, library_));
    EXPECT_EQ(Send(VXM_PREVIEW), 0);
    EXPECT_EQ(Preview(), 0);
    EXPECT_EQ(GetWindowLong(engine_, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL), WS_VSCROLL | WS_HSCROLL);
    EXPECT_TRUE(es()->wStateFlags & SF_DRAWING);
}

TEST_F(PreviewTest, ACallbackDrawsThePageInsteadOfTheEngine) {
    std::vector<DrawnPage> drawn;
    g_drawn = &drawn;
    PreviewParams params{0, 0, 0, DrawPage};
    ASSERT_EQ(Send(VXM_PREVIEWEX, 0, reinterpret_cast<LPARAM>(&params)), 1);
    // The engine fills in hEngineBlock of the caller's own structure, which must therefore stay
    // alive for the call.
    EXPECT_EQ(params.hEngineBlock, GetWindowWord(engine_, 0));
    kw::test::paintNow(Monitor());
    kw::test::pumpUntilIdle();
    ASSERT_FALSE(drawn.empty());
    // The page may have been painted more than once by now, so the latest drawing is the one
    // checked.
    EXPECT_EQ(drawn.back().engine, engine_);
    // The range counts pages from 1, whereas the engine's wPage counts from 0.
    EXPECT_EQ(drawn.back().first, 1);
    EXPECT_EQ(drawn.back().last, 1);
    EXPECT_NE(drawn.back().dc, 0);
    EXPECT_EQ(drawn.back().area.left, static_cast<int16_t>(es()->wLeftMargin));
    EXPECT_EQ(drawn.back().area.right - drawn.back().area.left, es()->wTextWidth);
    EXPECT_EQ(Text(kPanelPage), "1") << "the panel is kept up to date all the same";
}

TEST_F(PreviewTest, ResizingKeepsTheMonitorInThePapersProportions) {
    Open();
    const POINT page = Page();
    PreviewBlock* pb = Block();
    // Taken out before the unlock, since the block pointer may not be used after it.
    const int panelRight = pb->panelRight;
    GlobalUnlock(GetWindowWord(Preview(), 2));
    // Wide, tall and very small windows, so that height, width and lack of room each get a chance
    // to decide the size.
    for (const auto& [cx, cy] : std::vector<std::pair<int, int>>{{600, 400}, {300, 800}, {200, 100}, {120, 40}}) {
        MoveWindow(engine_, 0, 0, cx, cy, TRUE);
        kw::test::pumpUntilIdle();
        RECT client{};
        GetClientRect(Preview(), &client);
        const RECT m = MonitorRect();
        MonitorPlace want{};
        // The expected place comes from PlaceMonitor itself, so this test covers the path from
        // engine resize to monitor window. The arithmetic has its own test below.
        ASSERT_TRUE(PlaceMonitor(client.right, client.bottom, panelRight, page.x, page.y, &want));
        EXPECT_EQ(m.left, want.x) << cx << "x" << cy;
        EXPECT_EQ(m.right - m.left, want.cx) << cx << "x" << cy;
        EXPECT_EQ(m.bottom - m.top, want.cy) << cx << "x" << cy;
        EXPECT_GE(m.left, panelRight);
    }
}

TEST(MonitorPlaceTest, TenPixelsShortCentredNeverLeftOfThePanelAtLeastTen) {
    struct Case {
        int right, bottom, panel, w, h;
        MonitorPlace want;
    };
    // In the first case the height decides: 410 - 10 = 400 high and 400 * 2550 / 3300 = 309 wide.
    // Centring would give x = (600 - 309) / 2 = 145, which lies under the panel, so x becomes 150.
    // In the second only 300 - 150 - 10 = 140 pixels are left, which makes the height 140 * 3300 /
    // 2550 = 181.
    const Case cases[] = {
        {600, 410, 150, 2550, 3300, {150, 5, 309, 400}},
        {300, 410, 150, 2550, 3300, {150, 114, 140, 181}}, // too narrow: the width decides
        {160, 410, 150, 2550, 3300, {150, 192, 10, 12}},   // no room: ten pixels wide
        {300, 15, 0, 2550, 3300, {145, 1, 10, 12}},         // too low: still ten pixels wide
    };
    for (const Case& c : cases) {
        MonitorPlace at{};
        ASSERT_TRUE(PlaceMonitor(c.right, c.bottom, c.panel, c.w, c.h, &at));
        EXPECT_EQ(at.cy, c.want.cy) << c.right << "x" << c.bottom;
        EXPECT_EQ(at.cx, c.want.cx) << c.right << "x" << c.bottom;
        // The position is checked against the centring rule, using the size just returned, and not
        // against the table.
        EXPECT_EQ(at.x, std::max((c.right - at.cx) / 2, c.panel)) << c.right << "x" << c.bottom;
        EXPECT_EQ(at.y, (c.bottom - at.cy) / 2);
        EXPECT_GE(at.x, c.panel);
    }
    // A zero paper side or a zero client side is refused, and the caller's structure keeps its old
    // values.
    MonitorPlace untouched{1, 2, 3, 4};
    for (const auto& [r, b, w, h] : std::vector<std::array<int, 4>>{{300, 200, 0, 3300}, {300, 200, 2550, 0},
                                                                    {0, 200, 2550, 3300}, {300, 0, 2550, 3300}}) {
        EXPECT_FALSE(PlaceMonitor(r, b, 10, w, h, &untouched));
        EXPECT_EQ(untouched.x, 1);
    }
}

TEST(MeasureTextTest, ReadsEitherSeparatorAndShowsTheDefaultComma) {
    const struct {
        const char* text;
        // The fraction is in thousandths: "2,5" gives 500, and digits past the third are cut, not
        // rounded. Characters that are not digits are skipped, and so is a second separator, which
        // is why "1,2,3" reads as 1 and 230.
        uint16_t whole, fraction;
    } reads[] = {
        {"2,5", 2, 500}, {"2.5", 2, 500}, {"2,5678", 2, 567}, {"abc", 0, 0}, {"", 0, 0}, {"1,2,3", 1, 230},
        {"12", 12, 0},   {"x3y", 3, 0},   {",25", 0, 250},
    };
    for (const auto& r : reads) {
        // Starts at a value that no case expects, so a fraction left unwritten would show up.
        uint16_t fraction = 1;
        EXPECT_EQ(ParseMeasure(r.text, 3, &fraction), r.whole) << r.text;
        EXPECT_EQ(fraction, r.fraction) << r.text;
    }
    char text[32];
    // The 500 is thousandths and the last argument is the number of decimals shown; with 0
    // decimals the comma goes too.
    FormatMeasure(text, 2, 500, 2);
    EXPECT_STREQ(text, "2,50");
    FormatMeasure(text, 7, 0, 0);
    EXPECT_STREQ(text, "7");
}

TEST_F(PreviewTest, AnAcceptedLeftMarginSetsTheMarginThenTheWidthThenPaginates) {
    Open();
    PreviewBlock* pb = Block();
    const uint16_t W = pb->paperWidth, R = pb->rightMargin;
    GlobalUnlock(GetWindowWord(Preview(), 2));
    std::vector<UINT> sent;
    g_sent = &sent;
    // Installed after opening and removed right after Enter, so that only messages caused by the
    // new margin are recorded.
    SetWindowLong(engine_, GWL_WNDPROC, reinterpret_cast<LRESULT>(&Recording));
    Enter(kPanelLeft, "1,5");
    SetWindowLong(engine_, GWL_WNDPROC, reinterpret_cast<LRESULT>(&VELLUMIXWNDFN));
    g_sent = nullptr;
    // Other messages may arrive in between; only the order of these three matters. The width
    // depends on the new margin, and the page breaks depend on both.
    std::vector<UINT> main;
    for (UINT m : sent)
        if (m == VXM_SETLEFTMARGIN || m == VXM_SETTEXTWIDTH || m == VXM_PAGINATE) main.push_back(m);
    EXPECT_EQ(main, (std::vector<UINT>{VXM_SETLEFTMARGIN, VXM_SETTEXTWIDTH, VXM_PAGINATE}));
    // "1,5" is stored as 1 * 1000 + 500 = 1500 thousandths, and the text gets what the paper width
    // leaves after both margins. The field then shows the stored value with two decimals.
    EXPECT_EQ(es()->wLeftMarginDoc, 1500);
    EXPECT_EQ(es()->wTextWidthDoc, W - R - 1500);
    EXPECT_EQ(Text(kPanelLeft), "1,50");
    // EM_GETSEL packs the start into the low word and the end into the high word, here 0 and 4 for
    // "1,50".
    DWORD sel = static_cast<DWORD>(SendMessage(Field(kPanelLeft), EM_GETSEL, 0, 0));
    EXPECT_EQ(LOWORD(sel), 0);
    EXPECT_EQ(HIWORD(sel), Text(kPanelLeft).size()) << "Enter leaves the text selected";
}

TEST_F(PreviewTest, MarginsThatLeaveNoTextOrDoNotFitAreRefused) {
    Open();
    PreviewBlock* pb = Block();
    const uint16_t W = pb->paperWidth, R = pb->rightMargin, L = pb->leftMargin;
    GlobalUnlock(GetWindowWord(Preview(), 2));
    const std::string shown = Text(kPanelLeft);
    char noWidth[32];
    // A left margin equal to the paper width less the right margin leaves a text width of exactly
    // zero, the first value that must be refused. Three decimals keep it exact.
    FormatMeasure(noWidth, static_cast<uint16_t>((W - R) / 1000), static_cast<uint16_t>((W - R) % 1000), 3);
    // 70,000 and 66 mean 70000 and 66000 thousandths, too large for 16 bits. Cut to a word they
    // would become 4464 and 464, which look like valid margins.
    for (const char* text : {static_cast<const char*>(noWidth), "70,000", "66", "99999999999"}) {
        Enter(kPanelLeft, text);
        EXPECT_EQ(es()->wLeftMarginDoc, L) << text;
        EXPECT_EQ(Text(kPanelLeft), shown) << text;
    }
    const std::string top = Text(kPanelTop);
    Enter(kPanelTop, "70");
    EXPECT_EQ(Text(kPanelTop), top) << "65535 and above never wraps to a small margin";
}

TEST_F(PreviewTest, EscapeShowsTheStoredValueAgain) {
    Open();
    const std::string left = Text(kPanelLeft);
    SetDlgItemText(Panel(), kPanelLeft, "3");
    SendMessage(Field(kPanelLeft), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(Text(kPanelLeft), left);
    // The page field holds typed text in the same way: without Enter the 9 has moved nothing, and
    // Escape brings back the current page.
    SetDlgItemText(Panel(), kPanelPage, "9");
    SendMessage(Field(kPanelPage), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(Text(kPanelPage), "1");
}

TEST_F(PreviewTest, APageBeyondTheLastMovesToTheLastAndTheButtonPagesBack) {
    // Makes the pages short, so that sixty lines need more than one. The height has to be set
    // before the pagination takes it over.
    Send(VXM_SETTEXTHEIGHT, es()->wUnit);
    Send(VXM_SETPAGINATIONHEIGHT);
    Lines(60);
    Open();
    Enter(kPanelPage, "99");
    kw::test::pumpUntilIdle();
    ASSERT_GT(es()->wPageCount, 1);
    // wPage counts from 0 and the field from 1. With five pages, 99 ends at wPage 4 and the field
    // shows 5.
    EXPECT_EQ(es()->wPage + 1, es()->wPageCount);
    EXPECT_EQ(Text(kPanelPage), std::to_string(es()->wPageCount));
    EXPECT_TRUE(PartEnabled(0));
    EXPECT_FALSE(PartEnabled(1));

    const uint16_t last = es()->wPage;
    SendMessage(Field(kPanelButton), BTM_SETDOWN, 0, 1); // clicks part 0 for the panel
    // The press alone does not turn the page; the panel acts on the button's WM_COMMAND, with the
    // window in the low word of lParam and the notification code in the high word.
    SendMessage(Panel(), WM_COMMAND, kPanelButton, MAKELPARAM(Field(kPanelButton), 1));
    kw::test::pumpUntilIdle();
    EXPECT_EQ(es()->wPage, last - 1);
    // The old zero-based index equals the one-based number of the page before it, so the field
    // must show exactly that value.
    EXPECT_EQ(Text(kPanelPage), std::to_string(last));

    // Text without digits reads as 0, which is brought up to the first page and not refused as a
    // bad margin is.
    Enter(kPanelPage, "x");
    kw::test::pumpUntilIdle();
    EXPECT_EQ(es()->wPage, 0) << "a page field without a number moves to the first page";
    EXPECT_EQ(es()->dwCaretLine, 0u);
}

TEST_F(PreviewTest, CtrlF2InAPanelFieldClosesThePreview) {
    for (int item : {kPanelPage, kPanelLeft}) {
        Open();
        SetFocus(Field(item));
        // The key message does not carry the state of Ctrl, so the simulated keyboard has to hold
        // it down while F2, which is VK_F1 + 1, is sent.
        input_.hold(VK_CONTROL);
        SendMessage(Field(item), WM_KEYDOWN, VK_F1 + 1, 0);
        input_.hold(VK_CONTROL, false);
        EXPECT_EQ(Preview(), 0) << item;
        EXPECT_EQ(GetWindowLong(engine_, GWL_STYLE) & WS_VSCROLL, WS_VSCROLL);
        // Finishes what closing left in the queue before the next round opens a preview again.
        kw::test::pumpUntilIdle();
    }
}

TEST_F(PreviewTest, TheEnginesRefreshFocusAndCloseReachTheOpenPreview) {
    std::vector<DrawnPage> drawn;
    g_drawn = &drawn;
    PreviewParams params{0, 0, 0, DrawPage};
    ASSERT_EQ(Send(VXM_PREVIEWEX, 0, reinterpret_cast<LPARAM>(&params)), 1);
    kw::test::pumpUntilIdle();
    // Drops the drawings made while opening. No messages are pumped between the change and the
    // count, so the one drawing must happen inside the Send.
    drawn.clear();
    Send(VXM_SETFIELDBACKCOLOR, 0, RGB(0, 255, 0));
    EXPECT_EQ(drawn.size(), 1u) << "a view refresh draws the page again at once";
    SetFocus(engine_);
    // Focus given to the covered engine is passed on to the panel or to one of its fields.
    EXPECT_TRUE(GetFocus() == Panel() || IsChild(Panel(), GetFocus()));
}

TEST_F(PreviewTest, ClosingTheEngineWindowClosesItsPreviewFirst) {
    const HWND other = NewEngine();
    ASSERT_NE(other, 0);
    ASSERT_EQ(SendMessage(other, VXM_PREVIEW, 0, 0), 1);
    // Read before the close, because the engine's block cannot be relied on once its window is
    // gone. A second engine is used so that the fixture's own stays alive.
    const HWND preview = BlockView(other).es().hwndPreview;
    ASSERT_TRUE(IsWindow(preview));
    SendMessage(other, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(preview));
    EXPECT_FALSE(IsWindow(other));
}

TEST_F(PreviewTest, APrinterChangeReReadsThePaperAtTheNextPaint) {
    Open();
    PreviewBlock* pb = Block();
    // Plants a false width, a cleared stale flag and, below, an empty field, so that only a real
    // re-read of the paper can make the later checks pass.
    pb->paperWidth = 1;
    pb->fStale = 0;
    GlobalUnlock(GetWindowWord(Preview(), 2));
    SetDlgItemText(Panel(), kPanelWidth, "");
    Send(VXM_PRINTERCHANGED);
    // The message only marks the block as stale. The block is locked afresh each time, since an
    // unlocked pointer may no longer be valid.
    pb = Block();
    EXPECT_EQ(pb->fStale, 1);
    GlobalUnlock(GetWindowWord(Preview(), 2));
    InvalidateRect(Monitor(), nullptr, TRUE);
    kw::test::paintNow(Monitor());
    pb = Block();
    EXPECT_EQ(pb->fStale, 0);
    EXPECT_NE(pb->paperWidth, 1);
    GlobalUnlock(GetWindowWord(Preview(), 2));
    EXPECT_FALSE(Text(kPanelWidth).empty());
}

// The box a page's black drawing covers, in the page's device units; empty when nothing black was drawn.
RECT BlackBox(const gdi::Journal& page) {
    RECT box{};
    for (const auto& e : page.entries) {
        if (e.op != gdi::JournalOp::Rectangle || e.brushColor != RGB(0, 0, 0)) continue;
        // A later match replaces an earlier one, so this is the last black rectangle and not the
        // union of several. It suits a page with a single picture.
        box = RECT{static_cast<int16_t>(e.rect.left), static_cast<int16_t>(e.rect.top),
                   static_cast<int16_t>(e.rect.right), static_cast<int16_t>(e.rect.bottom)};
    }
    return box;
}

// The box of the black pixels of a window's client area; empty when there are none.
RECT BlackPixels(HWND hwnd) {
    // Starts inside out, so the first black pixel sets all four sides.
    RECT client{}, box{SHRT_MAX, SHRT_MAX, 0, 0};
    GetClientRect(hwnd, &client);
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x)
            if (ext::WindowPixel(hwnd, x, y) == RGB(0, 0, 0)) {
                box.left = std::min<int16_t>(box.left, static_cast<int16_t>(x));
                box.top = std::min<int16_t>(box.top, static_cast<int16_t>(y));
                // Right and bottom are exclusive, as in any RECT: a single pixel at x = 7 gives
                // left 7 and right 8.
                box.right = std::max<int16_t>(box.right, static_cast<int16_t>(x + 1));
                box.bottom = std::max<int16_t>(box.bottom, static_cast<int16_t>(y + 1));
            }
    // Any pixel found makes right at least 1, so 0 means there was none.
    return box.right ? box : RECT{};
}

// The monitor shows the page scaled from printer pixels, so a metafile picture stands where the
// printed page has it, at the monitor's scale.
TEST_F(PreviewTest, AMetafilePictureIsDrawnWhereThePrintedPageHasIt) {
    const struct {
        uint16_t sizeOption;
        uint16_t width, height;
    } cases[] = {{0, 0, 0}, {1, 120, 40}, {2, 120, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sizeOption);
        Send(VXM_SELECTALL);
        // Removes the picture of the round before; otherwise two black boxes would be on the page.
        Send(VXM_REPLACESELECTION, 0, reinterpret_cast<LPARAM>(""));
        HDC meta = CreateMetaFile(nullptr);
        SelectObject(meta, GetStockObject(BLACK_BRUSH));
        SelectObject(meta, GetStockObject(NULL_PEN));
        // With a null pen, Rectangle fills one unit less on the right and at the bottom, so 201 by
        // 101 covers the 200 by 100 of the bounding box.
        Rectangle(meta, 0, 0, 201, 101);
        HMETAFILE mf = CloseMetaFile(meta);
        PLACEABLEMETAHEADER placeable{};
        placeable.key = kPlaceableMetafileKey;
        placeable.bbox = RECT{0, 0, 200, 100};
        placeable.inch = 1440;
        ASSERT_EQ(InsertMetafileObject(engine_, doc(), es(), heap(), sel(), nullptr, mf, 0, c.sizeOption, c.width,
                                       c.height, 60, 30, &placeable),
                  1);
        PageRangeRecord range{};
        range.shownPage = 1;
        ASSERT_EQ(Send(VXM_PRINT, PRINT_JOB, reinterpret_cast<LPARAM>(&range)), 1);
        const ext::PrintJob* job = kw::test::printer().lastJob();
        ASSERT_TRUE(job && !job->pages.empty());
        const RECT printed = BlackBox(*job->pages.front());
        ASSERT_GT(printed.right, printed.left) << "the printed page draws the picture";

        Open();
        kw::test::paintNow(Monitor());
        RECT client{};
        GetClientRect(Monitor(), &client);
        const POINT page = Page();
        // The printer draws from its printable area's corner, the monitor shows the whole paper.
        POINT offset{};
        Escape(GetPrinterIC(es()->wPageSetupIndex), GETPRINTINGOFFSET, 0, nullptr, &offset);
        const RECT shown = BlackPixels(Monitor());
        ASSERT_GT(shown.right, shown.left) << "the preview draws the picture";
        // Moves a printer coordinate from the printable corner to the paper's corner, then scales
        // it to the monitor. With an offset of 50, a page 2550 wide and a client 309 wide, 400
        // becomes 450 * 309 / 2550 = 54.
        const auto across = [&](int v) { return (v + offset.x) * client.right / page.x; };
        const auto down = [&](int v) { return (v + offset.y) * client.bottom / page.y; };
        // Printer and monitor each round to whole pixels, hence the two pixels of tolerance.
        EXPECT_NEAR(shown.left, across(printed.left), 2);
        EXPECT_NEAR(shown.right, across(printed.right), 2);
        EXPECT_NEAR(shown.top, down(printed.top), 2);
        EXPECT_NEAR(shown.bottom, down(printed.bottom), 2);
        // Closes the preview, because the next round's Open would otherwise toggle it shut.
        ASSERT_EQ(Send(VXM_PREVIEW), 1);
    }
}

} // namespace
} // namespace kw::rtc::test
