// The fragment check on arbitrary blocks of both layouts: the first two bytes give the text
// block's share of the input, the rest is fragment then text, each in a block of its exact size.
// Whatever passes is walked again with the same answer, takes no more text than it has, and is
// inserted into a fresh engine window, whose lines must keep their runs in step with their text
// after the insertion and after its undo, and which must leave nothing behind.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_desk.h"
#include "fuzz_store_check.h"
#include "richtext/engine/classes.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/store/engine_block.h"
#include "richtext/store/fragment_check.h"
#include "richtext/store/line_store.h"
#include "richtext/store/store_cursor.h"

using namespace kw::rtc;
using namespace win16;

namespace {

HGLOBAL BlockOf(const std::vector<uint8_t>& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes.size() ? bytes.size() : 1));
    if (!h) std::abort();
    if (!bytes.empty()) std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

void InsertIntoWindow(const std::vector<uint8_t>& fragment, const std::vector<uint8_t>& text) {
    const HINSTANCE library = kw::fuzz::BeginRun();
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "KwFragmentParent";
    RegisterClass(&wc);
    const HWND parent =
        CreateWindow("KwFragmentParent", "", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, 0, 0, 0, nullptr);
    const HWND engine = CreateWindow(kEngineClass, "", WS_CHILD | WS_VISIBLE | VXS_UNDO, 0, 0, 400, 300,
                                     parent, 1, library, nullptr);
    if (!engine) std::abort();
    const HGLOBAL t = BlockOf(text), f = BlockOf(fragment);
    WORD pair[2] = {static_cast<WORD>(t), static_cast<WORD>(f)};
    SendMessage(engine, VXM_INSERTNATIVEFRAGMENT, 1, reinterpret_cast<LPARAM>(pair));
    kw::fuzz::CheckLines(engine);
    SendMessage(engine, VXM_UNDO, 0, 0);
    kw::fuzz::CheckLines(engine);
    GlobalFree(t);
    GlobalFree(f);
    DestroyWindow(parent);
    kw::fuzz::EndRun(library);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t rest = size - 2;
    const size_t textSize = rest ? (data[0] | data[1] << 8) % (rest + 1) : 0;
    const std::vector<uint8_t> fragment(data + 2, data + 2 + (rest - textSize));
    const std::vector<uint8_t> text(data + 2 + (rest - textSize), data + size);
    FragmentShape shape{};
    const int16_t ok = CheckFragment(fragment.data(), static_cast<uint32_t>(fragment.size()), text.data(),
                                     static_cast<uint32_t>(text.size()), &shape);
    if (!ok) return 0;
    if (shape.dwTextUsed > text.size()) std::abort();
    FragmentShape again{};
    if (CheckFragment(fragment.data(), static_cast<uint32_t>(fragment.size()), text.data(),
                      static_cast<uint32_t>(text.size()), &again) != 1 ||
        std::memcmp(&shape, &again, sizeof shape) != 0)
        std::abort();
    InsertIntoWindow(fragment, text);
    return 0;
}
