#include "richtext/engine/line_copy.h"

#include "richtext/store/memory_manager.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc {

LineCopy ReadLineCopy(const FitContext& w, uint32_t pos) {
    LineCopy c;
    if (!LineStoreExists(w.doc, w.heap)) return c;
    // A copy only reads: the segments it passes stay as clean as they were.
    LineCursor lines(w.heap, w.doc->hglbLineTable, LineCursor::ToRead{});
    const LineRecord* line = lines.At(PosBlock(pos), PosOffset(pos));
    if (!line) return c;
    c.ok = true;
    c.rec = *line;
    if (line->mhText && line->UsedLen) {
        if (const auto* t = static_cast<const uint8_t*>(LockBlockToRead(w.heap, line->mhText))) {
            c.text.assign(t, t + line->UsedLen);
            UnlockBlock(w.heap, line->mhText);
        }
    }
    return c;
}

} // namespace kw::rtc
