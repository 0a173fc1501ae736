/*
 * Walks a fragment and its text block side by side without changing either, and reports whether
 * both can be read whole. CheckFragment picks the layout by the leading marker; the walk for that
 * layout goes through header, lines and runs with bounded cursors, so a count that is too large
 * fails at the take. Runs use up text as they are met, and their columns must add up to the line's
 * length. Loops end even on bad links or counts, because each pass takes bytes from the fragment.
 */
#include "richtext/store/fragment_check.h"

#include "richtext/store/line_store.h"

namespace kw::rtc {

namespace {

using Cursor = FragmentCursor;
using Layout = FragmentLayout;

// Reads byte by byte in little-endian order, since records of 9, 11 or 14 bytes leave fields
// unaligned.
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t U32(const uint8_t* p) {
    return U16(p) | static_cast<uint32_t>(U16(p + 2)) << 16;
}

// fonts and colors stay 0 until the tables of the current layout are read; IndexesFit compares
// against them, so the tables must be walked before any line.
struct Walk {
    Cursor frag;
    Cursor text;
    uint16_t fonts = 0, colors = 0;
};

// A null text block makes Take fail even for no bytes, so zero is passed first.
bool SkipText(Walk& w, uint32_t n) {
    return n == 0 || w.text.Take(n) != nullptr;
}

// Older picture data: a 14-byte BITMAP and its bits.
bool SkipBitmap(Cursor& c) {
    const uint8_t* bm = c.Take(14);
    if (!bm) return false;
    // Bytes per row times rows times planes: 10 * 20 * 1 skips 200 bytes. The product is 64-bit,
    // so it cannot wrap before Take compares it.
    const uint64_t bits = static_cast<uint64_t>(U16(bm + 6)) * U16(bm + 4) * bm[8];
    return c.Take(bits) != nullptr;
}

bool SkipPackedDib(Cursor& c) {
    const uint32_t n = FragmentDibBytes(c.data ? c.data + c.at : nullptr, c.size - c.at);
    return n != 0 && c.Take(n) != nullptr;
}

// Index 0 is accepted even with an empty table; any other must be below the table's count.
bool IndexesFit(const Walk& w, uint8_t color, uint16_t font) {
    return (color < w.colors || color == 0) && (font < w.fonts || font == 0);
}

// The object data after a run of the given kind; false when it does not fit.
bool SkipObject(Walk& w, const Layout& v, uint16_t kind) {
    Cursor& c = w.frag;
    if (kind == RK_LINE) {
        const uint8_t* rec = c.Take(16);
        if (!rec || !IndexesFit(w, rec[1], U16(rec + 2))) return false;
        // Only whether a link is zero matters here, not its value: the nodes follow each other in
        // the fragment, 14 bytes each, until one has a zero link.
        for (uint32_t link = U32(rec + 12); link != 0;) {
            const uint8_t* node = c.Take(14);
            if (!node) return false;
            link = U32(node);
        }
        return SkipText(w, 1);
    }
    if (kind == RK_PICTURE) {
        const uint8_t* rec = c.Take(v.PictureRecord());
        if (!rec || !IndexesFit(w, rec[1], U16(rec + 2))) return false;
        if (v.BitmapData()) {
            if (!SkipBitmap(c)) return false;
        } else {
            const uint8_t* n = c.Take(4);
            if (!n) return false;
            if (U16(rec + 22) != 0) {
                if (!c.Take(U32(n))) return false;
            } else if (U32(n) != 0 && !SkipPackedDib(c)) {
                return false;
            }
        }
        return SkipText(w, 1);
    }
    if (kind == RK_PICTURE + 1) {
        const uint8_t* rec = c.Take(14);
        const uint8_t* tail = rec ? c.Take(6) : nullptr;
        if (!tail || !IndexesFit(w, rec[1], U16(rec + 2)) || !c.Take(U32(tail + 2))) return false;
        return SkipText(w, 1);
    }
    const uint8_t* rec = c.Take(v.FieldRecord());
    if (!rec) return false;
    const uint16_t length = U16(rec + 6);
    return length < kMaxFragmentLineBytes && SkipText(w, length);
}

// The runs of one line; columns receives the columns they fill.
bool SkipRuns(Walk& w, const Layout& v, uint32_t* columns) {
    const uint32_t runBytes = v.ShortRuns() ? 11 : 12;
    for (;;) {
        const uint8_t* run = w.frag.Take(runBytes);
        if (!run) return false;
        const uint16_t kind = v.ShortRuns() ? run[4] : U16(run + 4);
        const uint16_t length = v.ShortRuns() ? U16(run + 5) : U16(run + 6);
        const bool last = v.ShortRuns() ? U16(run + 2) == 0 : U16(run + 2) == 0;
        // An object is one column whatever text it takes: a text run of 5 bytes and a field of 10
        // give 6 columns but use 15 bytes of text.
        if (kind >= RK_LINE) {
            if (!SkipObject(w, v, kind)) return false;
            ++*columns;
        } else {
            const uint8_t color = v.ShortRuns() ? run[8] : run[9];
            const uint16_t font = v.ShortRuns() ? U16(run + 9) : U16(run + 10);
            if (!IndexesFit(w, color, font) || !SkipText(w, length)) return false;
            *columns += length;
        }
        if (*columns > kMaxFragmentLineBytes) return false;
        if (last) return true;
    }
}

// The line ends stop at the end of the text: the last record may name one the text does not hold.
bool SkipLineEnds(Walk& w, uint16_t flags) {
    const uint32_t n = ((flags & LF_HARDEND) ? 2 : 0) + ((flags & LF_PAGEEND) ? 1 : 0);
    // Clamps instead of failing: with 2 bytes left and both flags set, which ask for 3, the cursor
    // moves 2.
    w.text.at += n < w.text.size - w.text.at ? n : w.text.size - w.text.at;
    return true;
}

int16_t CheckCurrent(Walk& w, FragmentShape* shape) {
    Cursor& c = w.frag;
    const uint8_t* head = c.Take(12);
    if (!head) return 0;
    const uint32_t lines = U32(head + 4);
    // The high word of the version becomes hi: 0x000400DF gives hi 4 and lo 0xDF, so ParaData()
    // holds and the next block is 40 bytes, not 36.
    const Layout v{static_cast<uint16_t>(U32(head + 8) >> 16), static_cast<uint16_t>(U32(head + 8))};
    const uint8_t* rest = c.Take(v.ParaData() ? 40 : 36);
    if (!rest) return 0;
    w.fonts = U16(rest + (v.ParaData() ? 36 : 32));
    if (!c.Take(static_cast<uint64_t>(w.fonts) * 58)) return 0;
    const uint8_t* colorCount = c.Take(4);
    // At most 255 colours pass, 4 bytes each, which also keeps the cast to 16 bits below exact.
    if (!colorCount || U32(colorCount) > 0xFF || !c.Take(U32(colorCount) * 4ull)) return 0;
    w.colors = static_cast<uint16_t>(U32(colorCount));
    uint16_t first = 0, last = 0;
    for (uint32_t i = 0; i < lines; ++i) {
        const uint8_t* line = c.Take(v.LineHeader());
        if (!line) return 0;
        const uint16_t length = U16(line);
        const uint16_t flags = U16(line + 6);
        if (length > kMaxFragmentLineBytes) return 0;
        if (i == 0) first = length;
        last = length;
        if (flags & LF_RULER) {
            const uint8_t* count = c.Take(2);
            if (!count || !c.Take(static_cast<uint64_t>(count[0]) * v.RulerEntry())) return 0;
        }
        if ((flags & LF_PARADATA) && v.ParaData()) {
            const uint8_t* n = c.Take(4);
            if (!n || U32(n) < 4 || !c.Take(U32(n))) return 0;
        }
        uint32_t columns = 0;
        if (!SkipRuns(w, v, &columns) || columns != length || !SkipLineEnds(w, flags)) return 0;
    }
    // Written on success alone; a fragment of no lines passes with both lengths 0.
    if (shape) *shape = {lines, U32(head + 8), w.fonts, w.colors, w.text.at, first, last};
    return 1;
}

// The older layout has a fixed 214-byte header, byte-wide run kinds and no index checks. Object
// runs ignore the length in the run: a kind above RK_PICTURE takes its text length from its own
// data, the other objects take one byte.
int16_t CheckOlder(Walk& w, FragmentShape* shape) {
    Cursor& c = w.frag;
    const uint8_t* head = c.Take(214);
    if (!head) return 0;
    const uint32_t lines = U32(head + 2);
    uint16_t first = 0, last = 0;
    for (uint32_t i = 0; i < lines; ++i) {
        const uint8_t* line = c.Take(6);
        if (!line) return 0;
        const uint16_t length = U16(line);
        const uint16_t flags = U16(line + 4);
        if (length > kMaxFragmentLineBytes) return 0;
        if (i == 0) first = length;
        last = length;
        if (flags & LF_RULER) {
            const uint8_t* count = c.Take(2);
            if (!count || !c.Take(count[0] * 4u)) return 0;
        }
        uint32_t columns = 0;
        for (;;) {
            const uint8_t* run = c.Take(9);
            if (!run) return 0;
            const uint8_t kind = run[4];
            const uint16_t runLength = U16(run + 7);
            if (kind == RK_LINE) {
                const uint8_t* data = c.Take(12);
                if (!data) return 0;
                for (uint32_t link = U32(data + 8); link != 0;) {
                    const uint8_t* segment = c.Take(14);
                    if (!segment) return 0;
                    link = U32(segment);
                }
                if (!SkipText(w, 1)) return 0;
                ++columns;
            } else if (kind == RK_PICTURE) {
                if (!c.Take(16) || !SkipBitmap(c) || !SkipText(w, 1)) return 0;
                ++columns;
            } else if (kind > RK_PICTURE) {
                const uint8_t* data = c.Take(7);
                if (!data || !SkipText(w, U16(data + 4))) return 0;
                ++columns;
            } else {
                if (!SkipText(w, runLength)) return 0;
                columns += runLength;
            }
            if (columns > kMaxFragmentLineBytes) return 0;
            if (U16(run + 2) == 0) break;
        }
        if (columns != length || !SkipLineEnds(w, flags)) return 0;
    }
    if (shape) *shape = {lines, 0, 4, 0, w.text.at, first, last};
    return 1;
}

} // namespace

uint32_t FragmentDibBytes(const uint8_t* head, uint32_t available) {
    if (!head || available < 40) return 0;
    const uint32_t headerSize = U32(head);
    const uint16_t bitCount = U16(head + 14);
    const uint32_t used = U32(head + 32);
    const int32_t width = static_cast<int32_t>(U32(head + 4));
    const int32_t height = static_cast<int32_t>(U32(head + 8));
    if (headerSize < 40 || width <= 0 || height == 0 || bitCount == 0 || bitCount > 32) return 0;
    // With no colour count given, up to 8 bits per pixel means a full table, 256 entries or 1024
    // bytes at 8 bits, and more bits mean none.
    const uint64_t colors = used ? used : (bitCount <= 8 ? 1u << bitCount : 0);
    uint64_t image = U32(head + 20);
    if (image == 0) {
        // A negative height marks a top-down image. Widening before the negation keeps the lowest
        // int32 value from overflowing.
        const uint64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
        // Rows are padded to 32 bits: width 3 at 24 bits is 72 bits, which rounds up to 3 words,
        // or 12 bytes a row.
        image = ((static_cast<uint64_t>(width) * bitCount + 31) / 32) * 4 * rows;
    }
    const uint64_t total = headerSize + colors * 4 + image;
    return total <= available ? static_cast<uint32_t>(total) : 0;
}

int16_t CheckFragment(const uint8_t* fragment, uint32_t fragSize, const uint8_t* text, uint32_t textSize,
                      FragmentShape* shape) {
    if (!fragment || fragSize < 2) return 0;
    // The text ends at its NUL: no run may take that byte or any after it.
    uint32_t textLength = 0;
    while (text && textLength < textSize && text[textLength] != 0) ++textLength;
    // The marker below is only peeked at; the cursor starts at 0, so each walk takes it again as
    // part of its header.
    Walk w{{fragment, fragSize}, {text, textLength}};
    const uint16_t marker = U16(fragment);
    if (marker == kFragmentMarker) return CheckCurrent(w, shape);
    if (marker == 0) return CheckOlder(w, shape);
    return 0;
}

} // namespace kw::rtc
