// DrawText and GrayString: USER's text layout on top of the DC's own text output.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "win16/gdi/dc_internal.h"
#include "win16/gdi/gdi_dc.h"
#include "win16/gdi/gdi_draw.h"
#include "win16/gdi/gdi_objects.h"
#include "win16/layer.h"
#include "win16/user/draw_text.h"

namespace win16 {
using namespace gdi;

namespace {

// One line of DrawText: its bytes with prefixes taken out, and the byte to underline.
struct TextLine {
    std::string bytes;
    // Index into `bytes`, after the prefixes are gone, or -1 for no underline: "E&xit" gives
    // "Exit" and 1.
    int underlineAt = -1;
};

// "&&" gives one plain '&', and a lone '&' at the end stays as it is. With several prefixes the
// last one wins: "Save && E&xit" becomes "Save & Exit" with 8 underlined.
TextLine StripPrefix(const std::string& s, bool prefix) {
    TextLine line;
    for (size_t i = 0; i < s.size(); ++i) {
        if (prefix && s[i] == '&' && i + 1 < s.size()) {
            ++i;
            if (s[i] != '&') line.underlineAt = static_cast<int>(line.bytes.size());
        }
        line.bytes.push_back(s[i]);
    }
    return line;
}

std::string ExpandTabs(const std::string& s, bool expand) {
    if (!expand) return s;
    std::string out;
    for (char c : s) {
        // A tab writes at least one space and goes on until the length is a multiple of 8: after
        // "ab" it adds six, after eight characters another eight.
        if (c == '\t') {
            do out.push_back(' ');
            while (out.size() % 8);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Device width of `s` as TextOut draws it: the advances plus the DC's extra spacing.
struct Measure {
    const fonts::RealizedFont& font;
    // Added once per character, in device units like the advances; DrawText scales it before
    // building the Measure.
    int32_t extra = 0;
    int32_t operator()(const std::string& s) const {
        const auto n = static_cast<int>(s.size());
        return static_cast<int32_t>(font.Extent(reinterpret_cast<const uint8_t*>(s.data()), n) +
                                    static_cast<long>(n) * extra);
    }
};

// Gives at least one line, so empty text still has the height of one. Without DT_SINGLELINE a
// final newline opens another, empty line: "A\n" gives "A" and "".
std::vector<std::string> BreakLines(const Measure& extent, const std::string& text, UINT format,
                                    int32_t width) {
    std::vector<std::string> lines;
    if (format & DT_SINGLELINE) {
        std::string one;
        for (char c : text)
            if (c != '\r' && c != '\n') one.push_back(c);
        lines.push_back(one);
        return lines;
    }
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string para = text.substr(start, end - start);
        if (!para.empty() && para.back() == '\r') para.pop_back();
        if (!(format & DT_WORDBREAK)) {
            lines.push_back(para);
        } else {
            // Break before the word that would cross the right edge.
            std::string current;
            size_t i = 0;
            while (i < para.size()) {
                size_t wordEnd = para.find(' ', i);
                if (wordEnd == std::string::npos) wordEnd = para.size();
                std::string word = para.substr(i, wordEnd - i);
                std::string candidate = current.empty() ? word : current + " " + word;
                // The test on `current` keeps a word that is wider than the box on a line of its
                // own instead of pushing an empty line before it. With 10 pixels a character and a
                // width of 50, "one two" measures 70 and becomes "one" and "two".
                if (!current.empty() && extent(candidate) > width) {
                    lines.push_back(current);
                    current = word;
                } else {
                    current = candidate;
                }
                // Steps over the space, so the one at a break appears on neither line.
                i = wordEnd + 1;
            }
            lines.push_back(current);
        }
        // Tells the end of the text from a newline: only after a newline is there another line to
        // collect.
        if (end == text.size()) break;
        start = end + 1;
    }
    return lines;
}

} // namespace

// Layout is done in device pixels, and only the results go back to logical units: the position for
// ExtTextOut, the measured rectangle and the height answered. The text passes through ExpandTabs,
// BreakLines and StripPrefix in that order, so tabs are already spaces when widths are measured.
int DrawText(HDC hdc, const char* text, int count, RECT* rect, UINT format) {
    DC* dc = CheckDC(hdc, "DrawText");
    if (!dc || !rect || !text) return 0;
    if (count < 0) count = static_cast<int>(std::strlen(text));
    const fonts::RealizedFont& font = CurrentFont(*dc);
    const Measure extent{font, ScaleLengthX(*dc, dc->s.textCharExtra)};
    const Rect32 box = LpToDpRect(*dc, rect->left, rect->top, rect->right, rect->bottom);
    const int32_t lineH = font.tm.tmHeight + ((format & DT_EXTERNALLEADING) ? font.tm.tmExternalLeading : 0);
    const std::string all = ExpandTabs(std::string(text, static_cast<size_t>(count)), format & DT_EXPANDTABS);
    const bool prefix = !(format & DT_NOPREFIX);
    std::vector<TextLine> lines;
    for (const std::string& l : BreakLines(extent, all, format, box.Width()))
        lines.push_back(StripPrefix(l, prefix));
    const int32_t height = lineH * static_cast<int32_t>(lines.size());

    // Measuring comes before the test for a drawing target, so it works on a DC that has none.
    // Left and top stay put; right and bottom move to fit the widest line and all the lines.
    if (format & DT_CALCRECT) {
        int32_t widest = 0;
        for (const TextLine& l : lines) widest = std::max(widest, extent(l.bytes));
        rect->right = clamp16(rect->left + UnscaleLengthX(*dc, widest));
        rect->bottom = clamp16(rect->top + UnscaleLengthY(*dc, height));
        return UnscaleLengthY(*dc, height);
    }
    if (!dc->meta && !dc->target) return 0;

    int32_t top = box.top;
    // Vertical alignment applies to single lines only. In a box from 100 to 140 with a line height
    // of 16, DT_VCENTER starts at 112 and DT_BOTTOM at 124.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            top = box.top + (box.Height() - lineH) / 2;
        else if (format & DT_BOTTOM)
            top = box.bottom - lineH;
    }
    const UINT savedAlign = dc->s.textAlign;
    // ExtTextOut places text by the DC's alignment, while `left` and `top` below are the corner of
    // the line. The saved value must be put back on every path out after this.
    dc->s.textAlign = TA_LEFT | TA_TOP;
    RECT clipRect = *rect;
    for (const TextLine& l : lines) {
        const int32_t w = extent(l.bytes);
        int32_t left = box.left;
        // A line wider than the box gets a negative offset and sticks out on both sides: 30 pixels
        // in a box of 20 start 5 to its left.
        if (format & DT_CENTER)
            left = box.left + (box.Width() - w) / 2;
        else if (format & DT_RIGHT)
            left = box.right - w;
        // ExtTextOut takes logical coordinates, so the device position is converted back.
        const Point32 at = DpToLp(*dc, left, top);
        ExtTextOut(hdc, at.x, at.y, (format & DT_NOCLIP) ? 0 : ETO_CLIPPED, &clipRect, l.bytes.data(),
                   static_cast<UINT>(l.bytes.size()), nullptr);
        // The underline is painted straight onto the target, so a DC without one gets the text
        // alone.
        if (l.underlineAt >= 0 && dc->target) {
            const int32_t ux = left + extent(l.bytes.substr(0, static_cast<size_t>(l.underlineAt)));
            // The cast keeps characters from 0x80 up from becoming negative indexes.
            const int32_t uw =
                font.advance[static_cast<uint8_t>(l.bytes[static_cast<size_t>(l.underlineAt)])];
            RegionData clip = EffectiveClip(*dc);
            // ETO_CLIPPED covers the text output only, so the underline has to be cut to the box
            // here.
            if (!(format & DT_NOCLIP)) clip.IntersectRect(box);
            // At least one pixel below the baseline, even where the font's own offset is 0 or
            // less.
            const int32_t uy = top + font.tm.tmAscent + std::max(1, font.underlineOffset);
            FillSolid(*dc, {ux, uy, ux + uw, uy + 1}, dc->s.textColor, clip);
        }
        top += lineH;
    }
    dc->s.textAlign = savedAlign;
    return UnscaleLengthY(*dc, height);
}

// Draws the text black on white in a monochrome memory bitmap, whitens every other pixel and uses
// the result as a mask through which the brush is painted. Pixels white in the mask leave the
// destination as it was.
BOOL GrayString(HDC hdc, HBRUSH brush, GRAYSTRINGPROC proc, LPARAM data, int count, int x, int y, int width,
                int height) {
    DC* dc = CheckDC(hdc, "GrayString");
    if (!dc || !dc->target) return FALSE;
    // Brush 0 is allowed and means the DC's text colour; any other value must be a brush object or
    // a system colour brush.
    if (brush && !Obj<BrushObj>(brush) && !SysColorBrush(brush, nullptr)) {
        ext::ReportMisuse("GrayString with 0x" + std::to_string(brush) + ", not a brush");
        return FALSE;
    }
    // With a callback, `data` belongs to the callback and is not read as text here, so nothing
    // below may measure or copy it.
    const char* text = proc ? nullptr : reinterpret_cast<const char*>(data);
    if (!proc && !text) return FALSE;
    if (!proc && count == 0) count = static_cast<int>(std::strlen(text));
    const fonts::RealizedFont& font = CurrentFont(*dc);
    // If either size is 0, both are measured from the text. A callback's output cannot be
    // measured, so it needs both sizes given.
    if (width == 0 || height == 0) {
        if (!text) return FALSE;
        width = UnscaleLengthX(
            *dc, static_cast<int32_t>(font.Extent(reinterpret_cast<const uint8_t*>(text), count)));
        height = UnscaleLengthY(*dc, font.tm.tmHeight);
    }
    const Rect32 dst = LpToDpRect(*dc, x, y, x + width, y + height);
    if (dst.Empty()) return TRUE;

    // Draw black on white into a monochrome bitmap, then let through every other pixel.
    HDC mem = CreateCompatibleDC(hdc);
    HBITMAP bm = CreateBitmap(dst.Width(), dst.Height(), 1, 1, nullptr);
    if (!mem || !bm) {
        if (mem) DeleteDC(mem);
        if (bm) DeleteObject(bm);
        return FALSE;
    }
    // What was selected before is kept, because both objects must be out of the memory DC before
    // it and the bitmap are deleted.
    const HGDIOBJ oldBm = SelectObject(mem, bm);
    const HGDIOBJ oldFont = SelectObject(mem, dc->s.font);
    // The background has to be white, since white is what the mask treats as untouched.
    PatBlt(mem, 0, 0, dst.Width(), dst.Height(), WHITENESS);
    SetTextColor(mem, RGB(0, 0, 0));
    SetBkMode(mem, TRANSPARENT);
    BOOL ok = TRUE;
    if (proc)
        ok = proc(mem, data, count);
    else
        TextOut(mem, 0, 0, text, count);
    if (ok) {
        DC* m = LookupDC(mem);
        std::vector<uint32_t> mask(static_cast<size_t>(dst.Width()) * dst.Height());
        m->target->ReadPixels({0, 0, dst.Width(), dst.Height()}, mask.data());
        // Whitens the pixels whose x + y is odd: row 0 keeps columns 0, 2, 4, row 1 keeps 1, 3, 5,
        // a checkerboard.
        for (int yy = 0; yy < dst.Height(); ++yy)
            for (int xx = 0; xx < dst.Width(); ++xx)
                if ((xx + yy) & 1) mask[static_cast<size_t>(yy) * dst.Width() + xx] = kWhitePixel;
        // Pattern where the mask is black, destination where it is white.
        constexpr uint32_t kPatWhereSourceBlack = 0x00B8074A;
        BrushSpec b = brush ? ResolveBrush(*dc, brush) : BrushSpec{};
        if (!brush) b.pixel = DevicePixel(*dc, dc->s.textColor);
        dc->target->Blt(dst, EffectiveClip(*dc), kPatWhereSourceBlack, mask.data(), b);
        JournalEntry e = NewEntry(*dc, JournalOp::GrayString);
        e.rect = dst;
        // With a callback there is no text to record, and the entry's text stays unset.
        if (text) e.text.assign(text, static_cast<size_t>(count));
        e.font = Describe(font);
        e.brushColor = ColorOf(b.pixel);
        dc->journal->Add(std::move(e));
    }
    SelectObject(mem, oldFont);
    SelectObject(mem, oldBm);
    DeleteObject(bm);
    DeleteDC(mem);
    return ok;
}

} // namespace win16
