// The mouse on a picture's frame: a click shows it, the cursor follows the handle under the mouse,
// a drag of a handle sizes or moves the picture; and a picture inserted over a selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "../../engine/tests/edit_fixture.h"
#include "richtext/engine/services_print.h"
#include "richtext/print/pictures/frame_geometry.h"
#include "richtext/store/notify.h"
#include "testkit/clipboard.h"
#include "win16/faults.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

constexpr int kWidth = 60, kHeight = 40;

class FrameMouse : public EditTest {
protected:
    // A 60 x 40 picture at the start of the text, framed by a click on it.
    void FramedPicture() {
        // With undo on, the typed character leaves a step that can be undone. The check for it
        // gives meaning to the later test that the insertion empties the undo list.
        es()->wOptionFlags |= OF_UNDO;
        Type("x");
        Send(VXM_CARETTOSTART);
        ASSERT_EQ(Send(VXM_CANUNDO), 1);
        HBITMAP bitmap = CreateBitmap(kWidth, kHeight, 1, 1, nullptr);
        ASSERT_EQ(Send(VXM_INSERTBITMAP, bitmap, 0), 1);
        DeleteObject(bitmap);
        mouse_.click(engine_, 10, 10);
        ASSERT_TRUE(es()->wMiscFlags & MF_OBJECTFRAME) << "a click on the picture shows its frame";
        ASSERT_EQ(es()->wCaretObject, RK_PICTURE);
        // Kept as a copy because a drag changes the frame in the edit state, while the handle
        // positions and the comparisons need the frame as it was before.
        frame_ = es()->rcObjectFrame;
        ASSERT_EQ(frame_.right - frame_.left, kWidth);
        ASSERT_EQ(frame_.bottom - frame_.top, kHeight);
    }
    // The handle is looked up in the frame as first shown, so the point is right only until the
    // picture is sized or moved. The casts are needed because the fields of a 16-bit POINT do not
    // take an int in braces.
    POINT HandleCentre(uint16_t code) const {
        const RECT sq = FrameHandleRect(frame_, code);
        return POINT{static_cast<int16_t>(sq.left + 3), static_cast<int16_t>(sq.top + 3)};
    }
    // Both moves are counted from the starting point, so they do not add up: a dx of 10 goes to +5
    // and then to +10. The first one makes the drag pass through a size that the second must
    // replace.
    void Drag(POINT from, int dx, int dy) {
        mouse_.moveTo(engine_, from.x, from.y);
        mouse_.press();
        mouse_.moveTo(engine_, from.x + dx / 2, from.y + dy / 2);
        mouse_.moveTo(engine_, from.x + dx, from.y + dy);
        mouse_.release();
    }
    // The class cursor the window gives itself for the point.
    HCURSOR CursorAt(POINT p) {
        // The first move lets the window note the handle, the second, one pixel aside, has the
        // cursor chosen from it, and the third comes back so that the noted hit belongs to the
        // point asked for.
        mouse_.moveTo(engine_, p.x, p.y);
        // The cursor is chosen before the move reaches the window, which notes the handle.
        mouse_.moveTo(engine_, p.x + 1, p.y);
        mouse_.moveTo(engine_, p.x, p.y);
        return static_cast<HCURSOR>(GetClassWord(engine_, GCW_HCURSOR));
    }

    kw::test::Input mouse_;
    RECT frame_{};
};

TEST_F(FrameMouse, TheCursorNamesTheHandleUnderTheMouse) {
    FramedPicture();
    // Opposite handles share a cursor, as they size along the same line: 8 and 6, the top-left and
    // bottom-right corners, both show 14. Only 9, the handle in the centre, has a cursor to
    // itself.
    const struct {
        uint16_t code;
        uint16_t cursor; // the library's cursor, 0 for the arrow
    } cases[] = {{8, 14}, {1, 12}, {5, 13}, {4, 11}, {9, 15}, {2, 11}, {7, 13}, {3, 12}, {6, 14}};
    for (const auto& c : cases) {
        const HCURSOR shown = CursorAt(HandleCentre(c.code));
        EXPECT_EQ(es()->wFrameHit, c.code);
        EXPECT_EQ(shown, LoadCursor(library_, MAKEINTRESOURCE(c.cursor))) << c.code;
        // Without this, a cursor missing from the library would pass, as both sides of the
        // comparison above would be 0.
        EXPECT_NE(shown, 0) << c.code;
    }
    EXPECT_EQ(CursorAt(POINT{12, 12}), LoadCursor(0, IDC_ARROW)) << "inside, on no handle";
    EXPECT_EQ(es()->wFrameHit, kFrameInside);
    CursorAt(POINT{kWidth + 30, 12});
    EXPECT_EQ(es()->wFrameHit, kFrameOutside);
}

struct DragCase {
    uint16_t code;
    int dx, dy;
    int width, height; // of the picture afterwards
};

class FrameDrag : public FrameMouse, public testing::WithParamInterface<DragCase> {};

TEST_P(FrameDrag, DraggingAHandleSizesThePicture) {
    const DragCase& c = GetParam();
    FramedPicture();
    // The list has to be empty before the drag; otherwise the last check could not tell whether
    // the resize added a step.
    ASSERT_EQ(Send(VXM_CANUNDO), 0) << "inserting a picture empties the undo list";
    const LRESULT before = Send(VXM_GETPICTURESIZE);
    Drag(HandleCentre(c.code), c.dx, c.dy);
    const RECT& after = es()->rcObjectFrame;
    EXPECT_EQ(after.right - after.left, c.width);
    EXPECT_EQ(after.bottom - after.top, c.height);
    EXPECT_NE(Send(VXM_GETPICTURESIZE), before);
    EXPECT_EQ(Send(VXM_GETPICTUREOFFSET), 0) << "a resizable picture is stretched, not cut";
    EXPECT_TRUE(es()->wStateFlags & SF_MODIFIED);
    EXPECT_TRUE(es()->wMiscFlags & MF_OBJECTFRAME) << "the frame stays on the picture";
    EXPECT_FALSE(es()->wOptionFlags & OF_BUTTONDOWN);
    EXPECT_EQ(GetCapture(), HWND{0});
    EXPECT_EQ(Send(VXM_CANUNDO), 0) << "a resize is not an undo step";
}

// The bottom-right handle adds the movement, 60 + 10 and 40 + 8, while the top-left one takes it
// away. The handles in the middle of a side follow one direction only, so 3 ignores the 10 across
// and 2 ignores the 5 down. The last drag would give a negative size, 60 - 100 by 40 - 100, and
// stops at 6 x 6.
INSTANTIATE_TEST_SUITE_P(Handles, FrameDrag,
                         testing::Values(DragCase{6, 10, 8, kWidth + 10, kHeight + 8}, // bottom-right
                                         DragCase{8, 10, 8, kWidth - 10, kHeight - 8}, // top-left
                                         DragCase{3, 10, 8, kWidth, kHeight + 8},      // bottom-centre
                                         DragCase{2, -15, 5, kWidth - 15, kHeight},    // middle-right
                                         DragCase{6, -100, -100, 6, 6}));              // at least a handle

TEST_F(FrameMouse, ACornerDragRedrawsThePictureAtItsNewSize) {
    FramedPicture();
    // Painting what is still due and then clearing the journal leaves only the drawing caused by
    // the drag. The second UpdateWindow brings the repaint about at once, before the journal is
    // read.
    UpdateWindow(engine_);
    kw::test::clearJournal(engine_);
    Drag(HandleCentre(6), 20, 10);
    UpdateWindow(engine_);
    const auto drawn = kw::test::journal(engine_);
    bool framed = false; // the frame's outline at the new size in the repaint
    // Other rectangles, such as the handles or an outline at a size on the way, may be in the
    // journal too, so one of 80 x 50 is enough.
    for (const auto& e : kw::test::only(drawn, kw::test::JournalOp::Rectangle))
        framed |= e.rect.Width() == kWidth + 20 && e.rect.Height() == kHeight + 10;
    EXPECT_TRUE(framed) << kw::test::dump(drawn);
}

TEST_F(FrameMouse, ADragWhoseReleaseIsLostIsGivenUp) {
    FramedPicture();
    const LRESULT size = Send(VXM_GETPICTURESIZE);
    const POINT corner = HandleCentre(6);
    mouse_.moveTo(engine_, corner.x, corner.y);
    mouse_.press();
    mouse_.moveTo(engine_, corner.x + 20, corner.y + 20);
    // The key now reads as up although the window got no button message. The next move is where
    // the control can notice it, and it must then let go of the capture and drop the drag.
    ext::SetAsyncKey(VK_LBUTTON, false); // released over another window that had the capture
    mouse_.moveTo(engine_, corner.x + 40, corner.y + 40);
    EXPECT_FALSE(es()->wOptionFlags & OF_BUTTONDOWN);
    EXPECT_EQ(GetCapture(), HWND{0});
    EXPECT_TRUE(EqualRect(&es()->rcObjectFrame, &frame_)) << "the frame is the picture's again";
    UpdateWindow(engine_);
    // The view is compared with a complete repaint of itself. A piece of the drag outline left on
    // the screen would be missing from the repaint, and the two would differ.
    const auto shown = ViewPixels();
    InvalidateRect(engine_, nullptr, FALSE);
    UpdateWindow(engine_);
    EXPECT_EQ(shown, ViewPixels()) << "the outline is gone";
    // The release arrives after the drag was given up and must not commit the size that the drag
    // had reached.
    mouse_.release();
    EXPECT_EQ(Send(VXM_GETPICTURESIZE), size) << "nothing was committed";
}

TEST_F(FrameMouse, WhileTheViewScrollsFreelyTheDragWorksWhereTheWindowShowsTheFrame) {
    FramedPicture();
    // The frame is kept at its document place; the window shows it 20 pixels higher.
    constexpr int kShift = 20;
    es()->wOptionFlags |= OF_FREESCROLL;
    es()->qwViewOrigin = MakeInt64(kShift - es()->wCaretLineTop);
    POINT corner = HandleCentre(6);
    // The mouse works in window coordinates while the frame is kept in those of the document, so
    // the press has to be 20 pixels higher than the handle's stored place. The result must equal
    // that of an unscrolled view, 70 x 48.
    corner.y = static_cast<int16_t>(corner.y - kShift);
    Drag(corner, 10, 8);
    const RECT& after = es()->rcObjectFrame;
    EXPECT_EQ(after.right - after.left, kWidth + 10);
    EXPECT_EQ(after.bottom - after.top, kHeight + 8);
}

TEST_F(FrameMouse, TheCentreHandleMovesThePictureAgainstTheBaseline) {
    FramedPicture();
    const LRESULT size = Send(VXM_GETPICTURESIZE);
    Drag(HandleCentre(9), 0, 10);
    EXPECT_EQ(Send(VXM_GETPICTURESIZE), size) << "the height stays, only its split at the baseline changes";
    EXPECT_TRUE(es()->wStateFlags & SF_MODIFIED);
}

TEST_F(FrameMouse, AClickOutsideTheFrameHidesItAndPlacesTheCaret) {
    FramedPicture();
    // This is 200 pixels past the picture's right edge, beyond the "x" that follows it. The caret
    // goes to the end of the line, column 2: one for the picture and one for the letter.
    mouse_.click(engine_, kWidth + 200, 5);
    EXPECT_FALSE(es()->wMiscFlags & MF_OBJECTFRAME);
    EXPECT_EQ(es()->wCaretObject, 0);
    EXPECT_EQ(es()->wCaretColumn, 2) << "the end of the picture's line";
}

class PictureOverSelection : public EditTest {
protected:
    // The bitmap stays the test's own whatever the answer is, so it is deleted on both paths.
    LRESULT InsertPicture() {
        HBITMAP bitmap = CreateBitmap(20, 10, 1, 1, nullptr);
        const LRESULT r = Send(VXM_INSERTBITMAP, bitmap, 0);
        DeleteObject(bitmap);
        return r;
    }
    void SelectLastThree() {
        es()->wOptionFlags |= OF_UNDO;
        Type("abcdef");
        // The negative count selects backwards from the caret, which typing left at the end, so
        // "def" is selected and "abc" stays in front of it.
        ASSERT_EQ(Send(VXM_SELECTRANGE, static_cast<WPARAM>(-3), 0), 1);
    }
};

TEST_F(PictureOverSelection, ThePictureReplacesTheSelection) {
    SelectLastThree();
    ASSERT_EQ(Send(VXM_CANUNDO), 1);
    ASSERT_EQ(InsertPicture(), 1);
    // The picture counts as one character in the text, 4, and stands where the selection began.
    EXPECT_EQ(Text(), "abc\x04");
    EXPECT_FALSE(es()->wStateFlags & SF_SELECTION);
    EXPECT_EQ(Send(VXM_CANUNDO), 0) << "the picture ends the undo history, the deletion's step too";
}

TEST_F(PictureOverSelection, WhereTypingDoesNotReplaceTheSelectionIsOnlyCancelled) {
    SelectLastThree();
    // With this flag off the insertion must not delete anything: it drops the selection and puts
    // the picture behind the "f".
    es()->wPaneFlags &= ~PF_TYPEREPLACES;
    ASSERT_EQ(InsertPicture(), 1);
    EXPECT_EQ(Text(), "abcdef\x04") << "at the caret, the selection's second end";
    EXPECT_FALSE(es()->wStateFlags & SF_SELECTION);
}

TEST_F(PictureOverSelection, WhereDeletingCutsTheSelectionGoesToTheClipboard) {
    SelectLastThree();
    es()->wOptionFlags |= OF_SHIFTDELETECUTS;
    ASSERT_EQ(InsertPicture(), 1);
    EXPECT_EQ(Text(), "abc\x04");
    // The removed text must reach the clipboard before it leaves the document; the text check
    // alone would pass for a plain deletion too.
    EXPECT_EQ(kw::test::clipboard().text(), "def");
}

TEST_F(PictureOverSelection, AProtectedSelectionRefusesThePicture) {
    SelectLastThree();
    // The parent is asked because the object flag is set by hand below; the selection itself is
    // plain text. Its answer of 1 has to stop the insertion before the text or the list of DIBs
    // changes.
    parent().answer(VXN_FIELDEVENT55, 1); // the parent refuses the removal of a selected object
    es()->wStateFlags |= SF_OBJECTSELECTED;
    EXPECT_EQ(InsertPicture(), 0);
    EXPECT_EQ(Text(), "abcdef");
    EXPECT_EQ(doc()->lpDibList, nullptr) << "the DIB made for the insertion is freed";
}

TEST_F(PictureOverSelection, TheInsertionReportsTheScrollPosition) {
    Type("one");
    Key(VK_RETURN);
    Type("two");
    es()->fReportVScroll = 1;
    parent().answer(VXN_QUERYVSCROLLPOS, 0);
    // Clearing just before the insertion drops what typing reported, so the codes looked at below
    // come from the insertion alone.
    parent().clear();
    ASSERT_EQ(InsertPicture(), 1);
    const auto codes = Codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), VXN_QUERYVSCROLLPOS), codes.end());
    const auto reported = parent().notifications(VXN_VSCROLLPOS);
    ASSERT_FALSE(reported.empty()) << "the parent's bar stood elsewhere";
}

// Walks the memory left for an insertion from none upwards. A reformat that runs out of memory
// leaves the picture in the text and is reported; the insertion still answers 1, so the caller
// does not free what the document now owns.
TEST_F(PictureOverSelection, AReformatOutOfMemoryKeepsThePictureAndIsReported) {
    int reported = 0, laidOut = 0;
    // Twenty rounds, with 0, 2, 4 up to 38 small blocks given back. Each starts with a new
    // control, so that an insertion that failed halfway cannot affect the next round.
    for (uint32_t freed = 0; freed < 40; freed += 2) {
        const HWND e = Create(0, kEngineId + 1); // one at a time beside the fixture's
        ASSERT_NE(e, 0);
        {
            // The inner braces end the view and the reference to the edit state before the window
            // that owns that state is destroyed.
            BlockView b(e);
            EditState& es = b.es();
            // Twelve times 30 characters give 360, enough for several lines. The wide picture at
            // the start then pushes the text on, and a complete layout shows as a higher line
            // count.
            for (int i = 0; i < 12; ++i)
                for (char c : std::string("aaaa bbbb cccc dddd eeee ffff ")) SendMessage(e, WM_CHAR, c, 0);
            SendMessage(e, VXM_CARETTOSTART, 0, 0);
            const uint32_t lines = es.dwLineCount;
            // No new heap segment and no swapping: the heap holds what it has.
            ext::FaultSpec segments;
            segments.andAfter = true;
            // Only requests of exactly one segment's size fail, so allocations of other sizes
            // still go through. The failing file writes keep the heap from making room by swapping
            // blocks out.
            const uint32_t segment = es.lpHeap->wSegSize;
            segments.predicate = [segment](const ext::FaultContext& c) { return c.size == segment; };
            ext::ArmFault(ext::FaultPoint::GlobalAlloc, segments);
            ext::FaultSpec writes;
            writes.andAfter = true;
            ext::ArmFault(ext::FaultPoint::FileWrite, writes);
            // Blocks of 8 bytes are taken until the heap has none left, and then the first few are
            // freed. Their number sets how much room the insertion has: at 6 that is about 48
            // bytes.
            std::vector<MemHandle> held;
            while (MemHandle h = AllocBlock(es.lpHeap, 8)) held.push_back(h);
            // The handle is set to 0 as its block is freed, so that the clean-up loop further down
            // does not free it a second time.
            for (uint32_t i = 0; i < freed && i < held.size(); ++i)
                FreeBlock(es.lpHeap, std::exchange(held[i], 0));
            parent().clear();
            HBITMAP bitmap = CreateBitmap(400, 10, 1, 1, nullptr);
            const LRESULT r = SendMessage(e, VXM_INSERTBITMAP, bitmap, 0);
            // The faults end before the clean-up and the question about the picture, so that
            // neither can fail for lack of memory.
            ext::DisarmAllFaults();
            DeleteObject(bitmap);
            for (MemHandle h : held)
                if (h) FreeBlock(es.lpHeap, h);
            const bool oom = !parent().notifications(VXN_OUTOFMEMORY).empty();
            const bool picture = SendMessage(e, VXM_GETPICTURESIZING, 0, 0) == 1;
            // The answer and the document have to agree at every amount of memory: 1 with the
            // picture in place, or 0 and no picture.
            EXPECT_EQ(picture, r == 1) << freed;
            // An unchanged line count means the layout stopped before the text behind the picture,
            // which the parent must have been told. A higher count means the layout got through.
            if (r == 1 && es.dwLineCount == lines) {
                EXPECT_TRUE(oom) << freed << ": the text after the picture was not laid out again";
                ++reported;
            }
            if (r == 1 && es.dwLineCount > lines) ++laidOut;
        }
        DestroyWindow(e);
    }
    // Both outcomes must have come up at least once. Otherwise the range of freed blocks missed
    // the point between too little and enough memory, and the checks in the loop would have proved
    // nothing.
    EXPECT_GT(reported, 0);
    EXPECT_GT(laidOut, 0);
}

} // namespace
} // namespace kw::rtc::test
