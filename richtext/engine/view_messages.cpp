/*
 * Turns the engine's view messages into calls. The handlers share one signature, take the
 * document, edit state, heap and selection out of the EngineBlock, and cast wParam and lParam to
 * what the called function expects. Reading the characters at the caret and moving the caret to a
 * document edge are worked out here; the other messages are passed straight on.
 */
#include "richtext/engine/view_messages.h"

#include "richtext/engine/view_helpers.h"
#include "richtext/engine/view_paint.h"
#include "richtext/store/caret_place.h"
#include "richtext/store/line_store.h"
#include "richtext/store/notify.h"
#include "richtext/store/notify_helpers.h"
#include "richtext/store/store_cursor.h"
#include "richtext/store/view_links.h"

namespace kw::rtc {

using namespace win16;

// The low byte is the character before the caret, the high byte the one at it, and 0 means none.
// For "ab" with the caret at column 1 the result is 0x6261; at column 2 with a plain hard end it
// is 0x0D62.
uint16_t GetCaretChars(DocContext* doc, EditState* es, MemoryManager* heap) {
    LineCursor lines(heap, doc->hglbLineTable);
    const LineRecord* line = lines.At(es->wCaretLineBlock, es->wCaretLineOffset);
    if (!line) return 0;
    uint8_t end = 0;
    // Only a hard end counts as a character: 13, or 10 when LF_SOFTEND is set as well. A line that
    // merely wraps gives 0.
    if (line->fLineFlags & LF_HARDEND) end = (line->fLineFlags & LF_SOFTEND) ? 10 : 13;
    const uint32_t k = es->wCaretColumn, used = line->UsedLen;
    // Locks the text for one byte and unlocks it again, so no lock outlasts the call. A missing
    // text or an index past the block reads as 0.
    auto byteAt = [&](uint32_t i) -> uint8_t {
        if (!line->mhText || !SegmentOfHandle(heap, line->mhText)) return 0;
        const auto* text = static_cast<const uint8_t*>(LockBlock(heap, line->mhText));
        if (!text) return 0;
        const uint8_t b = i < LockedBlockBytes(text) ? text[i] : 0;
        UnlockBlock(heap, line->mhText);
        return b;
    };
    // UsedLen leaves out the line end, which therefore sits at column used, with the caret behind
    // it at used + 1. Columns further right leave both bytes 0.
    uint8_t before = 0, at = 0;
    if (used == 0) {
        at = k == 0 ? end : 0;
        before = k == 1 ? end : 0;
    } else if (k < used) {
        before = k ? byteAt(k - 1) : 0;
        at = byteAt(k);
    } else if (k == used) {
        before = byteAt(k - 1);
        at = end;
    } else if (k == used + 1) {
        before = end;
    }
    return static_cast<uint16_t>((at << 8) | before);
}

// Drops the selection, moves the caret, scrolls it into view, repaints and then tells the parent.
// The result is 0 on every path, whether or not the caret moved.
int16_t MoveCaretToEdge(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                        int16_t fStart) {
    // This comes before the check below, so a view that refuses the caret move still loses its
    // selection.
    if (es->wStateFlags & SF_SELECTION) {
        es->wStateFlags &= ~SF_OBJECTSELECTED;
        SetSelectionActive(es, sel, 0);
        RefreshView(hwnd, es, 0);
        if (!StillHasBlock(hwnd)) return 0;
    }
    if ((es->wStateFlags & SF_FIELDEDITOR) || (es->wOptionFlags & OF_NOEDITS)) return 0;
    const uint32_t oldScrollX = es->dwScrollX;
    if (fStart) {
        CaretToDocumentStart(hwnd, doc, es, heap, sel, nullptr, 1);
        if (!StillHasBlock(hwnd)) return 0;
        // The record is copied so that the cursor's scope can end before StepToVisibleLine walks
        // the same table. If no line is found the flags stay 0, which counts as not shown.
        LineRecord line{};
        {
            LineCursor lines(heap, doc->hglbLineTable, LineCursor::ToRead{});
            const LineRecord* l = lines.At(es->wCaretLineBlock, es->wCaretLineOffset);
            if (l) line = *l;
        }
        const bool shown = (line.fLineFlags & LF_VISIBLE) &&
                           (!(line.fLineFlags & LF_HIDDEN) || (es->wViewFlags & VF_SHOWHIDDEN));
        // The document may begin with hidden lines, so the caret goes on to the first shown one.
        // Page ends passed on the way are added to the page: page 1 and one page end give page 2.
        if (!shown) {
            uint16_t b = 0, o = 0;
            uint32_t number = es->dwCaretLine;
            int16_t pageEnds = 0;
            StepToVisibleLine(doc, es, heap, &b, &o, &number, &pageEnds, 1);
            es->wCaretLineBlock = b;
            es->wCaretLineOffset = o;
            es->dwCaretLine = number;
            es->wPage = static_cast<uint16_t>(es->wPage + pageEnds);
            // A freely scrolled view keeps its own top line, and FindTopLine reads it. Left alone,
            // it would not follow the caret's step.
            if (es->wOptionFlags & OF_FREESCROLL) {
                es->wViewTopBlock = b;
                es->wViewTopOffset = o;
                es->dwViewTopLine = number;
            }
        }
    } else {
        CaretToDocumentEnd(hwnd, doc, es, heap, sel, nullptr);
        if (!StillHasBlock(hwnd)) return 0;
    }
    ScrollCaretXIntoView(es);
    RefreshView(hwnd, es, 0);
    // With drawing off the parent hears nothing here; DrawingOn later reports the whole scroll
    // difference and updates the bars.
    if (!StillHasBlock(hwnd) || !(es->wStateFlags & SF_DRAWING)) return 0;
    if (es->dwScrollX != oldScrollX) {
        NotifyParent(hwnd, VXN_HSCROLLED, es, 0, static_cast<uint16_t>(es->rcView.right),
                     static_cast<uint16_t>(oldScrollX - es->dwScrollX));
        if (!StillHasBlock(hwnd)) return 0;
    }
    DrawStatusNumbers(hwnd, es);
    NoOpHook3(0, 0, 0);
    if (View().updateHScrollBar) View().updateHScrollBar(hwnd, doc, es, heap);
    if (View().updateVScrollBar) View().updateVScrollBar(hwnd, doc, es, heap);
    return 0;
}

LRESULT GetCaretCharsMsg(HWND, EngineBlock* block, WPARAM, LPARAM) {
    return GetCaretChars(&block->doc, &block->edit, block->edit.lpHeap);
}

LRESULT CaretToStartMsg(HWND hwnd, EngineBlock* block, WPARAM, LPARAM) {
    return MoveCaretToEdge(hwnd, &block->doc, &block->edit, block->edit.lpHeap, &block->selection, 1);
}

LRESULT CaretToEndMsg(HWND hwnd, EngineBlock* block, WPARAM, LPARAM) {
    return MoveCaretToEdge(hwnd, &block->doc, &block->edit, block->edit.lpHeap, &block->selection, 0);
}

// An lParam of 0 repaints the whole view, which is how RefreshView sends it.
LRESULT PaintRectMsg(HWND hwnd, EngineBlock* block, WPARAM, LPARAM lParam) {
    PaintViewRect(hwnd, &block->doc, &block->edit, block->edit.lpHeap, &block->selection,
                  reinterpret_cast<const RECT*>(lParam));
    return 0;
}

LRESULT EnableDrawingMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM lParam) {
    return EnableDrawing(hwnd, &block->doc, &block->edit, block->edit.lpHeap, wParam, lParam);
}

LRESULT SetMarkerBarMsg(HWND hwnd, EngineBlock* block, WPARAM, LPARAM lParam) {
    return SetMarkerBar(hwnd, &block->edit, reinterpret_cast<const int16_t*>(lParam));
}

// Answers with the cursor that was set before, so the sender can put it back.
LRESULT SetCursorMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM) {
    return SetTextCursor(hwnd, &block->edit, wParam);
}

LRESULT CountTextMsg(HWND, EngineBlock* block, WPARAM wParam, LPARAM lParam) {
    return CountText(&block->doc, &block->edit, block->edit.lpHeap, reinterpret_cast<const char*>(lParam),
                     wParam ? 1 : 0);
}

LRESULT SetCaretPosMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM lParam) {
    return SelectRange(hwnd, &block->doc, &block->edit, block->edit.lpHeap, &block->selection, nullptr,
                       static_cast<uint16_t>(wParam), static_cast<uint32_t>(lParam));
}

} // namespace kw::rtc
