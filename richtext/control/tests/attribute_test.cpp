#include <string>

#include "richtext/control/attributes.h"
#include "richtext/control/control_messages.h"
#include "richtext/control/tests/control_fixture.h"
#include "runtime/kwvm60w/vm_ext.h"
#include "testkit/runtime/script_host.h"

namespace kw::rtc::test {
namespace {

using namespace win16;
using kw::test::Arg;
using kw::test::ScriptHost;
using kw::test::ScriptResult;

class Attributes : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        if (HasFatalFailure()) return;
        self_ = vm::NewObject(36, control_);
    }
    void TearDown() override {
        if (self_) vm::DestroyObject(self_);
        if (unmade_) vm::DestroyObject(unmade_);
        ControlTest::TearDown();
    }
    ScriptResult Call(const char* name, std::vector<Arg> args = {}, VmObject* self = nullptr,
                      kw::test::CallOptions options = {}) {
        return host_.call(name, self ? self : self_, std::move(args), options);
    }
    VmObject* Unmade() { return unmade_ = vm::NewObject(36, 0); }

    ScriptHost host_{"KWRTC60W.DLL"};
    VmObject* self_ = nullptr;
    VmObject* unmade_ = nullptr;
};

TEST_F(Attributes, ASetterBeforeTheWindowExistsStoresIntoTheObject) {
    VmObject* object = Unmade();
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
    ASSERT_NE(object->fields[RTCA_POINTER].value.p, nullptr);
    EXPECT_STREQ(static_cast<const char*>(object->fields[RTCA_POINTER].value.p), "cross!");
    const ScriptResult unit = Call("RTC_ATTRUNITSET", {Arg::Number(2540)}, object);
    EXPECT_EQ(unit.asInt(), -1) << "the unit has no field to wait in";
}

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

TEST_F(Attributes, PointerAndDocumentNameTexts) {
    EXPECT_EQ(Call("rtc_attrPointerSet", {Arg::Text("hourglass!")}).asInt(), 0);
    EXPECT_EQ(Call("rtc_attrPointerGet").text, "HOURGLASS!");
    EXPECT_EQ(Call("rtc_attrDocumentNameSet", {Arg::Text(std::string(300, 'n'))}).asInt(), 0);
    EXPECT_EQ(Call("rtc_attrDocumentNameGet").text, std::string(255, 'n'));
}

TEST_F(Attributes, SettingTheFieldColourShowsTheShading) {
    SendMessage(engine_, VXM_SETFIELDSVISIBLE, 0, 0);
    EXPECT_EQ(Call("rtc_attrInputFieldBackColorSet", {Arg::Long(0x00FF00)}).asInt(), 0);
    EXPECT_EQ(Call("rtc_attrInputFieldsVisibleGet").asInt(), 1);
    EXPECT_EQ(Call("rtc_attrInputFieldBackColorGet").asLong(), 0x00FF00);
}

TEST_F(Attributes, HeaderAndFooterExistOnlyFromCreation) {
    EXPECT_EQ(Call("rtc_attrHeaderFooterSet", {Arg::Int(1)}).asInt(), 0);
    EXPECT_EQ(Call("rtc_attrHeaderFooterGet").asInt(), 0);
    EXPECT_EQ(rec_->headerWindow, 0);
}

TEST_F(Attributes, WithoutARecordGettersGiveZeroAndSettersMinusOne) {
    VmObject* other = vm::NewObject(36, *parent_);
    EXPECT_EQ(Call("rtc_attrWordWrapGet", {}, other).asInt(), 0);
    EXPECT_EQ(Call("rtc_attrWordWrapSet", {Arg::Int(1)}, other).asInt(), -1);
    const ScriptResult nullArg = Call("rtc_attrWordWrapSet", {Arg::Null(vm::Argument::Kind::Int)});
    EXPECT_EQ(nullArg.asInt(), -1);
    EXPECT_TRUE(nullArg.isNull());
    EXPECT_EQ(Call("rtc_attrPointerSet", {Arg::Text("cross!")}, other).asInt(), -1);
    vm::DestroyObject(other);
}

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

using PrivateMessages = ControlDesk;

TEST_F(PrivateMessages, ThePartMessagesSwitchTheActivePart) {
    RtcCreateParams p = PlainParams();
    p.headerFooter = 1;
    const HWND control = CreateControl(&p);
    const RtcControlRecord* rec = RtcGetControlRecord(control);
    ASSERT_NE(rec, nullptr);
    struct Case {
        UINT message;
        LRESULT part;
    } const cases[] = {{RTCM_EDITHEADER, 1}, {RTCM_EDITFOOTER, 2}, {RTCM_EDITBODY, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(SendMessage(control, c.message, 0, 0), 0) << c.message;
        EXPECT_EQ(SendMessage(rec->engineWindow, VXM_GETACTIVEPART, 0, 0), c.part) << c.message;
        EXPECT_EQ(SendMessage(control, RTCM_GETACTIVEPANE, 0, 0), c.part) << c.message;
    }
    EXPECT_EQ(SendMessage(control, RTCM_GETCURRENTPAGE, 0, 0), 1);
}

} // namespace
} // namespace kw::rtc::test
