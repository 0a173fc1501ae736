#include "richtext/engine/line_copy.h"

#include "richtext/store/memory_manager.h"

namespace kw::rtc {

LineCopy ReadLineCopy(const FitContext& w, uint32_t pos) {
    LineCopy c;
    LineRecord* line = LockLineRecord(w.doc, w.heap, PosBlock(pos), PosOffset(pos));
    if (!line) return c;
    c.ok = true;
    c.rec = *line;
    if (line->mhText && line->UsedLen) {
        if (const auto* t = static_cast<const uint8_t*>(LockBlock(w.heap, line->mhText))) {
            c.text.assign(t, t + line->UsedLen);
            UnlockBlock(w.heap, line->mhText);
        }
    }
    UnlockLineRecord(w.doc, w.heap, PosBlock(pos));
    return c;
}

} // namespace kw::rtc
