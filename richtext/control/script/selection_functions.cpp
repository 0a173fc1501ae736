// The script functions that select, locate and read text.
#include "richtext/control/script/frame.h"
#include "richtext/control/script/script_rows.h"
#include "richtext/control/selection.h"

namespace kw::rtc::script {

using namespace win16;

namespace {

// The band message goes out before the selection is made, so a change of part comes first. Without
// a band nothing is sent and the part that is active stays so.
int32_t SelectText(Call c, int32_t l1, int32_t c1, int32_t l2, int32_t c2, std::optional<int16_t> band) {
    if (band) RtcSendFrameMessage(c.window, *band);
    return RtcSelectTextWorker(c.window, l1, c1, l2, c2);
}
int32_t SelectTextAll(Call c, std::optional<int16_t> band) {
    if (band) RtcSendFrameMessage(c.window, *band);
    return RtcSelectAllWorker(c.window);
}
// The positions go back through the reference arguments, while the function's own result is the
// active part. The second pair is filled only when both of its references are given; with just one
// of them the call counts as the two-value form and that reference is left unwritten.
int32_t Position(Call c, ValueRecord* line1, ValueRecord* column1, std::optional<ValueRecord*> line2,
                 std::optional<ValueRecord*> column2) {
    // Filled by the worker before the references are written, so each of them gets a definite
    // value, 0 where no position was found.
    RtcPositions p;
    const bool four = line2 && column2;
    RtcPositionWorker(c.window, four ? 4 : 2, &p);
    vm_value_set_long(c.ctx->self, line1, p.line1, 0);
    vm_value_set_long(c.ctx->self, column1, p.column1, 0);
    if (four) {
        vm_value_set_long(c.ctx->self, *line2, p.line2, 0);
        vm_value_set_long(c.ctx->self, *column2, p.column2, 0);
    }
    return RtcActivePane(c.window);
}
// Adapts a worker that needs nothing but the window. Workers with further arguments, or with a
// text as result, have wrappers of their own.
template <int32_t (*W)(HWND)> int32_t Plain(Call c) {
    return W(c.window);
}
// The text is allocated from the calling script's pool and group, which is why the call context is
// handed on to the worker.
char* SelectedText(Call c) {
    return RtcSelectedTextWorker(c.window, c.ctx->pool, c.ctx->group);
}
char* TextLine(Call c) {
    return RtcTextLineWorker(c.window, c.ctx->pool, c.ctx->group);
}
int32_t ReplaceText(Call c, char* text) {
    return RtcReplaceTextWorker(c.window, text);
}

using arg::Int, arg::Long, arg::Optional, arg::Ref, arg::Text;
constexpr Result L = Result::Long, I = Result::Integer, S = Result::String;

} // namespace

// Each row ties an exported name to a Frame built for its wrapper, and the argument types must
// match the wrapper's parameters after the call. The Optional ones stand last and reach the
// wrapper as std::optional.
const KwExport* SelectionFunctions(size_t* count) {
    static const KwExport rows[] = {
        SCRIPT_ROW(RTCSELECTTEXT, L, -1, -1, SelectText, kPlain, Long, Long, Long, Long, Optional<Int>),
        SCRIPT_ROW(RTCSELECTTEXTALL, L, -1, -1, SelectTextAll, kPlain, Optional<Int>),
        SCRIPT_ROW(RTCSELECTTEXTLINE, I, -1, -1, Plain<RtcSelectLineWorker>, kPlain),
        SCRIPT_ROW(RTCSELECTTEXTWORD, I, -1, -1, Plain<RtcSelectWordWorker>, kPlain),
        SCRIPT_ROW(RTCSELECTEDCOLUMN, L, -1, -1, Plain<RtcSelectedColumn>, kPlain),
        SCRIPT_ROW(RTCSELECTEDLENGTH, L, -1, -1, Plain<RtcSelectedLength>, kPlain),
        SCRIPT_ROW(RTCSELECTEDLINE, L, -1, -1, Plain<RtcSelectedLine>, kPlain),
        SCRIPT_ROW(RTCSELECTEDPAGE, L, -1, -1, Plain<RtcSelectedPage>, kPlain),
        SCRIPT_ROW(RTCSELECTEDSTART, I, -1, -1, Plain<RtcSelectedStart>, kPlain),
        SCRIPT_ROW(RTCSELECTEDTEXT, S, 0, 0, SelectedText, kPlain),
        SCRIPT_ROW(RTCPOSITION, Result::Band, -1, 0, Position, kPlain, Ref, Ref, Optional<Ref>, Optional<Ref>),
        SCRIPT_ROW(RTCLINECOUNT, I, -1, -1, Plain<RtcLineCountWorker>, kPlain),
        SCRIPT_ROW(RTCLINELENGTH, I, -1, -1, Plain<RtcLineLengthWorker>, kPlain),
        SCRIPT_ROW(RTCTEXTLINE, S, 0, 0, TextLine, kPlain),
        SCRIPT_ROW(RTCPAGECOUNT, I, -1, -1, Plain<RtcPageCountWorker>, kPlain),
        SCRIPT_ROW(RTCREPLACETEXT, I, -1, -1, ReplaceText, kPlain, Text),
    };
    *count = sizeof rows / sizeof rows[0];
    return rows;
}

} // namespace kw::rtc::script
