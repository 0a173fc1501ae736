// The run painters of line painting, one per run kind.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "richtext/store/caret_context.h"
#include "richtext/store/field_record.h"
#include "richtext/store/layout_units.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/line_paint.h"
#include "richtext/store/module_data.h"
#include "richtext/store/run_measure.h"
#include "richtext/store/view_draw.h"
#include "richtext/store/view_links.h"

namespace kw::rtc {

using namespace win16;

namespace {

// One byte, like the space it replaces, so the byte count and the width array still fit the text
// drawn.
constexpr uint8_t kMiddleDot = 0xB7;
constexpr uint16_t FO_ALIGNMASK = 0x0003;

// Values out of range stick to the nearest end instead of wrapping: 40000 becomes 32767, where a
// plain cast would give -25536 and turn a rectangle inside out.
int16_t Clamp16(int64_t v) {
    return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767));
}

// The edges arrive in 64 bits so that a sum such as x plus width is clamped before it can
// overflow.
RECT MakeRect(int64_t l, int64_t t, int64_t r, int64_t b) {
    return RECT{Clamp16(l), Clamp16(t), Clamp16(r), Clamp16(b)};
}

// Reads low byte first at any alignment. The caller must have checked that the record reaches byte
// at + 1.
uint16_t Word(const uint8_t* p, uint32_t at) {
    return static_cast<uint16_t>(p[at] | (p[at + 1] << 8));
}

// With a font this is the y where the character cell starts, so that the font's baseline meets the
// line's: top 100, line ascent 20 and tmAscent 12 give 108, before ScriptDrop is added. Without a
// font it is the baseline itself, 120.
int32_t Baseline(const RunPaint* p, uint8_t attr) {
    if (!p->font) return p->top + p->line->wAscent;
    const TEXTMETRIC& tm = p->font->ScreenHalf.tm;
    return p->top + p->line->wAscent - tm.tmAscent + ScriptDrop(tm, attr);
}

// Empty and reversed cells are dropped here, so callers can pass the space left over without
// testing it first.
void FillCell(const RunPaint* p, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    if (right <= left || bottom <= top) return;
    const RECT r = MakeRect(left, top, right, bottom);
    FillBackground(p->hdc, &r, p->es, p->brush);
}

int32_t LineBottom(const RunPaint* p) {
    return p->top + LineHeight(*p->line);
}

// The picture's box: on the baseline when it is lower than the line's ascent.
RECT ObjectBox(const RunPaint* p, int32_t width) {
    // A record too short to hold both words counts as having no height. With top 100 and a line
    // ascent of 16, an ascent of 10 puts the box at 106; an ascent of 16 or more puts it at the
    // line's top.
    const int32_t ascent = p->recordBytes >= 10 ? Word(p->record, 6) : 0;
    const int32_t descent = p->recordBytes >= 10 ? Word(p->record, 8) : 0;
    const int32_t top = ascent < p->line->wAscent ? p->top + p->line->wAscent - ascent : p->top;
    return MakeRect(p->x, top, int64_t{p->x} + width, int64_t{top} + ascent + descent);
}

// Keeps what a picture or object drew from being painted over again by the pending paint.
void ValidateBox(const RunPaint* p, const RECT& box) {
    // ValidateRect takes client pixels while the box is in the logical units of the DC, so its two
    // corners are converted first, in a copy.
    RECT device = box;
    LPtoDP(p->hdc, reinterpret_cast<POINT*>(&device), 2);
    if (device.left < device.right && device.top < device.bottom) ValidateRect(p->hwnd, &device);
}

// Narrows the DC to the paint clip and the view for as long as it lives. The destructor puts back
// the whole saved DC state, also on an early return; a copy would restore it twice, hence none is
// allowed.
class SavedClip {
public:
    explicit SavedClip(const RunPaint* p) : hdc_(p->hdc), saved_(SaveDC(p->hdc)) {
        SetClipToRect(p->hdc, p->es, &p->clip);
        const RECT view = ViewRect(p->es);
        IntersectClipRect(p->hdc, view.left, view.top, view.right, view.bottom);
    }
    ~SavedClip() {
        if (saved_) RestoreDC(hdc_, saved_);
    }
    SavedClip(const SavedClip&) = delete;
    SavedClip& operator=(const SavedClip&) = delete;

private:
    HDC hdc_;
    int saved_;
};

} // namespace

// The widths are results of painting. They are cleared first so that a painter that returns before
// measuring reports 0 and not the widths of the run before.
void PaintRun(RunPaint* p) {
    p->screenWidth = p->layoutWidth = 0;
    switch (p->run->wKind) {
    case RK_TEXT:
    case RK_TEXT2: PaintTextRun(p); break;
    case RK_TAB: PaintTabRun(p); break;
    case RK_LINE: PaintLineObjectRun(p); break;
    case RK_PICTURE: PaintPictureRun(p); break;
    case RK_OBJECT: PaintObjectRun(p); break;
    // Any other kind lands here; PaintFieldRun itself turns away kinds below RK_FIELD, which then
    // have no width and draw nothing.
    default: PaintFieldRun(p); break;
    }
}

void PaintTextRun(RunPaint* p) {
    EditState* es = p->es;
    RunMeasure m = p->scope->Measure(MM_WIDTHS);
    m.screenX = p->screenX;
    m.layoutX = p->layoutX;
    m.run = p->run;
    m.runPos = p->runPos;
    m.offset = p->offset;
    m.countLimit = p->count;
    // The clip's right edge is moved by scroll and alignment into the coordinates of m.screenX:
    // clip right 600, scroll 200 and alignment 50 give 750. Only the bytes the measurer reports as
    // consumed are drawn below.
    m.limit = p->clip.right + static_cast<int32_t>(es->dwScrollX) - p->alignScreen;
    m.justified = p->justified;
    MeasureTextRun(&m, p->font);
    p->screenWidth = m.screenWidth;
    p->layoutWidth = m.layoutWidth;
    const uint16_t n = m.consumed;

    // The last run also clears the rest of the line up to the clip, unless the brush is the stock
    // black one. With x 100, width 50 and clip right 400, the rectangle ends at 150 for black and
    // at 400 otherwise.
    const bool blackBrush = p->brush == GetStockObject(BLACK_BRUSH);
    const int64_t right = p->lastRun && !blackBrush
                              ? int64_t{p->clip.right}
                              : std::min<int64_t>(int64_t{p->x} + m.screenWidth, p->clip.right);
    const RECT rect = MakeRect(std::max<int32_t>(p->clip.left, p->x), p->clip.top, right, p->clip.bottom);

    // Spaces are shown as dots from a copy: the stored text stays as it is.
    std::string bytes(n, '\0');
    if (n && p->scope->text) std::memcpy(bytes.data(), p->scope->text + p->offset, n);
    if (es->wViewFlags & VF_SHOWSPACES)
        std::replace(bytes.begin(), bytes.end(), ' ', static_cast<char>(kMiddleDot));
    std::vector<int16_t> widths(n);
    if (n && p->doc->lpCharWidths)
        for (uint16_t i = 0; i < n; ++i) {
            // The table is indexed by offset in the line, not in the run: the first byte of a run
            // at offset 10 has its width at table byte 20.
            uint16_t w = 0;
            std::memcpy(&w, p->doc->lpCharWidths + (static_cast<uint32_t>(p->offset) + i) * 2, 2);
            widths[i] = static_cast<int16_t>(w);
        }
    const int32_t y = Baseline(p, p->run->bAttr);
    // Without a background bitmap one opaque call fills the rectangle and draws the text. It is
    // made even for no bytes, since the rectangle must still be filled.
    if (!es->hbmBackground) {
        ExtTextOut(p->hdc, p->x, y, ETO_CLIPPED | ETO_OPAQUE, &rect, bytes.data(), n,
                   n ? widths.data() : nullptr);
        return;
    }
    // The bitmap background has to go down first, and the text over it in transparent mode, or the
    // character cells would cover it.
    FillBackground(p->hdc, &rect, es, p->brush);
    const int oldMode = SetBkMode(p->hdc, TRANSPARENT);
    ExtTextOut(p->hdc, p->x, y, ETO_CLIPPED, &rect, bytes.data(), n, n ? widths.data() : nullptr);
    SetBkMode(p->hdc, oldMode);
}

void PaintTabRun(RunPaint* p) {
    EditState* es = p->es;
    RunMeasure m = p->scope->Measure(MM_COUNT);
    m.screenX = p->screenX;
    m.layoutX = p->layoutX;
    m.run = p->run;
    m.runPos = p->runPos;
    m.offset = p->offset;
    // A tab covers one byte. Its width depends on where it starts, which is why both x positions
    // are handed over.
    m.countLimit = 1;
    MeasureRun(&m);
    const int32_t width = m.screenWidth;
    p->screenWidth = width;
    p->layoutWidth = m.layoutWidth;

    // Only the fill is cut to the clip. The mark below is placed from the uncut x and width, so it
    // does not shift when part of the tab is outside the clip.
    RECT cell =
        MakeRect(p->x, p->top, p->lastRun ? int64_t{p->clip.right} : int64_t{p->x} + width, LineBottom(p));
    IntersectRect2(&p->clip, &cell);
    if (cell.left < cell.right && cell.top < cell.bottom) FillBackground(p->hdc, &cell, es, p->brush);

    const HBITMAP mark = EngineModule().hbmTabMark;
    // The run kind is not enough for a mark: the byte itself must be a tab, and the offset is
    // checked against the used length before it is read.
    const bool isTab = p->scope->text && p->offset < p->line->UsedLen && p->scope->text[p->offset] == TC_TAB;
    if (!(es->wViewFlags & VF_SHOWTABS) || !isTab || !mark || width <= 0) return;
    const int markWidth = es->bTabMarkWidth, markHeight = es->bTabMarkHeight;
    const int height = LineHeight(*p->line);
    const int y = p->top + height / 2 - markHeight / 2;
    HDC mem = CreateCompatibleDC(p->hdc);
    if (!mem) return;
    const HGDIOBJ old = SelectObject(mem, mark);
    // A monochrome bitmap takes its colours from the target DC. With black and white set, SRCAND
    // leaves the background as it is under white and draws the black.
    const COLORREF oldText = SetTextColor(p->hdc, 0);
    const COLORREF oldBack = SetBkColor(p->hdc, 0xFFFFFF);
    // A tab narrower than the mark shows the mark's right end: width 5 and mark 12 copy from
    // column 7. Otherwise the mark is centred: x 100, width 40 and mark 12 start at 114.
    if (width < markWidth)
        BitBlt(p->hdc, p->x, y, width, markHeight, mem, markWidth - width, 0, SRCAND);
    else
        BitBlt(p->hdc, p->x + width / 2 - markWidth / 2, y, markWidth, markHeight, mem, 0, 0, SRCAND);
    SetTextColor(p->hdc, oldText);
    SetBkColor(p->hdc, oldBack);
    // A bitmap can be selected into one DC at a time, so the module's mark is released before the
    // DC goes. The bitmap itself is kept for later tabs.
    SelectObject(mem, old);
    DeleteDC(mem);
}

void PaintPictureRun(RunPaint* p) {
    // The widths are set before the record is tested, so a picture that cannot be drawn still
    // reports its place in the line.
    RunObjectWidthPicture(p->heap, p->ps, p->run->mhObject, &p->screenWidth, &p->layoutWidth);
    if (!p->record || p->recordBytes < 10) return;
    SavedClip clip(p);
    const RECT box = ObjectBox(p, p->screenWidth);
    const RECT lineBox = MakeRect(p->x, p->top, p->clip.right, LineBottom(p));
    if (View().pictureClipRect) {
        RECT visible{};
        View().pictureClipRect(&lineBox, p->record, Clamp16(p->x), box.top, &visible);
        ValidateBox(p, visible);
    }
    if (View().drawPicture)
        View().drawPicture(p->hwnd, p->hdc, p->es, &box, p->record, Clamp16(p->x), box.top);
    // The picture covers only its box, so the strips around it are filled here. In a line from 100
    // to 130, a box from 106 to 126 leaves 100 to 106 and 126 to 130.
    if (box.top > p->top) FillCell(p, p->x, p->top, box.right, box.top);
    if (box.bottom < LineBottom(p)) FillCell(p, p->x, box.bottom, box.right, LineBottom(p));
    if (p->lastRun) FillCell(p, box.right, p->top, p->clip.right, LineBottom(p));
    // The framed picture is recognised by its top left corner alone. The frame comes last, as the
    // fills above could paint over it.
    const RECT& frame = p->es->rcObjectFrame;
    if ((p->es->wMiscFlags & MF_OBJECTFRAME) && frame.left == box.left && frame.top == box.top &&
        View().drawPictureFrame)
        View().drawPictureFrame(p->hdc, p->es);
}

// Draws nothing itself: it reports the widths and, when the four bytes at 10 are not zero, takes
// the object's box out of the pending paint.
void PaintObjectRun(RunPaint* p) {
    RunObjectWidthOther(p->heap, p->ps, p->run->mhObject, &p->screenWidth, &p->layoutWidth);
    if (!p->record || p->recordBytes < 14) return;
    uint32_t reference = 0;
    std::memcpy(&reference, p->record + 10, 4);
    if (reference) ValidateBox(p, ObjectBox(p, p->screenWidth));
}

void PaintLineObjectRun(RunPaint* p) {
    RunObjectWidthLine(p->heap, p->ps, p->run->mhObject, &p->screenWidth, &p->layoutWidth);
    if (!p->record || p->recordBytes < 16) return;
    SavedClip clip(p);
    // The background goes first because the segments are drawn straight onto it.
    FillCell(p, p->x, p->top, p->lastRun ? int64_t{p->clip.right} : int64_t{p->x} + p->screenWidth,
             LineBottom(p));
    const int32_t ascent = Word(p->record, 6);
    const int32_t originY = ascent < p->line->wAscent ? p->top + p->line->wAscent - ascent : p->top;
    const HGDIOBJ oldPen = SelectObject(p->hdc, GetStockObject(BLACK_PEN));
    const int32_t scaleX = p->ps ? p->ps->lLayoutScale : 0;
    const int32_t scaleY = p->ps ? p->ps->lLayoutScaleY : 0;
    MemHandle segment = 0;
    std::memcpy(&segment, p->record + 12, 4);
    // A chain that links back into itself stops after as many segments as could exist.
    for (uint32_t guard = 0x10000; segment && guard > 0; --guard) {
        if (!SegmentOfHandle(p->heap, segment)) break;
        const auto* s = static_cast<const uint8_t*>(LockBlock(p->heap, segment));
        if (!s) break;
        MemHandle next = 0;
        // A block too short for the four coordinates leaves next at 0 and so ends the chain. A
        // segment whose byte 4 is not 0 is passed over, but the chain goes on behind it.
        if (LockedBlockBytes(s) >= 14) {
            std::memcpy(&next, s, 4);
            if (s[4] == 0) {
                // Coordinates are signed layout units from the drawing's origin: the word 0xFFFF
                // is -1, one unit left of it or above it.
                const auto coord = [&](uint32_t at) { return static_cast<int16_t>(Word(s, at)); };
                MoveTo(p->hdc, p->x + LayoutToScreen(coord(6), scaleX),
                       originY + LayoutToScreen(coord(8), scaleY));
                LineTo(p->hdc, p->x + LayoutToScreen(coord(10), scaleX),
                       originY + LayoutToScreen(coord(12), scaleY));
            }
        }
        // The link was copied out before this, since the block may not be read once it is
        // unlocked.
        UnlockBlock(p->heap, segment);
        segment = next;
    }
    SelectObject(p->hdc, oldPen);
    const RECT box = ObjectBox(p, p->screenWidth);
    const RECT& frame = p->es->rcObjectFrame;
    if ((p->es->wMiscFlags & MF_OBJECTFRAME) && frame.left == box.left && frame.top == box.top &&
        View().drawPictureFrame)
        View().drawPictureFrame(p->hdc, p->es);
}

void PaintFieldRun(RunPaint* p) {
    EditState* es = p->es;
    if (p->run->wKind < RK_FIELD || !p->record || p->recordBytes < sizeof(FieldRecord)) return;
    FieldRecord fr;
    std::memcpy(&fr, p->record, sizeof fr);
    MeasureFieldRun(p->doc, es, p->heap, p->ps, p->run->wKind, p->record, p->font, &p->screenWidth,
                    &p->layoutWidth);
    const int32_t lineBottom = LineBottom(p);
    const RECT box = MakeRect(std::max<int32_t>(p->clip.left, p->x), std::max<int32_t>(p->clip.top, p->top),
                              std::min<int64_t>(int64_t{p->x} + p->screenWidth, p->clip.right),
                              std::min<int32_t>(lineBottom, p->clip.bottom));
    const bool visible = fr.fOptions & FO_VISIBLE;
    const bool showHidden = es->wViewFlags & VF_SHOWHIDDENFIELDS;
    // Clears the line behind the field when it is the last run. Each way out below has to call it,
    // or old pixels would stay there.
    auto fillRest = [&] {
        if (p->lastRun) FillCell(p, box.right, p->top, p->clip.right, lineBottom);
    };
    if (box.left >= box.right || box.top >= box.bottom) {
        fillRest();
        return;
    }
    // A hidden field that is not to be shown keeps its measured width and is painted as plain
    // background.
    if (!visible && !showHidden) {
        FillBackground(p->hdc, &box, es, p->brush);
        fillRest();
        return;
    }
    // The rectangle fills the box and outlines it with dots. The text of a hidden field is then
    // drawn without ETO_OPAQUE, which would wipe the outline out.
    if (!visible) {
        const HPEN pen = CreatePen(PS_DOT, 1, 0);
        const HGDIOBJ oldPen = SelectObject(p->hdc, pen);
        const HGDIOBJ oldBrush = SelectObject(p->hdc, p->brush);
        Rectangle(p->hdc, box.left, box.top, box.right, box.bottom);
        SelectObject(p->hdc, oldBrush);
        SelectObject(p->hdc, oldPen);
        DeleteObject(pen);
    }
    // The text shown: the field's name, its value, or its number.
    std::string text;
    // An unlinked field shows its number or its own text; a linked one shows its value, or its own
    // text when field names are switched on. A linked field without a value leaves the text empty.
    const bool linked = fr.fOptions & FO_LINKED;
    const bool names = !linked || (es->wViewFlags & VF_FIELDNAMES);
    if (!linked && (es->wOptionFlags & OF_FIELDNUMBERS)) {
        text = std::to_string(fr.bNumber);
    } else if (names) {
        // The text follows the fixed part of the record. A stored length of 50 with 20 bytes left
        // gives 20; the size test at the top keeps the subtraction from going below zero.
        const uint32_t own = std::min<uint32_t>(fr.wTextLen, p->recordBytes - sizeof fr);
        text.assign(reinterpret_cast<const char*>(p->record + sizeof fr), own);
    } else if (const MemHandle value = FindFieldValue(p->doc, es, p->run->wKind)) {
        if (const auto* v = static_cast<const char*>(LockBlock(p->heap, value))) {
            // The value ends at its first zero byte, at the end of its block or after 65535 bytes.
            // It is copied, so the block can be unlocked before drawing.
            const uint32_t room = LockedBlockBytes(v);
            uint32_t len = 0;
            while (len < room && len < 0xFFFF && v[len]) ++len;
            text.assign(v, len);
            UnlockBlock(p->heap, value);
        }
    }
    // A linked field showing its name stays on one line, whatever its options say of its value.
    const bool multiLine = (fr.fOptions & FO_MULTILINE) && !(linked && (es->wViewFlags & VF_FIELDNAMES));
    const bool rightAligned =
        (fr.fOptions & FO_ALIGNMASK) == 1 && !(linked && !(fr.fOptions & FO_FIXEDWIDTH));
    int32_t x = p->x;
    // With x 100, field width 80 and text width 50 the text starts at 130. Text wider than the
    // field starts left of it and loses its beginning to the clip. Wrapped text gets the alignment
    // as a flag instead.
    if (rightAligned && !multiLine && p->font) {
        int32_t w = 0;
        for (unsigned char ch : text) w += p->font->ScreenHalf.awWidths[ch];
        x += p->screenWidth - w;
    }
    // The attribute comes from the field's record, because a field run keeps its style there and
    // not in the run.
    const int32_t y = Baseline(p, fr.bAttr);
    if (!multiLine) {
        if (visible)
            ExtTextOut(p->hdc, x, y, ETO_CLIPPED | ETO_OPAQUE, &box, text.data(),
                       static_cast<UINT>(text.size()), nullptr);
        else
            DrawGrayText(p->hdc, x, y, ETO_CLIPPED, &box, text.data(), static_cast<int16_t>(text.size()),
                         nullptr);
    } else if (p->font) {
        const TEXTMETRIC& tm = p->font->ScreenHalf.tm;
        // A linked field without a fixed width wraps at no limit; a stored width of 0 means no
        // limit as well. The text length is capped at 32767 to fit the signed 16-bit parameter.
        const int32_t wrap = (fr.fOptions & FO_FIXEDWIDTH) || !linked ? fr.wFixedWidth : 0x7FFFFFFF;
        DrawTextWithMarks(es, p->font, p->screenWidth, wrap ? wrap : 0x7FFFFFFF, p->hdc, x, y,
                          visible ? ETO_CLIPPED | ETO_OPAQUE : ETO_CLIPPED, &box, text.data(),
                          static_cast<int16_t>(std::min<size_t>(text.size(), 0x7FFF)), tm.tmHeight,
                          visible ? 0 : 1, rightAligned ? 1 : 0);
    }
    fillRest();
}

} // namespace kw::rtc
