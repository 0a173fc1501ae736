// What a click frames: pictures, line objects, other objects and fixed-width input fields; and
// the width handle of a field's frame dragged with the mouse.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../../engine/tests/edit_fixture.h"
#include "richtext/engine/field_messages.h"
#include "richtext/engine/services_print.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/print/pictures/frame_geometry.h"
#include "richtext/store/caret_context.h"

namespace kw::rtc::test {

using namespace win16;

namespace {

enum class Thing { Picture, LineObject, OtherObject, FixedField, LinkedField, Text };

class FrameKinds : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        // A failed ASSERT in the base set-up only leaves that function, so without this check the
        // next line would use an edit state that may not exist.
        if (HasFatalFailure()) return;
        es()->wViewFlags &= ~VF_WRAP;
    }
    // The thing at the start of the first line, "ab" after it; the caret at the line's end.
    void Make(Thing thing) {
        switch (thing) {
        case Thing::Picture: {
            Type("ab");
            // The text is typed first and the caret taken back, so the picture lands in front of
            // "ab" at column 0, where the tests click.
            Send(VXM_CARETTOSTART);
            HBITMAP bitmap = CreateBitmap(30, 16, 1, 1, nullptr);
            ASSERT_EQ(Send(VXM_INSERTBITMAP, bitmap, 0), 1);
            DeleteObject(bitmap);
            break;
        }
        case Thing::LineObject:
        case Thing::OtherObject: {
            const bool line = thing == Thing::LineObject;
            // These objects are put straight into the text: one control character stands for the
            // object, and the runs say that 1 character is the object and the next 2 are plain
            // text.
            const uint32_t pos =
                AppendLine(std::string(1, static_cast<char>(line ? TC_LINE : TC_OBJECT)) + "ab",
                           {{line ? RK_LINE : RK_OBJECT, 1}, {RK_TEXT, 2}});
            auto* rec = static_cast<uint8_t*>(LockBlock(heap(), ObjectOf(pos, 0)));
            // Three 16-bit values go into the object's record from byte 4 on. The height is 12 + 4
            // = 16, so the object is 30 x 16 like the picture above. The block stays locked while
            // it is written, and the measuring comes after it so that the layout sees the size.
            const uint16_t size[3] = {30, 12, 4}; // width, ascent, descent
            std::memcpy(rec + 4, size, sizeof size);
            UnlockBlock(heap(), ObjectOf(pos, 0));
            Measure();
            break;
        }
        case Thing::FixedField:
        case Thing::LinkedField: {
            Type("ab");
            Send(VXM_CARETTOSTART);
            InsertFieldArgs args{10, 0x24, nullptr};
            ASSERT_EQ(Send(VXM_INSERTFIELD, 0, reinterpret_cast<LPARAM>(&args)), 1);
            // Both field cases share the insertion; only this one gets the fixed width option and
            // a width. The caret goes back to the start first, because both messages are meant for
            // the field there.
            if (thing == Thing::FixedField) {
                Send(VXM_CARETTOSTART);
                Send(VXM_ADDFIELDOPTIONS, FO_FIXEDWIDTH);
                ASSERT_EQ(Send(VXM_SETFIELDWIDTH, 720), 1);
            }
            break;
        }
        case Thing::Text: Type("xyab"); break;
        }
        // Leaving the caret at the end proves that no frame is shown yet, so a frame seen later in
        // a test comes from its own click.
        Send(VXM_CARETTOEND);
        ASSERT_FALSE(es()->wMiscFlags & MF_OBJECTFRAME) << "the caret stands after the thing";
    }

    kw::test::Input mouse_;
};

struct KindCase {
    Thing thing;
    bool framed;
    uint16_t handles; // when framed
};

class ClickedKind : public FrameKinds, public testing::WithParamInterface<KindCase> {};

// The click at x = 1 falls on whatever stands first in the line, so the caret goes to column 0 for
// every kind, framed or not. A second click near the right edge of the view, past the short line,
// must leave no frame in any case.
TEST_P(ClickedKind, AClickFramesObjectsAndFixedWidthFields) {
    const KindCase& c = GetParam();
    Make(c.thing);
    mouse_.click(engine_, 1, 4);
    EXPECT_EQ(es()->wCaretColumn, 0);
    ASSERT_EQ(bool(es()->wMiscFlags & MF_OBJECTFRAME), c.framed);
    if (c.framed) {
        EXPECT_EQ(es()->wFrameHandles, c.handles);
        EXPECT_EQ(es()->rcObjectFrame.left, 0);
        EXPECT_GT(es()->rcObjectFrame.right, 8);
        EXPECT_EQ(GetClassWord(engine_, GCW_HCURSOR), LoadCursor(0, IDC_ARROW));
        const RECT line{0, 0, es()->rcView.right, 20};
        InvalidateDocRect(engine_, es(), &line, 0);
        EXPECT_TRUE(es()->wMiscFlags & MF_OBJECTFRAME) << "a repaint keeps the frame";
    }
    mouse_.click(engine_, es()->rcView.right - 4, 4);
    EXPECT_FALSE(es()->wMiscFlags & MF_OBJECTFRAME) << "a click beside it takes the frame away";
}

// The linked field differs from the fixed one only in the option and width set by Make, which
// shows that being a field is not enough to be framed.
INSTANTIATE_TEST_SUITE_P(Kinds, ClickedKind,
                         testing::Values(KindCase{Thing::Picture, true, kFrameNineHandles},
                                         KindCase{Thing::LineObject, true, kFrameNineHandles},
                                         KindCase{Thing::OtherObject, true, kFrameNineHandles},
                                         KindCase{Thing::FixedField, true, kFrameWidthHandle},
                                         KindCase{Thing::LinkedField, false, 0},
                                         KindCase{Thing::Text, false, 0}));

TEST_F(FrameKinds, DraggingAFieldFramesHandleSetsTheFieldsWidth) {
    Make(Thing::FixedField);
    mouse_.click(engine_, 1, 4);
    // The width is read after the click, when the caret stands at the field.
    const LRESULT before = Send(VXM_GETFIELDWIDTH);
    ASSERT_TRUE(es()->wMiscFlags & MF_OBJECTFRAME);
    const RECT frame = es()->rcObjectFrame;
    const int width = frame.right - frame.left;
    const RECT handle = FrameHandleRect(frame, 2);
    EXPECT_EQ(HitTestPictureFrame(es(), POINT{4, 4}, nullptr), kFrameInside) << "only the width handle";
    // Three pixels in from the corner of the handle's square is well inside it, so the press takes
    // the handle and not the field's text.
    const int x = handle.left + 3, y = handle.top + 3;
    mouse_.moveTo(engine_, x, y);
    mouse_.press();
    // The mouse also drifts down by 7 and then 9 pixels. The width handle must ignore that, which
    // the check of the frame's height below shows.
    mouse_.moveTo(engine_, x + width / 2, y + 7);
    mouse_.moveTo(engine_, x + width, y + 9);
    mouse_.release();
    EXPECT_FALSE(es()->wOptionFlags & OF_BUTTONDOWN);
    Send(VXM_CARETTOSTART);
    // The drag moves the right edge by the frame's whole width, which doubles it. The slack of 30
    // allows for rounding between pixels and the units of the field's width: for a field that
    // answers 720, anything from 1410 to 1470 passes.
    EXPECT_NEAR(Send(VXM_GETFIELDWIDTH), 2 * before, 30) << "twice as wide, the height untouched";
    EXPECT_EQ(es()->rcObjectFrame.bottom - es()->rcObjectFrame.top, frame.bottom - frame.top);
    EXPECT_TRUE(es()->wStateFlags & SF_MODIFIED);
}

TEST_F(FrameKinds, TheFrameFollowsTheCaretToTheNextFieldOfTheSameSize) {
    Type("ab");
    Key(VK_RETURN);
    Type("cd");
    // Each round puts a field at the start of one line. Home returns to the field after its
    // insertion so that the options and width reach it, and Down at the end of the first round
    // leads to the second line.
    for (uint16_t id : {10, 11}) {
        if (id == 10)
            Send(VXM_CARETTOSTART);
        else
            Key(VK_HOME);
        InsertFieldArgs args{id, 0x24, nullptr};
        ASSERT_EQ(Send(VXM_INSERTFIELD, 0, reinterpret_cast<LPARAM>(&args)), 1);
        Key(VK_HOME);
        Send(VXM_ADDFIELDOPTIONS, FO_FIXEDWIDTH);
        ASSERT_EQ(Send(VXM_SETFIELDWIDTH, 720), 1);
        Key(VK_DOWN);
    }
    mouse_.click(engine_, 1, 4);
    ASSERT_TRUE(es()->wMiscFlags & MF_OBJECTFRAME);
    ASSERT_EQ(es()->dwCaretLine, 0u);
    // A copy, since the key press below changes the frame in the edit state. The two fields are
    // equally wide, so the frame must keep its width and only its place may show that it moved.
    const RECT first = es()->rcObjectFrame;
    Key(VK_DOWN);
    ASSERT_EQ(es()->dwCaretLine, 1u);
    ASSERT_GE(es()->wCaretObject, RK_FIELD);
    EXPECT_TRUE(es()->wMiscFlags & MF_OBJECTFRAME);
    // The frame has to stand at the top of the caret's new line. Without this check, a frame left
    // behind on the first line would pass the width check below.
    EXPECT_EQ(es()->rcObjectFrame.top, es()->wCaretLineTop);
    EXPECT_EQ(es()->rcObjectFrame.right - es()->rcObjectFrame.left, first.right - first.left);
    EXPECT_GT(es()->rcObjectFrame.top, first.top);
}

} // namespace
} // namespace kw::rtc::test
