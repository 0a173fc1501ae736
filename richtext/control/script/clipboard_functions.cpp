// The script functions that move the selection through the clipboard, undo, and search.
#include <cstring>

#include "richtext/control/script/frame.h"
#include "richtext/control/script/script_rows.h"
#include "richtext/control/selection.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/find_text.h"

namespace kw::rtc::script {

using namespace win16;

namespace {

// Needs a window with a control record, as the result is not tested. Frame ensures this by running
// a worker only after RecordWindow has found one.
HWND EngineOf(const Call& c) {
    return RtcGetControlRecord(c.window)->engineWindow;
}

// Nothing selected: nothing sent, so the clipboard stays as it was.
template <UINT Msg> int32_t SelectionToClipboard(Call c) {
    // The length is read before the message, because cutting or clearing removes the selection it
    // measures.
    const int32_t selected = RtcSelectedLength(c.window);
    if (selected > 0) SendMessage(EngineOf(c), Msg, 0, 0);
    return selected;
}

// The length of the clipboard's text, whatever format the paste took.
int32_t Paste(Call c) {
    // The paste comes before OpenClipboard, since the engine must be able to open the clipboard
    // itself. The answer is -1 when the clipboard can't be opened or holds no CF_TEXT, even if the
    // engine pasted another format.
    SendMessage(EngineOf(c), WM_PASTE, 0, 0);
    if (!OpenClipboard(c.window)) return -1;
    int32_t length = -1;
    if (const HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const auto* text = static_cast<const char*>(GlobalLock(data))) {
            // The block can be larger than its text, so the count stops at the terminator or at
            // the block's end: "abc" in a 32-byte block gives 3. The handle belongs to the
            // clipboard and is unlocked but not freed.
            length = static_cast<int32_t>(strnlen(text, GlobalSize(data)));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return length;
}

int32_t CanUndo(Call c) {
    return SendMessage(EngineOf(c), VXM_CANUNDO, 0, 0) ? 1 : 0;
}
// The low 16 bits are read as signed, so 0xFFFF comes back as -1.
int32_t Undo(Call c) {
    return static_cast<int16_t>(SendMessage(EngineOf(c), VXM_UNDO, 0, 0));
}

// On an answer of 1 the result is the length of the selection as it stands after the search; 0
// stays 0, and everything else becomes -1.
int32_t FindResult(const Call& c, LRESULT answer) {
    if (answer == 1) return RtcSelectedLength(c.window);
    return answer == 0 ? 0 : -1;
}

int32_t Find(Call c, char* text, int16_t forward, int16_t option1, int16_t option2, int16_t option3) {
    if (!text) return -1;
    RtcControlRecord* rec = RtcGetControlRecord(c.window);
    // Frame frees text once the worker returns, so FindNext needs this copy. The record owns it,
    // and the previous one is released before the pointer is replaced.
    char* copy = RtcPoolText(rec, text);
    RtcPoolFree(rec, rec->findText);
    rec->findText = copy;
    uint16_t options = 0;
    // The direction is inverted: forward 0 sets FT_BACKWARD, while the other options set their bit
    // when non-zero.
    if (!forward) options |= FT_BACKWARD;
    if (option1) options |= FT_IGNORECASE;
    if (option2) options |= FT_WHOLEWORDS;
    if (option3) options |= FT_FROMCARET;
    // Saved without FT_NEWSEARCH, which is added only to this call's message, so FindNext
    // continues the search instead of starting another.
    rec->findFlags = options;
    return FindResult(
        c, SendMessage(rec->engineWindow, VXM_FIND, options | FT_NEWSEARCH, reinterpret_cast<LPARAM>(text)));
}

// The engine reuses the search it prepared for the last rtcFind.
int32_t FindNext(Call c) {
    const RtcControlRecord* rec = RtcGetControlRecord(c.window);
    // No search text has been kept, so there is nothing to repeat.
    if (!rec->findText) return -1;
    return FindResult(
        c, SendMessage(rec->engineWindow, VXM_FIND, rec->findFlags, reinterpret_cast<LPARAM>(rec->findText)));
}

using arg::Int, arg::Text;
constexpr Result I = Result::Integer, L = Result::Long, B = Result::Boolean;

} // namespace

const KwExport* ClipboardFunctions(size_t* count) {
    // The two numbers in a row are the answer when the object has no window or something is null,
    // then the answer when the window has no control record. RTCCUT thus gives -1 in the first
    // case and 0 in the second.
    static const KwExport rows[] = {
        SCRIPT_ROW(RTCCUT, L, -1, 0, SelectionToClipboard<WM_CUT>, kPlain),
        SCRIPT_ROW(RTCCOPY, L, -1, 0, SelectionToClipboard<WM_COPY>, kPlain),
        SCRIPT_ROW(RTCCLEAR, L, -1, 0, SelectionToClipboard<WM_CLEAR>, kPlain),
        SCRIPT_ROW(RTCPASTE, I, -1, -1, Paste, kPlain),
        SCRIPT_ROW(RTCCANUNDO, B, 0, 0, CanUndo, kPlain),
        SCRIPT_ROW(RTCUNDO, I, -1, -1, Undo, kPlain),
        SCRIPT_ROW(RTCFIND, I, -1, -1, Find, kPlain, Text, Int, Int, Int, Int),
        SCRIPT_ROW(RTCFINDNEXT, I, -1, 0, FindNext, kPlain),
    };
    *count = sizeof rows / sizeof rows[0];
    return rows;
}

} // namespace kw::rtc::script
