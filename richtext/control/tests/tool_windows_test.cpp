// The control and its three tool windows, the bars stood in for by subclassing the children: what
// the engine's changes make the control tell them, and what the control does with their reports.
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "richtext/control/attributes.h"
#include "richtext/control/control_messages.h"
#include "richtext/control/dialogs/dialog_templates.h"
#include "richtext/control/tests/control_fixture.h"
#include "richtext/control/tool_messages.h"
#include "richtext/store/font_table.h"
#include "richtext/store/notify.h"
#include "testkit/dialog_hooks.h"
#include "testkit/input.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// What a tool window got, with a copy of the record a pointer argument pointed to.
struct Got {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    // Holds a copy because the sender's memory is good only while the message is being handled.
    // Empty when RecordSize knows no record for the message.
    std::vector<uint8_t> record;
};

// State for one subclassed bar. Messages are logged in got; one with an entry in answers gets that
// entry's result, and the rest go on to original.
struct StandIn {
    WNDPROC original = nullptr;
    // Picks which messages RecordSize knows. The ruler window leaves it false, like the icon bar.
    bool tabBar = false;
    std::vector<Got> got;
    std::map<UINT, std::function<LRESULT(WPARAM, LPARAM)>> answers;
    // Returns copies in arrival order, so a result stays usable after Clear empties the log.
    std::vector<Got> Of(UINT msg) const {
        std::vector<Got> out;
        for (const Got& g : got)
            if (g.msg == msg) out.push_back(g);
        return out;
    }
};

// A window procedure gets no context pointer, so the state is found by handle. A std::map keeps
// its references valid when entries are added, which StandInProc relies on while a nested message
// may come in.
std::map<HWND, StandIn>& StandIns() {
    static std::map<HWND, StandIn> windows;
    return windows;
}

// The size of the record behind lParam, for the messages that carry one.
size_t RecordSize(const StandIn& w, UINT msg, LPARAM lParam) {
    // Must come before the ruler case below, which reads the count through the pointer.
    if (!lParam) return 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(lParam);
    if (!w.tabBar) return msg == ICBM_SETFONT ? sizeof(FontRecord) : 0;
    if (msg == TABM_SETKEYS) return 8;
    // The block is a count byte, one more byte, then ten bytes an entry: two entries make 2 + 2 *
    // 10 = 22 bytes, none makes 2.
    if (msg == TABM_SETRULER) return 2 + static_cast<size_t>(bytes[0]) * 10;
    return 0;
}

// Logs first, then answers, so a message with a canned answer is still on record although the real
// bar never sees it.
LRESULT StandInProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    StandIn& w = StandIns()[hwnd];
    Got g{msg, wParam, lParam, {}};
    if (const size_t size = RecordSize(w, msg, lParam)) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(lParam);
        g.record.assign(bytes, bytes + size);
    }
    // Logged before the call below, so messages sent to the bar while it handles this one come
    // later in the log.
    w.got.push_back(std::move(g));
    if (auto it = w.answers.find(msg); it != w.answers.end()) return it->second(wParam, lParam);
    return CallWindowProc(w.original, hwnd, msg, wParam, lParam);
}

// Copies the four bytes because the offset need not be aligned. There is no bounds check: the
// caller must know that at + 4 lies within the vector.
int32_t Long(const std::vector<uint8_t>& bytes, size_t at) {
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

// One ten-byte ruler entry unpacked: key at offset 0, position at 4, kind at 8. The byte at offset
// 9 is not kept.
struct RulerEntry {
    int32_t key, position;
    uint8_t kind;
};

// Trusts the count in the first byte, so the block must really hold that many entries. Entry 1,
// for example, starts at 2 + 1 * 10 = 12, with its position at 16 and its kind at 20.
std::vector<RulerEntry> EntriesOf(const uint8_t* block) {
    std::vector<RulerEntry> out;
    for (int i = 0; i < block[0]; ++i) {
        const uint8_t* e = block + 2 + i * 10;
        RulerEntry entry{};
        std::memcpy(&entry.key, e, 4);
        std::memcpy(&entry.position, e + 4, 4);
        entry.kind = e[8];
        out.push_back(entry);
    }
    return out;
}

// Drives the control from both ends. Tests change the engine and read what reached the bars
// through Of, or play a bar with Answer and Report and look at the engine afterwards. The engine
// and the control are real; just the three bars have their procedure replaced.
class ToolWindows : public ControlDesk {
protected:
    void SetUp() override {
        ControlDesk::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so this one has to
        // stop by itself.
        if (HasFatalFailure()) return;
        // The map is static and outlives a test; a window handle used again would otherwise find
        // old answers.
        StandIns().clear();
        params_ = PlainParams();
        params_.toolBar = params_.rulerBar = params_.tabBar = 1;
        control_ = CreateControl(&params_, 600, 300);
        ASSERT_NE(control_, 0);
        rec_ = RtcGetControlRecord(control_);
        engine_ = rec_->engineWindow;
        icons_ = rec_->iconBarWindow;
        ruler_ = rec_->rulerWindow;
        tabs_ = rec_->tabBarWindow;
        ASSERT_TRUE(icons_ && ruler_ && tabs_);
        // SetWindowLong returns the procedure it replaces, which is kept for forwarding and for
        // TearDown. This follows the creation of the control, so messages sent to the bars during
        // creation are not logged.
        for (HWND w : {icons_, ruler_, tabs_})
            StandIns()[w].original =
                reinterpret_cast<WNDPROC>(SetWindowLong(w, GWL_WNDPROC, reinterpret_cast<LRESULT>(&StandInProc)));
        StandIns()[tabs_].tabBar = true;
        // Gives the tests that select the whole text something to format. The Clear after it drops
        // what the insertion made the control send.
        SendMessage(engine_, VXM_REPLACESELECTION, 0, reinterpret_cast<LPARAM>("hello world"));
        Clear();
    }
    void TearDown() override {
        // The real bars get their own procedures back, so that they free what they hold.
        for (auto& [hwnd, w] : StandIns())
            if (IsWindow(hwnd) && w.original) SetWindowLong(hwnd, GWL_WNDPROC, reinterpret_cast<LRESULT>(w.original));
        // Comes after the loop: a message to a window still subclassed would find a blank entry
        // with no procedure to forward to.
        StandIns().clear();
        ControlDesk::TearDown();
    }
    // Empties the logs but leaves the answers and the original procedures in place. It is static
    // so that a lambda without captures, as in the size case, can call it.
    static void Clear() {
        for (auto& [hwnd, w] : StandIns()) w.got.clear();
    }
    StandIn& Of(HWND w) { return StandIns()[w]; }
    // Gives a fixed result to a message from now on, in place of the bar's own handling. A second
    // call for the same message replaces the first.
    void Answer(HWND w, UINT msg, LRESULT value) {
        Of(w).answers[msg] = [value](WPARAM, LPARAM) { return value; };
    }
    // Sends the 16-bit form of WM_COMMAND: the id in wParam, the window in the low word of lParam
    // and the code in the high word.
    LRESULT Report(HWND bar, WORD id, WORD code) { return SendMessage(control_, WM_COMMAND, id, MAKELONG(bar, code)); }
    // Packs the code in the high byte and the tab kind in the low one: code 3 with kind 9 would
    // give 0x0309.
    LRESULT ReportTab(uint8_t code, uint8_t kind) {
        return Report(tabs_, kControlTabBarId, static_cast<WORD>(code << 8 | kind));
    }
    // The engine hands over a global memory block that is freed here once the entries are copied
    // out. A zero result or a null handle gives an empty list.
    std::vector<RulerEntry> Ruler() {
        HGLOBAL h = 0;
        std::vector<RulerEntry> out;
        if (!SendMessage(engine_, VXM_GETRULER, 0, reinterpret_cast<LPARAM>(&h)) || !h) return out;
        out = EntriesOf(static_cast<const uint8_t*>(GlobalLock(h)));
        GlobalUnlock(h);
        GlobalFree(h);
        return out;
    }
    // Reads the ruler afresh and returns the first match; a negative position matches any. The
    // pointer goes into ruler_copy_, so the next call makes it invalid: take the key out before
    // searching again.
    const RulerEntry* Find(uint8_t kind, int32_t position = -1) {
        ruler_copy_ = Ruler();
        for (const RulerEntry& e : ruler_copy_)
            if (e.kind == kind && (position < 0 || e.position == position)) return &e;
        return nullptr;
    }

    RtcCreateParams params_{};
    HWND control_ = 0, engine_ = 0, icons_ = 0, ruler_ = 0, tabs_ = 0;
    RtcControlRecord* rec_ = nullptr;
    std::vector<RulerEntry> ruler_copy_;
    kw::test::Input input_;
};

TEST_F(ToolWindows, EngineChangesAreShownOnTheBars) {
    struct Case {
        const char* name;
        std::function<void(HWND engine)> change;
        bool tabBar; // else the icon bar
        UINT msg;
        std::function<void(const Got&)> check;
    } const cases[] = {
        {"alignment", [](HWND e) { SendMessage(e, VXM_SETALIGNMENT, 2, 0); }, false,
         ICBM_SETALIGNMENT, [](const Got& g) { EXPECT_EQ(g.wParam, 2u); }},
        {"spacing", [](HWND e) { SendMessage(e, VXM_SETSPACING, 1, 0); }, false, ICBM_SETSPACING,
         [](const Got& g) { EXPECT_EQ(g.wParam, 1u); }},
        {"style",
         [](HWND e) {
             // Selects the text inserted in SetUp, so that the format falls on existing
             // characters.
             SendMessage(e, VXM_SELECTALL, 0, 0);
             SendMessage(e, VXM_SETCHARFORMAT, 0x01, -1);
         },
         false, ICBM_SETSTYLE, [](const Got& g) { EXPECT_EQ(g.wParam & 0xFF, 0x01u); }},
        {"colour",
         [](HWND e) {
             SendMessage(e, VXM_SELECTALL, 0, 0);
             SendMessage(e, VXM_SETCHARFORMAT, 0xFF, RGB(255, 0, 0));
         },
         false, ICBM_SETCOLOR, [](const Got& g) { EXPECT_EQ(static_cast<COLORREF>(g.lParam), RGB(255, 0, 0)); }},
        {"ruler", [](HWND e) { SendMessage(e, VXM_ADDTABSTOP, 0, 1500); }, true, TABM_SETRULER,
         [](const Got& g) {
             EXPECT_EQ(g.wParam, 1u) << "the bar is emptied first";
             // Guards the read of the count byte, since the record is empty if lParam was null.
             ASSERT_FALSE(g.record.empty());
             bool found = false;
             // The block carries the whole ruler, so the stop is looked for by kind and position
             // instead of by index.
             for (const RulerEntry& e : EntriesOf(g.record.data())) found |= e.kind == 0 && e.position == 1500;
             EXPECT_TRUE(found) << "the new stop is in the copy";
         }},
        {"face",
         [](HWND e) {
             SendMessage(e, VXM_SELECTALL, 0, 0);
             FontRecord font{};
             font.nSize = 48;
             std::strcpy(font.lf.lfFaceName, "Arial");
             SendMessage(e, VXM_SETFONT, 0x41, reinterpret_cast<LPARAM>(&font));
         },
         false, ICBM_SETFONT,
         [](const Got& g) {
             EXPECT_EQ(g.wParam, 1u) << "a printer font";
             ASSERT_EQ(g.record.size(), sizeof(FontRecord));
             FontRecord font{};
             std::memcpy(&font, g.record.data(), sizeof font);
             EXPECT_STREQ(font.lf.lfFaceName, "Arial");
         }},
        // The engine tells a size of its own only as the caret moves into other text of the same face.
        {"size",
         [](HWND e) {
             SendMessage(e, VXM_SELECTALL, 0, 0);
             FontRecord font{};
             font.nSize = 72;
             SendMessage(e, VXM_SETFONT, 0x81, reinterpret_cast<LPARAM>(&font));
             // Drops what setting the font sent to the bar, so the size seen by the check can come
             // only from the notification sent by hand below.
             Clear();
             SendMessage(GetParent(e), WM_COMMAND, kControlEngineId, MAKELONG(e, VXN_FONTSIZECHANGED));
         },
         false, ICBM_SETSIZETEXT, [](const Got& g) { EXPECT_EQ(g.wParam, 72u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        c.change(engine_);
        // One change may send the same message more than once; the last one tells what the bar
        // ends up showing.
        const auto got = Of(c.tabBar ? tabs_ : icons_).Of(c.msg);
        ASSERT_FALSE(got.empty());
        c.check(got.back());
    }
}

TEST_F(ToolWindows, AHorizontalScrollMovesTheRulerAndTheTabBarAlike) {
    // With wrapping on, the long line would be broken to the window's width and leave nothing to
    // scroll along.
    RtcSetAttribute(control_, RTCA_WORDWRAP, 0);
    SendMessage(engine_, VXM_REPLACESELECTION, 0,
                reinterpret_cast<LPARAM>(" and a line much longer than the window is wide, to scroll along it"));
    Clear();
    input_.scrollArrow(engine_, SB_HORZ, true, 3);
    const auto tab = Of(tabs_).Of(TABM_SCROLL), ruler = Of(ruler_).Of(RULM_SCROLL);
    // Two empty logs would also be equal in size, so this makes the comparison mean something. The
    // size check then guards the indexing of ruler.
    ASSERT_FALSE(tab.empty());
    ASSERT_EQ(tab.size(), ruler.size());
    for (size_t i = 0; i < tab.size(); ++i) {
        EXPECT_EQ(tab[i].wParam, ruler[i].wParam);
        // The distance is signed and 16 bits wide, hence the cast.
        EXPECT_NE(static_cast<int16_t>(tab[i].wParam), 0);
    }
    EXPECT_EQ(parent_->notifications(RTCN_VIEWCHANGED).size(), tab.size());
}

TEST_F(ToolWindows, EachIconBarCodeFormatsTheSelection) {
    FontRecord chosen{};
    chosen.nSize = 56;
    std::strcpy(chosen.lf.lfFaceName, "Courier New");
    // A fixed answer will not do here: the control passes a buffer, and the font has to be written
    // into it.
    Of(icons_).answers[ICBM_GETFONT] = [&](WPARAM, LPARAM l) -> LRESULT {
        std::memcpy(reinterpret_cast<void*>(l), &chosen, sizeof chosen);
        return 0;
    };
    // One report from the icon bar: what the bar says when asked, and the one engine message with
    // its wParam that must follow. For the style, the answer 0x105 has to arrive as 0x05, the low
    // byte alone.
    struct Case {
        WORD code;
        std::map<UINT, LRESULT> answers;
        UINT sent;
        WPARAM wParam;
        // May be null where the message sent is proof enough.
        std::function<void(HWND engine)> check;
    } const cases[] = {
        {ICBN_STYLE, {{ICBM_GETSTYLE, 0x105}}, VXM_SETCHARFORMAT, 0x05,
         [](HWND e) { EXPECT_EQ(SendMessage(e, VXM_GETCHARSTYLE, 0, 0) & 0xFF, 0x05); }},
        {ICBN_ALIGNMENT, {{ICBM_GETALIGNMENT, 3}}, VXM_SETALIGNMENT, 3,
         [](HWND e) { EXPECT_EQ(SendMessage(e, VXM_GETALIGNMENT, 0, 0), 3); }},
        {ICBN_SPACING, {{ICBM_GETSPACING, 2}}, VXM_SETSPACING, 2,
         [](HWND e) { EXPECT_EQ(SendMessage(e, VXM_GETSPACING, 0, 0), 2); }},
        {ICBN_COLOR, {{ICBM_GETCOLOR, RGB(0, 0, 255)}}, VXM_SETCHARFORMAT, 0xFF,
         [](HWND e) { EXPECT_EQ(SendMessage(e, VXM_GETCOLORTABLEENTRY, static_cast<WPARAM>(-1), 0), RGB(0, 0, 255)); }},
        {ICBN_MARKS, {{ICBM_GETMARKS, 1}}, VXM_SETTABSVISIBLE, 1,
         [](HWND e) {
             // The row itself covers the tab marks; these two show that the same report also
             // turned on the return and space marks.
             EXPECT_NE(SendMessage(e, VXM_GETRETURNSVISIBLE, 0, 0), 0);
             EXPECT_NE(SendMessage(e, VXM_GETSPACESVISIBLE, 0, 0), 0);
         }},
        {ICBN_FACE, {{ICBM_GETFONTSOURCE, 0}}, VXM_SETFONT, 0x41, nullptr},
        {ICBN_FACE, {{ICBM_GETFONTSOURCE, 1}}, VXM_SETFONT, 0x40, nullptr},
        {ICBN_SIZE, {{ICBM_GETFONTSOURCE, 0}}, VXM_SETFONT, 0x81,
         [](HWND e) {
             FontRecord font{};
             SendMessage(e, VXM_GETPRINTERFONT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&font));
             EXPECT_EQ(font.nSize, 56);
         }},
        {ICBN_SIZE, {{ICBM_GETFONTSOURCE, 1}}, VXM_SETFONT, 0x80, nullptr},
    };
    EngineSpy::Attach(engine_);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << ", sent " << c.sent << " " << c.wParam);
        SendMessage(engine_, VXM_SELECTALL, 0, 0);
        for (const auto& [msg, value] : c.answers) Answer(icons_, msg, value);
        // Takes the focus off the engine first, so that finding it there afterwards proves the
        // control moved it.
        SetFocus(parent_->hwnd());
        // Cleared after the selection and the focus change, so that just the messages caused by
        // the report are counted.
        EngineSpy::sent.clear();
        Report(icons_, kControlIconBarId, c.code);
        const auto sent = EngineSpy::Of(c.sent);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].wParam, c.wParam);
        if (c.check) c.check(engine_);
        EXPECT_EQ(GetFocus(), engine_) << "the focus goes back to the text";
    }
}

// The bar's own click, not a stand-in's report: whatever the bar's procedure does for itself, the
// engine that formats the text finds the faces it holds, and a bold font it lacks is made.
TEST_F(ToolWindows, AClickOnTheBarsBoldPartMakesTheSelectionBoldInAFontNotYetMade) {
    constexpr WORD kStyleBarId = 3232;
    SendMessage(engine_, VXM_SELECTALL, 0, 0);
    const HWND styleBar = GetDlgItem(icons_, kStyleBarId);
    ASSERT_NE(styleBar, 0);
    RECT bar{};
    GetClientRect(styleBar, &bar);
    // An eighth of the width falls in the leftmost part whatever the bar's size: a bar 80 wide is
    // clicked at x = 10.
    input_.click(styleBar, bar.right / 8, bar.bottom / 2);
    EXPECT_TRUE(parent_->notifications(RTCN_ERROR).empty()) << "no font table error";
    // The caret inside the text takes the style of the run it stands in.
    SendMessage(engine_, VXM_SETCARETPOS, 2, 0);
    EXPECT_EQ(SendMessage(engine_, VXM_GETCHARSTYLE, 0, 0) & 0xFF, 0x01);
}

TEST_F(ToolWindows, TheMarksAreSetWithRedrawingOff) {
    Answer(icons_, ICBM_GETMARKS, 1);
    EngineSpy::Attach(engine_);
    Report(icons_, kControlIconBarId, ICBN_MARKS);
    std::vector<std::pair<UINT, WPARAM>> order;
    // Keeps only the messages whose order matters, since others may reach the engine in between.
    // Keeping wParam too shows that redrawing goes off before the first mark and on after the
    // last.
    for (const auto& r : EngineSpy::sent)
        if (r.msg == WM_SETREDRAW || r.msg == VXM_SETRETURNSVISIBLE || r.msg == VXM_SETSPACESVISIBLE ||
            r.msg == VXM_SETTABSVISIBLE)
            order.push_back({r.msg, r.wParam});
    const std::vector<std::pair<UINT, WPARAM>> expected = {{WM_SETREDRAW, 0},         {VXM_SETRETURNSVISIBLE, 1},
                                                           {VXM_SETSPACESVISIBLE, 1}, {VXM_SETTABSVISIBLE, 1},
                                                           {WM_SETREDRAW, 1}};
    EXPECT_EQ(order, expected);
}

TEST_F(ToolWindows, TheTabKindGoesToTheTabBarAndADoubleClickOpensTheFontDialog) {
    Answer(icons_, ICBM_GETTABKIND, 0x102);
    Report(icons_, kControlIconBarId, ICBN_TABKIND);
    const auto kinds = Of(tabs_).Of(TABM_SETKIND);
    ASSERT_EQ(kinds.size(), 1u);
    // The answer 0x102 is cut to its low byte, 2, on the way to the tab bar.
    EXPECT_EQ(kinds[0].wParam, 2u);

    int dialogs = 0;
    // Set before the report because the dialog opens and closes within that call; the count is
    // checked straight after it.
    kw::test::onDialog(kFontDialog, [&](kw::test::Dialog& d) {
        ++dialogs;
        d.pressCancel();
    });
    EngineSpy::Attach(engine_);
    Report(icons_, kControlIconBarId, ICBN_DBLCLK);
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(EngineSpy::Of(VXM_SETFONT).empty()) << "cancelled";
    EXPECT_TRUE(Of(icons_).Of(ICBM_RELOADFONTS).empty());
}

TEST_F(ToolWindows, AConfirmedFontDialogSetsTheWholeFontAndReloadsTheFaces) {
    kw::test::onDialog(kFontDialog, [&](kw::test::Dialog& d) { d.pressOk(); });
    EngineSpy::Attach(engine_);
    SendMessage(engine_, VXM_SELECTALL, 0, 0);
    Report(icons_, kControlIconBarId, ICBN_DBLCLK);
    const auto fonts = EngineSpy::Of(VXM_SETFONT);
    ASSERT_EQ(fonts.size(), 1u);
    // The low bit of the expected value follows the font's source: 0xF0 for a screen font, 0xF1
    // for a printer font.
    const bool screen = SendMessage(engine_, VXM_ISSCREENFONT, static_cast<WPARAM>(-1), 0) != 0;
    EXPECT_EQ(fonts[0].wParam, screen ? 0xF0u : 0xF1u);
    ASSERT_EQ(EngineSpy::Of(VXM_SETVIEWFLAG1000).size(), 1u);
    const auto reloads = Of(icons_).Of(ICBM_RELOADFONTS);
    ASSERT_EQ(reloads.size(), 1u);
    // Compares the two messages with each other, so the test holds whatever value the dialog
    // gives.
    EXPECT_EQ(reloads[0].wParam, EngineSpy::Of(VXM_SETVIEWFLAG1000)[0].wParam);
}

TEST_F(ToolWindows, ARulerDoubleClickOpensTheParagraphDialog) {
    int dialogs = 0;
    HWND owner = 0;
    kw::test::onDialog(kParagraphDialog, [&](kw::test::Dialog& d) {
        ++dialogs;
        owner = GetParent(d.hwnd());
        d.pressCancel();
    });
    // Read before the reports, since an open dialog would itself be the active window.
    const HWND active = GetActiveWindow();
    for (WORD code : {RULN_LDBLCLK, RULN_RDBLCLK}) Report(ruler_, kControlRulerId, code);
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(owner, active);
    Report(ruler_, kControlRulerId, 3);
    EXPECT_EQ(dialogs, 2) << "other codes do nothing";
}

TEST_F(ToolWindows, TheTabBarsChangesReachTheRulerAndItsKeysComeBack) {
    TabCurrentEntry current{};
    // Hands out the address of current, so assigning to it later changes what the control reads at
    // the next report.
    Of(tabs_).answers[TABM_GETCURRENT] = [&](WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(&current); };
    // The two keys from the last TABM_SETKEYS, at offsets 0 and 4, or a pair of -1 if the bar got
    // none.
    auto keys = [&] {
        const auto got = Of(tabs_).Of(TABM_SETKEYS);
        return got.empty() ? std::pair<int32_t, int32_t>{-1, -1}
                           : std::pair<int32_t, int32_t>{Long(got.back().record, 0), Long(got.back().record, 4)};
    };

    // A right-aligned stop placed at 1.5 inches: the engine's key for it goes back to the bar.
    Answer(tabs_, TABM_GETKIND, 1);
    // Position and key; the key is 0 as the engine has not given the stop one yet.
    current = {1500, 0};
    ReportTab(TABN_ADDED, 1);
    const RulerEntry* added = Find(1, 1500);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(keys(), (std::pair<int32_t, int32_t>{added->key, 0}));

    // Moved to 2 inches.
    Clear();
    // The key is copied out here, before the next Find replaces the list that added points into.
    current = {2000, added->key};
    ReportTab(TABN_MOVED, 1);
    EXPECT_EQ(Find(1, 1500), nullptr);
    const RulerEntry* moved = Find(1, 2000);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(keys().first, moved->key);

    // The first-line indent moved to half an inch goes as an indent, kind 9.
    EngineSpy::Attach(engine_);
    std::vector<uint8_t> indent;
    // The spy's record holds the bare pointer, so the bytes are copied while the message is being
    // sent.
    EngineSpy::onSend = [&](const kw::test::Recorded& r) {
        if (r.msg == VXM_SETINDENT && r.lParam) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(r.lParam);
            indent.assign(bytes, bytes + 14);
        }
    };
    Clear();
    const RulerEntry* first = Find(kTabKindFirstLine);
    ASSERT_NE(first, nullptr);
    current = {500, first->key};
    ReportTab(TABN_MOVED, kTabKindFirstLine);
    ASSERT_EQ(indent.size(), 14u);
    EXPECT_EQ(Long(indent, 0), 500);
    EXPECT_EQ(indent[12], kTabKindFirstLine);
    // An indent must not also go out as a moved tab stop.
    EXPECT_TRUE(EngineSpy::Of(VXM_MOVETABSTOP).empty());
    EXPECT_NE(Find(kTabKindFirstLine, 500), nullptr);
    EXPECT_EQ(Of(tabs_).Of(TABM_SETKEYS).size(), 1u);

    // Dragged off the bar: the stop leaves the ruler; the bar is told nothing back.
    Clear();
    current = {2000, Find(1, 2000)->key};
    ReportTab(TABN_REMOVED, 1);
    // Searches without a position, so a stop of this kind left anywhere on the ruler would fail
    // the test.
    EXPECT_EQ(Find(1), nullptr);
    EXPECT_TRUE(Of(tabs_).Of(TABM_SETKEYS).empty());

    // Tracking, refusals and scrolling are the bar's own.
    EngineSpy::sent.clear();
    for (uint8_t code : {TABN_TRACK, TABN_SCROLLED, TABN_REFUSED}) ReportTab(code, 0);
    EXPECT_TRUE(EngineSpy::Of(VXM_ADDTABSTOP).empty());
    EXPECT_TRUE(EngineSpy::Of(VXM_DELETETABSTOP).empty());
}

} // namespace
} // namespace kw::rtc::test
