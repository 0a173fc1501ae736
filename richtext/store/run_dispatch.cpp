// MeasureRun by run kind, and the tab measurers built on it.
#include <cstring>

#include "richtext/store/field_record.h"
#include "richtext/store/rulers.h"
#include "richtext/store/run_measure.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc {

namespace {

// Only in these two modes do tabs, objects and fields report a break position; in the others
// breakPos stays 0 for them.
bool FitMode(uint16_t mode) {
    return mode == MM_FIT || mode == MM_PULLUP;
}

// The hit-test rule of objects: in mode 2 an object that passes the target is not entered.
bool StopsHitTest(RunMeasure* m) {
    // The width must already be in m, because the test takes the object's right edge: at screenX
    // 100 with width 40 it stops for limit 120 but not for limit 140. On a stop the widths and
    // consumed go back to 0, so the caller's sums stay in front of the object.
    if (m->mode != MM_HITTEST || m->screenX + m->screenWidth <= m->limit) return false;
    m->screenWidth = 0;
    m->layoutWidth = 0;
    m->consumed = 0;
    m->objectStop = 1;
    m->es->wCaretObject = m->run->wKind;
    return true;
}

void MeasureField(RunMeasure* m) {
    const MemHandle h = m->run->mhObject;
    const auto* rec =
        h && SegmentOfHandle(m->heap, h) ? static_cast<const uint8_t*>(LockBlock(m->heap, h)) : nullptr;
    // A block shorter than the record would make the copy below read past its end, so it is
    // unlocked here and then handled like a missing record, with zero width.
    if (rec && LockedBlockBytes(rec) < sizeof(FieldRecord)) {
        UnlockBlock(m->heap, h);
        rec = nullptr;
    }
    if (!rec) {
        m->objectStop = 1;
        return;
    }
    FieldRecord fr;
    std::memcpy(&fr, rec, sizeof fr);
    FontTable* table = FontTableOf(m->doc);
    LockedFontEntry font(table, CheckedFontIndex(table, fr.wFont));
    // The record stays locked across this call, because the text behind its header is read from
    // the block and not from the copy.
    MeasureFieldRun(m->doc, m->es, m->heap, m->ps, m->run->wKind, rec, font.get(), &m->screenWidth,
                    &m->layoutWidth);
    UnlockBlock(m->heap, h);
    if (!StopsHitTest(m) && m->mode != MM_HITTEST) m->objectStop = 1;
    if (FitMode(m->mode)) {
        const uint16_t next = static_cast<uint16_t>(m->offset + 1);
        const bool last = m->run->wNextOffset == 0;
        const uint8_t after = m->text && m->line && next < m->line->UsedLen ? m->text[next] : 0;
        // breakPos is one more than the offset in the run where the next line starts, so 1 breaks
        // before the field and 2 after it. A comma or full stop that follows sends the break to
        // the front, which keeps the mark on the field's line.
        const bool before = last || after == ',' || after == '.' || m->layoutX + m->layoutWidth > m->limit;
        m->breakPos = before ? 1 : 2;
    }
}

} // namespace

void MeasureTabRun(RunMeasure* m) {
    int32_t screen = 0, layout = 0;
    ResolveTabStop(m, &m->marker, &screen, &layout);
    m->screenWidth = screen < 0 ? 0 : screen;
    m->layoutWidth = layout;
}

void MeasureRun(RunMeasure* m) {
    // Text measuring adds to these widths instead of setting them, so they have to start at 0.
    // Offset, screenX, layoutX, limit and countLimit are inputs and stay as the caller set them.
    m->screenWidth = m->layoutWidth = 0;
    m->consumed = 0;
    m->breakPos = 0;
    m->objectStop = 0;
    m->decimalPos = -1;
    m->decimalScreen = m->decimalLayout = 0;
    m->marker = 0;
    const uint16_t kind = m->run->wKind;
    if (IsTextKind(kind)) {
        // A font found among those held in m->fonts saves locking its table entry again for this
        // run.
        if (const FontEntry* held = m->fonts ? m->fonts->Find(m->run->wFont) : nullptr) {
            MeasureTextRun(m, held);
        } else {
            FontTable* table = FontTableOf(m->doc);
            LockedFontEntry font(table, CheckedFontIndex(table, m->run->wFont));
            MeasureTextRun(m, font.get());
        }
        if (m->breakPos) m->objectStop = 0;
    } else if (kind == RK_TAB) {
        m->consumed = 1;
        MeasureTabRun(m);
        if (FitMode(m->mode)) m->breakPos = 1;
    } else if (kind == RK_MARK3 || kind == RK_MARK4) {
        m->consumed = 1;
    } else if (kind < RK_FIELD) {
        m->consumed = 1;
        const auto width = kind == RK_LINE      ? &RunObjectWidthLine
                           : kind == RK_PICTURE ? &RunObjectWidthPicture
                                                : &RunObjectWidthOther;
        width(m->heap, m->ps, m->run->mhObject, &m->screenWidth, &m->layoutWidth);
        if (!StopsHitTest(m) && m->mode != MM_HITTEST) m->objectStop = 1;
        // In a pull-up the break goes behind the object while another run follows; the last run
        // breaks in front of the object, as a fit does.
        if (m->mode == MM_PULLUP)
            m->breakPos = m->run->wNextOffset != 0 ? 2 : 1;
        else if (m->mode == MM_FIT)
            m->breakPos = 1;
    } else {
        // A field without its record still covers its byte, so the runs after it stay in step.
        m->consumed = 1;
        MeasureField(m);
    }
}

void MeasureTabSegment(RunMeasure* m) {
    const uint16_t limit = m->countLimit;
    m->screenWidth = m->layoutWidth = 0;
    m->decimalPos = -1;
    m->decimalScreen = m->decimalLayout = 0;
    if (!m->run || m->run->wNextOffset == 0 || limit == 0) return;
    RunCursor runs(m->heap, m->doc->hglbRunTable);
    uint16_t b = m->run->wNextBlock, o = m->run->wNextOffset;
    uint16_t counted = 0;
    uint16_t offset = static_cast<uint16_t>(m->offset + 1);
    int32_t sx = m->screenX, lx = m->layoutX;
    for (uint32_t left = RunWalkLimit(m->doc->hglbRunTable); o != 0 && counted < limit && left > 0; --left) {
        const TextRun* r = runs.At(b, o);
        if (!r || r->wKind == RK_TAB) break;
        // Working on a copy leaves the tab's own position, mode and limits in m untouched while
        // the run is measured as if it began at sx and lx.
        RunMeasure part = *m;
        part.run = r;
        part.runPos = PackPos(b, o);
        part.offset = offset;
        // Only the bytes still open are passed on: with a limit of 10 and 4 counted, the next run
        // may measure 6.
        part.countLimit = static_cast<uint16_t>(limit - counted);
        part.mode = MM_DECIMAL;
        part.screenX = sx;
        part.layoutX = lx;
        MeasureRun(&part);
        // The first run that reports a position wins. decimalPos stays relative to that run, while
        // the two widths are made relative to the byte after the tab by adding what came before.
        if (m->decimalPos < 0 && part.decimalPos >= 0) {
            m->decimalPos = part.decimalPos;
            m->decimalScreen = m->screenWidth + part.decimalScreen;
            m->decimalLayout = m->layoutWidth + part.decimalLayout;
        }
        m->screenWidth += part.screenWidth;
        m->layoutWidth += part.layoutWidth;
        sx += part.screenWidth;
        lx += part.layoutWidth;
        const uint16_t step = part.consumed ? part.consumed : 1;
        counted = static_cast<uint16_t>(counted + step);
        offset = static_cast<uint16_t>(offset + step);
        b = r->wNextBlock;
        o = r->wNextOffset;
    }
}

} // namespace kw::rtc
