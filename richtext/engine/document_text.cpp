#include "richtext/engine/document_text.h"

#include <algorithm>
#include <cstring>

#include "richtext/engine/selection_messages.h"
#include "richtext/engine/typing.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/layout_units.h"
#include "richtext/store/line_store.h"
#include "richtext/store/module_data.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Calls visit(line, bytes, pos) for every line, first to last.
template <class Visit> void EachLine(DocContext* doc, MemoryManager* heap, EditState* es, Visit&& visit) {
    if (!doc || !doc->hglbLineTable) return;
    LineCursor lines(heap, doc->hglbLineTable);
    const LineRecord* last = lines.At(0, 0);
    if (!last) return;
    uint16_t b = last->wNextBlock, o = last->wNextOffset;
    for (uint32_t guard = 0; guard <= es->dwLineCount; ++guard) {
        const LineRecord* line = lines.At(b, o);
        if (!line) return;
        const LineRecord copy = *line;
        const uint8_t* text = nullptr;
        if (copy.mhText && copy.UsedLen) text = static_cast<const uint8_t*>(LockBlock(heap, copy.mhText));
        visit(copy, text, PackPos(b, o));
        if (text) UnlockBlock(heap, copy.mhText);
        if (b == 0 && o == 0) return;
        b = copy.wNextBlock;
        o = copy.wNextOffset;
    }
}

} // namespace

uint32_t GetDocumentText(DocContext* doc, EditState* es, MemoryManager* heap, char* buffer, uint32_t size) {
    if (!buffer || size == 0) return 0;
    const HCURSOR old = (es->wStateFlags & SF_HOSTSTYLE) ? 0 : SetCursor(LoadCursor(0, IDC_WAIT));
    uint32_t total = 0;
    const uint32_t room = size - 1; // the NUL always fits
    auto put = [&](const void* bytes, uint32_t n) {
        n = std::min(n, room - total);
        std::memcpy(buffer + total, bytes, n);
        total += n;
    };
    EachLine(doc, heap, es, [&](const LineRecord& line, const uint8_t* text, uint32_t pos) {
        const bool last = pos == 0;
        const uint16_t used = last && line.UsedLen ? line.UsedLen - 1 : line.UsedLen;
        if (text) put(text, used);
        if (last) return;
        if (line.fLineFlags & LF_HARDEND) put("\r\n", 2);
        if (line.fLineFlags & LF_PAGEEND) put("\f", 1);
    });
    buffer[total] = 0;
    if (old) SetCursor(old);
    return total + 1;
}

uint32_t GetDocumentTextLength(DocContext* doc, EditState* es, MemoryManager* heap) {
    int64_t sum = 0;
    EachLine(doc, heap, es, [&](const LineRecord& line, const uint8_t*, uint32_t) {
        sum += line.UsedLen;
        if (line.fLineFlags & (LF_HARDEND | LF_SOFTEND)) sum += 2;
        if (line.fLineFlags & LF_PAGEEND) sum += 1;
    });
    // The last line's end is no text; its end mark's byte stands for the NUL.
    return static_cast<uint32_t>(std::max<int64_t>(sum - 2, 1));
}

LRESULT SetDocumentText(HWND hwnd, EngineBlock* b, const char* text) {
    EditState* es = &b->edit;
    if ((es->wStateFlags & SF_FIELDEDITOR) || (es->wOptionFlags & (OF_DISPLAYONLY | OF_NOEDITS)) || !text)
        return 0;
    const uint16_t font = es->wCaretFont;
    const uint8_t attr = es->bCaretAttr, color = es->bCaretColor, align = es->bCaretAlign,
                  spacing = es->bCaretSpacing;
    const uint16_t kept = es->wStateFlags & (SF_DRAWING | SF_DEFERNOTIFY);
    PageSetup ps{};
    ReadPageSetup(es->wPageSetupIndex, &ps, EngineModule().lpPageSetupTable);
    FitContext w = WorkerOf(hwnd, b);
    w.ps = &ps;
    es->wStateFlags = static_cast<uint16_t>((es->wStateFlags | SF_DEFERNOTIFY) & ~SF_DRAWING);
    SelectAllHandler(w);
    if (es->wStateFlags & SF_SELECTION) {
        bool refused = false;
        DeleteSelection(w, 1, 1, &refused);
    }
    es->wCaretFont = font;
    es->bCaretAttr = attr;
    es->bCaretColor = color;
    es->bCaretAlign = align;
    es->bCaretSpacing = spacing;
    const auto width =
        static_cast<uint32_t>(std::max<int32_t>(0, LayoutToScreen(es->wTextWidth, ps.lLayoutScale)));
    InsertText(w, width, 0, text, 0xFFFFFFFF, 0, 1);
    es->wStateFlags = static_cast<uint16_t>((es->wStateFlags & ~(SF_DRAWING | SF_DEFERNOTIFY)) | kept);
    es->wMiscFlags &= static_cast<uint16_t>(
        ~(MF_PENDINGCHARFORMAT | MF_PENDINGFONT | MF_PENDINGFONTSIZE | MF_PENDINGALIGN | MF_PENDINGSPACING));
    RefreshView(hwnd, es, 0);
    return 0;
}

} // namespace kw::rtc
