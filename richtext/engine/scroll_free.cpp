/*
 * Vertical scrolling that leaves the caret's place in the text alone. Its state is the view's top
 * line: block and offset, line number, and the pixels of that line hidden above the view, with two
 * 64-bit positions shifted alongside. SetFreeScroll starts the mode by deriving that state from
 * the caret line, and VScrollFree then changes it for each scroll code. Line steps shift the
 * pixels on screen, while page and thumb jumps walk the line list and repaint.
 */
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/field_editor.h"
#include "richtext/engine/scrolling.h"
#include "richtext/engine/services_print.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/line_store.h"
#include "richtext/store/notify.h"
#include "richtext/store/utilities.h"
#include "richtext/store/view_draw.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Free line steps move at most this far, so a tall line is revealed in several steps.
constexpr int16_t kFreeLineStep = 32;

// The two positions are shifted together so that their distance stays the same; a positive amount
// means the view goes further down the text.
void AddBoth(EditState* es, int64_t by) {
    es->qwViewY = MakeInt64(Int64Value(es->qwViewY) + by);
    es->qwViewOrigin = MakeInt64(Int64Value(es->qwViewOrigin) + by);
}

// Moves the view's pixels by dy (positive: the contents move down) and repaints what was uncovered.
void MoveContents(HWND hwnd, EditState* es, int16_t dy) {
    const RECT r = ViewRect(es);
    RECT uncovered{};
    {
        // The inner scope ends the drawing context's life before the parent is notified.
        DrawingDC dc(hwnd, es);
        ScrollDC(dc, 0, dy, &r, &r, 0, &uncovered);
    }
    NotifyParent(hwnd, VXN_REGIONSCROLLED, es, static_cast<uint16_t>(r.top), static_cast<uint16_t>(r.bottom),
                 static_cast<uint16_t>(dy));
    // The parent's handler may have destroyed the engine, after which es must not be touched.
    if (!StillHasBlock(hwnd)) return;
    InvalidateDocRect(hwnd, es, &uncovered, 0);
    if (es->wStateFlags & SF_FIELDEDITOR) FieldEditorMoveBy(es, 0, dy);
}

// Runs a walk from the view's top line by standing the caret address there for its duration.
template <class Walk> void FromTopLine(EditState* es, Walk walk) {
    const uint16_t b = es->wCaretLineBlock, o = es->wCaretLineOffset;
    // The line walks take no start argument and begin at the caret's address. The old address is
    // put back afterwards, so a walk must not try to move the caret through these fields.
    es->wCaretLineBlock = es->wViewTopBlock;
    es->wCaretLineOffset = es->wViewTopOffset;
    walk();
    es->wCaretLineBlock = b;
    es->wCaretLineOffset = o;
}

// Returns false when the step reached no further line.
bool FreeLineStep(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, bool up) {
    LineRecord* top = LockLineRecord(doc, heap, es->wViewTopBlock, es->wViewTopOffset);
    if (!top) return false;
    const uint16_t height = LineHeight(*top);
    // The links are copied out while the record is locked, because they are needed after the
    // unlock.
    const uint16_t prevB = top->wPrevBlock, prevO = top->wPrevOffset;
    const uint16_t nextB = top->wNextBlock, nextO = top->wNextOffset;
    // Address 0/0 is the last line when it is the top, but as a previous link it means that no
    // line comes before.
    const bool last = es->wViewTopBlock == 0 && es->wViewTopOffset == 0;
    UnlockLineRecord(doc, heap, es->wViewTopBlock);
    int16_t step = 0;
    if (up) {
        if (es->wViewTopY <= 0 && prevB == 0 && prevO == 0) return false;
        // Hiding the caret is cumulative in Windows, so it waits until the step is certain. A
        // refused step returns without hiding, and VScrollFree then skips the matching ShowCaret.
        HideCaret(hwnd);
        if (es->wViewTopY > 0) {
            // Hidden pixels of the top line are revealed first: with 50 hidden, the step is 32 and
            // 18 stay hidden.
            step = std::min(es->wViewTopY, kFreeLineStep);
            es->wViewTopY = static_cast<int16_t>(es->wViewTopY - step);
        } else {
            LineRecord* prev = LockLineRecord(doc, heap, prevB, prevO);
            const uint16_t h = prev ? LineHeight(*prev) : 0;
            if (prev) UnlockLineRecord(doc, heap, prevB);
            es->wViewTopBlock = prevB;
            es->wViewTopOffset = prevO;
            --es->dwViewTopLine;
            // The previous line becomes the top. One 20 high is shown whole with a step of 20; one
            // 80 high shows its lowest 32 and keeps 48 hidden.
            step = h <= kFreeLineStep ? static_cast<int16_t>(h) : kFreeLineStep;
            if (h > kFreeLineStep) es->wViewTopY = static_cast<int16_t>(h - kFreeLineStep);
        }
        AddBoth(es, -step);
        MoveContents(hwnd, es, step);
        return true;
    }
    if (last) return false;
    HideCaret(hwnd);
    // If less than a full step of the top line is left, the step ends at the next line's top:
    // height 40 with 20 hidden gives a step of 20. Height 80 with none hidden stays the top line
    // with 32 hidden.
    if (height - es->wViewTopY < kFreeLineStep) {
        step = static_cast<int16_t>(height - es->wViewTopY);
        es->wViewTopY = 0;
        es->wViewTopBlock = nextB;
        es->wViewTopOffset = nextO;
        ++es->dwViewTopLine;
    } else {
        step = kFreeLineStep;
        es->wViewTopY = static_cast<int16_t>(es->wViewTopY + kFreeLineStep);
    }
    AddBoth(es, step);
    MoveContents(hwnd, es, static_cast<int16_t>(-step));
    return true;
}

void FreePageStep(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, bool up) {
    const int16_t h = static_cast<int16_t>(es->rcView.bottom);
    FromTopLine(es, [&] {
        uint16_t b = 0, o = 0;
        int16_t overshoot = 0, pageEnds = 0;
        int32_t lines = 0;
        // A negative height walks up, and the line count then comes back negative too, so it can
        // be added to the top line's number.
        StepLinesByHeight(doc, es, heap, up ? static_cast<int16_t>(-h) : h, &b, &o, &overshoot, &lines,
                          &pageEnds, 0);
        if (up && lines != 0) {
            es->wViewTopBlock = b;
            es->wViewTopOffset = o;
            es->dwViewTopLine = static_cast<uint32_t>(static_cast<int64_t>(es->dwViewTopLine) + lines);
            // The walk stops on a whole line, so the shift is the page plus the excess: 400 and an
            // overshoot of 20 give -420.
            AddBoth(es, -(h + overshoot));
        } else if (!up && lines >= 1) {
            es->wViewTopBlock = b;
            es->wViewTopOffset = o;
            // Going down, the count includes the line the walk ended on, hence one less here. Its
            // height is also taken off the shift, so that its top edge is the new view top: 400 +
            // 10 - 30 = 380.
            es->dwViewTopLine = static_cast<uint32_t>(es->dwViewTopLine + lines - 1);
            uint16_t topHeight = 0;
            if (LineRecord* line = LockLineRecord(doc, heap, b, o)) {
                topHeight = LineHeight(*line);
                UnlockLineRecord(doc, heap, b);
            }
            AddBoth(es, h + overshoot - topHeight);
        }
    });
    RefreshView(hwnd, es, 0);
}

} // namespace

void RememberViewTop(DocContext* doc, EditState* es, MemoryManager* heap) {
    if (!(es->wOptionFlags & OF_FREESCROLL)) return;
    uint16_t b = 0, o = 0;
    int16_t overshoot = 0, pageEnds = 0;
    int32_t lines = 0;
    StepLinesByHeight(doc, es, heap, static_cast<int16_t>(-es->wCaretLineTop), &b, &o, &overshoot, &lines,
                      &pageEnds, 0);
    es->wViewTopBlock = b;
    es->wViewTopOffset = o;
    es->dwViewTopLine = static_cast<uint32_t>(static_cast<int64_t>(es->dwCaretLine) + lines);
    es->qwViewOrigin = MakeInt64(-static_cast<int64_t>(es->wCaretLineTop));
    es->wViewTopY = overshoot > 0 ? overshoot : 0;
}

void SetFreeScroll(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, uint16_t flag) {
    if (flag & 1) {
        // The flag must be set first, since RememberViewTop does nothing without it.
        es->wOptionFlags |= OF_FREESCROLL;
        RememberViewTop(doc, es, heap);
    } else {
        es->wOptionFlags &= ~OF_FREESCROLL;
        RefreshView(hwnd, es, 0);
        // Back in caret mode, the caret flag follows the focus; it is settled before PlaceCaret
        // runs.
        if (es->wMiscFlags & MF_FOCUS)
            es->wStateFlags |= SF_CARET;
        else
            es->wStateFlags &= ~SF_CARET;
        es->wStateFlags |= SF_HEIGHTCHANGED;
        PlaceCaret(hwnd, doc, es, heap);
    }
    UpdateVScrollBar(hwnd, es);
}

void VScrollFree(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, uint16_t code,
                 uint16_t position) {
    if (es->wMiscFlags & MF_OBJECTFRAME) SetEngineCursor(hwnd, es, 1);
    switch (code) {
    case SB_LINEUP:
    case SB_LINEDOWN:
        // At either end nothing has moved, so the caret and the scroll bar need no update.
        if (!FreeLineStep(hwnd, doc, es, heap, code == SB_LINEUP)) return;
        break;
    case SB_PAGEUP:
    case SB_PAGEDOWN: FreePageStep(hwnd, doc, es, heap, code == SB_PAGEUP); break;
    case SB_THUMBPOSITION: {
        const uint32_t target = es->dwLineCount ? position * (es->dwLineCount - 1) / 100u : 0;
        RemoveTrackingBox(hwnd, es, &FreeTrackBox());
        FromTopLine(es, [&] {
            uint16_t b = 0, o = 0;
            int16_t pageEnds = 0;
            Int64 delta{};
            // The unsigned difference is cast to signed, so a target above the present top becomes
            // a negative step count.
            const int32_t steps =
                StepLinesByCount(doc, es, heap, static_cast<int32_t>(target - es->dwViewTopLine), &b, &o,
                                 &pageEnds, &delta, 0);
            es->wViewTopBlock = b;
            es->wViewTopOffset = o;
            // A thumb jump puts a whole line at the top, with nothing of it hidden.
            es->wViewTopY = 0;
            es->dwViewTopLine = static_cast<uint32_t>(static_cast<int64_t>(es->dwViewTopLine) + steps);
            AddBoth(es, Int64Value(delta));
        });
        RepaintWholeView(hwnd, es);
        if (!StillHasBlock(hwnd)) return;
        UpdateHScrollBar(hwnd, es);
        UpdateVScrollBar(hwnd, es);
        return;
    }
    case SB_THUMBTRACK: {
        // While the thumb is dragged only the percentage box changes; the text waits for
        // SB_THUMBPOSITION.
        TrackBox& box = FreeTrackBox();
        PlaceTrackBox(hwnd, es, &box, position);
        uint32_t shown = es->dwViewTopLine;
        // The first tracking message has no box yet, so it creates one and shows the present top
        // line. Later ones show the line under the thumb.
        if (es->hbmTrackBox)
            shown = es->dwLineCount ? position * (es->dwLineCount - 1) / 100u : 0;
        else
            CreateTrackingBox(hwnd, es, &box);
        if (es->dwLineCount)
            DrawPercentBox(hwnd, es, &box, static_cast<uint16_t>((shown + 1) * 100u / es->dwLineCount));
        return;
    }
    default: return;
    }
    if (!StillHasBlock(hwnd)) return;
    PlaceCaret(hwnd, doc, es, heap);
    UpdateVScrollBar(hwnd, es);
    if (!(es->wMiscFlags & MF_OBJECTFRAME)) ShowCaret(hwnd);
}

} // namespace kw::rtc
