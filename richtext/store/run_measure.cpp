/*
 * Adds up the widths of text, objects and fields in screen and layout units side by side, for line
 * breaking, hit testing, width arrays and decimal alignment. MeasureTextRun takes position, mode
 * and limit from a RunMeasure and writes widths, consumed bytes and break position back into it.
 * Its two fitting modes first try FitPlain, which works on 16 bytes at a time, and fall back to
 * byte loops with the same break rules when a line is justified. Objects read their width from a
 * locked heap record. Fields have a fixed width or are measured from their value's text.
 */
#include "richtext/store/run_measure.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "richtext/store/field_record.h"
#include "richtext/store/layout_units.h"
#include "richtext/store/rulers.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc {

namespace {

constexpr uint8_t kMiddleDot = 0xB7;

// A zero byte is not a break, which lets FitPlainBytes pad a short group with zeros without
// inventing one.
bool IsBreakByte(uint8_t b) {
    return b >= 0x01 && b <= 0x20;
}
bool IsDigit(uint8_t b) {
    return b >= '0' && b <= '9';
}

struct ByteWidths {
    int32_t screen;
    int32_t layout;
};

// A missing font gives zero widths. While spaces are shown, a space is as wide as the dot that
// stands for it, so showing them can move line breaks.
ByteWidths FontWidths(const EditState* es, const FontEntry* font, uint8_t b) {
    if (!font) return {0, 0};
    if (b == ' ' && (es->wViewFlags & VF_SHOWSPACES)) b = kMiddleDot;
    return {font->ScreenHalf.awWidths[b], font->PrinterHalf.awWidths[b]};
}

// Grows the per-character width array by one step; false (the old array kept) when it cannot.
bool GrowCharWidths(DocContext* doc, EditState* es) {
    // An entry takes two bytes. The size is passed on in 16 bits, so a larger request is refused
    // before the cast could cut it short.
    const uint32_t bytes = (static_cast<uint32_t>(es->wCharWidthCap) + kWidthStep) * 2;
    if (bytes > 0xFFFF) return false;
    void* grown = ReAllocCHeap(0, doc->lpCharWidths, static_cast<uint16_t>(bytes), 0);
    if (!grown) return false;
    // Pointer and capacity change only after the call has succeeded, so the capacity does not
    // claim more than the array holds.
    doc->lpCharWidths = static_cast<uint8_t*>(grown);
    es->wCharWidthCap = static_cast<uint16_t>(es->wCharWidthCap + kWidthStep);
    return true;
}

// The fitting modes measure every byte a load brings in; with no stretched spaces a byte's widths
// are two table reads, kept in locals so that the stores through m and the text cannot alias them.
struct PlainTables {
    const FontEntry* font; // packed: its widths are read through it, never through a pointer of their own
    uint8_t space;
};

bool PlainTablesOf(const RunMeasure* m, const FontEntry* font, PlainTables* t) {
    // A stretched space gets its width from its offset in the line, which a table indexed by byte
    // value cannot give, so justified lines are left to the slower loops.
    if (m->justified || !font || !m->text) return false;
    t->font = font;
    t->space = (m->es->wViewFlags & VF_SHOWSPACES) ? kMiddleDot : uint8_t{' '};
    return true;
}

constexpr uint16_t kGroup = 16;
constexpr uint16_t kHalf = kGroup / 2;

// One bit per byte of a group: the blanks and control bytes, the hyphens and, where they show as
// dots, the spaces.
struct GroupBits {
    unsigned blanks = 0, hyphens = 0, spaces = 0;
};

template <bool kDots> GroupBits BitsOfGroup(const uint8_t* p) {
    GroupBits g;
#if defined(__SSE2__)
    // The text can start at any address, hence the unaligned load. All 16 bytes must be readable,
    // which the caller ensures by copying a short tail into a buffer of its own.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // 0x01-0x20 less one is 0x00-0x1F unsigned; a 0 wraps round to 0xFF.
    const __m128i less = _mm_sub_epi8(v, _mm_set1_epi8(1));
    // A byte equals its minimum with 0x1F exactly when it is at most 0x1F: a space (0x20) has
    // become 0x1F and matches, while an exclamation mark (0x21) has become 0x20 and does not.
    const __m128i blank = _mm_cmpeq_epi8(_mm_min_epu8(less, _mm_set1_epi8(0x1F)), less);
    g.blanks = static_cast<unsigned>(_mm_movemask_epi8(blank));
    g.hyphens = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('-'))));
    if constexpr (kDots)
        g.spaces = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
#else
    for (unsigned j = 0; j < kGroup; ++j) {
        g.blanks |= static_cast<unsigned>(IsBreakByte(p[j])) << j;
        g.hyphens |= static_cast<unsigned>(p[j] == '-') << j;
        if constexpr (kDots) g.spaces |= static_cast<unsigned>(p[j] == ' ') << j;
    }
#endif
    return g;
}

// bits must not be 0, for which __builtin_clz has no defined result. With i = 16 and bits = 8 the
// highest bit is 3, so the break follows byte 19; the next line starts at 20, which is stored plus
// one as 21.
int16_t AfterHighest(unsigned i, unsigned bits) {
    return static_cast<int16_t>(i + (31 - __builtin_clz(bits)) + 2);
}

// Both fitting modes: in a fit a line may break after a blank or after a hyphen short of the
// limit, in a pull-up after a blank or a hyphen with a byte after it.
template <bool kPullUp, bool kDots, bool kScreen>
void FitPlainBytes(RunMeasure* m, const PlainTables& t, uint16_t readable, uint16_t used) {
    const uint8_t* text = m->text + m->offset;
    const FontEntry* font = t.font;
    // The difference is taken in 64 bits so that it cannot overflow; lw < room then says the same
    // as layoutX + lw < limit.
    const int64_t room = static_cast<int64_t>(m->limit) - m->layoutX;
    int32_t sw = m->screenWidth, lw = m->layoutWidth;
    int16_t breakPos = m->breakPos;
    // A group's widths are summed as its bytes stand; each shown space then adds what its dot
    // differs by.
    int32_t dotScreen = 0, dotLayout = 0;
    if constexpr (kDots) {
        if constexpr (kScreen)
            dotScreen = font->ScreenHalf.awWidths[t.space] - font->ScreenHalf.awWidths[uint8_t{' '}];
        dotLayout = font->PrinterHalf.awWidths[t.space] - font->PrinterHalf.awWidths[uint8_t{' '}];
    }
    // A pull-up's hyphen just before the group, which breaks before the group's first byte.
    bool hyphenBefore = kPullUp && m->offset > 0 && text[-1] == '-';
    // Widths are never negative: a group of bytes that ends short of the limit was short of it at
    // every byte, and only the group that reaches it, or the short one that ends the run, is walked
    // byte by byte.
    uint16_t i = 0;
    unsigned walkFrom = 0;
    GroupBits bits;
    for (;; i = static_cast<uint16_t>(i + kGroup)) {
        // When readable is a multiple of 16 this is entered with no bytes left: the buffer is all
        // zeros, the sums cancel to 0 and the walk further down has nothing to do.
        if (readable - i < kGroup) {
            uint8_t rest[kGroup] = {};
            std::memcpy(rest, text + i, readable - i);
            bits = BitsOfGroup<kDots>(rest);
            // The short group that ends the run is summed whole too, and walked byte by byte only
            // when it reaches the limit: each byte of padding adds the width of byte 0, taken off
            // again.
            const int32_t pad = kGroup - (readable - i);
            int32_t restScreen = 0, restLayout = 0;
#pragma GCC unroll 16
            for (unsigned j = 0; j < kGroup; ++j) {
                if constexpr (kScreen) restScreen += font->ScreenHalf.awWidths[rest[j]];
                restLayout += font->PrinterHalf.awWidths[rest[j]];
            }
            // With 5 bytes left, 11 zeros went into the sums, so 11 widths of byte 0 come off.
            if constexpr (kScreen) restScreen -= pad * font->ScreenHalf.awWidths[0];
            restLayout -= pad * font->PrinterHalf.awWidths[0];
            if (kDots && bits.spaces) {
                const int32_t shown = __builtin_popcount(bits.spaces);
                restScreen += shown * dotScreen;
                restLayout += shown * dotLayout;
            }
            // A tail that ends short of the limit is added whole, and walkFrom moves past its last
            // byte, so the walk is skipped and the run counts as fully measured.
            if (static_cast<int64_t>(lw) + restLayout < room) {
                sw += restScreen;
                lw += restLayout;
                walkFrom = readable - i;
            }
            break;
        }
        const uint8_t* g = text + i;
        bits = BitsOfGroup<kDots>(g);
        // The two halves are summed apart so that the first can still be used when the whole group
        // reaches the limit.
        int32_t halfScreen = 0, halfLayout = 0;
#pragma GCC unroll 8
        for (unsigned j = 0; j < kHalf; ++j) {
            if constexpr (kScreen) halfScreen += font->ScreenHalf.awWidths[g[j]];
            halfLayout += font->PrinterHalf.awWidths[g[j]];
        }
        int32_t groupScreen = halfScreen, groupLayout = halfLayout;
#pragma GCC unroll 8
        for (unsigned j = kHalf; j < kGroup; ++j) {
            if constexpr (kScreen) groupScreen += font->ScreenHalf.awWidths[g[j]];
            groupLayout += font->PrinterHalf.awWidths[g[j]];
        }
        if (kDots && bits.spaces) {
            const int32_t shown = __builtin_popcount(bits.spaces);
            groupScreen += shown * dotScreen;
            groupLayout += shown * dotLayout;
        }
        // Meeting the limit exactly counts as reaching it, as in the byte loops: with room 100 and
        // lw at 60, a group of 40 is walked and one of 39 is taken whole.
        if (static_cast<int64_t>(lw) + groupLayout >= room) {
            // The first half may still fall short of the limit; the walk then starts after it.
            if (kDots && bits.spaces) {
                // Only the spaces in bytes 0 to 7 belong to the first half, so the mask is 0xFF.
                const int32_t shown = __builtin_popcount(bits.spaces & ((1u << kHalf) - 1));
                halfScreen += shown * dotScreen;
                halfLayout += shown * dotLayout;
            }
            if (static_cast<int64_t>(lw) + halfLayout < room) {
                sw += halfScreen;
                lw += halfLayout;
                walkFrom = kHalf;
            }
            break;
        }
        sw += groupScreen;
        lw += groupLayout;
        if constexpr (kPullUp) {
            constexpr unsigned kAllButLast = (1u << (kGroup - 1)) - 1;
            // A hyphen in byte 15 has no following byte in this group, so it is left out here and
            // carried over in hyphenBefore. A break inside the group lies further on than the
            // carried one and therefore goes first.
            if (const unsigned breaks = bits.blanks | (bits.hyphens & kAllButLast))
                breakPos = AfterHighest(i, breaks);
            else if (hyphenBefore)
                breakPos = static_cast<int16_t>(i + 1);
            hyphenBefore = (bits.hyphens >> (kGroup - 1)) & 1;
        } else if (const unsigned breaks = bits.blanks | bits.hyphens) {
            breakPos = AfterHighest(i, breaks);
        }
    }
    const unsigned n = readable - i < kGroup ? readable - i : kGroup;
    unsigned j = walkFrom;
    for (; j < n; ++j) {
        const uint8_t b = text[i + j];
        const uint8_t shown = kDots && b == ' ' ? t.space : b;
        if constexpr (kScreen) sw += font->ScreenHalf.awWidths[shown];
        lw += font->PrinterHalf.awWidths[shown];
        if (lw >= room) break;
    }
    // When the walk stopped early, j is the byte that reached the limit, and its width is already
    // in the sums.
    const bool reached = j < n;
    if constexpr (kPullUp) {
        // The bytes measured, with the one that reaches the limit; a hyphen breaks only before a
        // byte among them.
        const unsigned measured = reached ? j + 1 : n;
        const unsigned upTo = (1u << measured) - 1;
        // With 5 bytes measured, upTo is 0x1F: blanks count in bits 0 to 4 but hyphens only in
        // bits 0 to 3, since the byte after a hyphen must itself be measured.
        const unsigned breaks = (bits.blanks & upTo) | (bits.hyphens & (upTo >> 1));
        if (breaks)
            breakPos = AfterHighest(i, breaks);
        else if (hyphenBefore && measured > 0)
            breakPos = static_cast<int16_t>(i + 1);
        m->consumed = reached ? static_cast<uint16_t>(i + j) : readable;
    } else {
        // Every byte before the one that reaches the limit breaks after it; that byte only when blank.
        unsigned breaks = (bits.blanks | bits.hyphens) & ((1u << j) - 1);
        if (reached) breaks |= bits.blanks & (1u << j);
        if (breaks) breakPos = AfterHighest(i, breaks);
        if (reached) {
            const uint16_t at = static_cast<uint16_t>(i + j);
            const bool lastOfLine = m->offset + at + 1 >= used;
            // A first byte that already reaches the limit is still consumed, except when it is the
            // last byte of the line, where 0 is reported.
            m->consumed = at > 0 ? at : (lastOfLine ? 0 : 1);
        } else {
            m->consumed = readable;
        }
    }
    m->screenWidth = sw;
    m->layoutWidth = lw;
    m->breakPos = breakPos;
}

// The variant is chosen once per run, so the inner loops carry no tests for dots or screen widths.
// False means that nothing was measured and the caller has to run its own loop.
template <bool kPullUp> bool FitPlain(RunMeasure* m, const FontEntry* font, uint16_t readable, uint16_t used) {
    PlainTables t;
    if (!PlainTablesOf(m, font, &t)) return false;
    const bool dots = t.space != ' ';
    if (m->layoutOnly) {
        if (dots)
            FitPlainBytes<kPullUp, true, false>(m, t, readable, used);
        else
            FitPlainBytes<kPullUp, false, false>(m, t, readable, used);
    } else if (dots) {
        FitPlainBytes<kPullUp, true, true>(m, t, readable, used);
    } else {
        FitPlainBytes<kPullUp, false, true>(m, t, readable, used);
    }
    return true;
}

} // namespace

// Offsets count from the start of the line, not of the run. The result is null without a table or
// when no entry has exactly this offset.
const JustifyEntry* FindJustifyEntry(const DocContext* doc, uint16_t offset) {
    if (!doc || !doc->lpJustifyTable) return nullptr;
    const auto* head = static_cast<const JustifyHead*>(doc->lpJustifyTable);
    const auto* entries = reinterpret_cast<const JustifyEntry*>(head + 1);
    // Entries are in line order: a binary search keeps long justified lines linear to measure.
    uint16_t lo = 0, hi = head->wCount;
    while (lo < hi) {
        const uint16_t mid = static_cast<uint16_t>((lo + hi) / 2);
        if (entries[mid].wOffset < offset)
            lo = static_cast<uint16_t>(mid + 1);
        else
            hi = mid;
    }
    // lo is now the first entry not below offset: with entries at 4, 9 and 15, offset 9 gives
    // index 1 and matches, while offset 10 gives index 2, whose 15 does not.
    return lo < head->wCount && entries[lo].wOffset == offset ? &entries[lo] : nullptr;
}

// Adds to the widths already in m, so the caller clears them first, as MeasureRun does. The modes
// differ in where they stop and in which results they leave besides the widths.
void MeasureTextRun(RunMeasure* m, const FontEntry* font) {
    const EditState* es = m->es;
    const uint16_t used = m->line ? m->line->UsedLen : 0;
    uint16_t length = m->run->wStyleLen;
    // A run never reads past its line's bytes, whatever its length says.
    const uint16_t inLine = m->offset < used ? static_cast<uint16_t>(used - m->offset) : 0;
    const uint16_t readable = length < inLine ? length : inLine;
    const uint8_t* text = m->text ? m->text + m->offset : nullptr;
    // layoutNatural picks the unstretched layout width for a justified space; its screen width is
    // the stretched one either way. A space without a table entry keeps the font's widths.
    auto widths = [&](uint16_t i, bool layoutNatural) -> ByteWidths {
        const uint8_t b = text[i];
        if (b == ' ' && m->justified) {
            if (const JustifyEntry* j = FindJustifyEntry(m->doc, static_cast<uint16_t>(m->offset + i))) {
                return {j->lScreenStretched,
                        layoutNatural ? FontWidths(es, font, b).layout : j->lLayoutStretched};
            }
        }
        return FontWidths(es, font, b);
    };
    int32_t& sw = m->screenWidth;
    int32_t& lw = m->layoutWidth;
    switch (m->mode) {
    case MM_FIT: {
        if (FitPlain<false>(m, font, readable, used)) return;
        uint16_t i = 0;
        for (; i < readable; ++i) {
            const uint8_t b = text[i];
            const ByteWidths w = widths(i, false);
            if (!m->layoutOnly) sw += w.screen;
            lw += w.layout;
            // A blank sets the break even when it is the byte that reaches the limit, whereas a
            // hyphen has to end short of it. That is why this stands before the limit test and the
            // hyphen's check inside it.
            if (IsBreakByte(b)) m->breakPos = static_cast<int16_t>(i + 2);
            if (m->layoutX + lw < m->limit) {
                if (b == '-') m->breakPos = static_cast<int16_t>(i + 2);
                continue;
            }
            const bool lastOfLine = m->offset + i + 1 >= used;
            m->consumed = i > 0 ? i : (lastOfLine ? 0 : 1);
            return;
        }
        m->consumed = i;
        return;
    }
    case MM_PULLUP: {
        // The last argument can be 0 because only the fit looks at the line's length.
        if (FitPlain<true>(m, font, readable, 0)) return;
        uint16_t i = 0;
        for (; i < readable; ++i) {
            const uint8_t b = text[i];
            const ByteWidths w = widths(i, false);
            if (!m->layoutOnly) sw += w.screen;
            lw += w.layout;
            if (IsBreakByte(b))
                m->breakPos = static_cast<int16_t>(i + 2);
            else if (m->offset + i > 0 && m->text[m->offset + i - 1] == '-')
                m->breakPos = static_cast<int16_t>(i + 1);
            if (m->layoutX + lw >= m->limit) {
                m->consumed = i;
                return;
            }
        }
        m->consumed = i;
        return;
    }
    case MM_HITTEST:
    case MM_HITTESTVIRTUAL: {
        const bool hasNext = m->run->wNextOffset != 0;
        const bool lastLine = m->linePos == 0;
        const ByteWidths space = FontWidths(es, font, ' ');
        uint16_t n = 0;
        // The walk ends once the next byte's left edge is at or past the target: with widths of 10
        // from screenX 0 and limit 25 it stops at n = 3 and sw = 30, so the byte under the target
        // is counted.
        while (m->screenX + sw < m->limit) {
            if (hasNext && n >= readable) break;
            if (m->offset + n >= used) {
                // Past the line's bytes the walk goes on in steps of one space, so consumed can
                // exceed the line's length. A run with a successor does not do this, nor does
                // MM_HITTEST on the last line.
                if (hasNext || (m->mode == MM_HITTEST && lastLine)) break;
                // A font without a space width would never reach the target.
                if (space.screen <= 0 || n == 0xFFFF) break;
                sw += space.screen;
                lw += space.layout;
            } else if (n < readable) {
                const ByteWidths w = widths(n, true);
                sw += w.screen;
                lw += w.layout;
            } else {
                break;
            }
            ++n;
        }
        m->consumed = n;
        return;
    }
    case MM_WIDTHS: {
        uint16_t i = 0;
        const uint16_t count = m->countLimit < readable ? m->countLimit : readable;
        // The test takes the byte's left edge, so a byte that starts exactly on the limit is still
        // stored.
        while (i < count && sw + m->screenX <= m->limit) {
            const uint32_t at = static_cast<uint32_t>(m->offset) + i;
            // A run far into a long line may need several steps at once.
            bool room = true;
            while (room && at >= m->es->wCharWidthCap) room = GrowCharWidths(m->doc, m->es);
            if (!room) break;
            const ByteWidths w = widths(i, true);
            // The array is indexed by the byte's place in the line, so the runs of one line fill
            // it side by side. It is typed as bytes, hence the copy of two bytes for a 16-bit
            // width.
            const uint16_t stored = static_cast<uint16_t>(w.screen);
            std::memcpy(m->doc->lpCharWidths + at * 2, &stored, 2);
            sw += w.screen;
            lw += w.layout;
            ++i;
        }
        m->consumed = i;
        return;
    }
    case MM_DECIMAL: {
        const uint16_t count = m->countLimit < readable ? m->countLimit : readable;
        const uint8_t sep = es->bDecimalChar ? es->bDecimalChar : '.';
        bool haveSep = false;
        for (uint16_t i = 0; i < count; ++i) {
            const uint8_t b = text[i];
            const ByteWidths w = widths(i, false);
            // A separator counts only at the start of the run or straight after a digit, so the
            // full stop in a.5 is passed over.
            if (b == sep && !haveSep && (i == 0 || IsDigit(text[i - 1]))) {
                m->decimalPos = static_cast<int16_t>(i);
                m->decimalScreen = sw;
                m->decimalLayout = lw;
                haveSep = true;
            }
            sw += w.screen;
            lw += w.layout;
            // Until a separator is found, the mark moves to the right edge of the latest digit. In
            // 12.5 with widths of 10, the 2 gives position 1 and width 20, the full stop then
            // gives position 2 with the same width, and the 5 changes nothing.
            if (IsDigit(b) && !haveSep) {
                m->decimalPos = static_cast<int16_t>(i);
                m->decimalScreen = sw;
                m->decimalLayout = lw;
            }
        }
        m->consumed = count;
        return;
    }
    default: { // MM_COUNT
        const uint16_t count = m->countLimit < readable ? m->countLimit : readable;
        for (uint16_t i = 0; i < count; ++i) {
            const ByteWidths w = widths(i, true);
            sw += w.screen;
            lw += w.layout;
        }
        m->consumed = count;
        return;
    }
    }
}

namespace {

// The three kinds keep their width in the same word of their record.
void ObjectRecordWidths(MemoryManager* heap, const PageSetup* ps, MemHandle record, int32_t* screen,
                        int32_t* layout) {
    *screen = 0;
    *layout = 0;
    // Both widths were cleared first, so an empty handle or one without a segment leaves an object
    // of zero width.
    if (!record || !SegmentOfHandle(heap, record)) return;
    const auto* rec = static_cast<const uint8_t*>(LockBlock(heap, record));
    if (!rec) return;
    if (LockedBlockBytes(rec) >= 6) {
        // The width is a signed 16-bit word stored low byte first: bytes 0x2C and 0x01 give
        // 0x012C, which is 300. It ends at byte 5, hence the check for six bytes.
        const int32_t width = static_cast<int16_t>(rec[4] | (rec[5] << 8));
        *screen = width;
        *layout = ObjectScreenToLayout(width, ps ? ps->lLayoutScale : 0);
    }
    UnlockBlock(heap, record);
}

} // namespace

void RunObjectWidthLine(MemoryManager* heap, const PageSetup* ps, MemHandle record, int32_t* screen,
                        int32_t* layout) {
    ObjectRecordWidths(heap, ps, record, screen, layout);
}

void RunObjectWidthPicture(MemoryManager* heap, const PageSetup* ps, MemHandle record, int32_t* screen,
                           int32_t* layout) {
    ObjectRecordWidths(heap, ps, record, screen, layout);
}

void RunObjectWidthOther(MemoryManager* heap, const PageSetup* ps, MemHandle record, int32_t* screen,
                         int32_t* layout) {
    ObjectRecordWidths(heap, ps, record, screen, layout);
}

// Breaks the text into lines to get the widest line and the total height. Layout widths alone
// decide where to wrap, and the screen widths follow the same breaks. A negative limit turns
// wrapping off, so that only carriage returns start a line.
WrappedTextSize MeasureWrappedText(const FontEntry* font, const uint8_t* text, uint16_t length, uint8_t attr,
                                   int32_t limit) {
    WrappedTextSize size;
    if (!font) return size;
    const auto& scr = font->ScreenHalf;
    const auto& prn = font->PrinterHalf;
    uint32_t lines = 1;
    int32_t ls = 0, ll = 0;  // current line
    int32_t bs = 0, bl = 0;  // widths up to the last break
    int32_t breakAfter = -1; // index after the last break
    auto close = [&](int32_t s, int32_t l) {
        if (s > size.screenWidth) size.screenWidth = s;
        if (l > size.layoutWidth) size.layoutWidth = l;
        ++lines;
    };
    for (int32_t i = 0; i < length; ++i) {
        const uint8_t b = text[i];
        // A line feed has no width and starts no line, so a carriage return and line feed pair
        // counts once.
        if (b == 10) continue;
        if (b == 13) {
            close(ls, ll);
            ls = ll = bs = bl = 0;
            breakAfter = -1;
            continue;
        }
        const int32_t bw = prn.awWidths[b];
        // The last condition lets a byte wider than the limit stand on an empty line; without it
        // an empty line would be closed in front of that byte.
        if (limit >= 0 && ll + bw > limit && (ll > 0 || breakAfter >= 0)) {
            if (breakAfter >= 0) {
                close(bs, bl);
                // With layout widths of 10 and limit 50, the e in "ab cdef" would reach 60. The
                // line closes at the 30 saved after the space, and the loop's increment resumes at
                // c, so the bytes after the break are measured again for the new line.
                i = breakAfter - 1; // continue after the break
                ls = ll = bs = bl = 0;
                breakAfter = -1;
                continue;
            }
            // With no blank or hyphen to go back to, the line is cut right here, and b is added
            // below as the first byte of the next one.
            close(ls, ll);
            ls = ll = 0;
        }
        ls += scr.awWidths[b];
        ll += bw;
        if (b == '-' || b == ' ') {
            breakAfter = i + 1;
            bs = ls;
            bl = ll;
        }
    }
    // The last line has not been closed, so its widths are compared here; the line count started
    // at 1 and already includes it.
    if (ls > size.screenWidth) size.screenWidth = ls;
    if (ll > size.layoutWidth) size.layoutWidth = ll;
    // Only the reported count is capped at 255; the heights below use the full number of lines.
    size.lines = static_cast<uint8_t>(lines > 255 ? 255 : lines);
    size.screenHeight = static_cast<int32_t>(lines) * (scr.tm.tmAscent + scr.tm.tmDescent);
    size.layoutHeight =
        static_cast<int32_t>(lines) * (prn.tm.tmAscent + prn.tm.tmDescent + prn.tm.tmExternalLeading);
    // The extra height is added once for the whole text and not per line: an ascent of 20 with an
    // internal leading of 4 adds 10 - 4 = 6.
    for (uint8_t bit : {FS_SUPERSCRIPT, FS_SUBSCRIPT}) {
        if (!(attr & bit)) continue;
        size.screenHeight += scr.tm.tmAscent / 2 - scr.tm.tmInternalLeading;
        size.layoutHeight += prn.tm.tmAscent / 2 - prn.tm.tmInternalLeading;
    }
    return size;
}

// The record must be locked and at least as long as FieldRecord, which MeasureField checks before
// it calls.
void MeasureFieldRun(DocContext* doc, EditState* es, MemoryManager* heap, const PageSetup* ps,
                     uint16_t fieldId, const uint8_t* record, const FontEntry* font, int32_t* screen,
                     int32_t* layout) {
    *screen = 0;
    *layout = 0;
    FieldRecord rec;
    std::memcpy(&rec, record, sizeof rec);
    // The stored width is in layout units and the screen width is derived from it, so this case
    // needs neither a font nor a value.
    if (!(rec.fOptions & FO_LINKED) || (rec.fOptions & FO_FIXEDWIDTH)) {
        *layout = rec.wFixedWidth;
        *screen = LayoutToScreen(rec.wFixedWidth, ps ? ps->lLayoutScale : 0);
        return;
    }
    // Leaving before the value is locked means that the one unlock at the end is enough.
    if (!font) return;
    const MemHandle value = FindFieldValue(doc, es, fieldId);
    const uint8_t* valueText = value ? static_cast<const uint8_t*>(LockBlock(heap, value)) : nullptr;
    uint16_t valueLen = 0;
    if (valueText) {
        // The value normally ends at its first zero byte; the size of the block bounds the scan in
        // case there is none.
        const uint32_t room = LockedBlockBytes(valueText);
        while (valueLen < room && valueLen < 0xFFFF && valueText[valueLen]) ++valueLen;
    }
    // In this view the two widths come from different texts: the screen width from the bytes
    // behind the record's header, the layout width from the value.
    if (es->wViewFlags & VF_FIELDNAMES) {
        const uint32_t room = LockedBlockBytes(record);
        // The stored length is cut to what the block holds behind the header, so a wTextLen that
        // is too large does not lead the loop past its end.
        const uint32_t ownLen = room > sizeof rec ? std::min<uint32_t>(rec.wTextLen, room - sizeof rec) : 0;
        for (uint32_t i = 0; i < ownLen; ++i) *screen += font->ScreenHalf.awWidths[record[sizeof rec + i]];
        for (uint16_t i = 0; i < valueLen; ++i) *layout += font->PrinterHalf.awWidths[valueText[i]];
    } else if (valueText) {
        uint16_t shown = valueLen;
        if (!(rec.fOptions & FO_MULTILINE)) {
            const void* cr = std::memchr(valueText, 13, valueLen);
            if (cr) shown = static_cast<uint16_t>(static_cast<const uint8_t*>(cr) - valueText);
        }
        // With wrapping off, a multi-line value is as wide as its widest line, while any other
        // value was cut at its first carriage return above.
        const WrappedTextSize size = MeasureWrappedText(font, valueText, shown, rec.bAttr, -1);
        *screen = size.screenWidth;
        *layout = size.layoutWidth;
    }
    if (valueText) UnlockBlock(heap, value);
}

} // namespace kw::rtc
