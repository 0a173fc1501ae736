// RTF import on arbitrary bytes: pasted with VXM_INSERTRTF and loaded from a sandbox file into an
// engine window with header and footer. Every line of every part keeps runs that cover exactly
// its text, and the window leaves nothing behind.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "fuzz_desk.h"
#include "richtext/engine/classes.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/files/rtf/rtf_import.h"
#include "richtext/store/engine_block.h"
#include "richtext/store/line_store.h"
#include "richtext/store/store_cursor.h"

using namespace kw::rtc;
using namespace win16;

namespace {

// Every line's runs cover exactly its text, and the line chain comes back to its last line.
void CheckLines(HWND engine) {
    const HGLOBAL h = GetWindowWord(engine, 0);
    auto* block = h ? static_cast<EngineBlock*>(GlobalLock(h)) : nullptr;
    if (!block) return;
    DocContext* doc = &block->doc;
    MemoryManager* heap = block->edit.lpHeap;
    if (LineStoreExists(doc, heap)) {
        LineCursor lines(heap, doc->hglbLineTable);
        RunCursor runs(heap, doc->hglbRunTable);
        const LineRecord* last = lines.At(0, 0);
        if (!last) std::abort();
        uint16_t b = last->wNextBlock, o = last->wNextOffset;
        for (uint32_t n = 0;; ++n) {
            const LineRecord* line = lines.At(b, o);
            if (!line || n > block->edit.dwLineCount + 1) std::abort();
            uint32_t covered = 0, steps = 0;
            for (uint16_t rb = line->wFirstRunBlock, ro = line->wFirstRunOffset; ro;) {
                const TextRun* r = runs.At(rb, ro);
                if (!r || ++steps > 0x10000) std::abort();
                covered += IsObjectKind(r->wKind) ? 1 : r->wStyleLen;
                if (!r->wNextOffset) break;
                rb = r->wNextBlock;
                ro = r->wNextOffset;
            }
            if (covered != line->UsedLen) std::abort();
            if (b == 0 && o == 0) break;
            b = line->wNextBlock;
            o = line->wNextOffset;
        }
    }
    GlobalUnlock(h);
}

void CheckParts(HWND engine) {
    HWND header = 0, footer = 0;
    if (const HGLOBAL h = GetWindowWord(engine, 0)) {
        const auto* block = static_cast<const EngineBlock*>(GlobalLock(h));
        header = block->edit.hwndHeader;
        footer = block->edit.hwndFooter;
        GlobalUnlock(h);
    }
    for (HWND part : {engine, header, footer})
        if (part) CheckLines(part);
}

HWND NewEngine(HINSTANCE library, HWND parent) {
    const HWND engine = CreateWindow(kEngineClass, "", WS_CHILD | WS_VISIBLE | VXS_UNDO | VXS_HEADERFOOTER, 0, 0,
                                     400, 300, parent, 1, library, nullptr);
    if (!engine) std::abort();
    return engine;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const HINSTANCE library = kw::fuzz::BeginRun();
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "KwRtfImportParent";
    RegisterClass(&wc);
    const HWND parent =
        CreateWindow("KwRtfImportParent", "", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, 0, 0, 0, nullptr);

    const HWND pasted = NewEngine(library, parent);
    const HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(size + 1));
    if (!text) std::abort();
    auto* p = static_cast<char*>(GlobalLock(text));
    if (size) std::memcpy(p, data, size);
    p[size] = 0;
    GlobalUnlock(text);
    SendMessage(pasted, VXM_INSERTRTF, 0, MAKELONG(text, 0));
    GlobalFree(text);
    CheckParts(pasted);

    std::ofstream(kw::fuzz::Sandbox() + "/IN.RTF", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const HWND loaded = NewEngine(library, parent);
    if (const HGLOBAL h = GetWindowWord(loaded, 0)) {
        auto* b = static_cast<EngineBlock*>(GlobalLock(h));
        LoadRtfFile(loaded, &b->doc, &b->edit, b->edit.lpHeap, &b->selection, nullptr, "C:\\IN.RTF", false);
        GlobalUnlock(h);
    }
    CheckParts(loaded);

    DestroyWindow(parent);
    kw::fuzz::EndRun(library);
    return 0;
}
