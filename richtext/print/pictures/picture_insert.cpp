// The ways a picture enters a document: BMP and placeable metafile files, bitmap handles,
// METAFILEPICT blocks, DIB and metafile handles, and the undo of a deleted picture. The picture
// record is allocated before the text changes, so a failure leaves the document as it was; a
// DIB or metafile made here for an insertion that fails is freed here.
#include <cstring>

#include "richtext/engine/cut.h"
#include "richtext/engine/scrolling.h"
#include "richtext/engine/services_print.h"
#include "richtext/engine/typing.h"
#include "richtext/engine/undo_list.h"
#include "richtext/print/pictures/dib_routines.h"
#include "richtext/print/pictures/metafile_routines.h"
#include "richtext/print/pictures/picture_caret.h"
#include "richtext/print/pictures/picture_object.h"
#include "richtext/store/caret_context.h"
#include "richtext/store/caret_place.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/notify.h"
#include "richtext/store/store_cursor.h"
#include "richtext/store/utilities.h"

namespace kw::rtc {

using namespace win16;

namespace {

constexpr uint8_t kBlank = 32;

// The list, made on the document's first picture of its kind; absent when it cannot be made.
GArray* PictureList(GArray** slot) {
    if (!*slot) {
        auto* list = static_cast<GArray*>(AllocCHeap(0, 0, sizeof(GArray)));
        if (!list) return nullptr;
        std::memset(list, 0, sizeof *list);
        *slot = GArrayInit(GA_KEY2, 1, 2, list);
    }
    return *slot;
}

void ListPictureHandles(DocContext* doc, const PictureObject& p) {
    if (p.metafile) {
        if (GArray* list = PictureList(&doc->lpMetafileList)) GArrayAdd(&p.metafile, list);
    } else if (p.dib) {
        if (GArray* list = PictureList(&doc->lpDibList)) GArrayAdd(&p.dib, list);
    }
}

// Splits a one-byte run of kind 6 holding the record off the text run at the column.
bool SplitOffPictureRun(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, LineRecord* line,
                        uint16_t column, MemHandle record) {
    uint16_t start = 0, rb = 0, ro = 0;
    LocateTextPos(doc, heap, line, column, &start, &rb, &ro);
    if (ro == 0) return false;
    const uint32_t pos = PackPos(rb, ro);
    if (!SplitRun(hwnd, doc, es, heap, line, pos, static_cast<uint16_t>(column - start))) return false;
    uint32_t picturePos = 0;
    {
        RunCursor runs(heap, doc->hglbRunTable);
        const TextRun* head = runs.At(rb, ro);
        if (!head || head->wNextOffset == 0) return false;
        picturePos = PackPos(head->wNextBlock, head->wNextOffset);
    }
    if (!SplitRun(hwnd, doc, es, heap, line, picturePos, 1)) return false;
    {
        RunCursor runs(heap, doc->hglbRunTable);
        TextRun* picture = runs.At(PosBlock(picturePos), PosOffset(picturePos));
        if (!picture) return false;
        picture->wKind = RK_PICTURE;
        picture->wStyleLen = 1;
        picture->mhObject = record;
    }
    // Empty text runs left on either side go.
    MergeEqualRuns(doc, heap, line, picturePos);
    MergeEqualRuns(doc, heap, line, pos);
    return true;
}

// Code 4 at the caret with its picture run; the caret line's text is padded with blanks when
// the caret stands beyond its end, before the end byte on the document's last line. On failure
// the text and runs are put back.
bool InsertPictureCode(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, MemHandle record) {
    LineRecord* line = LockLineRecord(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset);
    if (!line) return false;
    const uint16_t column = es->wCaretColumn;
    const uint16_t used = line->UsedLen;
    const bool lastLine = es->wCaretLineBlock == 0 && es->wCaretLineOffset == 0;
    const uint16_t textEnd = lastLine && used ? static_cast<uint16_t>(used - 1) : used;
    const uint16_t at = column < textEnd ? column : textEnd;
    const uint16_t blanks = static_cast<uint16_t>(column - at);
    const uint32_t length = uint32_t{used} + blanks + 1;
    const MemHandle text = length <= 0x7FFF ? GrowBlock16(hwnd, doc, heap, line->mhText, length) : 0;
    auto* bytes = text ? static_cast<uint8_t*>(LockBlock(heap, text)) : nullptr;
    if (!bytes) {
        if (text) line->mhText = text;
        UnlockLineRecord(doc, heap, es->wCaretLineBlock);
        return false;
    }
    line->mhText = text;
    std::memmove(bytes + column + 1, bytes + at, used - at);
    std::memset(bytes + at, kBlank, blanks);
    bytes[column] = TC_PICTURE;
    line->UsedLen = static_cast<uint16_t>(length);
    const auto count = static_cast<int16_t>(blanks + 1);
    bool ok = AdjustRunsAfterEdit(hwnd, doc, es, heap, line, at, count, 0) != 0;
    if (ok && !SplitOffPictureRun(hwnd, doc, es, heap, line, column, record)) {
        AdjustRunsAfterEdit(hwnd, doc, es, heap, line, at, static_cast<int16_t>(-count), 0);
        ok = false;
    }
    if (!ok) {
        std::memmove(bytes + at, bytes + column + 1, used - at);
        line->UsedLen = used;
    }
    UnlockBlock(heap, text);
    UnlockLineRecord(doc, heap, es->wCaretLineBlock);
    return ok;
}

// The selection gives way to a new picture: removed (cut when cutting replaces), or only
// cancelled when typing does not replace. False when it stays.
bool ClearSelectionForPicture(const FitContext& w) {
    EditState* es = w.es;
    if (!(es->wStateFlags & SF_SELECTION)) return true;
    if (!w.sel) return false;
    if (!(es->wPaneFlags & PF_TYPEREPLACES)) {
        es->wStateFlags &= ~SF_OBJECTSELECTED;
        SetSelectionActive(es, w.sel, 0);
        RefreshPictureView(w.hwnd, w.doc, es, w.heap, w.sel);
        return true;
    }
    bool refused = false;
    const int16_t done =
        (es->wOptionFlags & OF_SHIFTDELETECUTS) ? CutSelection(w, 1) : DeleteSelection(w, 1, 1, &refused);
    if (w.hwnd && !StillHasBlock(w.hwnd)) return false;
    return done && !refused && !(es->wStateFlags & SF_SELECTION);
}

// The caret paragraph laid out again and the view brought up to date. A reformat that runs out
// of memory leaves the picture in the document: it is reported, not refused, because the caller
// would free the data the document's lists now own.
void LayOutPicture(const FitContext& w, uint32_t oldScrollX, uint32_t oldLine, uint32_t oldCount) {
    EditState* es = w.es;
    const bool laidOut = FinishEdit(w, oldScrollX, oldLine, oldCount) != 0;
    if (w.hwnd && !StillHasBlock(w.hwnd)) return;
    if (!laidOut) {
        NotifyParent(w.hwnd, VXN_OUTOFMEMORY, es);
        if (w.hwnd && !StillHasBlock(w.hwnd)) return;
    }
    if (w.hwnd && (es->wStateFlags & SF_DRAWING)) UpdateVScrollBar(w.hwnd, es);
}

// Steps common to every insertion. The record is complete but for its style. A new picture
// ends the undo history and replaces the selection; the undo of a deleted picture does neither.
int16_t InsertPictureRecord(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                            PageSetup* ps, PictureObject picture, uint16_t advance, bool restoring) {
    if (!doc || !es || !heap || !LineStoreExists(doc, heap)) return 0;
    const FitContext w{hwnd, doc, es, heap, sel, ps};
    const uint32_t oldScrollX = es->dwScrollX, oldLine = es->dwCaretLine, oldCount = es->dwLineCount;
    const MemHandle record = AllocBlock(heap, sizeof(PictureObject));
    if (!record) return 0;
    auto fail = [&] {
        if (!hwnd || StillHasBlock(hwnd)) FreeBlock(heap, record);
        return static_cast<int16_t>(0);
    };
    if (!restoring) {
        auto* undo = static_cast<UndoList*>(doc->lpUndoList);
        UndoListReset(undo);
        if (!ClearSelectionForPicture(w)) return fail();
        // The removal's own undo step would outlive the history the picture ends.
        UndoListReset(undo);
    }
    picture.attributes = es->bCaretAttr;
    picture.colour = es->bCaretColor;
    picture.font = es->wCaretFont;
    if (!WritePicture(heap, record, picture) || !InsertPictureCode(hwnd, doc, es, heap, record))
        return fail();
    ListPictureHandles(doc, picture);
    if ((es->wOptionFlags & OF_NOTIFY) && !(es->wStateFlags & SF_MODIFIED))
        NotifyParent(hwnd, VXN_MODIFIED, es);
    es->wStateFlags |= SF_MODIFIED;
    es->wCaretObject = RK_PICTURE;
    if (advance) es->wCaretColumn = static_cast<uint16_t>(es->wCaretColumn + 1);
    RemeasurePictureLine(doc, es, heap);
    UpdateCaretContext(hwnd, doc, es, heap, sel, ps, nullptr, 0, 0, 1, 0);
    LayOutPicture(w, oldScrollX, oldLine, oldCount);
    return 1;
}

PictureObject NewPicture(uint16_t sizeOption, uint16_t width, uint16_t height, uint16_t naturalWidth,
                         uint16_t naturalHeight) {
    PictureObject p{};
    p.naturalWidth = naturalWidth;
    p.naturalHeight = naturalHeight;
    p.width = width ? width : naturalWidth;
    p.ascent = height ? height : naturalHeight;
    p.sizeMode = sizeOption;
    return p;
}

HDC WindowDC(HWND hwnd, const EditState* es) {
    return es && es->hdcForeign ? es->hdcForeign : GetDC(hwnd);
}
void ReleaseWindowDC(HWND hwnd, const EditState* es, HDC dc) {
    if (dc && !(es && es->hdcForeign)) ReleaseDC(hwnd, dc);
}

} // namespace

int16_t InsertBitmapObject(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                           PageSetup* ps, HGLOBAL dib, uint16_t advance, uint16_t sizeOption, uint16_t width,
                           uint16_t height) {
    BITMAPINFOHEADER h{};
    if (!GetDibBits(dib, &h, nullptr)) return 0;
    if (h.biSizeImage == 0) {
        h.biSizeImage = DibImageBytes(h);
        if (auto* stored = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib))) {
            stored->biSizeImage = h.biSizeImage;
            GlobalUnlock(dib);
        }
    }
    // A top-down DIB gives its height as a negative number.
    const int32_t rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    PictureObject p = NewPicture(sizeOption, width, height, static_cast<uint16_t>(h.biWidth & 0xFFFF),
                                 static_cast<uint16_t>(rows & 0xFFFF));
    p.dib = dib;
    return InsertPictureRecord(hwnd, doc, es, heap, sel, ps, p, advance, false);
}

int16_t InsertMetafileObject(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                             PageSetup* ps, HMETAFILE metafile, uint16_t advance, uint16_t sizeOption,
                             uint16_t width, uint16_t height, uint16_t naturalWidth, uint16_t naturalHeight,
                             const PLACEABLEMETAHEADER* placeable) {
    if (!metafile) return 0;
    if (placeable) {
        HDC dc = WindowDC(hwnd, es);
        PlaceableNaturalSize(dc, *placeable, &naturalWidth, &naturalHeight);
        ReleaseWindowDC(hwnd, es, dc);
    }
    PictureObject p = NewPicture(sizeOption, width, height, naturalWidth, naturalHeight);
    p.metafile = metafile;
    if (placeable) {
        p.bounds[0] = placeable->bbox.left;
        p.bounds[1] = placeable->bbox.top;
        p.bounds[2] = placeable->bbox.right;
        p.bounds[3] = placeable->bbox.bottom;
    }
    return InsertPictureRecord(hwnd, doc, es, heap, sel, ps, p, advance, false);
}

int16_t ReplacePictureObject(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                             PageSetup* ps, const void* pictureRecord, uint16_t fAdvanceCaret) {
    if (!pictureRecord) return 0;
    PictureObject p;
    std::memcpy(&p, pictureRecord, sizeof p);
    return InsertPictureRecord(hwnd, doc, es, heap, sel, ps, p, fAdvanceCaret, true);
}

int16_t InsertPictureFile(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                          PageSetup* ps, const char* fileName, const char* type, uint16_t sizeOption) {
    WaitCursor wait;
    if (!type || lstrcmpi(type, "BMP") != 0) return 0;
    HGLOBAL dib = ReadDibFile(fileName);
    if (!dib) return 0;
    const int16_t done = InsertBitmapObject(hwnd, doc, es, heap, sel, ps, dib, 0, sizeOption, 0, 0);
    if (!done) GlobalFree(dib);
    return done;
}

int16_t InsertMetafileFile(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                           PageSetup* ps, const char* fileName) {
    WaitCursor wait;
    PLACEABLEMETAHEADER header{};
    HMETAFILE metafile = ReadPlaceableMetafile(fileName, &header);
    if (!metafile) return 0;
    const int16_t done = InsertMetafileObject(hwnd, doc, es, heap, sel, ps, metafile, 0, kPictureResizable, 0,
                                              0, 0, 0, &header);
    if (!done) DeleteMetaFile(metafile);
    return done;
}

int16_t InsertBitmapHandle(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                           PageSetup* ps, HBITMAP bitmap, uint16_t advance, uint16_t sizeOption,
                           uint16_t width, uint16_t height) {
    HGLOBAL dib = BitmapToDib(bitmap);
    if (!dib) return 0;
    const int16_t done =
        InsertBitmapObject(hwnd, doc, es, heap, sel, ps, dib, advance, sizeOption, width, height);
    if (!done) GlobalFree(dib);
    return done;
}

int16_t InsertMetafileHandle(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                             PageSetup* ps, HGLOBAL metafilePict, uint16_t advance) {
    if (!metafilePict || GlobalSize(metafilePict) < sizeof(METAFILEPICT)) return 0;
    const auto* locked = static_cast<const METAFILEPICT*>(GlobalLock(metafilePict));
    if (!locked) return 0;
    const METAFILEPICT pict = *locked;
    GlobalUnlock(metafilePict);
    HMETAFILE copy = CopyMetaFile(pict.hMF, nullptr);
    if (!copy) return 0;
    uint16_t w = 0, h = 0;
    HDC dc = WindowDC(hwnd, es);
    const uint16_t sizeOption = MetafilePictNaturalSize(dc, pict, &w, &h);
    ReleaseWindowDC(hwnd, es, dc);
    const int16_t done =
        InsertMetafileObject(hwnd, doc, es, heap, sel, ps, copy, advance, sizeOption, 0, 0, w, h, nullptr);
    if (!done) DeleteMetaFile(copy);
    return done;
}

} // namespace kw::rtc
