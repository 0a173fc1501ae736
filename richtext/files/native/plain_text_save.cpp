/*
 * Saves a document as plain text by following the chain of lines and, within each line, the chain
 * of runs. The record at position 0,0 is the last line and its next link leads to the first, so
 * the walk starts behind it and ends on it. LineText collects a line's characters, SaveTextFile
 * adds the line and page ends, and Write converts the gathered batch and passes it to the stream.
 * The modified flag is cleared only after the writes and the close have succeeded.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "richtext/files/native/doc_stream.h"
#include "richtext/files/native/plain_text.h"
#include "richtext/files/native/target_file.h"
#include "richtext/store/field_record.h"
#include "richtext/store/line_store.h"
#include "richtext/store/notify.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Serves both as the stream's buffer size and as the amount of text gathered before a batch is
// written.
constexpr uint16_t kTextBufferBytes = 4096;
// When set, the value found for the field's kind is written; when clear, the text stored behind
// the record is used, provided the field has a fixed width.
constexpr uint8_t kFieldShowsName = 0x08; // in the field record's option byte

// A line's characters as plain text, appended to `out`.
void LineText(DocContext* doc, EditState* es, MemoryManager* heap, RunCursor* runs, const LineRecord& line,
              bool finalLine, std::vector<uint8_t>* scratch, std::string* out) {
    if (line.UsedLen == 0) return;
    scratch->clear();
    if (const auto* t =
            line.mhText ? static_cast<const char*>(LockBlockToRead(heap, line.mhText)) : nullptr) {
        // The copy stops at the block's real size even if UsedLen claims more.
        const uint32_t n = std::min<uint32_t>(line.UsedLen, LockedBlockBytes(t));
        scratch->assign(t, t + n);
        UnlockBlock(heap, line.mhText);
    }
    const size_t used = scratch->size();
    uint32_t column = 0;
    uint16_t b = line.wFirstRunBlock, o = line.wFirstRunOffset;
    // The limit ends the walk even when damaged links form a circle.
    for (uint32_t left = RunWalkLimit(doc->hglbRunTable); o && left > 0; --left) {
        const TextRun* p = runs->At(b, o);
        if (!p) break;
        const TextRun run = *p;
        if (run.wKind <= RK_MARK4) {
            uint32_t n = run.wStyleLen;
            // A last run of length 6 whose last byte is the end mark writes 5 characters; the
            // column still moves by 6.
            if (finalLine && run.wNextOffset == 0 && n) --n; // the end mark
            if (column < used)
                out->append(reinterpret_cast<const char*>(scratch->data()) + column,
                            std::min<size_t>(n, used - column));
            column += run.wStyleLen;
        } else {
            if (run.wKind >= RK_FIELD) {
                std::vector<uint8_t> rec;
                if (const auto* r = run.mhObject
                                        ? static_cast<const uint8_t*>(LockBlockToRead(heap, run.mhObject))
                                        : nullptr) {
                    // Copied so that the block is unlocked before the field's value is looked up
                    // and locked.
                    rec.assign(r, r + LockedBlockBytes(r));
                    UnlockBlock(heap, run.mhObject);
                }
                FieldRecord f{};
                if (rec.size() >= sizeof f) {
                    std::memcpy(&f, rec.data(), sizeof f);
                    if (f.fOptions & kFieldShowsName) {
                        if (const MemHandle value = FindFieldValue(doc, es, run.wKind)) {
                            if (const auto* v = static_cast<const char*>(LockBlockToRead(heap, value))) {
                                out->append(v, strnlen(v, LockedBlockBytes(v)));
                                UnlockBlock(heap, value);
                            }
                        }
                    } else if (f.wFixedWidth) {
                        // The stored length is cut to the bytes that really follow the record: 20
                        // claimed with 12 present writes 12.
                        const size_t n = std::min<size_t>(f.wTextLen, rec.size() - sizeof f);
                        out->append(reinterpret_cast<const char*>(rec.data()) + sizeof f, n);
                    }
                }
            }
            // Such a run takes one position in the line's text, however much or little it wrote.
            column += 1;
        }
        b = run.wNextBlock;
        o = run.wNextOffset;
    }
}

bool Write(DocStream* s, std::string* text, int16_t oem) {
    if (oem && !text->empty()) {
        // 70,000 bytes are converted in parts of 32768, 32768 and 4464, and then written as 65535
        // and 4465, since the stream takes a 16-bit count. Conversion is in place, so the text is
        // cleared afterwards and no byte is converted twice.
        for (size_t at = 0; at < text->size(); at += 0x8000) {
            const auto n = static_cast<UINT>(std::min<size_t>(0x8000, text->size() - at));
            AnsiToOemBuff(text->data() + at, text->data() + at, n);
        }
    }
    for (size_t at = 0; at < text->size(); at += 0xFFFF) {
        const auto n = static_cast<uint16_t>(std::min<size_t>(0xFFFF, text->size() - at));
        if (!DocStreamWrite(s, text->data() + at, n)) return false;
    }
    text->clear();
    return true;
}

} // namespace

int16_t SaveTextFile(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, UINT openMode,
                     const char* fileName, int16_t oem) {
    const uint32_t count = es->dwLineCount;
    // At least 1, because the line number is divided by it below.
    const uint32_t step = std::max<uint32_t>(1, count / 100);
    // Must come before the open: the heap may still read segments from this very file, and
    // creating it anew would destroy them.
    if (ReleaseBackingFile(heap, fileName)) return -2;
    DocStream s{};
    OFSTRUCT of{};
    if (DocStreamOpen(&s, kTextBufferBytes, fileName, &of, openMode, 0, 0) < 0)
        return of.nErrCode == kDosSharingViolation ? -6 : -2;
    ProgressRecord progress{};
    ProgressBegin(hwnd, es, &progress, IDS_SAVE);
    std::string out;
    std::vector<uint8_t> scratch;
    bool ok = true;
    {
        LineCursor lines(heap, doc->hglbLineTable, LineCursor::ToRead{});
        RunCursor runs(heap, doc->hglbRunTable, RunCursor::ToRead{});
        const LineRecord* last = lines.At(0, 0);
        ok = last != nullptr;
        uint16_t b = last ? last->wNextBlock : 0, o = last ? last->wNextOffset : 0;
        for (uint32_t n = 1; ok; ++n) {
            const LineRecord* p = lines.At(b, o);
            if (!p) break;
            const LineRecord line = *p;
            const bool finalLine = b == 0 && o == 0;
            LineText(doc, es, heap, &runs, line, finalLine, &scratch, &out);
            // A line that merely wrapped gets no line end, so a paragraph becomes one line in the
            // file. The form feed follows the CR LF, the order in which the loader gives the page
            // end to the line before.
            if (!finalLine && (line.fLineFlags & LF_HARDEND)) out += "\r\n";
            if (line.fLineFlags & LF_PAGEEND) out += '\f';
            // Lines go out in batches: the stream's buffer takes the small pieces.
            if (out.size() >= kTextBufferBytes || finalLine) ok = Write(&s, &out, oem);
            if (n % step == 0 && count)
                ProgressStep(hwnd, es, &progress,
                             static_cast<uint16_t>(std::min<uint64_t>(100, uint64_t{n} * 100 / count)));
            if (finalLine) break;
            b = line.wNextBlock;
            o = line.wNextOffset;
        }
    }
    ProgressEnd(hwnd, es, &progress);
    // The stream is closed even after a failed write, and its result counts because buffered text
    // may go out only now.
    const int16_t closed = DocStreamClose(&s);
    if (!ok || closed < 0) return -2;
    es->wStateFlags &= static_cast<uint16_t>(~SF_MODIFIED);
    return 0;
}

} // namespace kw::rtc
