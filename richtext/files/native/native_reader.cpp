// The native reader: records are read whole into a buffer and checked against their length
// before any field of them is used; large picture and sub-document data go straight into their
// blocks, whose chains may not pass what was allocated for them.
#include "richtext/files/native/native_reader.h"

#include "richtext/files/native/native_reader_state.h"

#include <cstddef>

namespace kw::rtc {

namespace native_read {

// Drops line flags that files of a given version did not use reliably, working on the caller's
// copy. LineRecordData runs it before the flags are stored, so the ruler, paragraph-data and
// page-count steps after it see the corrected bits.
void Reader::CorrectFlags(uint16_t* flags) const {
    const uint32_t v = version;
    auto clear = [flags](uint16_t bits) { *flags = static_cast<uint16_t>(*flags & ~bits); };
    if (legacyLineTag == NREC_OLDLINE) {
        if (B(v) < 0x04 || (B(v) == 0x04 && Lo() < 0x65)) clear(LF_HIDDEN);
        if (B(v) < 0x05) clear(LF_FORCEDPAGEEND);
        if (B(v) < 0x0C || (B(v) == 0x0C && Lo() == 0x20)) clear(LF_PROTECTED);
    }
    if (legacyLineTag) {
        // These bits go for every legacy line tag, whatever the version, and the return below
        // keeps the later version tests away from legacy lines.
        clear(LF_PARADATA | LF_NOPRINT | 0x0040);
        if (*flags & LF_HARDEND) clear(LF_SOFTEND);
        return;
    }
    if (Hi(v) == 1 && B(v) < 0x19) clear(LF_NOPRINT);
    if (ShortPicture() && (*flags & LF_HARDEND)) clear(LF_SOFTEND);
    if (Hi(v) < 2 || (Hi(v) == 2 && B(v) < 0x01)) clear(LF_PARADATA);
}

// Takes the page layout twice: as stored, in document units, and converted to layout dots. An
// insertion ignores the record, so the receiving document keeps its own page.
bool Reader::PageRecord() {
    if (insert) return true;
    NativePage page{};
    if (!Take(data, 0, &page)) return false;
    es->wLeftMarginDoc = page.wLeftMargin;
    es->wTopMarginDoc = page.wTopMargin;
    es->wTextWidthDoc = page.wTextWidth;
    es->wTextHeightDoc = page.wPageHeight;
    es->wDefTabDoc = page.wDefTab;
    // Document units become dots as value times resolution divided by wUnit: 1270 units with wUnit
    // 2540 at 96 dpi give 48. The 64-bit product cannot overflow, and wUnit is not zero here
    // because Record refuses a zero unit. A unit record must come before the page record to count
    // in these values.
    auto px = [&](uint16_t v, uint16_t r) {
        return static_cast<uint16_t>((int64_t{v} * r * 10 + 5) / (int64_t{es->wUnit} * 10));
    };
    // A small default tab could come out as 0 dots, so it is held at 1 or more.
    es->wDefTab = std::max<uint16_t>(1, px(page.wDefTab, ps.wLayoutDpiX));
    es->wTextWidth = px(page.wTextWidth, ps.wLayoutDpiX);
    es->wLeftMargin = px(page.wLeftMargin, ps.wLayoutDpiX);
    es->wTextHeight = px(page.wPageHeight, ps.wLayoutDpiY);
    es->wTopMargin = px(page.wTopMargin, ps.wLayoutDpiY);
    return true;
}

// Gives the line its own copy of the current ruler, freeing the copy it had. LF_RULER follows the
// handle: with no ruler, or when the store fails, the flag is cleared, so it does not announce a
// block that is absent. It returns true even then, and the line simply goes without a ruler.
bool Reader::AttachRuler(LineRecord* line) {
    if (line->mhRuler) FreeBlock(heap, line->mhRuler);
    line->mhRuler = ruler.empty() ? 0 : StoreBytes(heap, 0, ruler.data(), static_cast<uint32_t>(ruler.size()));
    if (line->mhRuler) {
        line->fLineFlags |= LF_RULER;
    } else {
        line->fLineFlags &= static_cast<uint16_t>(~LF_RULER);
    }
    return true;
}

// Turns either stored ruler form into the engine's form, keeps it in `ruler` for later lines
// flagged LF_RULER, and puts it on the current line if there is one. A failed check leaves the
// previous ruler in place, as `r` is moved over at the end.
bool Reader::RulerRecord() {
    std::vector<uint8_t> r;
    if (FourByteRuler()) {
        if (data.empty()) return false;
        const unsigned count = data[0];
        // Two head bytes and four bytes per entry must be present: a count of 3 needs 14 bytes.
        if (2u + count * 4u > data.size()) return false;
        r = {0, 0};
        for (unsigned i = 0; i < count; ++i) {
            uint16_t dots = 0;
            std::memcpy(&dots, data.data() + 2 + i * 4, 2);
            int32_t pos = dots;
            if (fileRes.wHorizontal != ps.wLayoutDpiX) pos = Scale(pos, ps.wLayoutDpiX, fileRes.wHorizontal);
            RulerEntry e{};
            e.lPos = pos;
            // The document position is derived from the dots after they were scaled to the layout
            // resolution, so both positions describe the same place.
            e.lPosDoc = RoundedQuotient(int64_t{pos} * es->wUnit, ps.wLayoutDpiX);
            e.bKind = data[2 + i * 4 + 2];
            // `b` points at `e` itself, so the change of bKind further down shows in the second
            // insert without filling another entry.
            const auto* b = reinterpret_cast<const uint8_t*>(&e);
            r.insert(r.end(), b, b + sizeof e);
            // Every left indent gets its first-line copy.
            if (e.bKind == RULER_LEFTINDENT) {
                e.bKind = RULER_FIRSTINDENT;
                r.insert(r.end(), b, b + sizeof e);
            }
        }
        // The count is one byte, and each left indent yields two entries: 200 left indents would
        // make 400 and are refused here.
        if ((r.size() - 2) / kRulerEntryBytes > 0xFF) return false;
        r[0] = static_cast<uint8_t>((r.size() - 2) / kRulerEntryBytes);
    } else {
        if (data.size() < kRulerHeadBytes || kRulerHeadBytes + data[0] * kRulerEntryBytes > static_cast<int>(data.size()))
            return false;
        r.assign(data.begin(), data.begin() + kRulerHeadBytes + data[0] * kRulerEntryBytes);
        // Older rulers may have a left indent but no first-line indent. The first left indent is
        // then copied as a first-line indent directly behind it, unless one exists already or the
        // one-byte count is full at 255.
        if (Older()) {
            int six = -1;
            bool nine = false;
            for (unsigned i = 0; i < r[0]; ++i) {
                const uint8_t kind = RulerEntryAt(r.data(), i)->bKind;
                if (kind == RULER_LEFTINDENT && six < 0) six = static_cast<int>(i);
                nine = nine || kind == RULER_FIRSTINDENT;
            }
            if (six >= 0 && !nine && r[0] < 0xFF) {
                // The entry is copied by value because the insert below may move the vector's
                // storage.
                RulerEntry copy = *RulerEntryAt(r.data(), six);
                copy.bKind = RULER_FIRSTINDENT;
                const auto* b = reinterpret_cast<const uint8_t*>(&copy);
                r.insert(r.begin() + kRulerHeadBytes + (six + 1) * kRulerEntryBytes, b, b + sizeof copy);
                ++r[0];
            }
        }
        // This form brings its document positions along, so just the dot positions are converted.
        if (fileRes.wHorizontal != ps.wLayoutDpiX)
            for (unsigned i = 0; i < r[0]; ++i) {
                RulerEntry* e = RulerEntryAt(r.data(), i);
                e->lPos = Scale(e->lPos, ps.wLayoutDpiX, fileRes.wHorizontal);
            }
    }
    ruler = std::move(r);
    // Before the first line the ruler is merely remembered; LineRecordData attaches it when a line
    // asks for one.
    if (!haveLine) return true;
    return WithLine([&](LineRecord* line) { return AttachRuler(line); });
}

// Starts a line from a flag word followed by its text. The text goes either onto the line before
// the caret, for an insertion in mid-line, or into a new line record. The runs come in later
// records; `covered` tracks how much text they account for, and EndLine compares it with UsedLen.
bool Reader::LineRecordData() {
    // A line begins only after the one before it has ended.
    if (lineOpen) return false;
    uint32_t n = data.size() >= 2 ? data.size() - 2 : 0;
    // A record too short for its flag word is traced and read on as a line without text.
    if (data.size() < 2) TraceLoad("Invalid textlength in line %lu", es->dwLineCount);
    uint16_t flags = 0;
    Take(data, 0, &flags);
    // No text, no pointer: an empty record has no data to point into.
    const uint8_t* text = n ? data.data() + 2 : nullptr;
    if (es->wCaretColumn != 0) {
        // The first line of an insertion inside a line continues the text before the caret.
        const uint16_t column = es->wCaretColumn;
        const FitContext w{hwnd, doc, es, heap, sel, &ps};
        if (!BreakForInsertion(w, false)) return false;
        LineRecord caret{};
        {
            LineCursor lines(heap, doc->hglbLineTable, LineCursor::ToRead{});
            const LineRecord* c = lines.At(es->wCaretLineBlock, es->wCaretLineOffset);
            if (!c) return false;
            caret = *c;
        }
        // After the break the text ahead of the old caret stands in the line before the caret's
        // line, so that line becomes the current one. It keeps its own flags and kind: the
        // record's flags are not used in this branch, and a waiting kind record is dropped.
        lineB = caret.wPrevBlock;
        lineO = caret.wPrevOffset;
        haveLine = true;
        runB = runO = 0;
        kindRecord = false;
        const bool ok = WithLine([&](LineRecord* line) {
            const uint32_t used = line->UsedLen;
            // A caret beyond the end of the text needs spaces up to its column. With 9 bytes used,
            // column 12 and 5 new bytes, pad is 3: the block grows to 17 bytes, spaces fill 9 to
            // 11, the text fills 12 to 16, and UsedLen becomes 17.
            const uint32_t pad = column > used ? column - used : 0;
            // Tested before anything grows; it also bounds the sum that is later cast to the
            // 16-bit UsedLen.
            if (uint32_t{column} + n > kMaxInsertLine) return false;
            // The run at the old end of the text becomes the last run.
            RunCursor runs(heap, doc->hglbRunTable);
            for (uint16_t b = line->wFirstRunBlock, o = line->wFirstRunOffset; o;) {
                TextRun* r = runs.At(b, o);
                if (!r) return false;
                runB = b;
                runO = o;
                if (!r->wNextOffset) {
                    // The added spaces belong to the last run, otherwise the runs would cover less
                    // than the text.
                    if (pad) r->wStyleLen = static_cast<uint16_t>(r->wStyleLen + pad);
                    break;
                }
                b = r->wNextBlock;
                o = r->wNextOffset;
            }
            runs.Release();
            // Without a run nothing could cover the spaces, so the read fails.
            if (pad && !runO) return false;
            if (n + pad) {
                const MemHandle h = GrowBlock16(hwnd, doc, heap, line->mhText, used + pad + n);
                if (!h) return false;
                line->mhText = h;
                auto* bytes = static_cast<uint8_t*>(LockBlock(heap, h));
                if (!bytes) return false;
                std::memset(bytes + used, ' ', pad);
                if (n) std::memcpy(bytes + column, text, n);
                UnlockBlock(heap, h);
            }
            line->UsedLen = static_cast<uint16_t>(column + n);
            // The existing runs account for everything before the column; the records that follow
            // must cover just the new text.
            covered = column;
            return true;
        });
        if (!ok) return false;
    } else {
        if (n > kMaxInsertLine) return false;
        uint16_t nb = 0, no = 0;
        // The new line goes in front of the caret's line, behind the line read last. The caret's
        // line number therefore rises along with the line count.
        if (!InsertLineRecord(hwnd, doc, es, heap, PackPos(lineB, lineO), es->wCaretLineBlock,
                              es->wCaretLineOffset, &nb, &no))
            return false;
        ++es->dwCaretLine;
        ++es->dwLineCount;
        lineB = nb;
        lineO = no;
        haveLine = true;
        runB = runO = 0;
        covered = 0;
        CorrectFlags(&flags);
        const bool ok = WithLine([&](LineRecord* line) {
            // LF_PARADATA is held back here and set again further down once its block has really
            // been stored.
            line->fLineFlags = static_cast<uint16_t>(flags & ~LF_PARADATA);
            // A kind record read just before this line decides its kind; otherwise the line takes
            // what LineKindRules left pending after the line before it.
            line->bLineState = kindRecord ? recordKind : pendingKind;
            line->bLineMark = kindRecord ? recordParam : pendingParam;
            line->UsedLen = static_cast<uint16_t>(n);
            if ((flags & LF_PARADATA) && kindRecord && !label.empty()) {
                line->mhParaData = StoreBytes(heap, 0, label.data(), static_cast<uint32_t>(label.size()));
                if (line->mhParaData) line->fLineFlags |= LF_PARADATA;
            }
            if (n) {
                const MemHandle h = GrowBlock16(hwnd, doc, heap, 0, n);
                if (!h) return false;
                line->mhText = h;
                auto* bytes = static_cast<uint8_t*>(LockBlock(heap, h));
                if (!bytes) return false;
                std::memcpy(bytes, text, n);
                UnlockBlock(heap, h);
            }
            // The flags just stored may contain LF_RULER while no ruler has been read; AttachRuler
            // then clears the bit again.
            if (flags & LF_RULER) AttachRuler(line);
            if (flags & (LF_PAGEEND | LF_FORCEDPAGEEND)) ++es->wPageCount;
            return true;
        });
        // A kind record serves one line, so it is used up even when building the line failed.
        kindRecord = false;
        label.clear();
        if (!ok) return false;
    }
    ++linesRead;
    lineOpen = true;
    if (linesRead % step == 0 && lineCount)
        ProgressStep(hwnd, es, &progress,
                     static_cast<uint16_t>(std::min<uint64_t>(100, uint64_t{linesRead} * 100 / lineCount)));
    return true;
}

// Remembers kind, parameter and paragraph data for the next line record. A record too short for
// its head is ignored without failing the read.
bool Reader::LineKindRecord() {
    NativeLineKind k{};
    if (!Take(data, 0, &k)) return true;
    kindRecord = true;
    recordKind = k.bKind;
    recordParam = k.bKindParam;
    label.clear();
    const uint16_t m = static_cast<uint16_t>(data.size() - sizeof k);
    if (m) {
        // The stored label starts with four bytes: the data length, low byte first, and two zeros.
        // 300 bytes of data give 0x2C, 0x01, 0, 0. LineRecordData stores it if the line also
        // carries LF_PARADATA.
        label = {static_cast<uint8_t>(m), static_cast<uint8_t>(m >> 8), 0, 0};
        label.insert(label.end(), data.begin() + sizeof k, data.end());
    }
    return true;
}

// Marks the line before the current one as the end of an item, provided LineKindRules has seen
// both its start and a text line of it. Kinds 1, 2, 3 show it: the second line was set to 7 and
// becomes 5 when the third ends. For 1, 2, 0, 3 the line before the last has state 0 and becomes
// 8.
void Reader::CloseItem() {
    if (!itemI || !itemL) return;
    WithLine([&](LineRecord* line) {
        LineRecord* prev = LockLineRecord(doc, heap, line->wPrevBlock, line->wPrevOffset);
        if (!prev) return true;
        prev->bLineState = prev->bLineState == 7 ? 5 : 8;
        UnlockLineRecord(doc, heap, line->wPrevBlock);
        return true;
    });
}

namespace {

bool HasRunOfKind(DocContext* doc, MemoryManager* heap, const LineRecord& line, uint16_t kind) {
    RunCursor runs(heap, doc->hglbRunTable, RunCursor::ToRead{});
    uint16_t b = line.wFirstRunBlock, o = line.wFirstRunOffset;
    // The walk is bounded by the size of the run table, so a chain that loops back on itself still
    // ends.
    for (uint32_t left = RunWalkLimit(doc->hglbRunTable); o && left > 0; --left) {
        const TextRun* r = runs.At(b, o);
        if (!r) break;
        if (r->wKind == kind) return true;
        b = r->wNextBlock;
        o = r->wNextOffset;
    }
    return false;
}

} // namespace

// Files of one version wrote an item's lines in the wrong order or kind; true when this line
// was mended.
bool Reader::RepairItemLine(LineRecord* line) {
    // The repair applies to exactly one version; files of any other leave here untouched.
    if (Hi(version) != 2 || (version & 0xFFFF) != 0x0261) return false;
    if (line->bLineState == 5 && HasRunOfKind(doc, heap, *line, 37)) {
        line->bLineState = 2;
        return true;
    }
    // linesRead already counts this line, so 2 means that one earlier line of this file exists.
    // The same test with 3 precedes the step two lines back, which keeps lines that were in the
    // document before the read out of the exchange.
    if (line->bLineState != 4 || linesRead < 2) return false;
    uint16_t b = line->wPrevBlock, o = line->wPrevOffset;
    LineRecord* other = LockLineRecord(doc, heap, b, o);
    if (!other) return false;
    // When the line before is not of state 5, the one before that is examined instead; its
    // position is noted before the lock is given up.
    if (other->bLineState != 5) {
        const uint16_t pb = other->wPrevBlock, po = other->wPrevOffset;
        UnlockLineRecord(doc, heap, b);
        if (linesRead < 3) return false;
        b = pb;
        o = po;
        other = LockLineRecord(doc, heap, b, o);
        if (!other) return false;
    }
    const bool swap = HasRunOfKind(doc, heap, *other, 36);
    if (swap) {
        // Everything after the chain links changes places.
        constexpr size_t links = offsetof(LineRecord, UsedLen);
        uint8_t keep[sizeof(LineRecord)];
        auto* a = reinterpret_cast<uint8_t*>(line);
        auto* c = reinterpret_cast<uint8_t*>(other);
        std::memcpy(keep, a + links, sizeof(LineRecord) - links);
        std::memcpy(a + links, c + links, sizeof(LineRecord) - links);
        std::memcpy(c + links, keep, sizeof(LineRecord) - links);
        line->bLineState = 2;
        // The remembered run now belongs to the other line, so it must not be used for appending
        // to this one.
        runB = runO = 0;
    }
    UnlockLineRecord(doc, heap, b);
    return swap;
}

// Settles what kind the next line gets when it has no kind record, and for older files also
// rewrites this line's state. It needs the finished line, since it looks at the text length and,
// through RepairItemLine, at the runs.
void Reader::LineKindRules(LineRecord* line) {
    if (RepairItemLine(line)) {
        pendingKind = 2;
        return;
    }
    const uint8_t k = line->bLineState;
    // Newer files store the states as they are meant, so here they just steer the pending kind.
    // State 0 leaves it unchanged.
    if (!Older()) {
        switch (k) {
        case 0: break;
        case 1:
        case 4:
        case 6: pendingKind = 2; break;
        case 3: pendingKind = pendingParam = 0; break;
        case 7: pendingKind = 0; break;
        case 8: pendingKind = pendingParam ? 2 : 0; break;
        default: pendingKind = 2; break;
        }
        return;
    }
    switch (k) {
    // A new item starts: one still open is closed on the line before, and itemL waits for the
    // first text line.
    case 1:
    case 6:
        CloseItem();
        itemL = false;
        itemI = true;
        pendingKind = 2;
        break;
    case 2:
        // A text line inside an item becomes state 7, and the lines after it default to 0. An
        // empty line stays at 2 and leaves the item waiting for its text.
        if (itemI && line->UsedLen) {
            line->bLineState = 7;
            pendingKind = 0;
            itemL = true;
        } else {
            pendingKind = 2;
        }
        break;
    case 3:
        // The legacy records end an item with their own page-item objects.
        if (!legacy) CloseItem();
        pendingKind = pendingParam = 0;
        itemI = itemL = false;
        break;
    case 4:
        CloseItem();
        itemI = itemL = false;
        pendingKind = 2;
        break;
    case 5: pendingKind = 2; break;
    case 7: pendingKind = 0; break;
    case 8: pendingKind = pendingParam ? 2 : 0; break;
    case 0: break;
    default: pendingKind = 2; break;
    }
}

// Completes the line opened by LineRecordData. The order matters: runs must exist before the
// height is measured, and the kind rules come last because they may swap this line's contents with
// an earlier one.
bool Reader::EndLine() {
    if (!haveLine) return false;
    lineOpen = false;
    // The runs must cover the text exactly; too few or too many bytes fail the read.
    if (!WithLine([&](LineRecord* line) { return covered == line->UsedLen; })) return false;
    // Every line needs at least one run, so an empty line without one gets a text run of length 0.
    if (runO == 0 && !AppendRun(RK_TEXT, 0, 0, 0, 0, 0)) return false;
    return WithLine([&](LineRecord* line) {
        if (line->UsedLen == 0) {
            RunCursor runs(heap, doc->hglbRunTable);
            // On an empty line a first run that is neither text nor an object has nothing to stand
            // for, so it is turned into an empty text run.
            if (TextRun* r = runs.At(line->wFirstRunBlock, line->wFirstRunOffset))
                if (r->wKind != RK_TEXT && !IsObjectKind(r->wKind)) {
                    r->wKind = RK_TEXT;
                    r->wStyleLen = 0;
                }
        }
        AddDocHeight(es, CALCLINEHEIGHT(doc, es, heap, line, 1));
        LineKindRules(line);
        return true;
    });
}

// Handles one record whose data is already in `data`. False ends the whole read. Unknown tags
// return true, which skips them, as their bytes have left the stream already.
bool Reader::Record(uint16_t tag) {
    switch (tag) {
    case NREC_RESOLUTION:
    case NREC_SCREENRES: {
        NativeResolution r{};
        // A zero resolution is refused because these values later serve as divisors when positions
        // and fonts are scaled.
        if (!Take(data, 0, &r) || !r.wHorizontal || !r.wVertical) return false;
        (tag == NREC_RESOLUTION ? fileRes : fileScreen) = r;
        return true;
    }
    case NREC_UNIT: {
        uint16_t unit = 0;
        // PageRecord divides by the unit, so zero cannot be accepted.
        if (!Take(data, 0, &unit) || !unit) return false;
        es->wUnit = unit;
        return true;
    }
    case NREC_PAGE: return PageRecord();
    case NREC_FONTCOUNT: {
        uint16_t n = 0;
        if (!Take(data, 0, &n)) return true;
        fonts.clear();
        // FontRecord takes at most this many fonts; text runs refer to them by their place in the
        // list.
        fontsAnnounced = n;
        haveFontList = true;
        return true;
    }
    case NREC_SCREENFONT: ScreenFontRecord(); return true;
    case NREC_FONT: FontRecord(); return true;
    case NREC_COLORS: return ColourRecord();
    case NREC_FIELD:
    case NREC_FIELDNAME:
        return (options & RO_SKIPFIELDS) || FieldRecordData(doc, es, heap, tag, data) == 0;
    case NREC_HEADERDOC:
    case NREC_HEADERDOCPART:
    case NREC_FOOTERDOC:
    case NREC_FOOTERDOCPART: return SubDocument(tag);
    case NREC_TEXTRUN: return TextRunRecord();
    case NREC_OBJECT: return ObjectRecord();
    case NREC_OLDFIELDRUN: return OldFieldRun();
    case NREC_OBJECT7: return Object7();
    case NREC_OLDBITMAP:
    case NREC_OLDBITMAPPART: return OldBitmapRecord(tag);
    case NREC_DIB:
    case NREC_DIBPART: return DibRecord(tag);
    case NREC_METAFILE:
    case NREC_METAFILEPART: return MetafileRecord(tag);
    case NREC_LINEKIND: return LineKindRecord();
    case NREC_LINE: return LineRecordData();
    case NREC_RULER: return RulerRecord();
    case NREC_ENDLINE: return EndLine();
    default:
        // The range test keeps the index within the document-information handles that InfoRecord
        // writes to.
        if (tag >= NREC_INFO && tag < NREC_INFO + kDocInfoItems)
            return InfoRecord(static_cast<uint16_t>(tag - NREC_INFO));
        return true;
    }
}

// Makes the current line consistent after a failed read by cutting its text to what the runs
// cover: 40 bytes with 25 covered become 25. A line without runs gets an empty text run.
void Reader::TrimCurrentLine() {
    if (!haveLine) return;
    uint32_t used = 0;
    WithLine([&](LineRecord* line) {
        used = line->UsedLen;
        if (covered < used) line->UsedLen = static_cast<uint16_t>(covered);
        return true;
    });
    if (runO == 0) AppendRun(RK_TEXT, 0, 0, 0, 0, 0);
}

// Joins the last line read with the caret's line. Deleting backward from column 0 removes the
// break between them, and the last line's alignment and spacing flags are then put on the joined
// line. With no lines read there is nothing to join.
bool Reader::EndSteps() {
    if (linesRead == 0) return true;
    LineRecord last{};
    uint16_t lb = 0, lo = 0;
    {
        LineCursor lines(heap, doc->hglbLineTable, LineCursor::ToRead{});
        const LineRecord* caret = lines.At(es->wCaretLineBlock, es->wCaretLineOffset);
        if (!caret) return false;
        lb = caret->wPrevBlock;
        lo = caret->wPrevOffset;
        const LineRecord* p = lines.At(lb, lo);
        if (!p) return false;
        // The record is copied because the deletion below changes the line table.
        last = *p;
    }
    const uint16_t keep = last.fLineFlags & (LF_ALIGNMASK | LF_SPACINGMASK);
    es->wCaretColumn = 0;
    if (!DeleteBackward(hwnd, doc, es, heap, sel, &ps, 0)) return false;
    LineRecord* line = LockLineRecord(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset);
    if (!line) return false;
    line->fLineFlags =
        static_cast<uint16_t>((line->fLineFlags & ~(LF_ALIGNMASK | LF_SPACINGMASK)) | keep);
    UnlockLineRecord(doc, heap, es->wCaretLineBlock);
    return true;
}

} // namespace native_read

using namespace win16;
using native_read::Reader;
using native_read::Hi;
using native_read::B;
using native_read::Take;
using native_read::ReadData;
using native_read::SkipData;
using native_read::FieldRecordData;


// Caches its result in the entry, so each file font is looked up once. A failed lookup is cached
// too, as font 0, and the parent is therefore notified once per entry.
uint16_t MapFileFont(HWND hwnd, DocContext* doc, EditState* es, FileFontEntry* entry) {
    if (entry->wMapped != 0xFFFF) return entry->wMapped;
    FontTable* table = FontTableOf(doc);
    int16_t index = -1;
    const uint16_t savedFont = es->wCaretFont;
    const uint8_t savedAttr = es->bCaretAttr;
    if (entry->fHasScreenFont) {
        // The screen-font view is switched on for this lookup alone; afterwards the bit returns to
        // what it was.
        const uint16_t before = es->wViewFlags & VF_SCREENFONTS;
        es->wViewFlags |= VF_SCREENFONTS;
        FontRecord r{entry->nScreenSize, entry->lfScreen, 0};
        index = table ? FindOrAddFont(&r, entry->bStyle, kSizeScreenPixels, table) : -1;
        es->wViewFlags = static_cast<uint16_t>((es->wViewFlags & ~VF_SCREENFONTS) | before);
    } else {
        FontRecord r{entry->nSize, entry->lf, 0};
        index = table ? FindOrAddFont(&r, entry->bStyle, kSizePrinterPixels, table) : -1;
    }
    // The caret's font and attributes are put back, so mapping a file font leaves them as they
    // were.
    es->wCaretFont = savedFont;
    es->bCaretAttr = savedAttr;
    if (index < 0) {
        entry->wMapped = 0;
        NotifyParent(hwnd, VXN_FONTTABLEFULL, es);
    } else {
        entry->wMapped = static_cast<uint16_t>(index);
    }
    return entry->wMapped;
}

// Consumes the record's bytes whether or not it is a field record, so that the caller finds the
// next frame header at the stream position.
int16_t ReadFieldRecord(DocStream* s, DocContext* doc, EditState* es, MemoryManager* heap, uint16_t tag,
                        uint16_t length) {
    if (tag != NREC_FIELD && tag != NREC_FIELDNAME) return SkipData(s, length) ? 0 : 1;
    std::vector<uint8_t> data;
    if (!ReadData(s, length, &data)) return 1;
    return FieldRecordData(doc, es, heap, tag, data) == 0 ? 0 : 1;
}

int16_t ReadOldFieldRecord(DocStream* s, DocContext* doc, EditState* es, MemoryManager* heap, uint16_t tag,
                           uint16_t length) {
    std::vector<uint8_t> data;
    if (!ReadData(s, length, &data)) return -1;
    return native_read::OldFieldRecordData(doc, es, heap, tag, data);
}

// Reads the header, decides between the legacy and current record sets, feeds records to the
// Reader until the end record, then joins the last line and restores the caret's settings. The
// window's unit is replaced during the read and converted back at the end.
uint32_t ReadDocument(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                      const PageSetup* ps, LPARAM source, uint16_t insert, uint16_t options) {
    Reader r{hwnd, doc, es, heap, sel, {}, nullptr, insert != 0, options, 0, 0};
    if (ps) {
        r.ps = *ps;
    } else {
        ReadPageSetup(es->wPageSetupIndex, &r.ps, EngineModule().lpPageSetupTable);
    }
    r.windowScreen = {96, 96};
    if (const HDC dc = GetDC(hwnd)) {
        r.windowScreen = {static_cast<uint16_t>(GetDeviceCaps(dc, LOGPIXELSX)),
                          static_cast<uint16_t>(GetDeviceCaps(dc, LOGPIXELSY))};
        ReleaseDC(hwnd, dc);
    }
    // Until the file names its resolutions, they are taken to equal the window's and the layout's,
    // which makes the scaling steps leave values alone.
    r.fileScreen = r.windowScreen;
    r.fileRes = {r.ps.wLayoutDpiX, r.ps.wLayoutDpiY};

    DocStream s{};
    r.s = &s;
    OFSTRUCT of{};
    HGLOBAL word = static_cast<HGLOBAL>(source & 0xFFFF);
    const bool memory = (options & RO_MEMORY) != 0;
    // For a memory source the stream gets the address of the local handle; otherwise the source
    // itself is the pointer to the file name.
    const void* target = memory ? static_cast<const void*>(&word) : reinterpret_cast<const void*>(source);
    if (DocStreamOpen(&s, kNativeBufferBytes, target, &of, OF_READ | OF_SHARE_DENY_NONE, memory, 0) < 0)
        return kNativeOpenFailed;
    auto closed = [&](uint32_t result) {
        DocStreamClose(&s);
        return result;
    };

    NativeRecordHeader frame{};
    if (!DocStreamRead(&s, &frame, sizeof frame)) return closed(kNativeOpenFailed);
    if (frame.wTag == NREC_OLDHEADER) {
        if (!SkipData(&s, frame.wLength)) return closed(kNativeOpenFailed);
    } else if (frame.wTag == NREC_HEADER || frame.wTag == NREC_HEADER2) {
        std::vector<uint8_t> head;
        // The header holds the line count at 0, the version at 4 and, in versions that have it,
        // the save count at 8. A header of 4 bytes ends after the line count.
        if (!ReadData(&s, frame.wLength, &head) || !Take(head, 0, &r.lineCount)) return closed(kNativeOpenFailed);
        if (head.size() > 4) {
            if (!Take(head, 4, &r.version)) return closed(kNativeOpenFailed);
            // Just the major part is compared, so a file with the same major version is accepted
            // whatever its minor part.
            if (Hi(r.version) > Hi(VELLUMIXVERSION())) return closed(kNativeNewerVersion);
            es->dwSavedWithVersion = r.version;
            if ((Hi(r.version) > 1 || (Hi(r.version) == 1 && B(r.version) >= 0x09)) &&
                !Take(head, 8, &es->dwSaveCount))
                return closed(kNativeOpenFailed);
        }
    } else {
        return closed(kNativeNotNative);
    }
    const bool legacy = Hi(r.version) == 1 && B(r.version) < 0x0E;

    // This mode ends before the caret, page or progress is touched. Success requires reaching the
    // end record; a stream that stops earlier counts as a failure.
    if (options & RO_FIELDSONLY) {
        for (;;) {
            if (!DocStreamRead(&s, &frame, sizeof frame)) return closed(kNativeFailed);
            if (frame.wTag == NREC_END) return closed(kNativeRead);
            if (!ReadData(&s, frame.wLength, &r.data)) return closed(kNativeFailed);
            const int16_t done = legacy ? native_read::OldFieldRecordData(doc, es, heap, frame.wTag, r.data)
                                 : frame.wTag == NREC_FIELD || frame.wTag == NREC_FIELDNAME
                                     ? FieldRecordData(doc, es, heap, frame.wTag, r.data)
                                     : 0;
            if (done != 0) return closed(kNativeFailed);
        }
    }
    r.legacy = legacy;

    ProgressBegin(hwnd, es, &r.progress, IDS_LOAD);
    const uint16_t savedFont = es->wCaretFont;
    const uint8_t savedColour = es->bCaretColor, savedAttr = es->bCaretAttr;
    const uint16_t savedKind = es->wCaretObject;
    const uint16_t savedUnit = es->wUnit;
    // File measurements are taken as 2540 units per inch until a unit record says otherwise.
    es->wUnit = 2540;
    r.lineB = es->wCaretLineBlock;
    r.lineO = es->wCaretLineOffset;
    // Used for failures inside the record loop: the line being read is made consistent before the
    // progress display and the stream are closed.
    auto failed = [&]() {
        r.TrimCurrentLine();
        ProgressEnd(hwnd, es, &r.progress);
        DocStreamClose(&s);
        return kNativeFailed;
    };
    if (static_cast<int32_t>(r.lineCount) > 0) {
        // A file of 250 lines reports every 2 lines; below 100 lines the quotient is 0 and is
        // raised to 1, since LineRecordData uses it as a divisor.
        r.step = std::max<uint32_t>(1, r.lineCount / 100);
        ProgressStep(hwnd, es, &r.progress, 0);
        for (;;) {
            if (!DocStreamRead(&s, &frame, sizeof frame)) return failed();
            // The last line must have ended: one cut short leaves text its runs do not cover.
            if (frame.wTag == NREC_END) {
                if (r.lineOpen) return failed();
                break;
            }
            if (!ReadData(&s, frame.wLength, &r.data)) return failed();
            if (!(legacy ? r.LegacyRecord(frame.wTag) : r.Record(frame.wTag))) return failed();
        }
    }
    DocStreamClose(&s);
    ProgressEnd(hwnd, es, &r.progress);
    if (!(legacy ? r.LegacyEndSteps() : r.EndSteps())) return kNativeFailed;
    if (es->wUnit != savedUnit) {
        // The conversion runs while wUnit still holds the file's unit, because both units are
        // needed; wUnit is set back after it.
        RescalePageValues(es, savedUnit);
        es->wUnit = savedUnit;
    }
    es->wCaretFont = savedFont;
    es->bCaretColor = savedColour;
    es->bCaretAttr = savedAttr;
    es->wCaretObject = savedKind;
    // The read itself does not count as an edit, so the modified flag is cleared, after an
    // insertion as well.
    SetModifiedFlag(hwnd, es, 0);
    LineCursor lines(heap, doc->hglbLineTable, LineCursor::ToRead{});
    if (const LineRecord* caret = lines.At(es->wCaretLineBlock, es->wCaretLineOffset)) {
        // The caret's line is copied and the cursor released before the measuring and notifying
        // calls, which then work from the copy.
        const LineRecord copy = *caret;
        lines.Release();
        es->dwCaretX = static_cast<uint32_t>(LineColumnToX(
            doc, es, heap, &r.ps, PackPos(es->wCaretLineBlock, es->wCaretLineOffset), &copy, es->wCaretColumn));
        NotifyRulerChanged(hwnd, doc, es, heap, &copy);
    }
    return kNativeRead;
}

} // namespace kw::rtc
