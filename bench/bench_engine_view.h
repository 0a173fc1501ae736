/*
 * Sets up a real engine window and then fills its document by writing line and run records
 * directly, which avoids the cost of sending text through messages. The constructor locks the
 * engine's block and keeps it locked for the life of the view, so block stays valid for direct
 * access. Lines are appended first, and the caret is then moved to the top.
 */
#pragma once
// An engine window in a top-level window, with its block locked, and plain one-run lines
// appended straight into its store, for the benchmarks that work on a large document.
#include <cstring>
#include <string>

#include "richtext/engine/classes.h"
#include "richtext/store/engine_block.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/line_store.h"
#include "win16/gdi/journal.h"
#include "win16/win16.h"

namespace kw::bench {

struct EngineView {
    win16::HINSTANCE library = 0;
    win16::HWND top = 0;
    win16::HWND engine = 0;
    win16::HGLOBAL handle = 0;
    kw::rtc::EngineBlock* block = nullptr;
    uint32_t lastAppended = 0;

    EngineView() {
        using namespace win16;
        gdi::SetJournalDefault(false);
        library = LoadLibrary("KWRTC60W.DLL");
        top = CreateWindow("Static", "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 800, 640, 0, 0, 0, nullptr);
        engine = CreateWindow(kw::rtc::kEngineClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 640, 480, top, 3232,
                              library, nullptr);
        // The engine window keeps the handle of its block in window word 0; a zero handle leaves
        // block null.
        handle = GetWindowWord(engine, 0);
        block = handle ? static_cast<kw::rtc::EngineBlock*>(GlobalLock(handle)) : nullptr;
    }
    ~EngineView() {
        // The lock is given back while the window that owns the handle still exists.
        if (block) win16::GlobalUnlock(handle);
        if (top) win16::DestroyWindow(top);
        if (library >= 32) win16::FreeLibrary(library);
        win16::gdi::SetJournalDefault(true);
    }
    EngineView(const EngineView&) = delete;
    EngineView& operator=(const EngineView&) = delete;

    // The caret at column 0 of the first line.
    void CaretToFirstLine() {
        using namespace kw::rtc;
        EditState* es = &block->edit;
        // The record at block 0, offset 0 is the last line, and its next link leads round to the
        // first.
        const LineRecord* last = LockLineRecord(&block->doc, es->lpHeap, 0, 0);
        es->wCaretLineBlock = last->wNextBlock;
        es->wCaretLineOffset = last->wNextOffset;
        UnlockLineRecord(&block->doc, es->lpHeap, 0);
        es->dwCaretLine = 0;
        es->wCaretColumn = 0;
    }

    // A paragraph of one text run in front of the last line; 0 when the store is full.
    uint32_t Append(const std::string& text) {
        using namespace kw::rtc;
        EditState* es = &block->edit;
        DocContext* doc = &block->doc;
        MemoryManager* heap = es->lpHeap;
        uint16_t b = 0, o = 0;
        // Inserting after the previous append keeps document order. The line count goes up only
        // once the record exists.
        if (InsertLineRecord(0, doc, es, heap, lastAppended, 0, 0, &b, &o) != 1) return 0;
        ++es->dwLineCount;
        LineRecord* line = LockLineRecord(doc, heap, b, o);
        // The length field has 16 bits, so text must stay below 65536 bytes.
        line->UsedLen = static_cast<uint16_t>(text.size());
        line->fLineFlags = LF_VISIBLE | LF_HARDEND;
        line->mhText = GrowBlock16(0, doc, heap, 0, static_cast<uint32_t>(text.size()));
        auto* bytes = static_cast<char*>(LockBlock(heap, line->mhText));
        std::memcpy(bytes, text.data(), text.size());
        UnlockBlock(heap, line->mhText);
        uint16_t rb = 0, ro = 0;
        InsertRunRecord(0, doc, es, heap, line, 0, 0, 0, &rb, &ro, 1);
        TextRun* run = LockRunRecord(doc, heap, rb, ro);
        run->wKind = RK_TEXT;
        // The single run spans the whole line, so its length must equal UsedLen.
        run->wStyleLen = line->UsedLen;
        UnlockRunRecord(doc, heap, rb);
        // Height is worked out last, when the text and its run are in place.
        CALCLINEHEIGHT(doc, es, heap, line, 1);
        UnlockLineRecord(doc, heap, b);
        lastAppended = PackPos(b, o);
        return lastAppended;
    }
};

} // namespace kw::bench
