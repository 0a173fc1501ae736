/*
 * Keeps a document's distinct fonts as a growable global array of keys (face atom, size, style),
 * each key naming a heap block with a printer half and a screen half. FindOrAddFont looks a key up
 * first and, for a new font, appends it with AppendEntry and then fills its block with
 * BuildFontEntry or DeriveFontEntry. The array stays locked in lpEntries between growths, and
 * wArrayHolds keeps it from growing while someone points into it. fMeasure is a shared switch: it
 * is 0 while entries are being built or recalculated, and at 1 locking an entry also fills in
 * halves whose fValid is 0.
 */
#include "richtext/store/font_table.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "richtext/store/engine_block.h"
#include "richtext/store/font_devices.h"
#include "richtext/store/line_store.h"
#include "richtext/store/module_data.h"
#include "richtext/store/notify.h"

namespace kw::rtc {

using namespace win16;

namespace {

// The installed font maker, held in a function-local static. It stays null until SetFontService is
// called, and FontServiceCreate takes null to mean CreateFontIndirect.
FontServiceProc& Service() {
    static FontServiceProc proc = nullptr;
    return proc;
}

constexpr UINT kArrayFlags = GMEM_MOVEABLE;

void ReleaseAtom(ATOM atom) {
    if (atom) DeleteAtom(atom);
}

// The array's own lock, taken while it exists and dropped only to grow or free it.
FontTableEntry* HoldArray(FontTable* t) {
    // Locks at most once: a non-null lpEntries means the lock is already held, so repeated calls
    // add no lock counts that ReleaseArray would have to match.
    if (!t->lpEntries && t->hglbEntries) t->lpEntries = static_cast<FontTableEntry*>(GlobalLock(t->hglbEntries));
    return t->lpEntries;
}

void ReleaseArray(FontTable* t) {
    if (t->lpEntries) GlobalUnlock(t->hglbEntries);
    t->lpEntries = nullptr;
}

// Grows the array by one entry and fills it; the atom reference passes to the entry, or is
// released when the entry cannot be made.
int16_t AppendEntry(FontTable* t, ATOM atom, int16_t size, uint8_t style) {
    // 6553 entries of 10 bytes take 65530 bytes, the most that 16-bit offsets reach. With a hold
    // counted, growing could move the array and leave the holder's key pointers dangling, so the
    // request is refused instead.
    if (t->wCount >= kMaxFontEntries || t->wArrayHolds) {
        ReleaseAtom(atom);
        return -1;
    }
    const DWORD bytes = static_cast<DWORD>(t->wCount + 1) * sizeof(FontTableEntry);
    // The standing lock must go before GlobalReAlloc, since a locked block cannot be moved to a
    // larger place. From here until HoldArray below, lpEntries is null.
    ReleaseArray(t);
    const HGLOBAL grown =
        t->hglbEntries ? GlobalReAlloc(t->hglbEntries, bytes, kArrayFlags) : GlobalAlloc(kArrayFlags, bytes);
    // A failed GlobalReAlloc leaves the old block intact, so the old handle is kept and locked
    // again below. The table then still has its earlier entries.
    if (grown) t->hglbEntries = grown;
    FontTableEntry* entries = HoldArray(t);
    if (!grown || !entries) {
        ReleaseAtom(atom);
        return -1;
    }
    const MemHandle mh = AllocBlock(t->lpHeap, sizeof(FontEntry));
    auto* fe = mh ? static_cast<FontEntry*>(LockBlock(t->lpHeap, mh)) : nullptr;
    if (!fe) {
        if (mh) FreeBlock(t->lpHeap, mh);
        ReleaseAtom(atom);
        return -1;
    }
    // Zeroing sets fValid to 0 in both halves, which marks them as still to be measured.
    std::memset(fe, 0, sizeof *fe);
    UnlockBlock(t->lpHeap, mh);
    // The key is stored before wCount counts it, and the post-increment returns the old count as
    // the new index: with 3 entries present, the new font becomes index 3.
    entries[t->wCount] = FontTableEntry{size, atom, style, 0, mh};
    return static_cast<int16_t>(t->wCount++);
}

int16_t FindEntry(FontTable* t, ATOM atom, int16_t size, uint8_t style) {
    // Atom 0 means the face name is not in the atom table. No entry can then carry it, because
    // entries are appended with a non-zero atom.
    if (!atom || !t->hglbEntries) return kFontNotFound;
    const auto* entries = static_cast<const FontTableEntry*>(GlobalLock(t->hglbEntries));
    if (!entries) return kFontNotFound;
    int16_t found = kFontNotFound;
    for (uint16_t i = 0; i < t->wCount; ++i) {
        if (entries[i].wFaceAtom == atom && entries[i].nSize == size && entries[i].bStyle == style) {
            found = static_cast<int16_t>(i);
            break;
        }
    }
    GlobalUnlock(t->hglbEntries);
    return found;
}

// Superscript and subscript have no counterpart in a LOGFONT. They still count in the key, so a
// superscript font is a separate entry from the plain one.
void ApplyStyleBits(LOGFONT& lf, uint8_t style) {
    lf.lfItalic = (style & FS_ITALIC) ? 1 : 0;
    lf.lfUnderline = (style & FS_UNDERLINE) ? 1 : 0;
    lf.lfStrikeOut = (style & FS_STRIKEOUT) ? 1 : 0;
    lf.lfWeight = (style & FS_BOLD) ? FW_BOLD : FW_NORMAL;
}

// The entry n's key, read from the locked array.
FontTableEntry KeyOf(FontTable* t, uint16_t n) {
    // Returned by value, so the key outlives the lock. An index past the table or a failed lock
    // gives a key of zeros, whose atom 0 FindEntry rejects.
    FontTableEntry key{};
    if (auto* entries = static_cast<const FontTableEntry*>(GlobalLock(t->hglbEntries))) {
        if (n < t->wCount) key = entries[n];
        GlobalUnlock(t->hglbEntries);
    }
    return key;
}

// Locks the block without measuring invalid halves, for callers that are about to fill or
// recompute them.
FontEntry* LockRaw(FontTable* t, const FontTableEntry& key) {
    return key.mhFontEntry ? static_cast<FontEntry*>(LockBlock(t->lpHeap, key.mhFontEntry)) : nullptr;
}

// Realises the font on the printer first, corrects the height to what the printer really gave, and
// derives the screen half from that result. With no printer, the screen device measures both
// halves. The caller has the entry locked.
void BuildFontEntry(FontTable* t, int16_t size, FontEntry* e, const FontRecord* record, uint16_t modeWord) {
    ScreenDevice screen(t);
    t->fMeasure = 0;
    SelectedFont system(screen.hdc(), GetStockObject(SYSTEM_FONT));
    const HDC ic = PrinterIC(t);
    // The size mode is the low four bits of the word; the higher bits play no part here.
    const uint16_t mode = modeWord & 0x0F;
    LOGFONT p = record->lf;
    LOGFONT s = record->lf;
    const int sd = DeviceDpi(screen.hdc());
    int32_t h = record->lf.lfHeight;
    if (ic) {
        const int pd = DeviceDpi(ic);
        // Heights end up negative because GDI reads a negative lfHeight as character height
        // without internal leading, and a positive one as cell height. In quarter-point mode a
        // height of 48 at 300 dpi becomes -50.
        p.lfHeight = mode == kSizeScreenPixels    ? ScreenToPrinterHeight(h, sd, pd)
                     : mode == kSizePrinterPixels ? static_cast<int16_t>(-std::abs(h))
                                                  : static_cast<int16_t>(-SizeToHeight(h, pd));
        e->PrinterHalf.lf = p;
        SelectedFont font(ic, CheckGdiResources(t, &p), true);
        // If the mapper answered a TrueType request with another face, the same request is tried
        // with stroke precision. The second font replaces the first only when it yields the face
        // asked for; p and s then both carry the new precision, so the screen request follows.
        if (p.lfCharSet == DEFAULT_CHARSET && p.lfQuality == DRAFT_QUALITY &&
            p.lfOutPrecision == OUT_TT_PRECIS) {
            char face[LF_FACESIZE + 1] = {};
            GetTextFace(ic, LF_FACESIZE, face);
            if (lstrcmp(face, p.lfFaceName) != 0) {
                LOGFONT stroke = p;
                stroke.lfOutPrecision = OUT_STROKE_PRECIS;
                SelectedFont copy(ic, FontServiceCreate(&stroke), true);
                GetTextFace(ic, LF_FACESIZE, face);
                if (copy.font() && lstrcmp(face, p.lfFaceName) == 0) {
                    font.Replace(copy.Release());
                    p.lfOutPrecision = s.lfOutPrecision = OUT_STROKE_PRECIS;
                }
            }
        }
        TEXTMETRIC tm{};
        GetTextMetrics(ic, &tm);
        // For an exact match, cell height less character height equals the internal leading. Asked
        // for -50, a printer may realise a cell of 56 with leading 8: 6 differs from 8, so the
        // height becomes 8 - 56 = -48 and the font is made again at that height.
        if (tm.tmHeight - std::abs(p.lfHeight) != tm.tmInternalLeading) {
            p.lfHeight = static_cast<int16_t>(tm.tmInternalLeading - tm.tmHeight);
            // Puts the realised height back into the unit of the size mode, because the screen
            // height below is computed from h.
            h = mode == kSizeScreenPixels    ? PrinterToScreenHeight(p.lfHeight, sd, pd)
                : mode == kSizePrinterPixels ? p.lfHeight
                                             : FontHeightToSize(ic, p.lfHeight);
            e->PrinterHalf.lf = p;
            font.Replace(CheckGdiResources(t, &p));
        }
        MeasureFontHalf(ic, &e->PrinterHalf, false);
        p.lfHeight = mode == kSizeScreenPixels    ? static_cast<int16_t>(-std::abs(h))
                     : mode == kSizePrinterPixels ? static_cast<int16_t>(-PrinterToScreenHeight(h, sd, pd))
                                                  : static_cast<int16_t>(-SizeToHeight(h, sd));
        if (mode != kSizeScreenPixels) s.lfHeight = p.lfHeight;
        // Takes over the face the printer really selected. PrinterHalf.lf was stored earlier and
        // keeps the requested name; the realised one goes to the screen half below.
        GetTextFace(ic, LF_FACESIZE, p.lfFaceName);
    } else {
        // Without a printer the entry's own size stands; a record from WM_SETFONT has none.
        p.lfHeight = s.lfHeight = static_cast<int16_t>(-SizeToHeight(size, sd));
        e->PrinterHalf.lf = p;
        SelectedFont font(screen.hdc(), CheckGdiResources(t, &p), true);
        MeasureFontHalf(screen.hdc(), &e->PrinterHalf, false);
        GetTextFace(screen.hdc(), LF_FACESIZE, p.lfFaceName);
    }
    // Without VF_SCREENFONTS the screen imitates the printer, with its realised face and height.
    // With it, the screen half keeps the requested face, and a height given in screen pixels stays
    // as the caller passed it. fScreenFont then tells RecalcFontTable and CompleteEntry to leave
    // that height alone.
    if (!(t->lpEditState->wViewFlags & VF_SCREENFONTS)) {
        p.lfHeight = static_cast<int16_t>(-std::abs(p.lfHeight));
        e->ScreenHalf.lf = p;
        ConvertScreenPitch(e);
        e->fScreenFont = 0;
    } else {
        e->ScreenHalf.lf = s;
        e->fScreenFont = mode == kSizeScreenPixels ? 1 : 0;
    }
    {
        SelectedFont font(screen.hdc(), CheckGdiResources(t, &e->ScreenHalf.lf), true);
        MeasureFontHalf(screen.hdc(), &e->ScreenHalf, true);
    }
    t->fMeasure = 1;
}

// Makes a style variant of an entry that is already built: face and height are copied from both
// source halves and only the style bits change, so the printer's height correction is not
// repeated.
void DeriveFontEntry(FontTable* t, const FontEntry* src, FontEntry* dst, uint8_t style) {
    t->fMeasure = 0;
    dst->PrinterHalf.lf = src->PrinterHalf.lf;
    ApplyStyleBits(dst->PrinterHalf.lf, style);
    if (dst->PrinterHalf.lf.lfHeight > 0)
        dst->PrinterHalf.lf.lfHeight = static_cast<int16_t>(-dst->PrinterHalf.lf.lfHeight);
    // With no printer the printer half is left unmeasured. In a fresh entry its fValid is still 0,
    // so a later lock with fMeasure set computes it.
    if (const HDC ic = PrinterIC(t)) {
        SelectedFont font(ic, CheckGdiResources(t, &dst->PrinterHalf.lf), true);
        MeasureFontHalf(ic, &dst->PrinterHalf, false);
    }
    dst->ScreenHalf.lf = src->ScreenHalf.lf;
    ApplyStyleBits(dst->ScreenHalf.lf, style);
    {
        ScreenDevice screen(t);
        SelectedFont system(screen.hdc(), GetStockObject(SYSTEM_FONT));
        SelectedFont font(screen.hdc(), CheckGdiResources(t, &dst->ScreenHalf.lf), true);
        MeasureFontHalf(screen.hdc(), &dst->ScreenHalf, true);
    }
    t->fMeasure = 1;
}

} // namespace

// Passing null returns to CreateFontIndirect. Fonts already made are not touched.
void SetFontService(FontServiceProc proc) {
    Service() = proc;
}

HFONT FontServiceCreate(const LOGFONT* lf) {
    return Service() ? Service()(lf) : CreateFontIndirect(lf);
}

int16_t SizeToHeight(int32_t size, int32_t dpi) {
    // Quarter points to pixels is size / 4 * dpi / 72, computed in tenths with the fraction
    // dropped: 48 at 96 dpi gives 16, and 44 gives 14 although the exact value is 14.67. The sign
    // is ignored and the result is not negative, so callers negate it for lfHeight.
    return static_cast<int16_t>(((std::abs(size) * dpi * 10) / 4 + 5) / 72 / 10);
}

int16_t HeightToSizeAt(int32_t height, int32_t dpi) {
    if (dpi <= 0) return 0;
    // Works in hundredths of a point and rounds to whole points, upwards from 38 hundredths, which
    // makes up for the fraction SizeToHeight drops. At 96 dpi a height of 14 is 1050, so 10 points
    // and 50 over become 11 points, returned as 44.
    const int32_t q = std::abs(height) * 7200 / dpi;
    return static_cast<int16_t>(4 * (q / 100 + (q % 100 >= 38 ? 1 : 0)));
}

int16_t FontHeightToSize(HDC hdc, int32_t height) {
    return HeightToSizeAt(height, DeviceDpi(hdc));
}

// Gives a positive height, unlike its counterpart below: 50 pixels at 300 dpi become 16 at 96 dpi.
// A printer resolution of 0 or less returns the height unscaled.
int16_t PrinterToScreenHeight(int32_t h, int32_t dpiScreen, int32_t dpiPrinter) {
    if (dpiPrinter <= 0) return static_cast<int16_t>(std::abs(h));
    return static_cast<int16_t>(((std::abs(h) * dpiScreen * 10 + 5) / dpiPrinter) / 10);
}

// Gives a negative height, ready for lfHeight: 16 pixels at 96 dpi become -50 at 300 dpi.
int16_t ScreenToPrinterHeight(int32_t h, int32_t dpiScreen, int32_t dpiPrinter) {
    if (dpiScreen <= 0) return static_cast<int16_t>(-std::abs(h));
    return static_cast<int16_t>(-(((std::abs(h) * dpiPrinter * 10 + 5) / dpiScreen) / 10));
}

// Overwrites the table without releasing anything it held, so it is meant for fresh storage or a
// table already freed.
FontTable* InitFontTable(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                         uint16_t wInitialCount, FontTable* table) {
    *table = FontTable{};
    table->lpDocContext = doc;
    table->lpEditState = es;
    table->lpHeap = heap;
    table->hwnd = hwnd;
    table->fMeasure = 1;
    if (wInitialCount) {
        // The block is not zero-filled, so the caller that asks for initial entries must fill them
        // before anything reads them. If the allocation or lock fails, the count stays 0.
        table->hglbEntries =
            GlobalAlloc(kArrayFlags, static_cast<DWORD>(wInitialCount) * sizeof(FontTableEntry));
        table->wCount = HoldArray(table) ? wInitialCount : 0;
    }
    return table;
}

void FreeFontTable(FontTable* table) {
    if (!table) return;
    // Comes before the early return so that handed-out fonts are released even when no array was
    // ever allocated.
    ReleaseHandedOutFonts(table);
    if (!table->hglbEntries) return;
    if (auto* entries = static_cast<FontTableEntry*>(GlobalLock(table->hglbEntries))) {
        table->fMeasure = 0;
        // Each entry owns one atom reference, taken with AddAtom when it was appended. The
        // FontEntry blocks themselves belong to the heap and are not freed here.
        for (uint16_t i = 0; i < table->wCount; ++i) ReleaseAtom(entries[i].wFaceAtom);
        GlobalUnlock(table->hglbEntries);
    }
    // Drops the standing lock as well; the GlobalUnlock above matched only the local GlobalLock.
    ReleaseArray(table);
    GlobalFree(table->hglbEntries);
    table->hglbEntries = 0;
    table->wCount = 0;
}

namespace {

bool EntryComplete(const FontEntry* e) {
    return e->PrinterHalf.fValid && e->ScreenHalf.fValid;
}

// Measures the halves of a locked entry that a change of device or font marked invalid.
void CompleteEntry(FontTable* table, const FontTableEntry& key, FontEntry* e) {
    // The printer half comes first because the screen half is worked out from PrinterHalf.lf.
    if (!e->PrinterHalf.fValid) {
        ComputePrinterHalf(table, key.nSize, e, true);
        e->PrinterHalf.fValid = 1;
    }
    if (!e->ScreenHalf.fValid) {
        // The font is made only to learn whether it can be created, and is deleted at once. If it
        // cannot, the pitch conversion is skipped.
        if (HFONT probe = CheckGdiResources(table, &e->PrinterHalf.lf)) {
            if (!e->fScreenFont) ConvertScreenPitch(e);
            DeleteObject(probe);
        }
        if (!e->fScreenFont) {
            ScreenDevice screen(table);
            e->ScreenHalf.lf.lfHeight =
                static_cast<int16_t>(-SizeToHeight(key.nSize, DeviceDpi(screen.hdc())));
        }
        MeasureScreenHalf(table, e, true);
        e->ScreenHalf.fValid = 1;
    }
}

// The entry locked to read: its segment stays as clean as it was unless a half is measured first.
const FontEntry* LockFontEntryToRead(FontTable* table, uint16_t n) {
    const FontTableEntry& key = table->lpEntries[n];
    if (!key.mhFontEntry) return nullptr;
    auto* e = static_cast<FontEntry*>(const_cast<void*>(LockBlockToRead(table->lpHeap, key.mhFontEntry)));
    if (!e || !table->fMeasure || EntryComplete(e)) return e;
    // The block was locked for reading, so it must be marked written before CompleteEntry changes
    // it, or the new measurements could be lost when its segment leaves memory.
    MarkBlockWritten(table->lpHeap, key.mhFontEntry);
    CompleteEntry(table, key, e);
    return e;
}

} // namespace

// The index is used unchecked and lpEntries must be non-null. While fMeasure is 0 the entry comes
// back as it stands, with invalid halves left invalid.
FontEntry* LockFontEntry(FontTable* table, uint16_t n) {
    const FontTableEntry& key = table->lpEntries[n];
    FontEntry* e = LockRaw(table, key);
    if (e && table->fMeasure) CompleteEntry(table, key, e);
    return e;
}

// With a record, finds or builds the font it describes. With a null record, finds or derives the
// caret font's face and size in the style bStyle. The record may be changed: its face name is
// terminated, and filled in when empty.
int16_t FindOrAddFont(FontRecord* record, uint8_t bStyle, uint16_t wSizeMode, FontTable* table) {
    if (!table) return -1;
    table->fMeasure = 0;
    int16_t index = -1;
    std::unique_ptr<WaitCursor> wait;
    if (record) {
        const uint16_t mode = wSizeMode & 0x0F;
        int16_t size = record->nSize;
        // A non-zero nSize is used as the key as it is. Otherwise the size comes from lfHeight:
        // -16 in screen pixels at 96 dpi gives 48, while in quarter-point mode 48 is simply taken
        // over.
        if (size == 0) {
            if (mode == kSizeScreenPixels) {
                ScreenDevice screen(table);
                size = FontHeightToSize(screen.hdc(), record->lf.lfHeight);
            } else if (mode == kSizePrinterPixels) {
                const HDC ic = PrinterIC(table);
                ScreenDevice screen(table);
                size = FontHeightToSize(ic ? ic : screen.hdc(), record->lf.lfHeight);
            } else {
                size = static_cast<int16_t>(std::abs(record->lf.lfHeight));
            }
        }
        // Outside records need not end their face name.
        record->lf.lfFaceName[LF_FACESIZE - 1] = 0;
        // An empty face name means the face at the caret. In an empty table there is none to
        // borrow, so the name stays empty, no atom is made and the result is -1.
        if (!record->lf.lfFaceName[0] && table->wCount) {
            const FontTableEntry caret =
                KeyOf(table, CheckedFontIndex(table, table->lpEditState->wCaretFont));
            GetAtomName(caret.wFaceAtom, record->lf.lfFaceName, LF_FACESIZE);
        }
        // FindAtom takes no reference, so finding an existing font leaves the atom counts alone.
        // AddAtom is called only for a new entry, and AppendEntry releases that reference if it
        // fails.
        index = FindEntry(table, FindAtom(record->lf.lfFaceName), size, bStyle);
        if (index == kFontNotFound) {
            const ATOM atom = record->lf.lfFaceName[0] ? AddAtom(record->lf.lfFaceName) : 0;
            index = atom ? AppendEntry(table, atom, size, bStyle) : -1;
            if (index >= 0) {
                wait = std::make_unique<WaitCursor>();
                // The hold starts after AppendEntry, which refuses to grow a held array, and keeps
                // the entry in place while the devices are being measured.
                LockedArray array(table);
                FontEntry* e = array ? LockRaw(table, table->lpEntries[index]) : nullptr;
                if (e) {
                    BuildFontEntry(table, size, e, record, wSizeMode);
                    UnlockBlock(table->lpHeap, table->lpEntries[index].mhFontEntry);
                } else {
                    index = -1;
                }
            }
        }
    } else if (table->wCount) {
        const uint16_t caretIndex = CheckedFontIndex(table, table->lpEditState->wCaretFont);
        const FontTableEntry caret = KeyOf(table, caretIndex);
        index = FindEntry(table, caret.wFaceAtom, caret.nSize, bStyle);
        if (index == kFontNotFound) {
            char face[LF_FACESIZE] = {};
            // The new entry needs a reference of its own even though the face is the same, since
            // FreeFontTable releases one for each entry.
            const ATOM atom = GetAtomName(caret.wFaceAtom, face, sizeof face) ? AddAtom(face) : 0;
            index = atom ? AppendEntry(table, atom, caret.nSize, bStyle) : -1;
            if (index >= 0) {
                wait = std::make_unique<WaitCursor>();
                LockedArray array(table);
                FontEntry* src = array ? LockRaw(table, table->lpEntries[caretIndex]) : nullptr;
                FontEntry* dst = src ? LockRaw(table, table->lpEntries[index]) : nullptr;
                if (dst) DeriveFontEntry(table, src, dst, bStyle);
                if (dst) UnlockBlock(table->lpHeap, table->lpEntries[index].mhFontEntry);
                if (src) UnlockBlock(table->lpHeap, table->lpEntries[caretIndex].mhFontEntry);
                if (!dst) index = -1;
            }
        }
    }
    wait.reset();
    table->fMeasure = 1;
    // Folds kFontNotFound and other negative values into the single failure value -1.
    return index < 0 ? -1 : index;
}

// Builds the entry anew under its existing key: size, face atom and style in the array do not
// change, so indices stored in runs stay good. The caller must hold the array and pass a valid
// index.
void RebuildFontEntry(FontTable* t, uint16_t n, const FontRecord* record, uint16_t modeWord) {
    const FontTableEntry& key = t->lpEntries[n];
    if (FontEntry* e = LockRaw(t, key)) {
        BuildFontEntry(t, key.nSize, e, record, modeWord);
        UnlockBlock(t->lpHeap, key.mhFontEntry);
    }
}

// Returns a mask of the differing parts: the same face with another size and style gives 0x02 |
// 0x04 = 0x06. A missing table or failed lock also gives 0, so 0 does not prove the fonts equal.
// Indices past the table compare as font 0.
uint16_t CompareFontEntries(FontTable* table, uint16_t a, uint16_t b) {
    if (!table || !table->hglbEntries || a == b) return 0;
    const auto* entries = static_cast<const FontTableEntry*>(GlobalLock(table->hglbEntries));
    if (!entries) return 0;
    const FontTableEntry& x = entries[CheckedFontIndex(table, a)];
    const FontTableEntry& y = entries[CheckedFontIndex(table, b)];
    uint16_t mask = 0;
    if (x.wFaceAtom != y.wFaceAtom) mask |= FC_FACE;
    if (x.nSize != y.nSize) mask |= FC_SIZE;
    if (x.bStyle != y.bStyle) mask |= FC_STYLE;
    GlobalUnlock(table->hglbEntries);
    return mask;
}

int16_t RecalcFontTable(FontTable* table) {
    if (!table || table->wCount == 0) return 0;
    LockedArray array(table);
    if (!array) return 0;
    ScreenDevice screen(table);
    SelectedFont system(screen.hdc(), GetStockObject(SYSTEM_FONT));
    table->fMeasure = 0;
    for (uint16_t i = 0; i < table->wCount; ++i) {
        const FontTableEntry key = table->lpEntries[i];
        FontEntry* e = LockRaw(table, key);
        if (!e) continue;
        // The printer half is renewed before the screen half that is derived from it. Entries with
        // fScreenFont set keep their screen half, as their height was given in screen pixels.
        ComputePrinterHalf(table, key.nSize, e, false);
        if (!e->fScreenFont) {
            ConvertScreenPitch(e);
            e->ScreenHalf.lf.lfHeight =
                static_cast<int16_t>(-SizeToHeight(key.nSize, DeviceDpi(screen.hdc())));
            MeasureScreenHalf(table, e, false);
        }
        UnlockBlock(table->lpHeap, key.mhFontEntry);
    }
    table->fMeasure = 1;
    return 1;
}

// Renews only the screen halves, those with fScreenFont included, and leaves the printer halves as
// they are.
int16_t RemeasureScreenFonts(FontTable* table) {
    if (!table || table->wCount == 0) return 0;
    LockedArray array(table);
    if (!array) return 0;
    table->fMeasure = 0;
    for (uint16_t i = 0; i < table->wCount; ++i) {
        const FontTableEntry key = table->lpEntries[i];
        if (FontEntry* e = LockRaw(table, key)) {
            MeasureScreenHalf(table, e, false);
            UnlockBlock(table->lpHeap, key.mhFontEntry);
        }
    }
    table->fMeasure = 1;
    return 1;
}

// Besides checking resources, this creates the font: the caller owns the returned handle and must
// delete it. Low resources lead to a notification, not to a refusal.
HFONT CheckGdiResources(FontTable* table, const LOGFONT* lf) {
    constexpr UINT kGdiResources = 1;
    // Stands for an unknown percentage. Being above 25 it counts as plentiful, so a failed query
    // raises no notification.
    uint16_t percent = 0xFFFF;
    const DWORD version = GetVersion();
    const BYTE major = LOBYTE(LOWORD(version));
    const BYTE minor = HIBYTE(LOWORD(version));
    if (major < 3 || minor < 10) {
        using HeapSpaces = DWORD (*)(HMODULE);
        if (auto proc =
                reinterpret_cast<HeapSpaces>(GetProcAddress(GetModuleHandle("KERNEL"), "GETHEAPSPACES"))) {
            const DWORD spaces = proc(GetModuleHandle("GDI"));
            // The low word is the free space and the high word the total: 12000 of 60000 gives 20
            // percent. A total of 0 leaves the percentage unknown.
            const DWORD total = HIWORD(spaces);
            if (total) percent = static_cast<uint16_t>(static_cast<DWORD>(LOWORD(spaces)) * 100 / total);
        }
    } else {
        percent = static_cast<uint16_t>(GetFreeSystemResources(kGdiResources));
    }
    if (table && table->lpEditState) {
        EditState* es = table->lpEditState;
        // The parent hears only of new lows: readings of 20, 22 and 18 notify at 20 and 18. A
        // reading of 25 or more resets the minimum, so the next shortage is reported again.
        if (percent >= 25) {
            es->wGdiMinPercent = 0xFFFF;
        } else if (percent < es->wGdiMinPercent) {
            es->wGdiMinPercent = percent;
            NotifyParent(table->hwnd, VXN_GDILOW, es, percent);
        }
    }
    return FontServiceCreate(lf);
}

int ENUMFUNCFONTSX(const LOGFONT*, const TEXTMETRIC*, int fontType, LPARAM data) {
    if (data) *reinterpret_cast<uint16_t*>(data) = static_cast<uint16_t>(fontType & DEVICE_FONTTYPE);
    // Returning 0 ends the enumeration, so the first font reported decides the answer.
    return 0;
}

// Non-zero when the first font enumerated for the face is a device font. It is 0 for other fonts,
// for a face with no match and when the callback thunk cannot be made.
int16_t EnumFontsDriver(HDC hdc, const char* face) {
    uint16_t kind = 0;
    const FARPROC proc =
        MakeProcInstance(reinterpret_cast<FARPROC>(&ENUMFUNCFONTSX), EngineModule().hInstance);
    if (!proc) return 0;
    EnumFonts(hdc, face, reinterpret_cast<FONTENUMPROC>(proc), reinterpret_cast<LPARAM>(&kind));
    FreeProcInstance(proc);
    return static_cast<int16_t>(kind);
}

FontTable* FontTableOf(DocContext* doc) {
    return doc ? static_cast<FontTable*>(doc->lpFontTable) : nullptr;
}

uint16_t RunFontMetrics(DocContext* doc, MemoryManager* heap, const TextRun* run, uint8_t c,
                        int16_t fScreen) {
    if (!run) return 0;
    uint16_t font = run->wFont;
    if (IsObjectKind(run->wKind)) {
        const auto* rec =
            run->mhObject ? static_cast<const uint8_t*>(LockBlock(heap, run->mhObject)) : nullptr;
        if (!rec) return 0;
        // Objects carry their own font index in bytes 2 and 3 of their record, low byte first:
        // 0x05 and 0x01 read as 0x0105, or 261.
        font = static_cast<uint16_t>(rec[2] | (rec[3] << 8));
        UnlockBlock(heap, run->mhObject);
    }
    FontTable* table = FontTableOf(doc);
    LockedFontEntry e(table, CheckedFontIndex(table, font));
    if (!e) return 0;
    return fScreen ? e->ScreenHalf.awWidths[c] : e->PrinterHalf.awWidths[c];
}

// Gives the inline constructor in the header a way to reach LockFontEntryToRead, which is local to
// this source.
const FontEntry* LockedFontEntry::LockThroughTable(FontTable* table, uint16_t index) {
    return LockFontEntryToRead(table, index);
}

FontEntry* LockedFontEntry::ToWrite() const {
    if (!entry_) return nullptr;
    // Marks the block before the caller writes to it. The pointer returned shares this object's
    // lock, so it must not be used after the object is destroyed.
    MarkBlockWritten(table_->lpHeap, key_->mhFontEntry);
    return const_cast<FontEntry*>(entry_);
}

} // namespace kw::rtc
