// Painting random documents: lines whose text, runs, object and field records, flags and heights
// come from the input (runs that do not add up to the text, records too short, links that go
// nowhere), painted whole, by rectangle and line by line with random view flags, scroll offsets,
// selections and clips. Nothing may crash, and once the window is gone nothing may be left behind.
#include <fuzzer/FuzzedDataProvider.h>

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_desk.h"
#include "richtext/engine/classes.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/store/caret_place.h"
#include "richtext/store/engine_block.h"
#include "richtext/store/line_paint.h"
#include "richtext/store/line_store.h"
#include "richtext/store/module_data.h"
#include "richtext/store/store_cursor.h"
#include "win16/kernel/files.h"
#include "win16/layer.h"
#include "win16/win16.h"

using namespace win16;
using namespace kw::rtc;

namespace {

// Opens an engine window, writes random lines straight into its store and then draws or queries it
// in up to twelve random steps. AddLine works on the EngineBlock whose handle is in the window's
// word 0 and which stays locked throughout. The entry function then puts the caret on the first
// line, and each step sets view flags, scrolling and selection before it sends its messages. The
// block is unlocked before the parent window is destroyed, and the count of engine windows must
// then be back at zero.
const uint16_t kKinds[] = {RK_TEXT,    RK_TEXT,   RK_TAB, RK_TEXT2, RK_MARK3, RK_LINE,
                           RK_PICTURE, RK_OBJECT, 8,      9,        200};

void AddLine(FuzzedDataProvider& in, HWND hwnd, EngineBlock* b) {
    EditState* es = &b->edit;
    DocContext* doc = &b->doc;
    MemoryManager* heap = es->lpHeap;
    uint16_t prevBlock = 0, prevOffset = 0;
    {
        LineCursor lines(heap, doc->hglbLineTable);
        const LineRecord* last = lines.At(0, 0);
        if (!last) return;
        prevBlock = last->wPrevBlock;
        prevOffset = last->wPrevOffset;
    }
    uint16_t lb = 0, lo = 0;
    if (InsertLineRecord(hwnd, doc, es, heap, PackPos(prevBlock, prevOffset), 0, 0, &lb, &lo) != 1) return;
    // Counted as soon as the line is linked, so the count stays right even if a later step gives
    // up.
    ++es->dwLineCount;
    const std::string text = in.ConsumeRandomLengthString(80);
    const int runs = in.ConsumeIntegralInRange<int>(0, 6);
    LineRecord* line = LockLineRecord(doc, heap, lb, lo);
    if (!line) return;
    line->wAscent = in.ConsumeIntegralInRange<uint16_t>(0, 40);
    line->wDescent = in.ConsumeIntegralInRange<uint16_t>(0, 20);
    // Both flags are masked out because nothing here attaches a ruler or paragraph data to the
    // line.
    line->fLineFlags = in.ConsumeIntegral<uint16_t>() & ~(LF_RULER | LF_PARADATA);
    if (!text.empty()) {
        line->mhText = GrowBlock16(hwnd, doc, heap, 0, static_cast<uint32_t>(text.size()));
        if (auto* bytes = line->mhText ? static_cast<char*>(LockBlock(heap, line->mhText)) : nullptr) {
            std::memcpy(bytes, text.data(), text.size());
            UnlockBlock(heap, line->mhText);
            // Set only after the bytes are copied, so a failed allocation or lock does not leave a
            // line claiming this text.
            line->UsedLen = static_cast<uint16_t>(text.size());
        }
    }
    uint16_t rb = 0, ro = 0;
    for (int i = 0; i < runs; ++i) {
        uint16_t nb = 0, no = 0;
        // Each run is linked after the one before it, whose position is carried in rb and ro; the
        // last argument is true for the first run only.
        if (InsertRunRecord(hwnd, doc, es, heap, line, PackPos(rb, ro), rb, ro, &nb, &no, i == 0) != 1) break;
        TextRun* run = LockRunRecord(doc, heap, nb, no);
        if (!run) break;
        // RK_TEXT stands twice in the table, so it comes up in 2 of 11 draws.
        run->wKind = kKinds[in.ConsumeIntegralInRange<size_t>(0, sizeof kKinds / sizeof kKinds[0] - 1)];
        // Drawn without regard to the text: six runs of 90 claim 540 characters, while the line
        // holds 80 at most.
        run->wStyleLen = in.ConsumeIntegralInRange<uint16_t>(0, 90);
        if (IsObjectKind(run->wKind)) {
            const auto size = in.ConsumeIntegralInRange<uint16_t>(1, 48);
            // Half the choices give a real block of 1 to 48 bytes, the others a handle made of raw
            // input. The segment test below decides whether the record is filled, but the run
            // keeps its handle either way.
            run->mhObject = in.ConsumeBool() ? AllocBlock(heap, size) : in.ConsumeIntegral<uint32_t>();
            if (run->mhObject && SegmentOfHandle(heap, run->mhObject)) {
                if (auto* rec = static_cast<uint8_t*>(LockBlock(heap, run->mhObject))) {
                    const std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(size);
                    // Near the end of the input fewer bytes than asked for come back, so the
                    // record is zeroed first: size 48 with 10 bytes left gives 10 bytes of input
                    // and 38 zeros.
                    std::memset(rec, 0, size);
                    if (!bytes.empty()) std::memcpy(rec, bytes.data(), bytes.size());
                    // Handles in picture records stay empty: they are owned by the document's lists.
                    if (run->wKind == RK_PICTURE && size >= 36) {
                        std::memset(rec + 10, 0, 2);
                        std::memset(rec + 22, 0, 2);
                    }
                    UnlockBlock(heap, run->mhObject);
                }
            }
        } else {
            run->bAttr = in.ConsumeIntegral<uint8_t>();
            run->bColor = in.ConsumeIntegral<uint8_t>();
            run->wFont = in.ConsumeIntegralInRange<uint16_t>(0, 3);
        }
        UnlockRunRecord(doc, heap, nb);
        rb = nb;
        ro = no;
    }
    UnlockLineRecord(doc, heap, lb);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const HINSTANCE library = kw::fuzz::BeginRun();
    HWND parent = CreateWindow("Static", "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 640, 480, 0, 0, 0, nullptr);
    HWND engine =
        CreateWindow(kEngineClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, parent, 3232, library, nullptr);
    // Without a window the handle is 0 and the whole body is skipped, but the cleanup at the end
    // still runs.
    const HGLOBAL handle = engine ? GetWindowWord(engine, 0) : 0;
    auto* b = handle ? static_cast<EngineBlock*>(GlobalLock(handle)) : nullptr;
    if (b) {
        const int lines = in.ConsumeIntegralInRange<int>(0, 24);
        for (int i = 0; i < lines; ++i) AddLine(in, engine, b);
        EditState* es = &b->edit;
        {
            LineCursor cursor(es->lpHeap, b->doc.hglbLineTable);
            const LineRecord* last = cursor.At(0, 0);
            es->wCaretLineBlock = last ? last->wNextBlock : 0;
            es->wCaretLineOffset = last ? last->wNextOffset : 0;
        }
        es->dwCaretLine = 0;
        // May lie past the end of the line, since the text has at most 80 characters.
        es->wCaretColumn = in.ConsumeIntegralInRange<uint16_t>(0, 100);
        const int steps = in.ConsumeIntegralInRange<int>(1, 12);
        for (int i = 0; i < steps && in.remaining_bytes() > 0; ++i) {
            es->wViewFlags = in.ConsumeIntegral<uint16_t>() & ~VF_SCREENFONTS;
            es->dwScrollX = in.ConsumeIntegralInRange<uint32_t>(0, 2000);
            // The window is 300 high, so the caret line may start above it, inside it or below it.
            es->wCaretLineTop = in.ConsumeIntegralInRange<int16_t>(-50, 400);
            if (in.ConsumeBool()) {
                // Values in a braced list are drawn from left to right, so the same input always
                // gives the same selection. It is filled in before it is made active.
                b->selection = Selection{
                    in.ConsumeIntegral<uint16_t>(), in.ConsumeIntegralInRange<uint32_t>(0, 30),
                    in.ConsumeIntegral<uint16_t>(), in.ConsumeIntegralInRange<uint32_t>(0, 30), nullptr};
                SetSelectionActive(es, &b->selection, 1);
            } else {
                SetSelectionActive(es, &b->selection, 0);
            }
            switch (in.ConsumeIntegralInRange<int>(0, 4)) {
            case 0:
                InvalidateRect(engine, nullptr, in.ConsumeBool());
                // Paints at once instead of waiting for a message loop, which this program does
                // not run.
                UpdateWindow(engine);
                break;
            case 1: {
                // The corners are drawn independently, so the rectangle may be empty, inverted or
                // far outside the window. It can live on the stack because SendMessage returns
                // only after the message is handled.
                RECT r{in.ConsumeIntegral<int16_t>(), in.ConsumeIntegral<int16_t>(),
                       in.ConsumeIntegral<int16_t>(), in.ConsumeIntegral<int16_t>()};
                SendMessage(engine, VXM_PAINTRECT, 0, reinterpret_cast<LPARAM>(&r));
                break;
            }
            case 2:
                SendMessage(engine, VXM_SETCARETPOS, in.ConsumeIntegral<uint16_t>(),
                            in.ConsumeIntegral<uint32_t>());
                break;
            case 3: SendMessage(engine, in.ConsumeBool() ? VXM_CARETTOEND : VXM_CARETTOSTART, 0, 0); break;
            default: {
                // At most 3 characters go into the 4 zeroed bytes, so the pattern always ends in a
                // NUL.
                char pattern[4] = {};
                const std::string p = in.ConsumeRandomLengthString(3);
                if (!p.empty()) std::memcpy(pattern, p.data(), p.size());
                SendMessage(engine, VXM_COUNTTEXT, in.ConsumeBool(), reinterpret_cast<LPARAM>(pattern));
                SendMessage(engine, VXM_GETCARETCHARS, 0, 0);
                break;
            }
            }
            // No further step is sent to a window that has gone.
            if (!IsWindow(engine)) break;
        }
        SetSelectionActive(es, &b->selection, 0);
        GlobalUnlock(handle);
    }
    // Destroying the parent also destroys the engine window, its child, so the count is read only
    // afterwards.
    DestroyWindow(parent);
    if (EngineModule().wEngineWindowCount != 0) std::abort();
    kw::fuzz::EndRun(library);
    return 0;
}
