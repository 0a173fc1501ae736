// Keys pressed in the control's engine window: the key event to the application first, then the
// Ctrl shortcuts.
#include <cstring>
#include <string>
#include <vector>

#include "richtext/control/attributes.h"
#include "richtext/control/control_messages.h"
#include "richtext/control/dialogs/dialog_templates.h"
#include "richtext/control/preview_mode.h"
#include "richtext/control/tests/control_fixture.h"
#include "runtime/kwgfe60w/gfe.h"
#include "testkit/dialog_hooks.h"
#include "testkit/input.h"
#include "testkit/printer_view.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// With Ctrl this key toggles superscript, with Ctrl and Shift subscript.
constexpr int kEquals = 0xBB;

// Plays key presses into the engine window and reads the effect from the engine, from the control,
// or from the messages and events recorded on the way. The text starts as 11 characters, which is
// the length expected after Ctrl+A.
class Shortcuts : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        if (HasFatalFailure()) return;
        Type("hello world");
        SetFocus(engine_);
    }
    // Modifiers go down in the given order and up in reverse, so none stays held for the next
    // press. A modifier is a key down of its own, and tests that count key events have to include
    // it.
    void Press(const std::vector<int>& modifiers, int vk) {
        // Set again on each press, as a dialog or the preview opened by an earlier key may have
        // taken the focus.
        SetFocus(engine_);
        for (int m : modifiers) input_.keyDown(m);
        input_.tap(vk);
        for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) input_.keyUp(*m);
    }
    uint8_t Style() { return static_cast<uint8_t>(SendMessage(engine_, VXM_GETCHARSTYLE, 0, 0)); }
    // Selecting first makes the style apply to the existing text. A failed assertion ends only
    // this helper, not the test that called it.
    void SelectAllWithStyle(uint8_t style) {
        SendMessage(engine_, VXM_SELECTALL, 0, 0);
        SendMessage(engine_, VXM_SETCHARFORMAT, style, -1);
        ASSERT_EQ(Style(), style);
    }
    // The high word is a length here, not the end position a standard edit control gives: with the
    // caret at column 2 and nothing selected, a test below expects 0.
    int32_t SelectedLength() { return HIWORD(SendMessage(control_, EM_GETSEL, 0, 0)); }

    kw::test::Input input_;
};

TEST_F(Shortcuts, StyleKeysFlipTheirBitsAndTheScriptKeysExcludeEachOther) {
    struct Step {
        std::vector<int> modifiers;
        int vk;
        uint8_t after;
    };
    // Superscript 0x10 and subscript 0x20 replace each other, so 0x20 becomes 0x10 and not 0x30,
    // while other bits such as bold 0x01 stay.
    struct Case {
        const char* name;
        uint8_t start;
        // Steps run on without a reset: Ctrl+I, Ctrl+U and Ctrl+K add 0x04, 0x02 and 0x08 in turn
        // and end at 0x0E.
        std::vector<Step> steps;
    } const cases[] = {
        {"bold on italic, twice", 0x04, {{{VK_CONTROL}, 'B', 0x05}, {{VK_CONTROL}, 'B', 0x04}}},
        {"italic, underline, strike", 0x00,
         {{{VK_CONTROL}, 'I', 0x04}, {{VK_CONTROL}, 'U', 0x06}, {{VK_CONTROL}, 'K', 0x0E}}},
        {"subscript over superscript", 0x10, {{{VK_CONTROL, VK_SHIFT}, kEquals, 0x20}}},
        {"superscript over subscript, then off", 0x20, {{{VK_CONTROL}, kEquals, 0x10}, {{VK_CONTROL}, kEquals, 0x00}}},
        {"subscript off keeps bold", 0x21, {{{VK_CONTROL, VK_SHIFT}, kEquals, 0x01}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectAllWithStyle(c.start);
        for (const Step& step : c.steps) {
            Press(step.modifiers, step.vk);
            EXPECT_EQ(Style(), step.after) << "after key " << step.vk;
        }
        // All the text is selected, so a shortcut that also typed its character would have
        // replaced it.
        EXPECT_EQ(TextOf(engine_), "hello world");
    }
}

TEST_F(Shortcuts, ParagraphAndEditKeysSendTheirEngineMessage) {
    struct Case {
        int vk;
        UINT msg;
        // The expected wParam. For spacing it is not the digit pressed: Ctrl+1 sends 0 and Ctrl+5
        // sends 1.
        WPARAM value;
    } const cases[] = {
        {'1', VXM_SETSPACING, 0},   {'2', VXM_SETSPACING, 2},   {'5', VXM_SETSPACING, 1},
        {'E', VXM_SETALIGNMENT, 2}, {'J', VXM_SETALIGNMENT, 3}, {'L', VXM_SETALIGNMENT, 0},
        {'R', VXM_SETALIGNMENT, 1}, {'A', VXM_SELECTALL, 0},    {'Z', VXM_UNDO, 0},
    };
    EngineSpy::Attach(engine_);
    for (const Case& c : cases) {
        // Emptied for each key, so the one message found was sent by this press.
        EngineSpy::sent.clear();
        Press({VK_CONTROL}, c.vk);
        const auto sent = EngineSpy::Of(c.msg);
        ASSERT_EQ(sent.size(), 1u) << "key " << static_cast<char>(c.vk);
        EXPECT_EQ(sent[0].wParam, c.value) << "key " << static_cast<char>(c.vk);
    }
    // Ctrl+A and Ctrl+Z were pressed after it, and the alignment has to outlast both.
    EXPECT_EQ(SendMessage(engine_, VXM_GETALIGNMENT, 0, 0), 1) << "Ctrl+R was the last alignment";
}

TEST_F(Shortcuts, CtrlShift8InvertsTheMarksAndCtrl8DoesNothing) {
    const uint16_t marks[] = {RTCA_TABSVISIBLE, RTCA_RETURNSVISIBLE, RTCA_SPACESVISIBLE};
    // One mark on and two off: a mixed start tells inverting each mark from setting all three
    // alike.
    RtcSetAttribute(control_, RTCA_RETURNSVISIBLE, 1);
    auto shown = [&] {
        std::vector<int32_t> out;
        for (uint16_t m : marks) out.push_back(RtcGetAttribute(control_, m));
        return out;
    };
    EngineSpy::Attach(engine_);
    Press({VK_CONTROL}, '8');
    EXPECT_EQ(shown(), (std::vector<int32_t>{0, 1, 0}));
    EXPECT_TRUE(EngineSpy::Of(VXM_SETTABSVISIBLE).empty());
    Press({VK_CONTROL, VK_SHIFT}, '8');
    EXPECT_EQ(shown(), (std::vector<int32_t>{1, 0, 1}));
    Press({VK_CONTROL, VK_SHIFT}, '8');
    EXPECT_EQ(shown(), (std::vector<int32_t>{0, 1, 0}));
}

TEST_F(Shortcuts, TheParentSeesTheKeyFirstAndMayTakeIt) {
    SendMessage(engine_, VXM_SETCARETPOS, 2, 0);
    std::vector<std::pair<int16_t, int16_t>> seen;
    auto record = [&](LRESULT answer) {
        // answer is copied because the handler runs after record has returned; seen is captured by
        // reference and collects both rounds.
        parent_->onNotify(RTCN_KEY, [&, answer](const kw::test::Recorded& r) -> LRESULT {
            EXPECT_EQ(r.id(), kControlId);
            // The first word is the key, the third the modifiers, 1 for Shift plus 2 for Ctrl.
            // They have to be read inside the handler, as they are cleared once the event is over.
            int16_t words[3] = {};
            std::memcpy(words, reinterpret_cast<const void*>(SendMessage(control_, RTCM_GETEVENTARGS, 0, 0)),
                        sizeof words);
            seen.push_back({words[0], words[2]});
            return answer;
        });
    };
    // A non-zero answer takes the key away from the control; 0 lets the shortcut run.
    record(1);
    Press({VK_CONTROL}, 'A');
    EXPECT_EQ(SelectedLength(), 0) << "the parent took Ctrl+A";
    EXPECT_EQ(TextOf(engine_), "hello world");
    record(0);
    Press({VK_CONTROL, VK_SHIFT}, 'A');
    EXPECT_EQ(SelectedLength(), 11);
    // The last event is the A, offered after the Ctrl and Shift of the same press.
    const std::vector<std::pair<int16_t, int16_t>> downs(seen.end() - 1, seen.end());
    EXPECT_EQ(downs[0], (std::pair<int16_t, int16_t>{'A', 3})) << "key and Shift plus Ctrl";
    EXPECT_EQ(seen.front(), (std::pair<int16_t, int16_t>{VK_CONTROL, 2})) << "every key down is offered";
    // Filled with ones, so the zeros checked below must come from the control.
    int16_t after[3] = {1, 1, 1};
    std::memcpy(after, reinterpret_cast<const void*>(SendMessage(control_, RTCM_GETEVENTARGS, 0, 0)), sizeof after);
    EXPECT_EQ(after[0] | after[2], 0) << "zeroed after the event";
}

TEST_F(Shortcuts, AReportBodyRaisesTheKeyEventAndStillActs) {
    // The report mode is part of the creation parameters, so the fixture's control is replaced.
    // control_ and engine_ have to follow, because Type, Press and SelectedLength work on them.
    DestroyWindow(control_);
    int object = 0;
    params_ = PlainParams();
    params_.gridformMode = 1;
    // AddReport below gets the same address, so control and report name the same object.
    params_.gridformObject = &object;
    control_ = CreateControl(&params_);
    engine_ = RtcGetControlRecord(control_)->engineWindow;
    gfe::AddReport(control_, &object, {}, {});
    Type("hello");
    // Taken after the typing, so that events raised by hello do not count.
    const size_t before = gfe::Events().size();
    Press({VK_CONTROL}, 'P');
    EXPECT_EQ(gfe::CallsOf("gfe_get_print_info").size(), 1u) << "the report's set-up prints a report body";
    Press({VK_CONTROL}, 'A');
    std::vector<gfe::Event> keys;
    for (size_t i = before; i < gfe::Events().size(); ++i)
        if (gfe::Events()[i].id == RTCE_KEY) keys.push_back(gfe::Events()[i]);
    ASSERT_EQ(keys.size(), 4u) << "Ctrl and P, Ctrl and A";
    EXPECT_EQ(keys[3].args[0], 'A');
    // 2 is Ctrl. The report's event carries the modifiers in args[1], while the parent reads them
    // from the third word.
    EXPECT_EQ(keys[3].args[1], 2);
    EXPECT_TRUE(parent_->notifications(RTCN_KEY).empty());
    EXPECT_EQ(SelectedLength(), 5);
}

TEST_F(Shortcuts, CtrlPPrintsWithTheControlsOwnSetUp) {
    // Prints without asking, so no dialog has to be answered here.
    rec_->printSetup.noDialog = 1;
    const size_t before = kw::test::printer().jobs().size();
    Press({VK_CONTROL}, 'P');
    // Asserted before lastJob() is read, which would otherwise be no job of this test.
    ASSERT_EQ(kw::test::printer().jobs().size(), before + 1);
    EXPECT_EQ(kw::test::printer().lastJob()->end, win16::ext::JobEnd::Done);
    EXPECT_TRUE(gfe::CallsOf("gfe_get_print_info").empty()) << "a standalone control has its own set-up";
}

TEST_F(Shortcuts, CtrlF2OpensThePreviewOutsideThePainter) {
    Press({VK_CONTROL}, VK_F2);
    EXPECT_EQ(RtcIsPreviewWorker(control_), 1);
    // Closed first, or the second check would still see the preview that Ctrl+F2 opened.
    RtcSetPreview(control_, 0);
    Press({}, VK_F2);
    EXPECT_EQ(RtcIsPreviewWorker(control_), 0) << "F2 alone is no shortcut";
}

// Cut, copy and paste of the painter go through its own menu; the dialogs through Shift.
TEST_F(Shortcuts, ThePainterKeepsTheClipboardKeysAndWantsShiftForTheFontDialog) {
    int context = 0;
    int fontDialogs = 0, paragraphDialogs = 0;
    // Both handlers cancel, so a dialog is counted and closes at once without applying anything.
    kw::test::onDialog(kFontDialog, [&](kw::test::Dialog& d) {
        ++fontDialogs;
        d.pressCancel();
    });
    kw::test::onDialog(kParagraphDialog, [&](kw::test::Dialog& d) {
        ++paragraphDialogs;
        d.pressCancel();
    });
    struct Case {
        std::vector<int> modifiers;
        int vk;
        UINT msg; // sent to the engine outside the painter, 0 for a dialog key
        // Dialogs the key opens outside the painter; the one difference inside it is worked out in
        // the loop.
        int fontDialogs, paragraphDialogs;
    } const cases[] = {
        {{VK_CONTROL}, 'C', WM_COPY, 0, 0},
        {{VK_CONTROL}, 'V', WM_PASTE, 0, 0},
        {{VK_CONTROL}, 'X', WM_CUT, 0, 0},
        {{VK_CONTROL}, 'D', 0, 1, 0},
        {{VK_CONTROL, VK_SHIFT}, 'D', 0, 1, 0},
        {{VK_CONTROL}, 'S', 0, 0, 0},
        {{VK_CONTROL, VK_SHIFT}, 'S', 0, 0, 1},
    };
    EngineSpy::Attach(engine_);
    for (bool painter : {false, true}) {
        // A non-null context puts the control in the painter; the test uses the int only for its
        // address.
        rec_->painterContext = painter ? &context : nullptr;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(painter ? "painter, key " : "key ") + static_cast<char>(c.vk) +
                         (c.modifiers.size() > 1 ? " with Shift" : ""));
            // Ctrl+C comes before Ctrl+V in the table, so the paste puts the same text over this
            // selection and leaves it unchanged.
            SendMessage(engine_, VXM_SELECTALL, 0, 0);
            EngineSpy::sent.clear();
            fontDialogs = paragraphDialogs = 0;
            Press(c.modifiers, c.vk);
            if (c.msg) {
                EXPECT_EQ(EngineSpy::Of(c.msg).size(), painter ? 0u : 1u);
            }
            // Ctrl+D opens the font dialog outside the painter, but inside only Ctrl+Shift+D does,
            // so the table's 1 becomes 0 here. Ctrl+S without Shift opens nothing in either.
            const bool fontOnlyWithShift = painter && c.vk == 'D' && c.modifiers.size() == 1;
            EXPECT_EQ(fontDialogs, fontOnlyWithShift ? 0 : c.fontDialogs);
            EXPECT_EQ(paragraphDialogs, c.paragraphDialogs);
            if (painter) {
                EXPECT_EQ(TextOf(engine_), "hello world");
            }
            // Ctrl+X has emptied the engine, so the cut text is pasted back for the remaining
            // cases and the painter's text check.
            if (!painter && c.vk == 'X') Press({VK_CONTROL}, 'V');
        }
    }
}

} // namespace
} // namespace kw::rtc::test
