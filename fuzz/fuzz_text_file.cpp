// Plain text loading on arbitrary bytes: the first byte picks the caret's column in a document
// with text, word wrap and the OEM form; the rest is the file. Every line keeps runs that cover
// exactly its text, no line passes 65535 bytes, the line count is the lines there are, and the
// window leaves nothing behind.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz_desk.h"
#include "fuzz_store_check.h"
#include "richtext/engine/classes.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/files/native/plain_text.h"
#include "richtext/store/engine_block.h"
#include "richtext/store/line_store.h"
#include "richtext/store/store_cursor.h"

using namespace kw::rtc;
using namespace win16;

namespace {

void CheckCounts(HWND engine) {
    const HGLOBAL h = GetWindowWord(engine, 0);
    auto* b = h ? static_cast<EngineBlock*>(GlobalLock(h)) : nullptr;
    if (!b) std::abort();
    uint32_t lines = 0;
    ForEachLine(&b->doc, b->edit.lpHeap, [&](LineRecord* line) {
        if (line->UsedLen > 0xFFFF || (line->UsedLen && !line->mhText)) std::abort();
        ++lines;
    });
    if (lines != b->edit.dwLineCount) std::abort();
    GlobalUnlock(h);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const HINSTANCE library = kw::fuzz::BeginRun();
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "KwTextFileParent";
    RegisterClass(&wc);
    const HWND parent =
        CreateWindow("KwTextFileParent", "", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, 0, 0, 0, nullptr);
    const HWND engine =
        CreateWindow(kEngineClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, parent, 1, library, nullptr);
    if (!engine) std::abort();
    SendMessage(engine, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Hello world\r\nsecond line"));
    const uint8_t pick = data[0];
    std::ofstream(kw::fuzz::Sandbox() + "/IN.TXT", std::ios::binary)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    if (const HGLOBAL h = GetWindowWord(engine, 0)) {
        auto* b = static_cast<EngineBlock*>(GlobalLock(h));
        if (pick & 0x40) b->edit.wViewFlags &= static_cast<uint16_t>(~VF_WRAP);
        // The caret on the first line, at a column inside it or at its ends.
        LineCursor lines(b->edit.lpHeap, b->doc.hglbLineTable);
        const LineRecord* last = lines.At(0, 0);
        const uint16_t fb = last->wNextBlock, fo = last->wNextOffset;
        const LineRecord* first = lines.At(fb, fo);
        const uint16_t length = first->UsedLen;
        lines.Release();
        b->edit.wCaretLineBlock = fb;
        b->edit.wCaretLineOffset = fo;
        b->edit.dwCaretLine = 0;
        b->edit.wCaretColumn = static_cast<uint16_t>((pick & 0x1F) % (length + 1));
        LoadTextFile(engine, &b->doc, &b->edit, b->edit.lpHeap, &b->selection, nullptr, "C:\\IN.TXT",
                     (pick & 0x80) ? 1 : 0);
        GlobalUnlock(h);
    }
    kw::fuzz::CheckLines(engine);
    CheckCounts(engine);
    DestroyWindow(parent);
    kw::fuzz::EndRun(library);
    return 0;
}
