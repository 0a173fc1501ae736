// RTF import on arbitrary bytes: pasted with VXM_INSERTRTF and loaded from a sandbox file into an
// engine window with header and footer. Every line of every part keeps runs that cover exactly
// its text, and the window leaves nothing behind.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "fuzz_desk.h"
#include "fuzz_store_check.h"
#include "richtext/engine/classes.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/files/rtf/rtf_import.h"
#include "richtext/store/engine_block.h"

using namespace kw::rtc;
using namespace win16;

namespace {

// Runs the line check on the engine and on its header and footer windows. The two handles are
// copied out and the block unlocked before CheckLines, which locks the block of each window by
// itself. A part without a window is skipped.
void CheckParts(HWND engine) {
    HWND header = 0, footer = 0;
    if (const HGLOBAL h = GetWindowWord(engine, 0)) {
        const auto* block = static_cast<const EngineBlock*>(GlobalLock(h));
        header = block->edit.hwndHeader;
        footer = block->edit.hwndFooter;
        GlobalUnlock(h);
    }
    for (HWND part : {engine, header, footer})
        if (part) kw::fuzz::CheckLines(part);
}

// Both engines get the header and footer style, so that CheckParts has those parts to look at.
HWND NewEngine(HINSTANCE library, HWND parent) {
    const HWND engine = CreateWindow(kEngineClass, "", WS_CHILD | WS_VISIBLE | VXS_UNDO | VXS_HEADERFOOTER, 0,
                                     0, 400, 300, parent, 1, library, nullptr);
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
    // One byte more for the closing NUL, since the message carries a handle and no length.
    const HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(size + 1));
    if (!text) std::abort();
    auto* p = static_cast<char*>(GlobalLock(text));
    // An empty input may come with a null pointer, which memcpy must not be given.
    if (size) std::memcpy(p, data, size);
    p[size] = 0;
    GlobalUnlock(text);
    // The handle travels in the low word. SendMessage returns only after the window has dealt with
    // the message, so the block can be freed right after it.
    SendMessage(pasted, VXM_INSERTRTF, 0, MAKELONG(text, 0));
    GlobalFree(text);
    CheckParts(pasted);

    // The stream is a temporary: it is flushed and closed at the end of the statement, so the file
    // is complete before LoadRtfFile opens it.
    std::ofstream(kw::fuzz::Sandbox() + "/IN.RTF", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const HWND loaded = NewEngine(library, parent);
    if (const HGLOBAL h = GetWindowWord(loaded, 0)) {
        // The block stays locked during the whole load, because the document, edit and selection
        // pointers passed on point into it.
        auto* b = static_cast<EngineBlock*>(GlobalLock(h));
        LoadRtfFile(loaded, &b->doc, &b->edit, b->edit.lpHeap, &b->selection, nullptr, "C:\\IN.RTF", false);
        GlobalUnlock(h);
    }
    CheckParts(loaded);

    // Takes both engines along as its children, before EndRun gets the library.
    DestroyWindow(parent);
    kw::fuzz::EndRun(library);
    return 0;
}
