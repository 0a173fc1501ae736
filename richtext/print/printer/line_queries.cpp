// The printer measures the engine answers by message: the document's height (a header's or a
// footer's band), the caret line's height and width, and the item at the print position.
#include <cstring>

#include "richtext/engine/services_print.h"
#include "richtext/print/pictures/picture_object.h"
#include "richtext/print/printer/line_metrics.h"
#include "richtext/store/field_record.h"
#include "richtext/store/line_store.h"
#include "richtext/store/memory_manager.h"
#include "richtext/store/notify.h"

namespace kw::rtc {

using namespace win16;

namespace {

bool CaretLine(DocContext* doc, EditState* es, MemoryManager* heap, LineRecord* out) {
    return ReadLineRecord(doc, heap, PackPos(es->wCaretLineBlock, es->wCaretLineOffset), out);
}

// The lines form a ring: the last one sits at position 0 and its next link leads to the first. If
// it cannot be locked the answer is 0, which makes a height sum begin and end at the last line.
uint32_t FirstLinePos(DocContext* doc, MemoryManager* heap) {
    const LineRecord* last = LockLineRecord(doc, heap, 0, 0);
    if (!last) return 0;
    const uint32_t pos = PackPos(last->wNextBlock, last->wNextOffset);
    UnlockLineRecord(doc, heap, 0);
    return pos;
}

// A copy of n bytes of an object's text in a new movable block with a NUL; 0 without one.
HGLOBAL CopyText(const uint8_t* text, uint16_t n) {
    const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(n) + 1);
    auto* p = h ? static_cast<char*>(GlobalLock(h)) : nullptr;
    if (!p) {
        if (h) GlobalFree(h);
        return 0;
    }
    // Empty text still gets a block of one NUL, so a handle of 0 means that the copy failed and
    // not that the text was empty.
    if (n) std::memcpy(p, text, n);
    p[n] = 0;
    GlobalUnlock(h);
    return h;
}

} // namespace

int32_t GetTextHeight(DocContext* doc, EditState* es, MemoryManager* heap, uint16_t, uint16_t) {
    if (!LineStoreExists(doc, heap)) return 0;
    // With throughEnd set the end position is ignored, so the 0 passed for it has no effect. A
    // total beyond the 32-bit range comes back as -1.
    return SumLineHeights(doc, es, heap, nullptr, FirstLinePos(doc, heap), 0, true);
}

int32_t GetCaretLineHeight(DocContext* doc, EditState* es, MemoryManager* heap, uint16_t, uint16_t) {
    LineRecord line;
    if (!LineStoreExists(doc, heap) || !CaretLine(doc, es, heap, &line)) return 0;
    // The height includes line spacing, and is 0 for a caret line that takes no room on paper.
    return GetLineMetrics(doc, es, heap, nullptr, &line).height;
}

int32_t GetLineWidth(DocContext* doc, EditState* es, MemoryManager* heap, uint16_t, uint16_t) {
    LineRecord line;
    if (!LineStoreExists(doc, heap) || !CaretLine(doc, es, heap, &line)) return 0;
    const uint32_t pos = PackPos(es->wCaretLineBlock, es->wCaretLineOffset);
    // The alignment bits are cleared in the local copy alone. The x of the text's end then carries
    // no centring or right-alignment offset, which would otherwise count as width.
    line.fLineFlags &= static_cast<uint16_t>(~LF_ALIGNMASK);
    return GetColumnX(doc, es, heap, nullptr, pos, &line, TextEndOf(line, pos), nullptr);
}

// The answer is 0 in each case; the result travels in the VXN_PAGEITEM notification. Nothing is
// sent when the print cursor stands at position 0 or its line cannot be read.
int16_t ReportPageItem(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap) {
    const PrintCursor& pc = es->pcPrint;
    if ((pc.wLineBlock == 0 && pc.wLineOffset == 0) || !LineStoreExists(doc, heap)) return 0;
    LineRecord line;
    if (!ReadLineRecord(doc, heap, PackPos(pc.wLineBlock, pc.wLineOffset), &line)) return 0;
    // Stays -1 when the line has no first run or its kind matches no branch below, and reaches the
    // parent as 0xFFFFFFFF.
    int32_t code = -1;
    HGLOBAL text = 0;
    uint16_t length = 0, kind = 0;
    // These line states are reported by the paragraph's own text and take precedence over the
    // first run, which is not looked at. The run kind is then sent as 0.
    if (line.bLineState == 1 || line.bLineState == 4 || line.bLineState == 6) {
        code = 13;
        if ((line.fLineFlags & LF_PARADATA) && line.mhParaData && SegmentOfHandle(heap, line.mhParaData)) {
            if (const auto* data = static_cast<const uint8_t*>(LockBlockToRead(heap, line.mhParaData))) {
                const uint32_t room = LockedBlockBytes(data);
                if (room >= 4) {
                    // The stored length is cut to the bytes that follow the four-byte head, so the
                    // copy stays inside the block.
                    length = static_cast<uint16_t>(std::min<uint32_t>(data[0] | (data[1] << 8), room - 4));
                    text = CopyText(data + 4, length);
                }
                UnlockBlock(heap, line.mhParaData);
            }
        }
    } else if (const TextRun* run = LockRunRecord(doc, heap, line.wFirstRunBlock, line.wFirstRunOffset);
               run && line.wFirstRunOffset) {
        // The run is copied and unlocked before its object block is locked, so the two locks do
        // not overlap.
        const TextRun r = *run;
        UnlockRunRecord(doc, heap, line.wFirstRunBlock);
        kind = r.wKind;
        if (IsTextKind(kind)) {
            code = 0;
        } else if (kind == RK_TAB) {
            code = 3;
        } else if (kind == RK_LINE) {
            code = 5;
        } else if (kind == RK_PICTURE) {
            code = 4;
            if (r.mhObject && SegmentOfHandle(heap, r.mhObject)) {
                if (const auto* pic = static_cast<const uint8_t*>(LockBlockToRead(heap, r.mhObject))) {
                    if (LockedBlockBytes(pic) >= sizeof(PictureObject)) {
                        PictureObject po;
                        std::memcpy(&po, pic, sizeof po);
                        // A picture is reported as 4 at its original size, and also when its block
                        // cannot be read; another size mode gives 8.
                        if (po.sizeMode != kPictureOriginalSize) code = 8;
                    }
                    UnlockBlock(heap, r.mhObject);
                }
            }
        } else if (kind >= RK_OBJECT) {
            // Objects and fields share this code, but a field alone adds text, which follows its
            // fixed record in the block.
            code = 6;
            if (kind >= RK_FIELD && r.mhObject && SegmentOfHandle(heap, r.mhObject)) {
                if (const auto* rec = static_cast<const uint8_t*>(LockBlockToRead(heap, r.mhObject))) {
                    const uint32_t room = LockedBlockBytes(rec);
                    if (room >= sizeof(FieldRecord)) {
                        const uint16_t own = rec[6] | (rec[7] << 8);
                        length = static_cast<uint16_t>(std::min<uint32_t>(own, room - sizeof(FieldRecord)));
                        text = CopyText(rec + sizeof(FieldRecord), length);
                    }
                    UnlockBlock(heap, r.mhObject);
                }
            }
        }
    } else if (run) {
        // The run was locked in the condition above but its offset was 0, so that branch was
        // passed over; this unlock pairs with that lock.
        UnlockRunRecord(doc, heap, line.wFirstRunBlock);
    }
    if (!text) length = 0;
    // The text block is freed after the notification returns, so the parent must copy what it
    // wants to keep.
    NotifyParent(hwnd, VXN_PAGEITEM, es, static_cast<uint32_t>(code), text, text ? length + 1u : 0u, kind,
                 line.bLineState, line.bLineMark);
    if (text) GlobalFree(text);
    return 0;
}

} // namespace kw::rtc
