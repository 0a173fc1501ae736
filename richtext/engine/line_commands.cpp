/*
 * Answers messages about single lines and the document's information texts: it reads line text and
 * length, changes line-end and page-end flags, sets the background and copies the information
 * texts in and out. Handlers that concern the caret line start from its packed position and reach
 * the record through a LineCursor or a locked record. Texts live in the memory manager and are
 * locked just for the copy. TogglePageEnd goes further, since it changes a line's height and must
 * carry this into the document height, the layout and the screen.
 */
#include "richtext/engine/line_commands.h"

#include <algorithm>
#include <cstring>

#include "richtext/engine/engine_messages.h"
#include "richtext/engine/scrolling.h"
#include "richtext/engine/typing.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/edit_record.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/line_store.h"
#include "richtext/store/notify.h"
#include "richtext/store/notify_helpers.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Returns the bytes written including the terminator, or 0 when there is nothing to copy. With a
// buffer of 10 and 20 characters left, 9 are copied and the result is 10. Given a usable buffer,
// it is terminated at once, so the failure paths leave valid text.
LRESULT CopyCaretLine(EngineBlock* b, WPARAM size, LPARAM lParam, uint16_t start) {
    auto* out = reinterpret_cast<char*>(lParam);
    if (!out || size == 0) return 0;
    out[0] = 0;
    const uint32_t pos = CaretLinePos(&b->edit);
    LineCursor lines(b->edit.lpHeap, b->doc.hglbLineTable);
    const LineRecord* line = lines.At(PosBlock(pos), PosOffset(pos));
    if (!line || start >= line->UsedLen || !line->mhText) return 0;
    const auto* text = static_cast<const char*>(LockBlock(b->edit.lpHeap, line->mhText));
    if (!text) return 0;
    const uint16_t m =
        std::min<uint16_t>(static_cast<uint16_t>(size - 1), static_cast<uint16_t>(line->UsedLen - start));
    std::memcpy(out, text + start, m);
    out[m] = 0;
    UnlockBlock(b->edit.lpHeap, line->mhText);
    return m + 1;
}

} // namespace

LRESULT OnSetAllLinesFlag(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM) {
    MarkDocumentModified(hwnd, &b->edit);
    LineCursor lines(b->edit.lpHeap, b->doc.hglbLineTable);
    const LineRecord* last = lines.At(0, 0);
    if (!last) return 0;
    // The lines form a ring through the record at 0:0. The walk starts behind that record and
    // stops on coming back to it, so its own flags stay unchanged.
    uint16_t lb = last->wNextBlock, lo = last->wNextOffset;
    // The guard bounds the walk by the line count, so damaged links that miss 0:0 cannot keep it
    // running forever.
    for (uint32_t guard = 0; guard <= b->edit.dwLineCount && !(lb == 0 && lo == 0); ++guard) {
        LineRecord* line = lines.At(lb, lo);
        if (!line) break;
        // Setting one flag clears the other, so a visited line ends up with exactly one of the
        // two.
        if (wParam)
            line->fLineFlags = static_cast<uint16_t>((line->fLineFlags | LF_HARDEND) & ~LF_SOFTEND);
        else
            line->fLineFlags = static_cast<uint16_t>((line->fLineFlags | LF_SOFTEND) & ~LF_HARDEND);
        lb = line->wNextBlock;
        lo = line->wNextOffset;
    }
    return 0;
}

// Reports the LF_PAGEEND flag that TogglePageEnd switches; a record that cannot be reached also
// gives 0.
LRESULT OnGetParaFlag20(HWND, EngineBlock* b, WPARAM, LPARAM) {
    const uint32_t pos = CaretLinePos(&b->edit);
    LineCursor lines(b->edit.lpHeap, b->doc.hglbLineTable);
    const LineRecord* line = lines.At(PosBlock(pos), PosOffset(pos));
    return line && (line->fLineFlags & LF_PAGEEND) ? 1 : 0;
}

LRESULT OnGetLineText(HWND, EngineBlock* b, WPARAM wParam, LPARAM lParam) {
    return CopyCaretLine(b, wParam, lParam, 0);
}

// A caret at or behind the end of the line yields 0, because no character is left to copy.
LRESULT OnGetLineTextFromCaret(HWND, EngineBlock* b, WPARAM wParam, LPARAM lParam) {
    return CopyCaretLine(b, wParam, lParam, b->edit.wCaretColumn);
}

LRESULT OnGetLineLength(HWND, EngineBlock* b, WPARAM, LPARAM lParam) {
    EditState* es = &b->edit;
    uint32_t pos = CaretLinePos(es);
    const auto target = static_cast<uint32_t>(lParam);
    if (target != es->dwCaretLine) {
        uint16_t tb = 0, to = 0;
        int16_t pageEnds = 0;
        Int64 delta{};
        const int64_t step = static_cast<int64_t>(target) - es->dwCaretLine;
        const auto clamped = static_cast<int32_t>(std::clamp<int64_t>(step, INT32_MIN + 1, INT32_MAX));
        StepLinesByCount(&b->doc, es, b->edit.lpHeap, clamped, &tb, &to, &pageEnds, &delta, 1);
        pos = PackPos(tb, to);
    }
    LineCursor lines(b->edit.lpHeap, b->doc.hglbLineTable);
    const LineRecord* line = lines.At(PosBlock(pos), PosOffset(pos));
    if (!line) return 0;
    // For the record at 0:0 one character of UsedLen is left out, so 6 is reported as 5. The test
    // for a used length keeps an empty record from giving -1.
    return pos == 0 && line->UsedLen ? line->UsedLen - 1 : line->UsedLen;
}

LRESULT OnSetGrayBackground(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM) {
    EditState* es = &b->edit;
    es->wViewFlags = static_cast<uint16_t>((es->wViewFlags & ~VF_GRAY) | ((wParam & 1) ? VF_GRAY : 0));
    // The brush belongs to the window class and so applies to its other windows too. Stock brushes
    // need no deletion.
    SetClassWord(hwnd, GCW_HBRBACKGROUND,
                 static_cast<WORD>(GetStockObject(wParam ? LTGRAY_BRUSH : WHITE_BRUSH)));
    RefreshView(hwnd, es, 1);
    return 0;
}

// Each text is handed over as a new global block that the caller has to free. A text that cannot
// be copied leaves its entry at 0 and makes the result 0, but the loop goes on, so there may be
// blocks to free even then.
LRESULT OnGetDocInfo(HWND, EngineBlock* b, WPARAM, LPARAM lParam) {
    auto* out = reinterpret_cast<DocInfoCopy*>(lParam);
    if (!out) return 0;
    LRESULT result = 1;
    for (size_t i = 0; i < std::size(b->edit.amhDocInfo); ++i) {
        out->ahText[i] = 0;
        const MemHandle h = b->edit.amhDocInfo[i];
        if (!h) continue;
        const auto* text = static_cast<const char*>(LockBlock(b->edit.lpHeap, h));
        if (!text) {
            result = 0;
            continue;
        }
        const size_t n = std::strlen(text) + 1;
        const HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, n);
        if (copy) {
            std::memcpy(GlobalLock(copy), text, n);
            GlobalUnlock(copy);
            out->ahText[i] = static_cast<uint16_t>(copy);
        } else {
            result = 0;
        }
        UnlockBlock(b->edit.lpHeap, h);
    }
    out->dwSaveCount = b->edit.dwSaveCount;
    out->dwSavedWithVersion = b->edit.dwSavedWithVersion;
    return result;
}

// A null text deletes its entry. The old text is freed before the new one is allocated, so after a
// failure the entry is empty and the result is 0, while the remaining entries are still set.
LRESULT OnSetDocInfo(HWND, EngineBlock* b, WPARAM, LPARAM lParam) {
    const auto* in = reinterpret_cast<const DocInfoSet*>(lParam);
    if (!in) return 0;
    LRESULT result = 1;
    for (size_t i = 0; i < std::size(in->apText); ++i) {
        MemHandle& entry = b->edit.amhDocInfo[i];
        if (entry) FreeBlock(b->edit.lpHeap, entry);
        entry = 0;
        if (!in->apText[i]) continue;
        const size_t n = std::strlen(in->apText[i]) + 1;
        const MemHandle h = AllocBlock(b->edit.lpHeap, static_cast<uint32_t>(n));
        auto* text = h ? static_cast<char*>(LockBlock(b->edit.lpHeap, h)) : nullptr;
        if (!text) {
            if (h) FreeBlock(b->edit.lpHeap, h);
            result = 0;
            continue;
        }
        std::memcpy(text, in->apText[i], n);
        UnlockBlock(b->edit.lpHeap, h);
        entry = h;
    }
    return result;
}

// Returns 1 when the caret line now ends a page and 0 when it does not or could not be locked.
int16_t TogglePageEnd(HWND hwnd, EngineBlock* b) {
    EditState* es = &b->edit;
    MarkDocumentModified(hwnd, es);
    const uint32_t pos = CaretLinePos(es);
    LineRecord* line = LockLineRecord(&b->doc, b->edit.lpHeap, PosBlock(pos), PosOffset(pos));
    if (!line) return 0;
    int16_t now = 0;
    if (line->fLineFlags & LF_PAGEEND) {
        line->fLineFlags &= static_cast<uint16_t>(~(LF_PAGEEND | LF_FORCEDPAGEEND));
        if (es->wPageCount) --es->wPageCount;
    } else {
        line->fLineFlags |= LF_PAGEEND;
        // A line that carries LF_FORCEDPAGEEND trades that flag for the plain page end without
        // adding a page.
        if (line->fLineFlags & LF_FORCEDPAGEEND)
            line->fLineFlags &= static_cast<uint16_t>(~LF_FORCEDPAGEEND);
        else
            ++es->wPageCount;
        now = 1;
    }
    // A page-end line is drawn with extra descent.
    const int32_t before = LineHeight(*line);
    CALCLINEHEIGHT(&b->doc, es, b->edit.lpHeap, line, 1);
    // Only the difference goes into the document height: a line growing from 20 to 26 adds 6, and
    // switching back takes 6 off.
    AddDocHeight(es, LineHeight(*line) - before);
    es->wCaretLineHeight = LineHeight(*line);
    UnlockLineRecord(&b->doc, b->edit.lpHeap, PosBlock(pos));
    es->wStateFlags |= SF_HEIGHTCHANGED;
    MarkRelayoutFrom(es, es->dwCaretLine, es->wPage, es->wCaretLineBlock, es->wCaretLineOffset);
    ScrollAndRepaint(hwnd, nullptr, &b->doc, es, b->edit.lpHeap, &b->selection, nullptr, pos, CaretLineWindowY(es),
                     0, es->dwCaretLine, kRepaintFrom);
    // The repaint may have cost the window its block; the result is a local and can still be
    // returned.
    if (!StillHasBlock(hwnd)) return now;
    PlaceCaret(hwnd, &b->doc, es, b->edit.lpHeap);
    DrawStatusNumbers(hwnd, es);
    NoOpHook3(0, 0, 0);
    return now;
}

LRESULT OnTogglePageEnd(HWND hwnd, EngineBlock* b, WPARAM, LPARAM) {
    const int16_t now = TogglePageEnd(hwnd, b);
    SendMessage(hwnd, VXM_MOVECARETBY, 0, 1);
    return now;
}

} // namespace kw::rtc
