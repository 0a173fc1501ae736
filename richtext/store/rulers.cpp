/*
 * Reads indents out of ruler blocks, copies such blocks and works out how far a tab or marker code
 * advances. The readers start from defaults and let the entries override them, so a line without a
 * ruler needs no special case. LockLineRuler is the guarded way from a line to its block, and a
 * pointer it returns must be unlocked by the caller. ResolveTabStop walks the entries in their
 * sorted order and falls back on the default tab grid when none applies.
 */
#include "richtext/store/rulers.h"

#include <cstring>

#include "richtext/store/layout_units.h"
#include "richtext/store/run_measure.h"

namespace kw::rtc {

// Layout positions of the indents. Without a matching entry left and first are 0 and right is the
// text width, or 0 without an EditState; first does not follow left. If a kind occurs twice, the
// later entry counts.
void GetRulerIndents(const EditState* es, const uint8_t* ruler, int32_t* left, int32_t* right,
                     int32_t* first) {
    *left = 0;
    *first = 0;
    *right = es ? es->wTextWidth : 0;
    const uint8_t count = ruler ? RulerEntriesInBlock(ruler) : 0;
    for (uint8_t i = 0; i < count; ++i) {
        const RulerEntry* e = RulerEntryAt(ruler, i);
        if (e->bKind == RULER_LEFTINDENT)
            *left = e->lPos;
        else if (e->bKind == RULER_RIGHTINDENT)
            *right = e->lPos;
        else if (e->bKind == RULER_FIRSTINDENT)
            *first = e->lPos;
    }
}

// The same in document units, read from lPosDoc. Here es must not be null, since the default right
// indent is converted from its text width.
void ReadRulerIndentsPS(const EditState* es, const PageSetup* ps, const uint8_t* ruler, int32_t* left,
                        int32_t* right, int32_t* first) {
    PageSetup copy;
    ps = LayoutPageSetup(es, ps, &copy);
    *left = 0;
    *first = 0;
    *right = LayoutToDoc(es->wTextWidth, ps->wLayoutDpiX, es->wUnit);
    const uint8_t count = ruler ? RulerEntriesInBlock(ruler) : 0;
    for (uint8_t i = 0; i < count; ++i) {
        const RulerEntry* e = RulerEntryAt(ruler, i);
        if (e->bKind == RULER_LEFTINDENT)
            *left = e->lPosDoc;
        else if (e->bKind == RULER_RIGHTINDENT)
            *right = e->lPosDoc;
        else if (e->bKind == RULER_FIRSTINDENT)
            *first = e->lPosDoc;
    }
}

const uint8_t* LockLineRuler(MemoryManager* heap, const LineRecord* line) {
    if (!line || !(line->fLineFlags & LF_RULER) || !line->mhRuler) return nullptr;
    if (!SegmentOfHandle(heap, line->mhRuler)) return nullptr;
    return static_cast<const uint8_t*>(LockBlock(heap, line->mhRuler));
}

void LineIndents(const EditState* es, MemoryManager* heap, const LineRecord* line, int32_t* left,
                 int32_t* right, int32_t* first) {
    const uint8_t* ruler = LockLineRuler(heap, line);
    GetRulerIndents(es, ruler, left, right, first);
    // The line is not null here: LockLineRuler returns a pointer only for a line that has a ruler.
    if (ruler) UnlockBlock(heap, line->mhRuler);
}

int16_t CopyRuler(MemoryManager* heap, MemHandle ruler, MemHandle* out) {
    *out = 0;
    if (!ruler || !SegmentOfHandle(heap, ruler)) return 0;
    const auto* src = static_cast<const uint8_t*>(LockBlock(heap, ruler));
    if (!src) return 0;
    uint8_t spare = 0;
    const uint8_t count = RulerEntriesInBlock(src, &spare);
    // The size follows the entries that really lie in the source block, so the copy does not read
    // past its end.
    const uint32_t bytes = static_cast<uint32_t>(count) * kRulerEntryBytes + kRulerHeadBytes;
    const MemHandle copy = AllocBlock(heap, bytes);
    auto* dst = copy ? static_cast<uint8_t*>(LockBlock(heap, copy)) : nullptr;
    if (!dst) {
        if (copy) FreeBlock(heap, copy);
        UnlockBlock(heap, ruler);
        return 0;
    }
    std::memcpy(dst, src, bytes);
    // The copied count byte may be larger than the number of entries taken over. If it says 5 and
    // 3 fit, 32 bytes are copied and the count becomes 3.
    dst[0] = count;
    dst[1] = spare;
    UnlockBlock(heap, copy);
    UnlockBlock(heap, ruler);
    *out = copy;
    return 1;
}

// Converts the default tab width to layout units, truncated and held between 1 and 65535. At 100
// dpi with 1440 units, a width of 725 gives 725005 / 14400, which is 50. A unit of 0 gives 1.
uint16_t DefaultTabLayout(uint16_t widthDoc, uint16_t dpi, uint16_t unit) {
    const uint32_t w = widthDoc ? widthDoc : kDefaultTabDoc;
    if (unit == 0) return 1;
    const uint32_t v = (static_cast<uint32_t>(dpi) * w * 10 + 5) / (static_cast<uint32_t>(unit) * 10);
    return static_cast<uint16_t>(v == 0 ? 1 : (v > 0xFFFF ? 0xFFFF : v));
}

namespace {

// The number of TAB bytes of the line up to and including offset k.
int32_t TabsUpTo(const RunMeasure* m, uint16_t k) {
    int32_t n = 0;
    const uint16_t used = m->line ? m->line->UsedLen : 0;
    for (uint16_t i = 0; i <= k && i < used; ++i)
        if (m->text[i] == 9) ++n;
    return n;
}

} // namespace

// Finds the advance of the code at m->offset, in screen and layout units, from the first ruler
// entry that applies. The marker output is 1 just for a begin marker code that reaches its
// position.
void ResolveTabStop(RunMeasure* m, int16_t* marker, int32_t* screenAdvance, int32_t* layoutAdvance) {
    *marker = 0;
    const int32_t L = m->layoutX, S = m->screenX;
    const int32_t scale = m->ps ? m->ps->lLayoutScale : 0;
    const uint16_t k = m->offset;
    // Without a text byte at the offset, the position is treated as a tab.
    const uint8_t ch = m->text && m->line && k < m->line->UsedLen ? m->text[k] : 9;
    const bool isTab = ch == 9;
    auto endAt = [&](int32_t q) {
        *layoutAdvance = q - L;
        *screenAdvance = LayoutToScreen(q, scale) - S;
    };
    int32_t I = 0;
    const uint8_t count = m->ruler ? RulerEntriesInBlock(m->ruler) : 0;
    int32_t columns = 0, tabs = -1;
    for (uint8_t i = 0; i < count; ++i) {
        const RulerEntry* e = RulerEntryAt(m->ruler, i);
        const int32_t p = e->lPos;
        const uint8_t kind = e->bKind;
        if (kind == RULER_LEFTINDENT) {
            I = p;
        } else if (kind == RULER_RIGHTINDENT || kind == RULER_FIRSTINDENT) {
            continue;
        } else if (kind == RULER_LEFTTAB || kind >= 10) {
            // A left indent already passed in the scan and still ahead of the text acts as a stop
            // of its own. At 100 with the indent at 300 and a tab at 500, the advance is 200.
            if (kind == RULER_LEFTTAB && I > L) return endAt(I);
            if (p > L && isTab) return endAt(p);
        } else if (kind == RULER_RIGHTTAB || kind == RULER_CENTRETAB || kind == RULER_DECIMALTAB) {
            if (I > L) return endAt(I);
            if (!(p > L && isTab)) continue;
            // The text behind the tab is measured on a copy, so the caller's measuring state is
            // kept. With 12 bytes used and the tab at offset 4, the limit is 7 bytes.
            RunMeasure seg = *m;
            seg.screenWidth = seg.layoutWidth = 0;
            seg.decimalPos = -1;
            seg.decimalScreen = seg.decimalLayout = 0;
            if (m->run && m->run->wNextOffset != 0) {
                const uint16_t used = m->line ? m->line->UsedLen : 0;
                seg.countLimit = used > k + 1 ? static_cast<uint16_t>(used - k - 1) : 0;
                MeasureTabSegment(&seg);
            }
            const int32_t ws = seg.screenWidth, wl = seg.layoutWidth;
            const int32_t pScreen = LayoutToScreen(p, scale);
            // The part of the text that goes left of the stop: all of it for a right tab, half for
            // a centre tab, up to the decimal point for a decimal tab that has one. From 400 to a
            // stop at 1000 with text 200 wide, a right tab advances 400 and a centre tab 500. Text
            // that does not fit gives no advance.
            int32_t partL = wl, partS = ws;
            if (kind == RULER_CENTRETAB) {
                partL = wl / 2;
                partS = ws / 2;
            } else if (kind == RULER_DECIMALTAB && seg.decimalPos >= 0) {
                partL = seg.decimalLayout;
                partS = seg.decimalScreen;
            }
            if (partL > p - L) {
                *layoutAdvance = 0;
                *screenAdvance = 0;
                return;
            }
            *layoutAdvance = p - partL - L;
            *screenAdvance = pScreen - partS - S;
            return;
        } else if (kind == RULER_COLUMNSTOP) {
            if (!isTab) continue;
            ++columns;
            if (tabs < 0) tabs = TabsUpTo(m, k);
            // The nth tab of the line goes no further than the nth column. With columns at 500 and
            // 900, the second tab goes to 900 from 600, but does not advance from 950.
            if (columns >= tabs) {
                if (p > L) return endAt(p);
                *layoutAdvance = 0;
                *screenAdvance = 0;
                return;
            }
            if (p > L) return endAt(p);
        } else if (kind == RULER_BEGINMARKER) {
            if (ch != TC_FIELDBEGIN) continue;
            if (p <= L) {
                *layoutAdvance = 0;
                *screenAdvance = 0;
                return;
            }
            *marker = 1;
            *layoutAdvance = p - L + m->markerLayout;
            *screenAdvance = LayoutToScreen(p, scale) - S + m->markerScreen;
            return;
        } else if (kind == RULER_ENDMARKER) {
            if (ch == TC_FIELDEND && p > L) return endAt(p);
        }
    }
    if (I > L) return endAt(I);
    const int32_t defTab = m->es && m->es->wDefTab ? m->es->wDefTab : 1;
    *layoutAdvance = defTab * (L / defTab + 1) - L;
    int32_t d = LayoutToScreen(defTab, scale);
    if (d < 1) d = 1;
    *screenAdvance = d * (S / d + 1) - S;
}

} // namespace kw::rtc
