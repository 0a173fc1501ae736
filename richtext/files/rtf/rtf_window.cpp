// The filter window: its class, its state block and the routing of its messages.
#include <cstring>

#include "richtext/files/rtf/rtf_keywords.h"
#include "richtext/files/rtf/rtf_reader.h"
#include "richtext/files/rtf/rtf_writer.h"
#include "richtext/store/module_data.h"

namespace kw::rtc {

using namespace win16;

namespace {

// The callback a filter window is in, the innermost: the engine handling it reads its argument
// from the filter's state, which stays locked while the filter reads, instead of asking for it.
struct RunningCallback {
    HWND filter;
    const LPARAM* argument;
};
RunningCallback gRunning{};
RtfDirectParent gDirectParent = nullptr;

// Everything the state still holds: an open file, an output block not handed over, the work
// areas of a read.
void ReleaseAll(RtfFilterState* s) {
    if (s->work) GlobalUnlock(s->block);
    s->work = nullptr;
    s->reading = 0;
    RtfReleaseOutput(s);
    for (RtfBuffer* b : {&s->formats, &s->destinations, &s->pictureData, &s->styleName}) RtfBufferFree(b);
}

LRESULT Create(HWND hwnd) {
    ext::DataSegmentScope ds(EngineModule().hInstance);
    const HLOCAL h = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, sizeof(RtfFilterState));
    if (!h) {
        DestroyWindow(hwnd);
        return 0;
    }
    auto* s = static_cast<RtfFilterState*>(LocalLock(h));
    RtfStreamReset(&s->stream);
    s->hwnd = hwnd;
    LocalUnlock(h);
    SetWindowWord(hwnd, 0, h);
    return 0;
}

void Free(HLOCAL h, RtfFilterState* s) {
    ReleaseAll(s);
    ext::DataSegmentScope ds(EngineModule().hInstance);
    LocalUnlock(h);
    LocalFree(h);
}

LRESULT Read(RtfFilterState* s, HWND hwnd, UINT msg, LPARAM lParam) {
    // A read from inside one of this window's own callbacks would overwrite the one running.
    if (s->reading) return 0;
    RtfReleaseOutput(s);
    RtfFillKeywordLengths();
    s->reading = 1;
    LRESULT result = 0;
    if (msg == RTFM_READMEMORY) {
        RtfReadMemory(hwnd, reinterpret_cast<const char*>(lParam), s);
    } else {
        const char* name = reinterpret_cast<const char*>(lParam);
        const int16_t r = name ? RtfReadFile(hwnd, name, s) : 0;
        s->reading = 0;
        if (s->destroyPending) return 0;
        if (r == 0) result = RtfNotifyParent(s, RTFN_OPENFAILED);
        if (r == 1) result = RtfNotifyParent(s, RTFN_DONE);
    }
    s->reading = 0;
    return result;
}

LRESULT Dispatch(RtfFilterState* s, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const RtfMessageRow* row = RtfFindMessage(msg);
    if (!row) return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (row->kind) {
    case RtfMessageKind::GetArg: return s->callbackArgument;
    case RtfMessageKind::Read: return Read(s, hwnd, msg, lParam);
    case RtfMessageKind::Writer: return s->reading ? 0 : RtfWriterMessage(s, msg, wParam, lParam);
    }
    return 0;
}

} // namespace

LRESULT RtfNotifyParent(RtfFilterState* s, uint16_t code, LPARAM arg) {
    const RtfCallbackRow* row = RtfFindCallback(code);
    if (row && row->arg != RtfArgKind::None) s->callbackArgument = arg;
    if (s->destroyPending) return 0;
    const HWND hwnd = s->hwnd;
    const RunningCallback outer = gRunning;
    gRunning = {hwnd, &s->callbackArgument};
    const HWND parent = GetParent(hwnd);
    const auto id = static_cast<WPARAM>(GetWindowWord(hwnd, GWW_ID));
    LRESULT result = 0;
    if (!gDirectParent || !gDirectParent(hwnd, parent, id, code, s->callbackArgument, &result))
        result = SendMessage(parent, WM_COMMAND, id, MAKELPARAM(hwnd, code));
    gRunning = outer;
    return result;
}

void RtfSetDirectParent(RtfDirectParent take) {
    gDirectParent = take;
}

bool RtfRunningCallbackArgument(HWND filter, LPARAM* argument) {
    if (!gRunning.argument || gRunning.filter != filter || !IsWindow(filter)) return false;
    // A window procedure put in front of the filter's hears RTFM_GETARG as before.
    if (GetWindowLong(filter, GWL_WNDPROC) != reinterpret_cast<LRESULT>(&RTFWNDFN)) return false;
    *argument = *gRunning.argument;
    return true;
}

LRESULT RTFWNDFN(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) return Create(hwnd);
    const auto h = static_cast<HLOCAL>(GetWindowWord(hwnd, 0));
    if (!h) return DefWindowProc(hwnd, msg, wParam, lParam);
    auto* s = static_cast<RtfFilterState*>(LocalLock(h));
    if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
    if (msg == WM_DESTROY) {
        SetWindowWord(hwnd, 0, 0);
        if (gRunning.filter == hwnd) gRunning.argument = nullptr;
        if (s->nesting) {
            // Destroyed from inside a callback: the message in progress frees the state.
            s->destroyPending = 1;
            LocalUnlock(h);
        } else {
            Free(h, s);
        }
        return 0;
    }
    ++s->nesting;
    const LRESULT result = Dispatch(s, hwnd, msg, wParam, lParam);
    --s->nesting;
    if (s->destroyPending && s->nesting == 0) {
        Free(h, s);
        return result;
    }
    LocalUnlock(h);
    return result;
}

} // namespace kw::rtc
