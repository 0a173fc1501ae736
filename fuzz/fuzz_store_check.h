#pragma once
// The check the fuzz targets that edit a document share: every line's runs cover exactly its
// text, the line chain comes back to its last line and each line block's summary that holds
// matches its lines; anything else aborts. It only reads.
#include <cstdlib>

#include "richtext/store/engine_block.h"
#include "richtext/store/line_store.h"
#include "richtext/store/line_summary.h"
#include "richtext/store/store_cursor.h"
#include "win16/win16.h"

namespace kw::fuzz {

inline void CheckLines(win16::HWND engine) {
    using namespace kw::rtc;
    using namespace win16;
    const HGLOBAL h = GetWindowWord(engine, 0);
    auto* block = h ? static_cast<EngineBlock*>(GlobalLock(h)) : nullptr;
    if (!block) return;
    DocContext* doc = &block->doc;
    MemoryManager* heap = block->edit.lpHeap;
    if (LineStoreExists(doc, heap)) {
        if (!LineSummaryFault(doc, heap).empty()) std::abort();
        LineCursor lines(heap, doc->hglbLineTable, LineCursor::ToRead{});
        RunCursor runs(heap, doc->hglbRunTable, RunCursor::ToRead{});
        const LineRecord* last = lines.At(0, 0);
        if (!last) std::abort();
        uint16_t b = last->wNextBlock, o = last->wNextOffset;
        for (uint32_t n = 0;; ++n) {
            const LineRecord* line = lines.At(b, o);
            if (!line || n > block->edit.dwLineCount + 1) std::abort();
            uint32_t covered = 0, steps = 0;
            for (uint16_t rb = line->wFirstRunBlock, ro = line->wFirstRunOffset; ro;) {
                const TextRun* r = runs.At(rb, ro);
                if (!r || ++steps > 0x10000) std::abort();
                covered += IsObjectKind(r->wKind) ? 1 : r->wStyleLen;
                if (!r->wNextOffset) break;
                rb = r->wNextBlock;
                ro = r->wNextOffset;
            }
            if (covered != line->UsedLen) std::abort();
            if (b == 0 && o == 0) break;
            b = line->wNextBlock;
            o = line->wNextOffset;
        }
    }
    GlobalUnlock(h);
}

} // namespace kw::fuzz
