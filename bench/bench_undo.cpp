// The undo list: a push at full depth (the oldest record goes, nodes come from the pool), and
// typing, Delete and Backspace on a document of many lines followed by the undo of all three.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench_sandbox.h"
#include "richtext/engine/classes.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/undo_records.h"
#include "richtext/store/engine_block.h"
#include "richtext/store/line_store.h"
#include "win16/gdi/journal.h"
#include "win16/win16.h"

using namespace kw::rtc;
using namespace win16;
using kw::bench::Sandbox;

namespace {

const char kLine[] = "Undo keeps a bounded list of what each edit changed.";

// An engine window with undo on, filled by typing. Its block stays locked from the constructor to
// the destructor, so block can be used directly for as long as the object lives.
struct Window {
    Sandbox sandbox;
    HINSTANCE library = 0;
    HWND top = 0;
    HWND engine = 0;
    HGLOBAL handle = 0;
    EngineBlock* block = nullptr;

    explicit Window(uint32_t lines) {
        // Set before the windows are created; the setting is not tied to this object, so the
        // destructor turns it back on.
        gdi::SetJournalDefault(false);
        library = LoadLibrary("KWRTC60W.DLL");
        top = CreateWindow("Static", "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 800, 640, 0, 0, 0, nullptr);
        engine = CreateWindow(kEngineClass, "", WS_CHILD | WS_VISIBLE | VXS_UNDO, 0, 0, 640, 480, top, 3232,
                              library, nullptr);
        // Word 0 of the engine window holds the global handle of its block.
        handle = GetWindowWord(engine, 0);
        block = handle ? static_cast<EngineBlock*>(GlobalLock(handle)) : nullptr;
        if (!block) return;
        EditState* es = &block->edit;
        es->wViewFlags = static_cast<uint16_t>((es->wViewFlags | VF_INSERT) & ~VF_WRAP);
        SetFocus(engine);
        for (uint32_t n = 0; n < lines; ++n) {
            for (const char* p = kLine; *p; ++p)
                SendMessage(engine, WM_CHAR, static_cast<unsigned char>(*p), 0);
            SendMessage(engine, WM_KEYDOWN, VK_RETURN, 0);
        }
        // The lines went in as keystrokes, which are edits like any other, so their undo records
        // are dropped before anything is measured.
        SendMessage(engine, VXM_CLEARUNDO, 0, 0);
    }
    ~Window() {
        // Unlocked while the engine window still exists. Destroying top takes its child, the
        // engine, with it, and only then is the library released.
        if (block) GlobalUnlock(handle);
        if (top) DestroyWindow(top);
        // LoadLibrary returns an error code below 32 on failure, and that must not be freed.
        if (library >= 32) FreeLibrary(library);
        gdi::SetJournalDefault(true);
    }
};

void BM_UndoPushAtFullDepth(benchmark::State& state) {
    Window w(1);
    auto* list = static_cast<UndoList*>(w.block->doc.lpUndoList);
    // These pushes fill the list outside the timed loop. Each record passes to the list with the
    // push; nothing here deletes it.
    for (int i = 0; i < 10; ++i) UndoPush(list, new UndoDeleteRun('x'));
    for (auto _ : state) UndoPush(list, new UndoDeleteRun('x'));
    benchmark::DoNotOptimize(list->Count());
}
BENCHMARK(BM_UndoPushAtFullDepth);

void BM_EditAndUndoThreeSteps(benchmark::State& state) {
    Window w(static_cast<uint32_t>(state.range(0)));
    const HWND e = w.engine;
    // Typing ended on the empty line after the last Enter, so Up and End put the caret behind the
    // last full line.
    SendMessage(e, WM_KEYDOWN, VK_UP, 0);
    SendMessage(e, WM_KEYDOWN, VK_END, 0);
    for (auto _ : state) {
        // After "word" is typed, Left puts the caret before the d, Delete takes the d and
        // Backspace the r, leaving "wo".
        for (const char* p = "word"; *p; ++p) SendMessage(e, WM_CHAR, static_cast<unsigned char>(*p), 0);
        SendMessage(e, WM_KEYDOWN, VK_LEFT, 0);
        SendMessage(e, WM_KEYDOWN, VK_DELETE, 0);
        SendMessage(e, WM_KEYDOWN, VK_BACK, 0);
        // The undo has to bring the line back to its first state, because the next iteration types
        // wherever the caret is left and nothing else resets the text.
        if (SendMessage(e, VXM_UNDO, 2, 0) != 1) state.SkipWithError("undo failed");
    }
}
BENCHMARK(BM_EditAndUndoThreeSteps)->Arg(50)->Arg(400);

} // namespace

BENCHMARK_MAIN();
