/*
 * Drives an engine window by keys and characters and reads its store directly, without going
 * through the text messages. Dump and Inconsistency take a window handle and walk its lines with
 * ForEachLine and each line's runs by their next links; Text, StoreDump and Caret serve the window
 * of the running test. Dump and Inconsistency hold a BlockView for the whole walk, which keeps the
 * document pointer valid. A block locked during a walk is unlocked before the walk goes on to the
 * next run or line.
 */
#pragma once
// An engine window edited through its messages, with the document read back as text.
#include <cstring>
#include <sstream>
#include <string>

#include "richtext/engine/engine_messages.h"
#include "richtext/store/field_record.h"
#include "richtext/store/font_table.h"
#include "richtext/store/line_summary.h"
#include "richtext/store/ruler_block.h"
#include "richtext/store/store_cursor.h"
#include "testkit/hooks.h"
#include "testkit/input.h"
#include "view_fixture.h"
#include "win16/gdi/dib.h"

namespace kw::rtc::test {

// A zero handle or a failed lock gives an empty string. The size is that of the global block,
// which may be larger than the size asked for when it was allocated.
inline std::string GlobalBytes(win16::HGLOBAL h) {
    using namespace win16;
    std::string out;
    if (const auto* p = h ? static_cast<const char*>(GlobalLock(h)) : nullptr) {
        out.assign(p, GlobalSize(h));
        GlobalUnlock(h);
    }
    return out;
}

// Every line of a window's document with what a reader of it can see: text, flags, state and
// mark, ruler, paragraph data and the runs with their fonts by face, size and style, colours by
// value, pictures by their bits and fields by their text.
// A 2 x 2 24-bit DIB whose pixel bytes count up from `seed`.
inline win16::HGLOBAL TinyDib(uint8_t seed = 0) {
    using namespace win16;
    // A row of two 24-bit pixels takes 6 bytes and is padded to 8, so two rows need 16 bytes
    // behind the 40-byte header. The caller owns the returned handle.
    HGLOBAL dib = GlobalAlloc(GHND, 40 + 16);
    auto* p = static_cast<uint8_t*>(GlobalLock(dib));
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = 24;
    std::memcpy(p, &h, sizeof h);
    for (int i = 0; i < 16; ++i) p[40 + i] = static_cast<uint8_t>(seed + i);
    GlobalUnlock(dib);
    return dib;
}

// Font and colour indexes are resolved to faces and colour values, so dumps can be compared
// between windows whose tables are ordered differently. Paragraph data appears only as present or
// absent.
inline std::string Dump(win16::HWND hwnd) {
    using namespace win16;
    BlockView v(hwnd);
    DocContext* doc = &v->doc;
    MemoryManager* heap = v->edit.lpHeap;
    FontTable* fonts = FontTableOf(doc);
    const auto* colours = static_cast<const COLORREF*>(doc->lpColorTable);
    std::ostringstream out;
    ForEachLine(doc, heap, [&](LineRecord* line) {
        // A line that claims a length but has no text block keeps its question marks and so stands
        // out in the dump.
        std::string text(line->UsedLen, '?');
        if (line->mhText && line->UsedLen) {
            text.assign(static_cast<const char*>(LockBlock(heap, line->mhText)), line->UsedLen);
            UnlockBlock(heap, line->mhText);
        }
        // Control bytes move up into printable characters, for example 13 becomes '=', which keeps
        // each line record on one line of the dump.
        for (char& c : text)
            if (static_cast<uint8_t>(c) < 32) c = static_cast<char>('0' + c);
        out << '[' << text << "] f" << std::hex << line->fLineFlags << std::dec << " s" << +line->bLineState
            << '/' << +line->bLineMark;
        if ((line->fLineFlags & LF_RULER) && line->mhRuler) {
            const auto* r = static_cast<const uint8_t*>(LockBlock(heap, line->mhRuler));
            // The first byte of a ruler block is its entry count. The unary plus prints one-byte
            // fields as numbers instead of characters.
            for (unsigned i = 0; i < r[0]; ++i) {
                const RulerEntry* e = RulerEntryAt(r, i);
                out << " r" << +e->bKind << ':' << e->lPos << ':' << e->lPosDoc;
            }
            UnlockBlock(heap, line->mhRuler);
        }
        if (line->fLineFlags & LF_PARADATA) out << " p" << (line->mhParaData != 0);
        RunCursor runs(heap, doc->hglbRunTable);
        // Offset 0 means that there is no run, both for a line's first run and for a run's next
        // link.
        for (uint16_t b = line->wFirstRunBlock, o = line->wFirstRunOffset; o;) {
            const TextRun* r = runs.At(b, o);
            if (!r) break;
            out << " | " << r->wKind << ':' << r->wStyleLen;
            // An object run with a record takes its attribute, colour and font from the head of
            // that record: byte 0, byte 1 and bytes 2 and 3, low byte first. Other runs carry them
            // in the run itself.
            const auto* rec = IsObjectKind(r->wKind) && r->mhObject
                                  ? static_cast<const uint8_t*>(LockBlock(heap, r->mhObject))
                                  : nullptr;
            const uint8_t attr = rec ? rec[0] : r->bAttr;
            const uint8_t colour = rec ? rec[1] : r->bColor;
            const uint16_t font = rec ? static_cast<uint16_t>(rec[2] | rec[3] << 8) : r->wFont;
            out << '/' << +attr << "/#" << std::hex << (colours ? colours[colour] : 0) << std::dec;
            if (LockedFontEntry e{fonts, font}) {
                char face[LF_FACESIZE] = {};
                GetAtomName(e.key()->wFaceAtom, face, sizeof face);
                out << '/' << face << ' ' << e.key()->nSize << ' ' << +e.key()->bStyle;
            }
            if (rec && r->wKind == RK_PICTURE) {
                // A picture without bits of its own (a metafile) shows none.
                const std::string bits = GlobalBytes(static_cast<HGLOBAL>(rec[10] | rec[11] << 8));
                // Byte 45 is the sixth byte behind a 40-byte header, so a picture from TinyDib(7)
                // shows 12 here. Shorter bits show -1.
                out << " pic " << bits.size() << ' ' << (bits.size() > 45 ? +static_cast<uint8_t>(bits[45]) : -1);
            }
            if (rec && r->wKind >= RK_FIELD) {
                FieldRecord f{};
                // The header is copied out before its fields are used; the text starts right
                // behind it and has no NUL, so wTextLen bounds it.
                std::memcpy(&f, rec, sizeof f);
                out << " field " << std::string(reinterpret_cast<const char*>(rec) + sizeof f, f.wTextLen)
                    << " w" << f.wFixedWidth;
            }
            if (rec) UnlockBlock(heap, r->mhObject);
            if (!r->wNextOffset) break;
            b = r->wNextBlock;
            o = r->wNextOffset;
        }
        out << '\n';
    });
    return out.str();
}

// What is wrong with a window's store: runs that do not cover their line's text, objects
// without a record, a line block's summary that does not match its lines. Empty when nothing is.
inline std::string Inconsistency(win16::HWND hwnd) {
    using namespace win16;
    BlockView v(hwnd);
    DocContext* doc = &v->doc;
    MemoryManager* heap = v->edit.lpHeap;
    // The summary check comes first and its finding is kept, so one result can name several
    // faults.
    std::string out = LineSummaryFault(doc, heap);
    ForEachLine(doc, heap, [&](LineRecord* line) {
        uint32_t covered = 0, steps = 0;
        RunCursor runs(heap, doc->hglbRunTable);
        for (uint16_t b = line->wFirstRunBlock, o = line->wFirstRunOffset; o;) {
            // A run chain that links back into itself would never reach offset 0; the step limit
            // ends the walk and reports it.
            if (++steps > 0x10000) {
                out += "the runs go round; ";
                break;
            }
            const TextRun* r = runs.At(b, o);
            if (!r) break;
            // An object takes one byte of the line's text whatever its record holds, so a text run
            // of 3, a picture and a text run of 2 cover 6 bytes.
            covered += IsObjectKind(r->wKind) ? 1 : r->wStyleLen;
            if (IsObjectKind(r->wKind) && !r->mhObject) out += "object without a record; ";
            if (!r->wNextOffset) break;
            b = r->wNextBlock;
            o = r->wNextOffset;
        }
        if (covered != line->UsedLen)
            out += std::to_string(covered) + " of " + std::to_string(line->UsedLen) + " bytes covered; ";
    });
    return out;
}

class EditTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so the window may not
        // exist here.
        if (HasFatalFailure()) return;
        win16::SetFocus(engine_);
    }
    void TearDown() override {
        // The modifier keys are released before the desktop goes down, even when a test stopped
        // with one of them held.
        input_.hold(win16::VK_SHIFT, false);
        input_.hold(win16::VK_CONTROL, false);
        ViewTest::TearDown();
    }

    // Lines end with '\n' at a paragraph end and '|' inside a paragraph; the last line's end
    // mark is left out.
    std::string Text() {
        std::string out;
        const auto lines = Walk();
        for (uint32_t pos : lines) {
            const LineRecord line = Line(pos);
            std::string bytes(line.UsedLen, '\0');
            if (line.mhText && line.UsedLen) {
                const auto* t = static_cast<const char*>(LockBlock(heap(), line.mhText));
                bytes.assign(t, line.UsedLen);
                UnlockBlock(heap(), line.mhText);
            }
            // The line at position 0 is the document's last line, and its final byte is the end
            // mark.
            if (pos == 0) {
                if (!bytes.empty()) bytes.pop_back();
                out += bytes;
            } else {
                out += bytes + ((line.fLineFlags & LF_SOFTEND) ? "|" : "\n");
            }
        }
        return out;
    }
    void Type(const std::string& text) {
        // Reading the bytes as unsigned keeps codes above 0x7F from being sign-extended into
        // wParam.
        for (unsigned char c : text) Send(win16::WM_CHAR, c);
    }
    // Shift and Ctrl are set before the key goes down, because a handler asks for their state
    // while it runs. Both are up again afterwards, so a later Type or Send sees no modifier.
    void Key(int vk, bool shift = false, bool ctrl = false) {
        input_.hold(win16::VK_SHIFT, shift);
        input_.hold(win16::VK_CONTROL, ctrl);
        Send(win16::WM_KEYDOWN, static_cast<win16::WPARAM>(vk));
        Send(win16::WM_KEYUP, static_cast<win16::WPARAM>(vk));
        input_.hold(win16::VK_SHIFT, false);
        input_.hold(win16::VK_CONTROL, false);
    }
    // Every line's flags, runs and bytes, the end mark included.
    std::string StoreDump() {
        std::string out;
        for (uint32_t pos : Walk()) {
            const LineRecord line = Line(pos);
            out += std::to_string(line.fLineFlags) + "[" + Runs(pos) + "]";
            if (line.mhText && line.UsedLen) {
                const auto* t = static_cast<const char*>(LockBlock(heap(), line.mhText));
                out.append(t, line.UsedLen);
                UnlockBlock(heap(), line.mhText);
            }
            out += '\n';
        }
        return out;
    }
    // Line and column both count from 0, so "1:2" is the third column of the second line.
    std::string Caret() {
        return std::to_string(es()->dwCaretLine) + ":" + std::to_string(es()->wCaretColumn);
    }

    kw::test::Input input_{false};
};

} // namespace kw::rtc::test
