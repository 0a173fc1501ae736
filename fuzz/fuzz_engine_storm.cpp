// A storm of messages against an engine window with header and footer panes: the engine's own
// messages and the window messages, with parameters that mix valid DCs, windows, handles and
// pointers with junk, and a parent that may destroy the window inside any notification.
// Nothing may crash, the store of every window holds together after each message (see
// StoreFault and TextFault), and once every window is gone nothing may be left behind. Word wrap
// is on or off as the input says.
#include <fuzzer/FuzzedDataProvider.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "fuzz_desk.h"
#include "richtext/engine/block_lifetime.h"
#include "richtext/engine/classes.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/message_table.h"
#include "richtext/engine/services_print.h"
#include "richtext/store/engine_block.h"
#include "richtext/store/line_store.h"
#include "richtext/store/line_summary.h"
#include "richtext/store/module_data.h"
#include "richtext/store/store_cursor.h"
#include "win16/kernel/files.h"
#include "win16/kernel/modules.h"
#include "win16/layer.h"
#include "win16/user/window.h"
#include "win16/win16.h"

using namespace win16;
using namespace kw::rtc;

namespace {

const UINT kWindowMessages[] = {
    WM_SIZE,
    WM_SETFOCUS,
    WM_KILLFOCUS,
    WM_PAINT,
    WM_ERASEBKGND,
    WM_ENDSESSION,
    WM_CTLCOLOR,
    WM_WININICHANGE,
    WM_DEVMODECHANGE,
    WM_CANCELMODE,
    WM_ENTERIDLE,
    WM_MENUSELECT,
    WM_MOUSEACTIVATE,
    WM_SETCURSOR,
    WM_KEYDOWN,
    WM_KEYUP,
    WM_CHAR,
    WM_SYSKEYDOWN,
    WM_SYSKEYUP,
    WM_SYSCHAR,
    WM_MOUSEMOVE,
    WM_LBUTTONDOWN,
    WM_LBUTTONUP,
    WM_LBUTTONDBLCLK,
    WM_RBUTTONDOWN,
    WM_RBUTTONUP,
    WM_MBUTTONDOWN,
    WM_HSCROLL,
    WM_VSCROLL,
    WM_CUT,
    WM_COPY,
    WM_CLEAR,
    WM_PASTE,
    WM_SETTEXT,
    WM_GETTEXT,
    WM_GETTEXTLENGTH,
    WM_SETREDRAW,
    WM_COMMAND,
    WM_TIMER,
    WM_CLOSE,
    WM_ASKCBFORMATNAME,
    WM_PAINTCLIPBOARD,
    WM_SIZECLIPBOARD,
    WM_HSCROLLCLIPBOARD,
    WM_VSCROLLCLIPBOARD,
    WM_RENDERFORMAT,
    WM_RENDERALLFORMATS,
    WM_DESTROYCLIPBOARD,
    WM_SETFONT,
    WM_GETFONT,
    WM_CREATE,
    WM_GETDLGCODE,
};

// Messages whose lParam is a far pointer: they get null or the scratch buffer, never junk,
// as a Windows program that passed junk there would fault in its own right. A handler that
// comes to read lParam as a pointer is added here.
const std::set<UINT> kPointerMessages = {
    WM_WININICHANGE,
    WM_ASKCBFORMATNAME,
    WM_SETTEXT,
    WM_GETTEXT,
    WM_CREATE,
    VXM_GETPARTWINDOWS,
    VXM_SETSTATUSVALUES,
    VXM_GETGLOBALPAIR,
    VXM_GETPRINTERFONT,
    VXM_GETSCREENFONT,
    VXM_SETFONT,
    VXM_INSERTPICTUREFILE,
    VXM_SETRULER,
    VXM_GETRULER,
    VXM_MOVETABSTOP,
    VXM_SETINDENT,
    VXM_PAINTRECT,
    VXM_SETMARKERBAR,
    VXM_COUNTTEXT,
    VXM_SELECTPRINTER,
    VXM_GETPRINTERSETUP,
    VXM_GETPAGEMETRICS,
    VXM_SETPAGEMETRICS,
    VXM_REPLACESELECTION,
    VXM_OVERWRITETEXT,
    VXM_FIND,
    VXM_GETLINETEXT,
    VXM_GETLINETEXTFROMCARET,
    VXM_GETDOCINFO,
    VXM_SETDOCINFO,
    VXM_INSERTFIELDPACKED,
    VXM_INSERTFIELD,
    VXM_SETFIELDNAME,
    VXM_SETFIELDDATA,
    VXM_GETFIELDTEXT,
    VXM_SETFIELDLISTOPTIONS,
    VXM_ADDFIELDLISTOPTIONS,
    VXM_REMOVEFIELDLISTOPTIONS,
    VXM_SETFIELDSOPTIONS,
    VXM_ADDFIELDSOPTIONS,
    VXM_REMOVEFIELDSOPTIONS,
    VXM_SETFIELDLISTWIDTH,
    VXM_SETFIELDSWIDTH,
    VXM_SELECTFIELDLIST,
    VXM_LOCATEFIELD,
    VXM_GETSELECTIONTEXT,
    VXM_GETSELECTIONDATA,
    VXM_INSERTNATIVEFRAGMENT,
    VXM_INSERTTEXTFILE,
    VXM_INSERTNATIVEFILE,
    VXM_INSERTOEMFILE,
    VXM_INSERTRTFFILE,
    VXM_LOADTEXTFILE,
    VXM_LOADNATIVEFILE,
    VXM_LOADOEMFILE,
    VXM_LOADRTFFILE,
    VXM_SAVETEXTFILE,
    VXM_SAVENATIVEFILE,
    VXM_SAVEOEMFILE,
    VXM_SAVERTFFILE,
    VXM_SAVEDOCUMENT,
    VXM_SAVENATIVEMEM,
    VXM_LOADNATIVEMEMBLOCK,
    VXM_RTFEXPORTBODY,
    VXM_RTFIMPORTEND,
    VXM_PREVIEWEX,
    VXM_PRINT,
    VXM_RENDERPAGE,
    VXM_PAGINATE,
    VXM_OPENPRINTDIALOG,
};

// How many global handles a message writes at lParam for the caller to free.
int HandedOutBlocks(UINT msg) {
    switch (msg) {
    case VXM_GETRULER:
    case VXM_GETSELECTIONTEXT:
    case VXM_SAVENATIVEMEM: return 1;
    case VXM_GETPRINTERSETUP:
    case VXM_GETSELECTIONDATA: return 2;
    case VXM_GETDOCINFO: return 9;
    default: return 0;
    }
}

// The EngineBlock of a window, locked while this lives; empty when the window has none.
class LockedEngine {
public:
    explicit LockedEngine(HWND hwnd)
        : h_(IsWindow(hwnd) ? GetWindowWord(hwnd, 0) : 0),
          b_(h_ ? static_cast<EngineBlock*>(GlobalLock(h_)) : nullptr) {}
    ~LockedEngine() {
        if (b_) GlobalUnlock(h_);
    }
    LockedEngine(const LockedEngine&) = delete;
    LockedEngine& operator=(const LockedEngine&) = delete;
    EngineBlock* operator->() const { return b_; }
    // A store to check: its tables made and the window ready for edits.
    bool Ready() const {
        return b_ && b_->doc.hglbLineTable && b_->doc.hglbRunTable && (b_->edit.wStateFlags & SF_READY);
    }
    // The text messages go to the active pane of a body; a pane answers them itself.
    bool AnswersText() const { return b_ && ActivePart(&b_->edit) == kPartBody; }

private:
    HGLOBAL h_;
    EngineBlock* b_;
};

// What is wrong with the store of a ready engine window, or null: each line block's summary
// matching its lines, the line chain (every line once, each line's back link naming the line
// before it, the count in the EditState, and the caret on a line of the chain with its number),
// each line's runs covering exactly its text (an object run covers its one code byte), and a
// selection naming lines that exist. `slack` gets how much more WM_GETTEXTLENGTH counts than
// WM_GETTEXT writes: the line end of a line that ends inside its paragraph, and a page end of the
// last line, whose end is no text.
const char* StoreFault(HWND hwnd, int64_t* slack) {
    *slack = 0;
    const LockedEngine b(hwnd);
    const char* fault = nullptr;
    if (b.Ready()) {
        const EditState& es = b->edit;
        // Read only: the summaries the check leaves standing are the ones the next step walks by.
        static std::string summaryFault;
        summaryFault = LineSummaryFault(&b->doc, es.lpHeap);
        if (!summaryFault.empty()) return summaryFault.c_str();
        LineCursor lines(es.lpHeap, b->doc.hglbLineTable, LineCursor::ToRead{});
        RunCursor runs(es.lpHeap, b->doc.hglbRunTable, RunCursor::ToRead{});
        const uint32_t runLimit = RunWalkLimit(b->doc.hglbRunTable);
        // The lines met, sorted once at the end: a tree node per line costs more than the walk.
        std::vector<uint32_t> seen;
        seen.reserve(es.dwLineCount + 1);
        uint16_t block = 0, offset = 0; // the last line; its next line is the first
        const LineRecord* line = lines.At(0, 0);
        if (!line) fault = "there is no last line";
        uint32_t n = 0;
        bool caretSeen = false;
        while (!fault) {
            const uint16_t nb = line->wNextBlock, no = line->wNextOffset;
            const LineRecord* next = lines.At(nb, no);
            if (!next) {
                fault = "a next link names no line";
                break;
            }
            seen.push_back(PackPos(nb, no));
            if (next->wPrevBlock != block || next->wPrevOffset != offset) fault = "a back link is wrong";
            if (nb == es.wCaretLineBlock && no == es.wCaretLineOffset) {
                caretSeen = true;
                if (n != es.dwCaretLine) fault = "the caret's line number is wrong";
            }
            if (++n > es.dwLineCount) fault = "more lines than counted";
            uint32_t covered = 0, walked = 0;
            for (uint16_t rb = next->wFirstRunBlock, ro = next->wFirstRunOffset; !fault && ro != 0;) {
                const TextRun* run = runs.At(rb, ro);
                if (!run)
                    fault = "a run link names no run";
                else if (++walked > runLimit)
                    fault = "a run chain links back into itself";
                if (fault) break;
                covered += IsObjectKind(run->wKind) ? 1u : run->wStyleLen;
                rb = run->wNextBlock;
                ro = run->wNextOffset;
            }
            if (!fault && covered != next->UsedLen) fault = "a line's runs do not cover exactly its text";
            const bool hard = next->fLineFlags & LF_HARDEND, soft = next->fLineFlags & LF_SOFTEND;
            if (nb != 0 || no != 0)
                *slack += soft && !hard ? 2 : 0;
            else
                *slack += (hard || soft ? 0 : -2) + ((next->fLineFlags & LF_PAGEEND) ? 1 : 0);
            if (nb == 0 && no == 0) break;
            block = nb;
            offset = no;
            line = next;
        }
        // A line met twice loops the chain, which the count stops; the loop is the fault to name.
        std::sort(seen.begin(), seen.end());
        if (std::adjacent_find(seen.begin(), seen.end()) != seen.end()) fault = "a line comes twice in the chain";
        if (!fault && n < es.dwLineCount) fault = "fewer lines than counted";
        if (!fault && !caretSeen) fault = "the caret is on no line of the chain";
        if (!fault && (es.wStateFlags & SF_SELECTION) &&
            (b->selection.dwLineA >= es.dwLineCount || b->selection.dwLineB >= es.dwLineCount))
            fault = "the selection names a line that does not exist";
    }
    return fault;
}

// Each line's length, flags and runs (kind:length), for a replay with KW_STORM_TRACE set.
void DumpLines(HWND hwnd) {
    const LockedEngine b(hwnd);
    if (!b.Ready()) return;
    LineCursor lines(b->edit.lpHeap, b->doc.hglbLineTable);
    RunCursor runs(b->edit.lpHeap, b->doc.hglbRunTable);
    const LineRecord* line = lines.At(0, 0);
    for (uint32_t n = 0; line && n <= b->edit.dwLineCount; ++n) {
        const uint16_t nb = line->wNextBlock, no = line->wNextOffset;
        line = lines.At(nb, no);
        if (!line) break;
        std::fprintf(stderr, "line %u at %04x:%04x used %u flags %04x runs", n, nb, no, line->UsedLen,
                     line->fLineFlags);
        uint32_t left = 64;
        for (uint16_t rb = line->wFirstRunBlock, ro = line->wFirstRunOffset; ro != 0 && left--;) {
            const TextRun* run = runs.At(rb, ro);
            if (!run) break;
            std::fprintf(stderr, " %u:%u", run->wKind, run->wStyleLen);
            rb = run->wNextBlock;
            ro = run->wNextOffset;
        }
        std::fprintf(stderr, "\n");
        if (nb == 0 && no == 0) break;
    }
}

// WM_GETTEXT answers the length WM_GETTEXTLENGTH gives (the NUL counted) less the slack the
// store explains, and writes no byte past what it answers. Its buffer size is a 16-bit word: a
// longer text is cut, and then only the room is checked.
const char* TextFault(HWND hwnd, int64_t slack) {
    const auto length = static_cast<uint32_t>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
    if (!IsWindow(hwnd)) return nullptr;
    constexpr uint32_t kSpare = 16;
    const uint32_t room = std::min<uint32_t>(length + kSpare, 0xFFFF);
    std::vector<char> buffer(room + kSpare, '\x7f');
    const auto written =
        static_cast<uint32_t>(SendMessage(hwnd, WM_GETTEXT, room, reinterpret_cast<LPARAM>(buffer.data())));
    if (!IsWindow(hwnd)) return nullptr;
    const int64_t expected = static_cast<int64_t>(length) - slack;
    if (written > room || (expected <= room && written != expected)) {
        std::fprintf(stderr, "window %04x: WM_GETTEXTLENGTH %u, WM_GETTEXT %u into %u, slack %lld\n", hwnd,
                     length, written, room, static_cast<long long>(slack));
        return "WM_GETTEXT and WM_GETTEXTLENGTH disagree";
    }
    for (uint32_t i = written; i < buffer.size(); ++i)
        if (buffer[i] != '\x7f') return "WM_GETTEXT writes past what it answers";
    return nullptr;
}

// The body and its panes, each an engine window with a store of its own.
const char* WindowsFault(HWND body, HWND* where) {
    HWND windows[3] = {body, 0, 0};
    if (IsWindow(body) && GetWindowWord(body, 0))
        SendMessage(body, VXM_GETPARTWINDOWS, 0, reinterpret_cast<LPARAM>(windows + 1));
    for (HWND hwnd : windows) {
        if (!hwnd) continue;
        int64_t slack = 0;
        *where = hwnd;
        if (const char* fault = StoreFault(hwnd, &slack)) return fault;
        bool answers = false;
        {
            const LockedEngine b(hwnd);
            answers = b.Ready() && b.AnswersText();
        }
        if (const char* fault = answers ? TextFault(hwnd, slack) : nullptr) return fault;
    }
    return nullptr;
}

// The scratch buffer outlives every window: VXM_SETSTATUSVALUES keeps its pointer. It holds the
// longest counted word list a message reads (a count word and 65 535 words).
alignas(8) uint8_t gScratch[0x20000 + 16];

struct Storm {
    HWND parent = 0, body = 0;
    std::vector<uint16_t> handles; // windows, DCs, blocks and objects of this run
};
UINT PickMessage(FuzzedDataProvider& in) {
    const auto rows = MessageRows();
    const size_t count = rows.size() + std::size(kWindowMessages);
    const size_t i = in.ConsumeIntegralInRange<size_t>(0, count);
    if (i < rows.size()) return rows[i].number;
    if (i < count) return kWindowMessages[i - rows.size()];
    return in.ConsumeIntegral<uint16_t>(); // any number at all
}

uint16_t PickWord(FuzzedDataProvider& in, const Storm& s) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return 0;
    case 1:
        return s.handles.empty() ? 0 : s.handles[in.ConsumeIntegralInRange<size_t>(0, s.handles.size() - 1)];
    case 2: return in.ConsumeIntegralInRange<uint16_t>(0, 16);
    default: return in.ConsumeIntegral<uint16_t>();
    }
}

LPARAM PickLParam(FuzzedDataProvider& in, const Storm& s, UINT msg) {
    if (kPointerMessages.count(msg)) return in.ConsumeBool() ? reinterpret_cast<LPARAM>(gScratch) : 0;
    if (in.ConsumeBool()) return MAKELPARAM(PickWord(in, s), PickWord(in, s));
    return static_cast<LPARAM>(in.ConsumeIntegral<uint32_t>());
}

// A record's pointers are the caller's promise; the scratch would give junk ones. A record
// that is all pointers is sent empty, the others keep their fuzzed numbers.
void NullRecordPointers(UINT msg) {
    auto clear = [](size_t offset, size_t size) { std::memset(gScratch + offset, 0, size); };
    switch (msg) {
    case VXM_SETDOCINFO:
    case VXM_INSERTFIELD:
    case VXM_RTFEXPORTBODY: clear(0, 64); break;
    case VXM_PRINT: clear(offsetof(PageRangeRecord, title), sizeof(PageRangeRecord::title)); break;
    case VXM_OPENPRINTDIALOG:
        clear(offsetof(PrintDialogRecord, format), sizeof(PrintDialogRecord::format));
        clear(offsetof(PrintDialogRecord, title), sizeof(PrintDialogRecord::title));
        clear(offsetof(PrintDialogRecord, abortProc), sizeof(PrintDialogRecord::abortProc));
        break;
    case VXM_PREVIEWEX: clear(offsetof(PreviewParams, lpfnDrawPage), sizeof(PreviewParams::lpfnDrawPage)); break;
    case VXM_RENDERPAGE: clear(offsetof(PrintItem, widths), sizeof(PrintItem::widths)); break;
    default: break;
    }
}

HWND PickTarget(FuzzedDataProvider& in, const Storm& s) {
    HWND parts[2] = {0, 0};
    if (IsWindow(s.body) && GetWindowWord(s.body, 0))
        SendMessage(s.body, VXM_GETPARTWINDOWS, 0, reinterpret_cast<LPARAM>(parts));
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 1: return parts[0];
    case 2: return parts[1];
    default: return s.body;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const HINSTANCE library = kw::fuzz::BeginRun();
    Storm storm;
    kw::fuzz::Destroyer destroyer;
    destroyer.code = in.ConsumeIntegral<uint8_t>();
    if (getenv("KW_STORM_TRACE")) std::fprintf(stderr, "parent destroys in code %u\n", destroyer.code);
    destroyer.after = in.ConsumeIntegralInRange<int>(0, 40);
    storm.parent = kw::fuzz::MakeParent("KwStormParent", destroyer);
    const uint32_t styles[] = {0, WS_VSCROLL, WS_HSCROLL, VXS_UNDO, VXS_STYLE80};
    uint32_t style = WS_CHILD | WS_VISIBLE | VXS_HEADERFOOTER | VXS_NOTIFY;
    for (uint32_t extra : styles)
        if (in.ConsumeBool()) style |= extra;
    storm.body = CreateWindow(kEngineClass, "", style, 0, 0, 400, 300, storm.parent, 3232, library, nullptr);
    // Word wrap on and off: the reformatting walks and the unwrapped store meet the same storm.
    const bool wrap = in.ConsumeBool();
    if (storm.body && GetWindowWord(storm.body, 0)) SendMessage(storm.body, VXM_SETWORDWRAP, wrap ? 1 : 0, 0);
    if (getenv("KW_STORM_TRACE")) std::fprintf(stderr, "word wrap %s\n", wrap ? "on" : "off");

    const size_t scratchBytes = in.ConsumeIntegralInRange<size_t>(0, 256);
    const std::vector<uint8_t> fill = in.ConsumeBytes<uint8_t>(scratchBytes);
    std::fill(std::begin(gScratch), std::end(gScratch), 0);
    std::copy(fill.begin(), fill.end(), gScratch);

    HDC windowDC = storm.body ? GetDC(storm.body) : 0;
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HDC memoryDC = CreateCompatibleDC(screen);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
    HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
    storm.handles = {storm.body, storm.parent, windowDC, memoryDC, block, brush, library};
    if (getenv("KW_STORM_TRACE"))
        std::fprintf(stderr, "body %04x parent %04x dc %04x memdc %04x block %04x brush %04x\n", storm.body,
                     storm.parent, windowDC, memoryDC, block, brush);
    if (storm.body && GetWindowWord(storm.body, 0)) {
        HWND parts[2] = {0, 0};
        SendMessage(storm.body, VXM_GETPARTWINDOWS, 0, reinterpret_cast<LPARAM>(parts));
        storm.handles.push_back(parts[0]);
        storm.handles.push_back(parts[1]);
    }

    // KW_STORM_TRACE set: each step is written out, for replaying a crash by hand.
    static const bool trace = getenv("KW_STORM_TRACE") != nullptr;
    for (int step = 0; step < 200 && in.remaining_bytes() > 0; ++step) {
        const HWND target = PickTarget(in, storm);
        const UINT msg = PickMessage(in);
        const WPARAM wParam = PickWord(in, storm);
        const LPARAM lParam = PickLParam(in, storm, msg);
        if (in.ConsumeIntegralInRange<int>(0, 31) == 0) {
            if (trace) std::fprintf(stderr, "destroy %04x\n", target);
            DestroyWindow(target); // a pane, or the body, goes on its own
            continue;
        }
        if (trace)
            std::fprintf(stderr, "%04x <- %04x %04x %08lx\n", target, msg, wParam,
                         static_cast<unsigned long>(lParam));
        if (!target || !IsWindow(target)) continue;
        // The blocks handed out through the pointer are the caller's to free.
        if (lParam) NullRecordPointers(msg);
        const int handedOut = HandedOutBlocks(msg);
        if (handedOut) std::fill(gScratch, gScratch + handedOut * sizeof(HGLOBAL), 0);
        const LRESULT result = SendMessage(target, msg, wParam, lParam);
        HWND where = 0;
        if (const char* fault = WindowsFault(storm.body, &where)) {
            if (trace) DumpLines(where);
            std::fprintf(stderr, "after message %04x: %s\n", msg, fault);
            std::abort();
        }
        // The RTF text comes back as the result, the caller's to free.
        if (msg == VXM_GETRTF && result) GlobalFree(static_cast<HGLOBAL>(LOWORD(result)));
        for (int i = 0; lParam && i < handedOut; ++i) {
            HGLOBAL h = 0;
            std::memcpy(&h, gScratch + i * sizeof h, sizeof h);
            if (h) GlobalFree(h);
        }
    }

    if (windowDC && IsWindow(storm.body)) ReleaseDC(storm.body, windowDC);
    DeleteDC(memoryDC);
    DeleteDC(screen);
    DeleteObject(brush);
    GlobalFree(block);
    DestroyWindow(storm.parent);
    if (EngineModule().wEngineWindowCount != 0) std::abort(); // the shared marks and palette stay
    if (HasHeldBlocks()) std::abort(); // a window destroyed inside its handler left its block
    if (EngineModule().lpEngineWindows && EngineModule().lpEngineWindows->wArrayCount != 0) std::abort();
    kw::fuzz::EndRun(library);
    return 0;
}
