// The picture attribute messages: size option, displayed size and offset of the picture at the
// caret, in document units.
#include <algorithm>

#include "richtext/engine/services_print.h"
#include "richtext/print/pictures/picture_caret.h"
#include "richtext/store/caret_context.h"
#include "richtext/store/notify.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Each word is 0x8000, or -32768 when read as signed, which sets a missing picture apart from a
// size or offset of 0.
constexpr uint32_t kNoPictureWords = 0x80008000;

// The record keeps sizes as unsigned 16-bit values, so a negative size becomes 0 and a large one
// stays at 65535 instead of wrapping.
uint16_t PictureUnits(int32_t v) {
    return static_cast<uint16_t>(std::clamp(v, 0, 0xFFFF));
}

// The modified flag with its first-change notification, the line's height, the caret context
// and a repaint.
void AfterPictureChange(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                        PageSetup* ps) {
    // Tested before the flag is set below, so the parent hears of the first change and not of
    // later ones while the flag stays set.
    if ((es->wOptionFlags & OF_NOTIFY) && !(es->wStateFlags & SF_MODIFIED))
        NotifyParent(hwnd, VXN_MODIFIED, es);
    es->wStateFlags |= SF_MODIFIED;
    // Has to follow the write of the record and precede the caret context, because it renews the
    // line height and the caret x.
    RemeasurePictureLine(doc, es, heap);
    UpdateCaretContext(hwnd, doc, es, heap, sel, ps, nullptr, 0, 0, 1, 1);
    RefreshPictureView(hwnd, doc, es, heap, sel);
}

} // namespace

// The setters share this pattern: copy the record at the caret, change the copy, write it back,
// then update the view. A result of 0 means that there was no picture or the write failed, and the
// document is not marked as modified.
int16_t SetPictureSizeMode(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                           PageSetup* ps, WPARAM mode) {
    CaretRun run;
    PictureObject p;
    if (!ReadCaretPicture(doc, es, heap, &run, &p)) return 0;
    p.sizeMode = mode;
    if (!WritePicture(heap, run.object, p)) return 0;
    AfterPictureChange(hwnd, doc, es, heap, sel, ps);
    return 1;
}

// The low word of size is the width and the high word the height, both taken as unsigned document
// units.
int16_t SetPictureDimension(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                            PageSetup* ps, LPARAM size) {
    CaretRun run;
    PictureObject p;
    if (!ReadCaretPicture(doc, es, heap, &run, &p)) return 0;
    const PageSetup setup = PageSetupOf(es, ps);
    p.width = PictureUnits(DocumentToPicture(LOWORD(size), HorizontalAxis(setup, es->wUnit)));
    const int32_t h = DocumentToPicture(HIWORD(size), VerticalAxis(setup, es->wUnit));
    // With one part of the height at 0 the other takes all of it, so a picture standing wholly on
    // the baseline or hanging wholly below it stays that way. This also keeps a descent of 0 away
    // from the division below.
    if (p.descent == 0) {
        p.ascent = PictureUnits(h);
    } else if (p.ascent == 0) {
        p.descent = PictureUnits(h);
    } else {
        // The new height keeps the split at the baseline.
        const int32_t r = 1000 * int32_t{p.ascent} / p.descent;
        const int32_t ascent = std::min(r * h / 1000, h);
        p.ascent = PictureUnits(ascent);
        p.descent = PictureUnits(h - ascent);
    }
    if (!WritePicture(heap, run.object, p)) return 0;
    AfterPictureChange(hwnd, doc, es, heap, sel, ps);
    if (es->wMiscFlags & MF_OBJECTFRAME) GetCaretObjectRect(doc, es, heap, ps);
    return 1;
}

int16_t SetPictureOffset(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                         PageSetup* ps, LPARAM offset) {
    CaretRun run;
    PictureObject p;
    if (!ReadCaretPicture(doc, es, heap, &run, &p)) return 0;
    const PageSetup setup = PageSetupOf(es, ps);
    // Offsets are signed, unlike sizes: a word of 0xFFF6 means -10, and a negative offset crops
    // the picture instead of shifting it.
    const auto x = static_cast<int16_t>(LOWORD(offset)), y = static_cast<int16_t>(HIWORD(offset));
    p.offsetX = clamp16(DocumentToPicture(x, HorizontalAxis(setup, es->wUnit)));
    p.offsetY = clamp16(DocumentToPicture(y, VerticalAxis(setup, es->wUnit)));
    if (!WritePicture(heap, run.object, p)) return 0;
    AfterPictureChange(hwnd, doc, es, heap, sel, ps);
    return 1;
}

// Returns -1, not 0, when the caret is on no picture.
int16_t GetPictureSizeMode(HWND, DocContext* doc, EditState* es, MemoryManager* heap) {
    CaretRun run;
    PictureObject p;
    if (!ReadCaretPicture(doc, es, heap, &run, &p)) return -1;
    return static_cast<int16_t>(p.sizeMode);
}

uint32_t GetPictureDimension(HWND, DocContext* doc, EditState* es, MemoryManager* heap) {
    CaretRun run;
    PictureObject p;
    if (!ReadCaretPicture(doc, es, heap, &run, &p)) return kNoPictureWords;
    // No page setup is passed to the getters, so the units come from the engine's own.
    const PageSetup setup = PageSetupOf(es, nullptr);
    const int32_t w = PictureToDocument(p.width, HorizontalAxis(setup, es->wUnit));
    // The height reported is the whole picture, above and below the baseline.
    const int32_t h = PictureToDocument(int32_t{p.ascent} + p.descent, VerticalAxis(setup, es->wUnit));
    return MAKELONG(static_cast<uint16_t>(w), static_cast<uint16_t>(h));
}

uint32_t GetPictureOffset(HWND, DocContext* doc, EditState* es, MemoryManager* heap) {
    CaretRun run;
    PictureObject p;
    if (!ReadCaretPicture(doc, es, heap, &run, &p)) return kNoPictureWords;
    const PageSetup setup = PageSetupOf(es, nullptr);
    const int32_t x = PictureToDocument(p.offsetX, HorizontalAxis(setup, es->wUnit));
    const int32_t y = PictureToDocument(p.offsetY, VerticalAxis(setup, es->wUnit));
    // Negative offsets travel as 16-bit two's complement, so the caller has to read each word as
    // signed.
    return MAKELONG(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
}

} // namespace kw::rtc
