// The script functions that format the selection, use the clipboard and undo, search, and
// exchange RTF text, driven as the runtime calls them.
#include <cstring>
#include <string>
#include <vector>

#include "richtext/control/control_messages.h"
#include "richtext/control/tests/control_fixture.h"
#include "richtext/store/ruler_block.h"
#include "runtime/kwvm60w/vm_ext.h"
#include "testkit/clipboard.h"
#include "testkit/runtime/script_host.h"

namespace kw::rtc::test {
namespace {

using namespace win16;
using kw::test::Arg;
using kw::test::clipboard;
using kw::test::ScriptHost;
using kw::test::ScriptResult;

// Tests start from a document of three paragraphs with the caret at its very beginning and nothing
// selected. Calls go to self_, the VM object for the control, unless a test passes another object.
class ScriptFormat : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        if (HasFatalFailure()) return;
        Type("Hello world\r\nSecond line here\r\nThird line text");
        // Typing leaves the caret at the end, while the tests that search or paste count on the
        // start.
        SendMessage(engine_, VXM_SETCARETPOS, 0, 0);
        self_ = vm::NewObject(36, control_);
    }
    void TearDown() override {
        if (self_) vm::DestroyObject(self_);
        ControlTest::TearDown();
    }
    // A null self means the fixture's own object. Passing another one lets a test reach a
    // datastore or an object without a control.
    ScriptResult Call(const char* name, std::vector<Arg> args = {}, VmObject* self = nullptr) {
        return host_.call(name, self ? self : self_, std::move(args));
    }
    // Selects with the script's 1-based ends, both inclusive.
    void Select(int32_t l1, int32_t c1, int32_t l2, int32_t c2) {
        // A failed assertion leaves this helper but not the calling test, which then goes on with
        // the old selection.
        ASSERT_GT(
            Call("rtcSelectText", {Arg::Long(l1), Arg::Long(c1), Arg::Long(l2), Arg::Long(c2)}).asLong(), 0);
    }
    std::string Selected() { return Call("rtcSelectedText").text; }
    void PutClipboardText(const char* text) {
        OpenClipboard(control_);
        // Emptying comes first, as it makes the control the clipboard's owner. The block must be
        // movable, hold the closing NUL and be unlocked before it is handed over; from then on it
        // belongs to the clipboard and is not freed here.
        EmptyClipboard();
        const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(std::strlen(text) + 1));
        std::strcpy(static_cast<char*>(GlobalLock(block)), text);
        GlobalUnlock(block);
        SetClipboardData(CF_TEXT, block);
        CloseClipboard();
    }
    // The caret paragraph's ruler entry of `kind`, as the engine keeps it.
    int32_t RulerPosition(uint8_t kind) {
        HGLOBAL ruler = 0;
        // -99999 means there is no ruler or no entry of this kind. The value lies far from the
        // positions the tests expect, so a missing entry cannot pass for one.
        if (!SendMessage(engine_, VXM_GETRULER, 0, reinterpret_cast<LPARAM>(&ruler)) || !ruler) return -99999;
        int32_t position = -99999;
        // The first byte is the number of entries. If a kind occurs twice, the last one wins.
        const auto* block = static_cast<const uint8_t*>(GlobalLock(ruler));
        for (unsigned i = 0; i < block[0]; ++i)
            if (RulerEntryAt(block, i)->bKind == kind) position = RulerEntryAt(block, i)->lPosDoc;
        GlobalUnlock(ruler);
        // The engine hands over a block for the caller to free.
        GlobalFree(ruler);
        return position;
    }

    ScriptHost host_{"KWRTC60W.DLL"};
    VmObject* self_ = nullptr;
};

TEST_F(ScriptFormat, AlignmentAndSpacingMapBetweenScriptAndEngine) {
    Select(1, 1, 2, 3);
    // The script and the engine number two alignments the other way round: centred is 1 in the
    // script and 2 in the engine, right is 2 and 1. Values 0 and 3 are the same on both sides, as
    // are the spacings.
    struct Case {
        const char* setter;
        const char* getter;
        UINT engineGet;
        int16_t value;
        LRESULT engineCode;
        uint16_t type;
    } const cases[] = {
        {"rtcSetAlignment", "rtcGetAlignment", VXM_GETALIGNMENT, 1, 2, 0x4000}, // centred
        {"rtcSetAlignment", "rtcGetAlignment", VXM_GETALIGNMENT, 2, 1, 0x4000}, // right
        {"rtcSetAlignment", "rtcGetAlignment", VXM_GETALIGNMENT, 3, 3, 0x4000},
        {"rtcSetAlignment", "rtcGetAlignment", VXM_GETALIGNMENT, 0, 0, 0x4000},
        {"rtcSetSpacing", "rtcGetSpacing", VXM_GETSPACING, 2, 2, 0x404C},
        {"rtcSetSpacing", "rtcGetSpacing", VXM_GETSPACING, 1, 1, 0x404C},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.setter) + " " + std::to_string(c.value);
        EXPECT_EQ(Call(c.setter, {Arg::Int(c.value)}).asInt(), 1) << label;
        // The engine is asked directly as well, because a setter and a getter with the same wrong
        // mapping would still agree with each other.
        EXPECT_EQ(SendMessage(engine_, c.engineGet, 0, 0), c.engineCode) << label;
        SendMessage(engine_, VXM_SETCARETPOS, 0, 1); // the second paragraph was selected too
        const ScriptResult got = Call(c.getter);
        EXPECT_EQ(got.asInt(), c.value) << label;
        EXPECT_EQ(got.value.type, c.type) << label;
        EXPECT_EQ(got.value.flags & 2, 2) << label << ": an enumerated value";
        // Moving the caret dropped the selection, so it is made again for the next setter.
        Select(1, 1, 2, 3);
    }
}

TEST_F(ScriptFormat, ValuesOutsideTheEnumerationsSendNothing) {
    Select(1, 1, 1, 5);
    EngineSpy::Attach(engine_);
    struct Case {
        const char* setter;
        int16_t value;
    } const cases[] = {
        {"rtcSetAlignment", 4}, {"rtcSetAlignment", -1}, {"rtcSetSpacing", 3}, {"rtcSetSpacing", -1}};
    // The setters accept 0 to 3 for alignment and 0 to 2 at most for spacing. Just outside they
    // answer -1, and the spy shows that no message reached the engine.
    for (const Case& c : cases)
        EXPECT_EQ(Call(c.setter, {Arg::Int(c.value)}).asInt(), -1) << c.setter << c.value;
    EXPECT_TRUE(EngineSpy::Of(VXM_SETALIGNMENT).empty());
    EXPECT_TRUE(EngineSpy::Of(VXM_SETSPACING).empty());
    // The styles are numbered 0 to 5. Outside that, reading answers 0 and not the -1 of the
    // setters.
    EXPECT_EQ(Call("rtcGetText", {Arg::Int(6)}).asInt(), 0);
    EXPECT_EQ(Call("rtcGetText", {Arg::Int(-1)}).asInt(), 0);
}

TEST_F(ScriptFormat, TextStylesAreSetTogetherAndReadOneByOne) {
    Select(1, 1, 1, 5);
    // bold, underlined, subscript, superscript, italic, strikeout
    const auto styles = [](int16_t b, int16_t u, int16_t sub, int16_t sup, int16_t i, int16_t s) {
        return std::vector<Arg>{Arg::Int(b),   Arg::Int(u), Arg::Int(sub),
                                Arg::Int(sup), Arg::Int(i), Arg::Int(s)};
    };
    EXPECT_EQ(Call("rtcSetTextStyle", styles(1, 2, 0, 0, 1, 1)).asInt(), 1);
    // The getter numbers the styles in another order than the setter takes them. The third
    // argument, subscript, was 0, yet style 2 reads as on; the two styles that are off are 3 and
    // 4. The underline was set with 2 but reads as a plain 1.
    struct Case {
        int16_t style;
        int16_t on;
    } const set[] = {{0, 1}, {1, 1}, {2, 1}, {3, 0}, {4, 0}, {5, 1}};
    for (const Case& c : set) {
        const ScriptResult r = Call("rtcGetText", {Arg::Int(c.style)});
        EXPECT_EQ(r.asInt(), c.on) << "style " << c.style;
        EXPECT_EQ(r.value.type, 7);
    }
    EXPECT_EQ(Call("rtcSetTextStyle", styles(0, 0, 0, 0, 0, 0)).asInt(), 1);
    for (int16_t style = 0; style < 6; ++style)
        EXPECT_EQ(Call("rtcGetText", {Arg::Int(style)}).asInt(), 0) << "plain again: style " << style;
    // The low six bits of the engine's style value must be clear as well, not just the answers
    // given to the script.
    EXPECT_EQ(SendMessage(engine_, VXM_GETCHARSTYLE, 0, 0) & 0x3F, 0);
}

TEST_F(ScriptFormat, TheTextColourReadsBackWhatWasSet) {
    Select(1, 1, 1, 5);
    EXPECT_EQ(Call("rtcSetTextColor", {Arg::Long(0x0000FF)}).asInt(), 1);
    EXPECT_EQ(Call("rtcGetTextColor").asLong(), 0x0000FF);
    EXPECT_EQ(Call("rtcGetText", {Arg::Int(0)}).asInt(), 0) << "the colour leaves the styles alone";
}

TEST_F(ScriptFormat, ParagraphSettingsWalkTheRuler) {
    const auto width = static_cast<int32_t>(LOWORD(SendMessage(engine_, VXM_GETTEXTAREA, 0, 0)));
    // Leaves room for a left indent of 300 and a right indent of 750 without the two meeting.
    ASSERT_GT(width, 2000);
    EXPECT_EQ(Call("rtcGetParagraphSetting", {Arg::Int(2)}).asLong(), 0) << "right indent at the right edge";
    // The order of the rows matters, since the first-line indent is stored as left indent plus
    // value. With the left indent at 300, a value of 200 is stored as 500 and -100 as 200. The
    // right indent is measured from the other edge, so 750 is stored as width - 750.
    struct Case {
        int16_t setting;
        int32_t value;
        uint8_t kind;
        int32_t stored; // the engine's position, from the left edge of the text area
    } const cases[] = {
        {2, 750, RULER_RIGHTINDENT, width - 750},
        {1, 300, RULER_LEFTINDENT, 300},
        {0, 200, RULER_FIRSTINDENT, 500}, // the first line counts from the left indent
        {0, -100, RULER_FIRSTINDENT, 200},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call("rtcSetParagraphSetting", {Arg::Int(c.setting), Arg::Long(c.value)}).asInt(), 1)
            << c.setting;
        EXPECT_EQ(RulerPosition(c.kind), c.stored) << c.setting;
        // Reading has to undo the same arithmetic and give back the script's value, not the stored
        // position.
        EXPECT_EQ(Call("rtcGetParagraphSetting", {Arg::Int(c.setting)}).asLong(), c.value) << c.setting;
    }
    EXPECT_EQ(Call("rtcGetParagraphSetting", {Arg::Int(3)}).asLong(), 0);
    // Setting 3 is unknown, yet the answer is still 1. The result alone does not tell that
    // something was written, so the ruler is checked.
    EXPECT_EQ(Call("rtcSetParagraphSetting", {Arg::Int(3), Arg::Long(999)}).asInt(), 1);
    EXPECT_EQ(RulerPosition(RULER_LEFTINDENT), 300) << "an unknown setting writes nothing";
    EXPECT_EQ(RulerPosition(RULER_RIGHTINDENT), width - 750);
}

TEST_F(ScriptFormat, ClipboardFunctionsAnswerTheSelectedLength) {
    PutClipboardText("kept");
    for (const char* fn : {"rtcCut", "rtcCopy", "rtcClear"}) {
        const ScriptResult r = Call(fn);
        EXPECT_EQ(r.asLong(), 0) << fn << " with nothing selected";
        EXPECT_EQ(r.value.type, 2) << fn;
    }
    // With nothing selected, neither the old clipboard text nor the document may change.
    EXPECT_EQ(clipboard().text(), "kept");
    EXPECT_EQ(TextOf(engine_), "Hello world\r\nSecond line here\r\nThird line text");
    Select(1, 1, 1, 5);
    EXPECT_EQ(Call("rtcCopy").asLong(), 5);
    EXPECT_EQ(clipboard().text(), "Hello");
    EXPECT_EQ(Call("rtcCut").asLong(), 5);
    // Cutting Hello leaves the first line as " world". Clearing its first three characters, the
    // space, w and o, then leaves "rld".
    EXPECT_EQ(TextOf(engine_).substr(0, 6), " world");
    Select(1, 1, 1, 3);
    EXPECT_EQ(Call("rtcClear").asLong(), 3);
    EXPECT_EQ(TextOf(engine_).substr(0, 4), "rld\r");
    EXPECT_EQ(clipboard().text(), "Hello") << "clearing leaves the clipboard alone";
}

TEST_F(ScriptFormat, PasteAnswersTheClipboardTextLength) {
    PutClipboardText("abc");
    EXPECT_EQ(Call("rtcPaste").asInt(), 3);
    // The caret stands at the start of the document, so the pasted text comes before Hello.
    EXPECT_EQ(TextOf(engine_).substr(0, 8), "abcHello");

    const HDC screen = GetDC(0);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
    ReleaseDC(0, screen);
    OpenClipboard(control_);
    EmptyClipboard();
    // The clipboard takes over the bitmap, so the test does not delete it.
    SetClipboardData(CF_BITMAP, bitmap);
    CloseClipboard();
    EXPECT_EQ(Call("rtcPaste").asInt(), -1) << "only a picture on the clipboard";
    // Leaves no bitmap behind for whatever uses the clipboard next.
    clipboard().clear();
}

TEST_F(ScriptFormat, UndoTakesBackTheLatestStep) {
    EXPECT_EQ(Call("rtcCanUndo").value.type, 7);
    Select(2, 1, 2, 6);
    // Typing replaces the selected word Second. A single undo has to take back both the five typed
    // letters and the removal of the old word.
    Type("First");
    EXPECT_EQ(Call("rtcCanUndo").asInt(), 1);
    Call("rtcUndo");
    EXPECT_EQ(TextOf(engine_), "Hello world\r\nSecond line here\r\nThird line text");
}

TEST_F(ScriptFormat, FindAndFindNext) {
    // Three results are told apart: -1 when no search text is held, 0 when the text is not found,
    // and otherwise the length of the match, 4 for "line".
    EXPECT_EQ(Call("rtcFindNext").asInt(), -1) << "nothing searched yet";
    const auto find = [&](const char* text, int16_t forward, int16_t fromCaret) {
        return Call("rtcFind",
                    {Arg::Text(text), Arg::Int(forward), Arg::Int(0), Arg::Int(0), Arg::Int(fromCaret)});
    };
    EXPECT_EQ(find("line", 1, 0).asInt(), 4);
    EXPECT_EQ(Call("rtcSelectedLine").asLong(), 2);
    EXPECT_EQ(Selected(), "line");
    EXPECT_EQ(Call("rtcFindNext").asInt(), 4);
    EXPECT_EQ(Call("rtcSelectedLine").asLong(), 3);
    EXPECT_EQ(find("absent", 1, 0).asInt(), 0);
    EXPECT_EQ(Call("rtcFindNext").asInt(), 0) << "the next search is for the text last given";

    SendMessage(engine_, VXM_SETCARETPOS, 0, 2);
    EXPECT_EQ(find("line", 0, 1).asInt(), 4);
    EXPECT_EQ(Call("rtcSelectedLine").asLong(), 2) << "backward from the caret: the earlier match";
    EXPECT_EQ(rec_->findFlags, 0x18);
    EXPECT_STREQ(rec_->findText, "line");

    const ScriptResult null = Call("rtcFind", {Arg::Null(vm::Argument::Kind::String), Arg::Int(1),
                                               Arg::Int(0), Arg::Int(0), Arg::Int(0)});
    // A null argument gives -1 with the null flag set. rtcCopyRTF, tested next, leaves that flag
    // clear for a null argument.
    EXPECT_EQ(null.asInt(), -1);
    EXPECT_TRUE(null.isNull());
}

TEST_F(ScriptFormat, CopyRtfGivesTheSelectionOrTheWholeDocument) {
    const ScriptResult none = Call("rtcCopyRTF");
    EXPECT_TRUE(none.hasText) << "an empty text, not a null one";
    EXPECT_EQ(none.text, "");
    EXPECT_FALSE(none.isNull());

    const ScriptResult whole = Call("rtcCopyRTF", {Arg::Int(0)});
    // Searching backward from position 0 can match at the very start alone, so this tests for a
    // prefix.
    EXPECT_EQ(whole.text.rfind("{\\rtf", 0), 0u);
    EXPECT_NE(whole.text.find("Third line text"), std::string::npos);
    EXPECT_EQ(Call("rtcSelectedLength").asLong(), 0) << "the whole-document copy leaves no selection";

    Select(2, 1, 2, 6);
    // A first argument of 1 limits the copy to the selection, as leaving it out does, and 0 takes
    // the whole document.
    const ScriptResult part = Call("rtcCopyRTF", {Arg::Int(1), Arg::Int(0)});
    EXPECT_NE(part.text.find("Second"), std::string::npos);
    EXPECT_EQ(part.text.find("Hello"), std::string::npos);
    // The text ends with the closing brace, so no NUL from the engine's block has slipped into the
    // string.
    EXPECT_EQ(part.text.back(), '}');

    const ScriptResult nullArg = Call("rtcCopyRTF", {Arg::Null(vm::Argument::Kind::Int)});
    EXPECT_FALSE(nullArg.hasText);
    EXPECT_FALSE(nullArg.isNull()) << "the null bit follows the object alone";
}

TEST_F(ScriptFormat, CopyRtfOnADatastoreFindsTheControlThroughTheObjectsWindow) {
    VmObject* datastore = vm::NewObject(36, *parent_);
    // The object was made for the parent window, which is no control. The function finds the
    // document because it goes by the mapped window.
    vm::MapObjectWindow(datastore, control_);
    const ScriptResult r = Call("rtcCopyRTF", {Arg::Int(0)}, datastore);
    EXPECT_NE(r.text.find("Hello world"), std::string::npos);
    vm::DestroyObject(datastore);
}

TEST_F(ScriptFormat, TheRtfTextMessageStaysWithinItsCapacity) {
    Select(1, 1, 1, 11);
    const auto length = static_cast<uint32_t>(SendMessage(control_, RTCM_GETRTFLENGTH, 0, 0));
    // Makes sure that a capacity of 10 really cuts the text.
    ASSERT_GT(length, 20u);
    const std::string rtf = Call("rtcCopyRTF").text;
    ASSERT_EQ(rtf.size() + 1, length) << "the engine's block counts its NUL";
    struct Case {
        uint32_t capacity;
        std::string expected;
    } const cases[] = {{length, rtf}, {10, rtf.substr(0, 9)}, {1, ""}};
    // The capacity includes the NUL: 10 leaves room for nine characters, and 1 for the NUL by
    // itself.
    for (const Case& c : cases) {
        // Eight spare bytes filled with x give a guard byte at index capacity even when the
        // capacity is the full length.
        std::vector<char> buffer(length + 8, 'x');
        RtcRtfRequest request{buffer.data(), c.capacity};
        EXPECT_EQ(SendMessage(control_, RTCM_GETRTFTEXT, 0, reinterpret_cast<LPARAM>(&request)), 0);
        EXPECT_EQ(std::string(buffer.data()), c.expected) << c.capacity;
        EXPECT_EQ(buffer[c.capacity], 'x') << c.capacity << ": nothing written past the capacity";
    }
    SendMessage(engine_, VXM_SETCARETPOS, 0, 0);
    EXPECT_EQ(SendMessage(control_, RTCM_GETRTFLENGTH, 0, 0), 0);
    std::vector<char> buffer(4, 'x');
    RtcRtfRequest request{buffer.data(), 4};
    SendMessage(control_, RTCM_GETRTFTEXT, 0, reinterpret_cast<LPARAM>(&request));
    EXPECT_EQ(buffer[0], 0) << "without a selection the buffer is emptied";
}

TEST_F(ScriptFormat, WithoutAWindowOrARecordEachFunctionGivesItsOwnValue) {
    // The two objects fail at different steps: this one has no window at all, the next has a
    // window but no control record behind it.
    VmObject* unmade = vm::NewObject(36, 0);
    VmObject* plain = vm::NewObject(36, *parent_); // a window that is no control
    const std::vector<Arg> none, one{Arg::Int(1)}, text{Arg::Text("x")};
    // The two failures often differ. rtcGetAlignment gives -1 without a window and 0 without a
    // record, rtcPaste gives -1 for both, and rtcGetText and rtcCanUndo give 0 for both.
    struct Case {
        const char* name;
        std::vector<Arg> args;
        int32_t unmadeValue, noRecordValue;
    } const cases[] = {
        {"rtcGetAlignment", none, -1, 0},
        {"rtcSetAlignment", one, -1, -1},
        {"rtcGetSpacing", none, -1, 0},
        {"rtcSetSpacing", one, -1, -1},
        {"rtcGetParagraphSetting", one, -1, -1},
        {"rtcSetParagraphSetting", {Arg::Int(1), Arg::Long(5)}, -1, -1},
        {"rtcGetTextColor", none, -1, -1},
        {"rtcSetTextColor", {Arg::Long(5)}, -1, -1},
        {"rtcGetText", one, 0, 0},
        {"rtcSetTextStyle",
         {Arg::Int(1), Arg::Int(0), Arg::Int(0), Arg::Int(0), Arg::Int(0), Arg::Int(0)},
         -1,
         -1},
        {"rtcCut", none, -1, 0},
        {"rtcCopy", none, -1, 0},
        {"rtcClear", none, -1, 0},
        {"rtcPaste", none, -1, -1},
        {"rtcCanUndo", none, 0, 0},
        {"rtcUndo", none, -1, -1},
        {"rtcFind", {Arg::Text("x"), Arg::Int(1), Arg::Int(0), Arg::Int(0), Arg::Int(0)}, -1, -1},
        {"rtcFindNext", none, -1, 0},
        {"rtcPasteRTF", text, -1, 0},
    };
    for (const Case& c : cases) {
        for (VmObject* object : {unmade, plain}) {
            const ScriptResult r = Call(c.name, c.args, object);
            // A function missing from the library would otherwise be judged by an empty result.
            ASSERT_TRUE(r.found) << c.name;
            // Results of type 2 are longs and have to be read as such; the others in the table are
            // ints.
            const int32_t value = r.value.type == 2 ? r.asLong() : r.asInt();
            EXPECT_EQ(value, object == unmade ? c.unmadeValue : c.noRecordValue) << c.name;
            EXPECT_FALSE(r.isNull()) << c.name;
        }
    }
    // rtcCopyRTF answers with text, so it does not fit the table of numbers.
    for (VmObject* object : {unmade, plain}) EXPECT_FALSE(Call("rtcCopyRTF", {}, object).hasText);
    EXPECT_EQ(TextOf(engine_), "Hello world\r\nSecond line here\r\nThird line text");
    vm::DestroyObject(unmade);
    vm::DestroyObject(plain);
}

// Repeats the fixture for a control with a header and a footer, whose body holds just "Body".
class ScriptPasteRtf : public ScriptFormat {
protected:
    void SetUp() override {
        // Calls the desk's SetUp and passes over ScriptFormat's, which would make a control
        // without a footer. The header and footer are asked for in the creation parameters. The
        // inherited TearDown still destroys self_.
        ControlDesk::SetUp();
        if (HasFatalFailure()) return;
        params_ = PlainParams();
        params_.headerFooter = 1;
        control_ = CreateControl(&params_);
        ASSERT_NE(control_, 0);
        rec_ = RtcGetControlRecord(control_);
        engine_ = rec_->engineWindow;
        Type("Body");
        self_ = vm::NewObject(36, control_);
    }
    // The engine answers the length for its active part, so the footer, part 2, is made active for
    // the question. The body, part 0, is made active again afterwards, which the test below needs.
    LRESULT FooterLength() {
        SendMessage(engine_, VXM_SETACTIVEPART, 2, 0);
        const LRESULT length = SendMessage(engine_, WM_GETTEXTLENGTH, 0, 0);
        SendMessage(engine_, VXM_SETACTIVEPART, 0, 0);
        return length;
    }
};

TEST_F(ScriptPasteRtf, IntoTheFooterKeepsTheBodyActiveAndTheMargins) {
    // Index 0 is compared with the low word of the engine's margins and index 2 with the high
    // word. Both differ from the 5000 in the pasted text, so margins taken from there would show.
    rec_->printSetup.margins[0] = 1500;
    rec_->printSetup.margins[2] = 900;
    const LRESULT footerBefore = FooterLength();
    const ScriptResult r =
        Call("rtcPasteRTF", {Arg::Text("{\\rtf1\\ansi\\margl5000\\margt5000 Footer}"), Arg::Int(2)});
    // The answer counts the six letters of Footer, not the RTF around them.
    EXPECT_EQ(r.asLong(), 6);
    EXPECT_EQ(r.value.type, 2);
    // The paste has to leave the body active again, although its text went into the footer.
    EXPECT_EQ(SendMessage(engine_, VXM_GETACTIVEPART, 0, 0), 0);
    EXPECT_EQ(FooterLength(), footerBefore + 6);
    EXPECT_EQ(TextOf(engine_), "Body");
    const auto margins = static_cast<DWORD>(SendMessage(engine_, VXM_GETMARGINS, 0, 0));
    const auto offset = static_cast<DWORD>(SendMessage(engine_, VXM_GETPRINTOFFSET, 0, 0));
    // The print offset is the lower limit: a margin of 1500 stays unless the offset is larger.
    EXPECT_EQ(LOWORD(margins), std::max<int>(1500, LOWORD(offset)))
        << "the control's margins, not the text's";
    EXPECT_EQ(HIWORD(margins), std::max<int>(900, HIWORD(offset)));
}

TEST_F(ScriptPasteRtf, BandThreeChangesNothing) {
    EngineSpy::Attach(engine_);
    EXPECT_EQ(Call("rtcPasteRTF", {Arg::Text("{\\rtf1 X}"), Arg::Int(3)}).asLong(), 0);
    // The answer 0 could also come from an empty paste, so the spy confirms that no part was
    // activated and no RTF inserted.
    EXPECT_TRUE(EngineSpy::Of(VXM_SETACTIVEPART).empty());
    EXPECT_TRUE(EngineSpy::Of(VXM_INSERTRTF).empty());
    EXPECT_EQ(TextOf(engine_), "Body");
    EXPECT_EQ(Call("rtcPasteRTF", {Arg::Text("{\\rtf1 Xy}")}).asLong(), 2) << "the body by default";
    // After typing, the caret is still at the end of the body, so the two letters are added there.
    EXPECT_EQ(TextOf(engine_), "BodyXy");
}

} // namespace
} // namespace kw::rtc::test
