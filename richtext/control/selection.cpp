/*
 * Answers questions about the caret, selection, lines and pages by sending messages to the engine
 * window found through the control's record. Public lines and columns count from 1 and are shifted
 * at the boundary, as the engine counts from 0. Positions come back as pointers into the engine's
 * own storage, so values must be taken out before the next message. Selected text comes as a
 * global block that the code here frees after use.
 */
#include "richtext/control/selection.h"

#include <algorithm>
#include <cstdlib>

#include "richtext/control/control_messages.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/store/utilities.h"

namespace kw::rtc {

using namespace win16;

namespace {

LRESULT ToEngine(HWND engine, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessage(engine, msg, wParam, lParam);
}

// Null when the engine gives no position. The pointer is for immediate use, not for keeping across
// another message.
const TextPos* Caret(HWND engine) {
    return reinterpret_cast<const TextPos*>(ToEngine(engine, VXM_GETCARETPOS));
}

// Gives 0 for a control without a record.
HWND EngineOf(HWND control) {
    const RtcControlRecord* rec = RtcGetControlRecord(control);
    return rec ? rec->engineWindow : 0;
}

int32_t RowCount(HWND gridform) {
    return static_cast<int32_t>(SendMessage(gridform, kGfeRowCount, 0, 0));
}

// (current page, page count) after paginating.
DWORD PageInfo(HWND engine) {
    ToEngine(engine, VXM_PAGINATE);
    return static_cast<DWORD>(ToEngine(engine, VXM_GETPAGEINFO));
}

} // namespace

void RtcSendFrameMessage(HWND control, int32_t band) {
    static constexpr UINT kMessages[] = {RTCM_EDITBODY, RTCM_EDITHEADER, RTCM_EDITFOOTER};
    // The table is indexed by the part number, so its order must agree with the numbers
    // RtcActivePane gives.
    if (band >= 0 && band <= 2) SendMessage(control, kMessages[band], 0, 0);
}

int32_t RtcSelectTextWorker(HWND control, int32_t l1, int32_t c1, int32_t l2, int32_t c2) {
    const HWND engine = EngineOf(control);
    if (!engine) return -1;
    const int32_t lines = static_cast<int16_t>(ToEngine(engine, VXM_GETLINECOUNT));
    if (l1 > lines) l1 = lines;
    if (l2 > lines) l2 = lines;
    // An end of 0,0 means that only the caret is placed; a single zero in the end pair is refused.
    // The test follows the limiting of the lines, so a line count of 0 is refused too.
    if (l1 < 1 || c1 < 1 || l2 < 0 || c2 < 0 || ((l2 == 0) != (c2 == 0))) return -1;
    auto place = [&](int32_t line, int32_t column) {
        return ToEngine(engine, VXM_SETCARETPOS, static_cast<WPARAM>(column - 1), line - 1);
    };
    if (l2 == 0) return place(l1, c1) ? 1 : -1;
    LRESULT placed = 0;
    int32_t columns = 0, down = 0;
    // Both ends are included: columns 7 and 3 on one line place the caret at column 3 and select 7
    // - 3 + 1 = 5 columns.
    if (l1 == l2) {
        placed = place(l1, std::min(c1, c2));
        columns = std::abs(c2 - c1) + 1;
    } else if (l2 > l1) {
        placed = place(l1, c1);
        columns = c2;
        down = l2 - l1;
    } else {
        placed = place(l2, c2);
        columns = c1;
        down = l1 - l2;
    }
    if (!placed) return -1;
    // Focus moves only once the start has been placed, so a refused position leaves it where it
    // was.
    SetFocus(engine);
    ToEngine(engine, VXM_SELECTRANGE, static_cast<WPARAM>(columns), down);
    return RtcSelectedLength(control);
}

int32_t RtcSelectAllWorker(HWND control) {
    const HWND engine = EngineOf(control);
    SetFocus(engine);
    if (!ToEngine(engine, VXM_SELECTALL)) return -1;
    // Everything is selected, so the engine's text length serves as the result without fetching a
    // copy of the text.
    return static_cast<int32_t>(ToEngine(engine, WM_GETTEXTLENGTH));
}

int32_t RtcSelectLineWorker(HWND control) {
    const HWND engine = EngineOf(control);
    SetFocus(engine);
    const TextPos* caret = Caret(engine);
    if (!caret) return -1;
    // The line is copied out before the next message, because the caret's storage need not keep
    // its value beyond that.
    const uint32_t line = caret->dwLine;
    // The caret goes to column 0 first, so that a range of the line's full length, 0 lines down,
    // covers just this line.
    ToEngine(engine, VXM_SETCARETPOS, 0, static_cast<LPARAM>(line));
    const auto n = static_cast<int16_t>(ToEngine(engine, VXM_GETLINELENGTH, 0, static_cast<LPARAM>(line)));
    ToEngine(engine, VXM_SELECTRANGE, static_cast<WPARAM>(n), 0);
    return n;
}

int32_t RtcSelectWordWorker(HWND control) {
    const HWND engine = EngineOf(control);
    SetFocus(engine);
    if (!ToEngine(engine, VXM_SELECTWORD)) return -1;
    return static_cast<int16_t>(RtcSelectedLength(control));
}

int32_t RtcSelectedColumn(HWND control) {
    const TextPos* caret = Caret(EngineOf(control));
    return caret ? caret->wColumn + 1 : -1;
}

int32_t RtcSelectedLine(HWND control) {
    const TextPos* caret = Caret(EngineOf(control));
    return caret ? static_cast<int32_t>(caret->dwLine) + 1 : -1;
}

// Measures by fetching the text itself. No engine, no selection or a block that cannot be locked
// all give 0, and a block once received is freed even when the lock fails.
int32_t RtcSelectedLength(HWND control) {
    const HWND engine = EngineOf(control);
    HGLOBAL block = 0;
    if (!engine || !ToEngine(engine, VXM_GETSELECTIONTEXT, 0, reinterpret_cast<LPARAM>(&block)) || !block)
        return 0;
    int32_t length = 0;
    if (const auto* text = static_cast<const char*>(GlobalLock(block))) {
        length = static_cast<int32_t>(vm_str_len(text));
        GlobalUnlock(block);
    }
    GlobalFree(block);
    return length;
}

// The low word is the current page counted from 0, the high word the page count.
int32_t RtcSelectedPage(HWND control) {
    return LOWORD(PageInfo(EngineOf(control))) + 1;
}

int32_t RtcSelectedStart(HWND control) {
    const HWND engine = EngineOf(control);
    const auto* start = reinterpret_cast<const TextPos*>(ToEngine(engine, VXM_GETSELSTART));
    // Without a selection the caret's column stands in for the start.
    if (!start) start = Caret(engine);
    return start ? start->wColumn + 1 : -1;
}

int32_t RtcLineCountWorker(HWND control) {
    return static_cast<int16_t>(ToEngine(EngineOf(control), VXM_GETLINECOUNT));
}

int32_t RtcLineLengthWorker(HWND control) {
    const HWND engine = EngineOf(control);
    const TextPos* caret = Caret(engine);
    if (!caret) return -1;
    return static_cast<int16_t>(ToEngine(engine, VXM_GETLINELENGTH, 0, static_cast<LPARAM>(caret->dwLine)));
}

int32_t RtcPageCountWorker(HWND control) {
    const RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return -1;
    const int32_t pages = HIWORD(PageInfo(rec->engineWindow));
    if (!rec->gridformWindow) return pages;
    const int32_t rows = RowCount(rec->gridformWindow);
    // The page count of the document now shown is taken for each row: 3 pages and 10 rows give 30.
    // With no rows the single document still counts once.
    return pages * (rows == 0 ? 1 : rows);
}

int32_t RtcCurrentPageWorker(HWND control) {
    const RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return 0;
    const DWORD info = PageInfo(rec->engineWindow);
    const int32_t current = LOWORD(info), pages = HIWORD(info);
    if (!rec->gridformWindow) return current + 1;
    // Pages of the earlier rows come first: on row 4 with 3 pages per row and engine page 1, the
    // result is 3 * 3 + 1 + 1 = 11.
    return (rec->currentRow - 1) * pages + current + 1;
}

int32_t RtcReplaceTextWorker(HWND control, const char* text) {
    if (!text) return -1;
    if (!ToEngine(EngineOf(control), VXM_REPLACESELECTION, 0, reinterpret_cast<LPARAM>(text))) return -1;
    // The result is the length of the text passed in, so replacing with an empty text gives 0, not
    // an error.
    return static_cast<int32_t>(vm_str_len(text));
}

int32_t RtcActivePane(HWND control) {
    const LRESULT part = SendMessage(control, RTCM_GETACTIVEPANE, 0, 0);
    return part >= 0 && part <= 2 ? static_cast<int32_t>(part) : -1;
}

void RtcPositionWorker(HWND control, int count, RtcPositions* out) {
    *out = RtcPositions{};
    // The output was cleared first, so values not filled below stay 0. Asking for four values
    // without a selection falls through to the caret and fills only the first pair.
    const HWND engine = EngineOf(control);
    const auto* start =
        count == 4 ? reinterpret_cast<const TextPos*>(ToEngine(engine, VXM_GETSELSTART)) : nullptr;
    if (start) {
        // The engine's answer lives until its next call: take the start before asking for the caret.
        out->line1 = static_cast<int32_t>(start->dwLine) + 1;
        out->column1 = start->wColumn;
        const TextPos* caret = Caret(engine);
        if (!caret) return;
        out->line2 = static_cast<int32_t>(caret->dwLine) + 1;
        out->column2 = caret->wColumn;
        // Both columns are still 0-based here. Adding 1 to the earlier end alone makes the pair
        // 1-based with both ends included: start 2 and caret 6 on one line give columns 3 and 6.
        // If the selection was made backwards, start 6 and caret 2 give 6 and 3.
        const bool firstIsStart =
            out->line1 == out->line2 ? out->column2 >= out->column1 : out->line2 > out->line1;
        ++(firstIsStart ? out->column1 : out->column2);
        return;
    }
    if (const TextPos* caret = Caret(engine)) {
        out->line1 = static_cast<int32_t>(caret->dwLine) + 1;
        out->column1 = caret->wColumn + 1;
    }
}

char* RtcSelectedTextWorker(HWND control, VmPool* pool, VmGroup* group) {
    const HWND engine = EngineOf(control);
    // The text is fetched twice, first to size the buffer and then to fill it. The second copy is
    // bounded by the measured length plus the terminator.
    const int32_t length = RtcSelectedLength(control);
    auto* text = static_cast<char*>(vm_mem_alloc(pool, static_cast<uint32_t>(length) + 1, group));
    if (!text) return nullptr;
    // Set before the engine is asked, so that a missing selection gives an empty text; null is
    // left to mean that the allocation failed.
    text[0] = 0;
    HGLOBAL block = 0;
    if (ToEngine(engine, VXM_GETSELECTIONTEXT, 0, reinterpret_cast<LPARAM>(&block)) && block) {
        if (const auto* selected = static_cast<const char*>(GlobalLock(block))) {
            vm_text_convert(selected, static_cast<uint32_t>(length) + 1, text,
                            static_cast<uint32_t>(length) + 1, 1, 0);
            GlobalUnlock(block);
        }
        GlobalFree(block);
    }
    return text;
}

char* RtcTextLineWorker(HWND control, VmPool* pool, VmGroup* group) {
    const int32_t length = RtcLineLengthWorker(control);
    // A negative length means there is no caret, and the answer is then null, not an empty text.
    if (length < 0) return nullptr;
    auto* text = static_cast<char*>(vm_mem_alloc(pool, static_cast<uint32_t>(length) + 1, group));
    if (!text) return nullptr;
    text[0] = 0;
    // The size passed includes the terminator, matching the length + 1 bytes allocated.
    ToEngine(EngineOf(control), VXM_GETLINETEXT, static_cast<WPARAM>(length + 1),
             reinterpret_cast<LPARAM>(text));
    return text;
}

} // namespace kw::rtc
