#include "richtext/engine/fragment_insert.h"

#include <cstring>
#include <string>
#include <vector>

#include "richtext/engine/typing.h"
#include "richtext/store/edit_record.h"
#include "richtext/store/font_table.h"
#include "richtext/store/fragment_check.h"
#include "richtext/store/notify.h"

namespace kw::rtc {

using namespace win16;

namespace {

uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t U32(const uint8_t* p) {
    return U16(p) | static_cast<uint32_t>(U16(p + 2)) << 16;
}

struct Piece {
    std::string bytes;
    uint16_t kind;
    uint8_t attr, color;
    uint16_t font;
};

// The fragment as pieces of text in one style each; a line break is a piece "\r\n". False when
// it holds anything but text runs.
bool ReadPieces(const uint8_t* f, uint32_t size, const uint8_t* text, uint32_t textSize,
                std::vector<COLORREF>* colours, std::vector<Piece>* out) {
    if (size < 52 || U32(f) != kFragmentMarker || U32(f + 8) != kCurrentFragmentVersion) return false;
    // Every read is bounded here too: a layout the check reads differently must not run past the block.
    uint64_t at = 52;
    auto fits = [&](uint64_t n) { return at + n <= size; };
    const uint32_t lines = U32(f + 4);
    at += U16(f + 48) * 58ull;
    if (!fits(4)) return false;
    const uint32_t colourCount = U32(f + at);
    at += 4;
    if (colourCount > 0xFF || !fits(colourCount * 4ull)) return false;
    for (uint32_t i = 0; i < colourCount; ++i, at += 4) colours->push_back(U32(f + at));
    // The text ends at its NUL, as the check counted it.
    textSize = static_cast<uint32_t>(strnlen(reinterpret_cast<const char*>(text), textSize));
    uint32_t t = 0;
    for (uint32_t n = 0; n < lines; ++n) {
        if (!fits(10)) return false;
        const uint16_t flags = U16(f + at + 6);
        at += 10;
        if (flags & LF_RULER) {
            if (!fits(2)) return false;
            at += 2 + f[at] * 10ull;
        }
        if (flags & LF_PARADATA) {
            if (!fits(4)) return false;
            at += 4ull + U32(f + at);
        }
        for (;;) {
            if (!fits(12)) return false;
            const uint8_t* run = f + at;
            at += 12;
            const uint16_t kind = U16(run + 4), length = U16(run + 6);
            if (kind == RK_MARK3 || kind == RK_MARK4 || kind >= RK_LINE || length > textSize - t)
                return false;
            Piece p{std::string(reinterpret_cast<const char*>(text) + t, length), kind, run[8], run[9],
                    U16(run + 10)};
            // Field marks mean nothing without the objects this path leaves to the plain text.
            if (p.bytes.find_first_of(std::string("\x02\x03", 2)) != std::string::npos) return false;
            t += length;
            if (length) out->push_back(std::move(p));
            if (U16(run + 2) == 0) break;
        }
        const uint32_t ends = ((flags & LF_HARDEND) ? 2 : 0) + ((flags & LF_PAGEEND) ? 1 : 0);
        t += ends < textSize - t ? ends : textSize - t;
        if (flags & LF_HARDEND) {
            Piece end = out->empty() ? Piece{} : out->back();
            end.bytes = "\r\n";
            end.kind = RK_TEXT;
            out->push_back(std::move(end));
        }
    }
    return true;
}

// For each fragment font the document's index; a font the table cannot take maps to 0.
std::vector<uint16_t> MapFonts(const FitContext& w, const uint8_t* f) {
    // ReadPieces has found the font records inside the block.
    std::vector<uint16_t> map;
    FontTable* table = FontTableOf(w.doc);
    const uint16_t count = U16(f + 48);
    const uint8_t savedAttr = w.es->bCaretAttr;
    const uint16_t savedFont = w.es->wCaretFont;
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* rec = f + 52 + i * 58u;
        FontRecord r{};
        std::memcpy(&r.lf, rec + 4, sizeof r.lf);
        const auto size = static_cast<int16_t>(U32(rec));
        if (size) r.lf.lfHeight = size;
        r.nSize = size;
        const auto style = static_cast<uint8_t>(U32(rec + 54));
        w.es->bCaretAttr = style;
        const int16_t index = table ? FindOrAddFont(&r, style, size ? 2 : 1, table) : -1;
        if (index < 0) NotifyParent(w.hwnd, VXN_FONTTABLEFULL, w.es);
        map.push_back(index < 0 ? 0 : static_cast<uint16_t>(index));
    }
    w.es->bCaretAttr = savedAttr;
    w.es->wCaretFont = savedFont;
    return map;
}

// A colour the document does not hold comes out in colour 0; none is added.
uint8_t MapColour(const FitContext& w, const std::vector<COLORREF>& colours, uint8_t index) {
    if (index >= colours.size()) return 0;
    const auto* table = static_cast<const COLORREF*>(w.doc->lpColorTable);
    for (uint16_t i = 0; table && i < w.es->wColorCount; ++i)
        if (table[i] == colours[index]) return static_cast<uint8_t>(i);
    return 0;
}

} // namespace

int16_t InsertStyledFragment(const FitContext& w, const uint8_t* fragment, uint32_t fragSize,
                             const uint8_t* text, uint32_t textSize, int16_t fUndo) {
    std::vector<COLORREF> colours;
    std::vector<Piece> pieces;
    if (!ReadPieces(fragment, fragSize, text, textSize, &colours, &pieces)) return -1;
    EditState* es = w.es;
    const std::vector<uint16_t> fonts = MapFonts(w, fragment);
    const uint8_t attr = es->bCaretAttr, color = es->bCaretColor;
    const uint16_t font = es->wCaretFont, kind = es->wCaretObject;
    const uint16_t startColumn = es->wCaretColumn;
    const uint32_t startLine = es->dwCaretLine;
    const uint16_t drawing = es->wStateFlags & SF_DRAWING;
    es->wStateFlags &= static_cast<uint16_t>(~SF_DRAWING);
    int16_t ok = 1;
    for (size_t i = 0; ok && i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        es->bCaretAttr = p.attr;
        es->bCaretColor = MapColour(w, colours, p.color);
        es->wCaretFont = p.font < fonts.size() ? fonts[p.font] : 0;
        es->wCaretObject = p.kind == RK_TEXT2 ? RK_TEXT : p.kind;
        if (i + 1 == pieces.size()) es->wStateFlags |= drawing;
        ok = InsertText(w, 0, 0, p.bytes.c_str(), p.bytes.size(), 0, 0);
    }
    es->wStateFlags |= drawing;
    es->bCaretAttr = attr;
    es->bCaretColor = color;
    es->wCaretFont = font;
    es->wCaretObject = kind;
    if (ok && fUndo && !pieces.empty())
        RecordEdit(
            w.hwnd, w.doc, es,
            EditRecord{EditKind::InsertRange, 0, startColumn, startLine, es->wCaretColumn, es->dwCaretLine});
    return ok;
}

} // namespace kw::rtc
