/*
 * Checks the control's attributes through the script functions of KWRTC60W.DLL, through the
 * property messages and through the control's record. The fixture binds one script object to the
 * control and can make a second without a window, so a setter can be watched both reaching the
 * engine and storing into the object. ToolSpy and EngineSpy wrap window procedures to show which
 * messages a setter causes, and prints to the test printer show where a margin takes effect. The
 * last test creates a control of its own, because a header and footer have to be asked for at
 * creation.
 */
#include <string>

#include "richtext/control/attributes.h"
#include "richtext/control/control_messages.h"
#include "richtext/control/tests/control_fixture.h"
#include "richtext/control/print_document.h"
#include "runtime/kwvm60w/vm_ext.h"
#include "testkit/printer_view.h"
#include "testkit/runtime/script_host.h"

namespace kw::rtc::test {
namespace {

using namespace win16;
using kw::test::Arg;
using kw::test::printer;
using kw::test::ScriptHost;
using kw::test::ScriptResult;

class Attributes : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // A fatal failure in the base SetUp returns here as usual, so the object must not be built
        // on a control that may not exist.
        if (HasFatalFailure()) return;
        self_ = vm::NewObject(36, control_);
    }
    // The script objects go before the base class takes down the window they were made for.
    void TearDown() override {
        if (self_) vm::DestroyObject(self_);
        if (unmade_) vm::DestroyObject(unmade_);
        ControlTest::TearDown();
    }
    // Calls a script function on the given object, or on the one bound to the control when self is
    // null.
    ScriptResult Call(const char* name, std::vector<Arg> args = {}, VmObject* self = nullptr,
                      kw::test::CallOptions options = {}) {
        return host_.call(name, self ? self : self_, std::move(args), options);
    }
    // Makes an object with window 0. The fixture remembers a single one for TearDown, so call this
    // once per test.
    VmObject* Unmade() { return unmade_ = vm::NewObject(36, 0); }

    ScriptHost host_{"KWRTC60W.DLL"};
    VmObject* self_ = nullptr;
    VmObject* unmade_ = nullptr;
};

// With no window to act on, a setter succeeds without a return value and leaves its argument in
// the object's field.
TEST_F(Attributes, ASetterBeforeTheWindowExistsStoresIntoTheObject) {
    VmObject* object = Unmade();
    // The undo depth keeps just the low 16 bits, so 0x10007 is stored as 7; the colour needs more
    // than 16 bits and the margin must keep its sign.
    struct Case {
        const char* setter;
        Arg value;
        uint16_t field;
        int32_t stored;
    } const cases[] = {
        {"rtc_attrWordWrapSet", Arg::Int(1), RTCA_WORDWRAP, 1},
        {"rtc_attrUndoDepthSet", Arg::Number(0x10007), RTCA_UNDODEPTH, 7},
        {"rtc_attrBackColorSet", Arg::Long(0x123456), RTCA_BACKCOLOR, 0x123456},
        {"rtc_attrMarginLeftSet", Arg::Long(-5), RTCA_MARGINLEFT, -5},
    };
    for (const Case& c : cases) {
        const ScriptResult r = Call(c.setter, {c.value}, object);
        EXPECT_EQ(r.code, 1) << c.setter;
        EXPECT_FALSE(r.hasValue) << c.setter;
        EXPECT_EQ(object->fields[c.field].value.l, c.stored) << c.setter;
    }
    const ScriptResult text = Call("rtc_attrPointerSet", {Arg::Text("cross!")}, object, {.keepsTexts = true});
    EXPECT_FALSE(text.hasValue);
    // Fatal, because the next line reads the text through this pointer.
    ASSERT_NE(object->fields[RTCA_POINTER].value.p, nullptr);
    EXPECT_STREQ(static_cast<const char*>(object->fields[RTCA_POINTER].value.p), "cross!");
    const ScriptResult unit = Call("RTC_ATTRUNITSET", {Arg::Number(2540)}, object);
    EXPECT_EQ(unit.asInt(), -1) << "the unit has no field to wait in";
}

// With a live control, setters answer 0 and getters read the value back. The first two settings
// are confirmed at the engine, and the top margin in slot 2 of the record's print setup.
TEST_F(Attributes, GettersAndSettersReachTheWorkers) {
    EXPECT_EQ(Call("rtc_attrWordWrapGet").asInt(), 1);
    EXPECT_EQ(Call("rtc_attrWordWrapGet").value.type, 7);
    EXPECT_EQ(Call("rtc_attrWordWrapSet", {Arg::Int(0)}).asInt(), 0);
    EXPECT_EQ(SendMessage(engine_, VXM_GETWORDWRAP, 0, 0), 0);
    EXPECT_EQ(Call("rtc_attrUndoDepthGet").asInt(), 10);
    EXPECT_EQ(Call("RTC_ATTRUNITGET").asInt(), 1000);
    EXPECT_EQ(Call("RTC_ATTRUNITSET", {Arg::Number(2540)}).asInt(), 0);
    EXPECT_EQ(SendMessage(engine_, VXM_GETUNIT, 0, 0), 2540);
    EXPECT_EQ(Call("rtc_attrMarginTopSet", {Arg::Long(720)}).asInt(), 0);
    EXPECT_EQ(rec_->printSetup.margins[2], 720);
    EXPECT_EQ(Call("rtc_attrMarginTopGet").asLong(), 720);
}

// Setting the ruler twice must keep the same window. It moves the engine down by 16, and removing
// it must destroy the window and bring the engine back to 0.
TEST_F(Attributes, ARulerIsMadeOnceAndItsRemovalGivesTheEngineItsRoomBack) {
    EXPECT_EQ(Call("rtc_attrRulerBarSet", {Arg::Int(1)}).asInt(), 0);
    const HWND ruler = rec_->rulerWindow;
    ASSERT_NE(ruler, 0);
    EXPECT_EQ(Call("rtc_attrRulerBarSet", {Arg::Int(1)}).asInt(), 0);
    EXPECT_EQ(rec_->rulerWindow, ruler);
    EXPECT_EQ(PlaceOf(engine_).top, 16);
    EXPECT_EQ(Call("rtc_attrRulerBarGet").asInt(), 1);
    EXPECT_EQ(Call("rtc_attrRulerBarSet", {Arg::Int(0)}).asInt(), 0);
    EXPECT_EQ(rec_->rulerWindow, 0);
    EXPECT_FALSE(IsWindow(ruler));
    EXPECT_EQ(PlaceOf(engine_).top, 0);
}

// The pointer name comes back in capitals, and a document name of 300 characters is cut to 255.
TEST_F(Attributes, PointerAndDocumentNameTexts) {
    EXPECT_EQ(Call("rtc_attrPointerSet", {Arg::Text("hourglass!")}).asInt(), 0);
    EXPECT_EQ(Call("rtc_attrPointerGet").text, "HOURGLASS!");
    EXPECT_EQ(Call("rtc_attrDocumentNameSet", {Arg::Text(std::string(300, 'n'))}).asInt(), 0);
    EXPECT_EQ(Call("rtc_attrDocumentNameGet").text, std::string(255, 'n'));
}

TEST_F(Attributes, SettingTheFieldColourShowsTheShading) {
    // Hidden first, so that a visible answer afterwards can come only from setting the colour.
    SendMessage(engine_, VXM_SETFIELDSVISIBLE, 0, 0);
    EXPECT_EQ(Call("rtc_attrInputFieldBackColorSet", {Arg::Long(0x00FF00)}).asInt(), 0);
    EXPECT_EQ(Call("rtc_attrInputFieldsVisibleGet").asInt(), 1);
    EXPECT_EQ(Call("rtc_attrInputFieldBackColorGet").asLong(), 0x00FF00);
}

// The setter answers 0 although nothing changes: the getter still gives 0 and no header window
// appears.
TEST_F(Attributes, HeaderAndFooterExistOnlyFromCreation) {
    EXPECT_EQ(Call("rtc_attrHeaderFooterSet", {Arg::Int(1)}).asInt(), 0);
    EXPECT_EQ(Call("rtc_attrHeaderFooterGet").asInt(), 0);
    EXPECT_EQ(rec_->headerWindow, 0);
}

TEST_F(Attributes, WithoutARecordGettersGiveZeroAndSettersMinusOne) {
    // This object is bound to the parent window, which has no control record.
    VmObject* other = vm::NewObject(36, *parent_);
    EXPECT_EQ(Call("rtc_attrWordWrapGet", {}, other).asInt(), 0);
    EXPECT_EQ(Call("rtc_attrWordWrapSet", {Arg::Int(1)}, other).asInt(), -1);
    // Sent to the good object, so the -1 comes from the null argument, and the result itself is
    // null as well.
    const ScriptResult nullArg = Call("rtc_attrWordWrapSet", {Arg::Null(vm::Argument::Kind::Int)});
    EXPECT_EQ(nullArg.asInt(), -1);
    EXPECT_TRUE(nullArg.isNull());
    EXPECT_EQ(Call("rtc_attrPointerSet", {Arg::Text("cross!")}, other).asInt(), -1);
    vm::DestroyObject(other);
}

// The first four codes each stand for one fixed system colour. 134217728 (0x08000000) carries the
// index in its low bits, so adding 5 gives system colour 5. Any other value is cut to its low 24
// bits: 0x01123456 becomes 0x00123456.
TEST_F(Attributes, SystemColourCodesResolve) {
    struct Case {
        uint32_t code;
        uint32_t colour;
    } const cases[] = {
        {1073741824u, GetSysColor(COLOR_WINDOW)},
        {33554432u, GetSysColor(COLOR_WINDOWTEXT)},
        {268435456u, GetSysColor(COLOR_APPWORKSPACE)},
        {67108864u, GetSysColor(COLOR_BTNFACE)},
        {134217728u + 5, GetSysColor(5)},
        {0x00123456, 0x00123456},
        {0x01123456, 0x00123456},
    };
    for (const Case& c : cases) EXPECT_EQ(RtcMapSysColor(c.code), c.colour) << c.code;
}

// What the tool windows are told: their procedure is wrapped while a test listens.
struct ToolSpy {
    struct Heard {
        HWND hwnd;
        UINT msg;
        WPARAM wParam;
    };
    // Shared by all listened windows and kept between tests, so it has to be cleared before use.
    static inline std::vector<Heard> heard;
    // Each tool window keeps its own procedure: the ruler's messages must not reach the tab bar's.
    static inline std::map<HWND, WNDPROC> original;
    // Notes the message first and then passes it on, so the tool window behaves as before. A
    // window that Listen hasn't registered makes at() throw.
    static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        heard.push_back({hwnd, msg, wParam});
        return CallWindowProc(original.at(hwnd), hwnd, msg, wParam, lParam);
    }
    static void Listen(HWND tool) {
        const auto previous = reinterpret_cast<WNDPROC>(
            SetWindowLong(tool, GWL_WNDPROC, reinterpret_cast<LRESULT>(&Proc)));
        // On a second Listen the previous procedure is Proc itself; storing that would make Proc
        // call itself without end.
        if (previous != &Proc) original[tool] = previous;
    }
    // Returns the wParam of each matching message in order of arrival, so a comparison with a
    // one-element vector also proves it was sent once.
    static std::vector<WPARAM> Told(HWND tool, UINT msg) {
        std::vector<WPARAM> out;
        for (const Heard& h : heard)
            if (h.hwnd == tool && h.msg == msg) out.push_back(h.wParam);
        return out;
    }
};

TEST_F(Attributes, OnlyTheTwoUnitsAreTakenAndTheToolWindowsHearOfThem) {
    Call("rtc_attrRulerBarSet", {Arg::Int(1)});
    Call("rtc_attrTabBarSet", {Arg::Int(1)});
    ASSERT_NE(rec_->rulerWindow, 0);
    ASSERT_NE(rec_->tabBarWindow, 0);
    // Done after both tool windows are made, so messages from their creation don't count.
    ToolSpy::heard.clear();
    ToolSpy::Listen(rec_->rulerWindow);
    ToolSpy::Listen(rec_->tabBarWindow);
    // The values around 1000 show that the match is exact and the sign matters. Script function
    // and property message must both refuse and leave the engine's unit alone.
    for (int32_t refused : {0, 7, -1000, 1001}) {
        EXPECT_EQ(Call("RTC_ATTRUNITSET", {Arg::Number(refused)}).asInt(), -1) << refused;
        EXPECT_EQ(SendMessage(engine_, VXM_GETUNIT, 0, 0), 1000) << refused;
        EXPECT_EQ(SendMessage(control_, RTCM_SETPROPERTY, RTCP_UNIT, refused), -1) << refused;
        EXPECT_EQ(SendMessage(engine_, VXM_GETUNIT, 0, 0), 1000) << refused;
    }
    // Must come before the accepted unit below, which fills the list.
    EXPECT_TRUE(ToolSpy::heard.empty()) << "a refused unit tells nobody";
    EXPECT_EQ(Call("RTC_ATTRUNITSET", {Arg::Number(2540)}).asInt(), 0);
    EXPECT_EQ(SendMessage(engine_, VXM_GETUNIT, 0, 0), 2540);
    EXPECT_EQ(ToolSpy::Told(rec_->tabBarWindow, TABM_SETUNIT), std::vector<WPARAM>{2540});
    EXPECT_EQ(ToolSpy::Told(rec_->rulerWindow, RULM_SETUNIT), std::vector<WPARAM>{2540});
    // The property message answers with the new unit, where the script function answers 0.
    EXPECT_EQ(SendMessage(control_, RTCM_SETPROPERTY, RTCP_UNIT, 1000), 1000);
    EXPECT_EQ(SendMessage(control_, RTCM_GETPROPERTY, RTCP_UNIT, 0), 1000);
    EXPECT_EQ(Call("RTC_ATTRUNITGET").asInt(), 1000);
}

TEST_F(Attributes, ThePropertyMessagesReachTheToolWindowsAndTheHeaderFooter) {
    // The member pointer names the record field to watch, so one loop covers the three tool
    // windows. Setting the property answers the resulting state, 1 with a window and 0 without.
    struct Case {
        uint16_t property;
        HWND RtcControlRecord::*window;
    } const cases[] = {{RTCP_RULERBAR, &RtcControlRecord::rulerWindow},
                       {RTCP_TABBAR, &RtcControlRecord::tabBarWindow},
                       {RTCP_TOOLBAR, &RtcControlRecord::iconBarWindow}};
    for (const Case& c : cases) {
        EXPECT_EQ(SendMessage(control_, RTCM_SETPROPERTY, c.property, 1), 1) << c.property;
        EXPECT_NE(rec_->*c.window, 0) << c.property;
        EXPECT_EQ(SendMessage(control_, RTCM_GETPROPERTY, c.property, 0), 1) << c.property;
        EXPECT_EQ(SendMessage(control_, RTCM_SETPROPERTY, c.property, 0), 0) << c.property;
        EXPECT_EQ(rec_->*c.window, 0) << c.property;
    }
    // Asking for 1 answers 0, since the header and footer can't be added to a finished control.
    EXPECT_EQ(SendMessage(control_, RTCM_SETPROPERTY, RTCP_HEADERFOOTER, 1), 0);
    EXPECT_EQ(SendMessage(control_, RTCM_GETPROPERTY, RTCP_HEADERFOOTER, 0), 0);
    EXPECT_EQ(rec_->headerWindow, 0);
}

TEST_F(Attributes, TheHourglassPointerReachesTheEngine) {
    EXPECT_EQ(Call("rtc_attrPointerSet", {Arg::Text("hourglass!")}).asInt(), 0);
    const HCURSOR wait = LoadCursor(0, MAKEINTRESOURCE(IDC_WAIT_ID));
    EXPECT_EQ(static_cast<HCURSOR>(SendMessage(engine_, VXM_SETCURSOR, wait, 0)), wait);
}

TEST_F(Attributes, TheLeftMarginWaitsForTheNextPrint) {
    SendMessage(engine_, VXM_REPLACESELECTION, 0, reinterpret_cast<LPARAM>("Margin"));
    // Prints from a copy of the record's setup, so the margin just set is used, and returns the x
    // of the first text containing the word. A failed print or a missing text gives -1.
    const auto firstTextX = [&]() -> int {
        RtcPrintSetup setup = rec_->printSetup;
        if (RtcPrintDocument(control_, 0, &setup, 1) != 1 || !printer().lastJob()) return -1;
        for (const auto& page : printer().lastJob()->pages)
            for (const auto& e : page->entries)
                if (e.op == gdi::JournalOp::Text && e.text.find("Margin") != std::string::npos) return e.origin.x;
        return -1;
    };
    EXPECT_EQ(Call("rtc_attrMarginLeftSet", {Arg::Long(1000)}).asInt(), 0);
    const int narrow = firstTextX();
    // Keeps a -1 from a failed print out of the subtraction at the end.
    ASSERT_GE(narrow, 0);
    const LRESULT screenMargins = SendMessage(engine_, VXM_GETMARGINS, 0, 0);
    // Attached after the first print and the margin query, so that only the second setter can add
    // messages.
    EngineSpy::Attach(engine_);
    EXPECT_EQ(Call("rtc_attrMarginLeftSet", {Arg::Long(2000)}).asInt(), 0);
    // Checked before the next line, which itself sends the engine a message.
    EXPECT_TRUE(EngineSpy::sent.empty()) << "nothing is sent to the engine";
    EXPECT_EQ(SendMessage(engine_, VXM_GETMARGINS, 0, 0), screenMargins);
    EXPECT_EQ(Call("rtc_attrMarginLeftGet").asLong(), 2000);
    // The margin grew by 2000 - 1000 = 1000 units, and at 1000 units to the inch that is 300 dots.
    EXPECT_EQ(firstTextX() - narrow, 300) << "one inch more at the printer's 300 dots";
}

using PrivateMessages = ControlDesk;

TEST_F(PrivateMessages, ThePartMessagesSwitchTheActivePart) {
    RtcCreateParams p = PlainParams();
    // Requested here because a control made without a header and footer can't gain them later.
    p.headerFooter = 1;
    const HWND control = CreateControl(&p);
    const RtcControlRecord* rec = RtcGetControlRecord(control);
    ASSERT_NE(rec, nullptr);
    struct Case {
        UINT message;
        LRESULT part;
    } const cases[] = {{RTCM_EDITHEADER, 1}, {RTCM_EDITFOOTER, 2}, {RTCM_EDITBODY, 0}};
    // The part is read from the engine and from the control, which must agree. The body comes
    // last, so the page number below is asked with the body active.
    for (const Case& c : cases) {
        EXPECT_EQ(SendMessage(control, c.message, 0, 0), 0) << c.message;
        EXPECT_EQ(SendMessage(rec->engineWindow, VXM_GETACTIVEPART, 0, 0), c.part) << c.message;
        EXPECT_EQ(SendMessage(control, RTCM_GETACTIVEPANE, 0, 0), c.part) << c.message;
    }
    EXPECT_EQ(SendMessage(control, RTCM_GETCURRENTPAGE, 0, 0), 1);
}

} // namespace
} // namespace kw::rtc::test
