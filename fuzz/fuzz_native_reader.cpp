// Native documents from arbitrary blocks, loaded and inserted by message: the first byte picks
// the message, word wrap and a header version (the current one, an older one or the input's own);
// the rest follows a header record. Every line keeps runs that cover exactly its text and the
// window leaves nothing behind.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_desk.h"
#include "fuzz_store_check.h"
#include "richtext/engine/classes.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/store/engine_block.h"

using namespace kw::rtc;
using namespace win16;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const HINSTANCE library = kw::fuzz::BeginRun();
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "KwNativeReaderParent";
    RegisterClass(&wc);
    const HWND parent =
        CreateWindow("KwNativeReaderParent", "", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, 0, 0, 0, nullptr);
    const HWND engine =
        CreateWindow(kEngineClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, parent, 1, library, nullptr);
    if (!engine) std::abort();
    SendMessage(engine, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Hello world\r\nsecond line"));
    const uint8_t pick = data[0];
    if (pick & 0x40)
        if (const HGLOBAL h = GetWindowWord(engine, 0)) {
            static_cast<EngineBlock*>(GlobalLock(h))->edit.wViewFlags &= static_cast<uint16_t>(~VF_WRAP);
            GlobalUnlock(h);
        }
    std::string bytes;
    const uint32_t versions[] = {0x000400DF, 0x00010500, 0x00011A00, 0x00020261};
    if ((pick & 0x0C) != 0x0C) {
        const uint32_t header[3] = {0x10, versions[(pick >> 2) & 3], 1};
        bytes.append("\x01\xC0\x0C\x00", 4);
        bytes.append(reinterpret_cast<const char*>(header), sizeof header);
    }
    bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes.size() + 1));
    if (!block) std::abort();
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    const UINT msg = (pick & 1) ? VXM_INSERTNATIVEMEM : VXM_LOADNATIVEMEM;
    SendMessage(engine, msg, 0, static_cast<LPARAM>(block));
    GlobalFree(block);
    kw::fuzz::CheckLines(engine);
    DestroyWindow(parent);
    kw::fuzz::EndRun(library);
    return 0;
}
