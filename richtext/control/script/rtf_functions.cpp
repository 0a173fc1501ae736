// The script functions that exchange the document or the selection with the script as RTF text.
#include <cstring>

#include "richtext/control/control_messages.h"
#include "richtext/control/documents.h"
#include "richtext/control/script/frame.h"
#include "richtext/control/script/script_rows.h"
#include "richtext/control/selection.h"

namespace kw::rtc::script {

using namespace win16;

namespace {

char* ResultText(const Call& c, int32_t size) {
    return static_cast<char*>(vm_mem_alloc(c.ctx->pool, static_cast<uint32_t>(size), c.ctx->group));
}

// The selection (selected non-zero, also when not given) or the whole document; an empty text when
// there is nothing, a null one only when not even that can be allocated.
char* CopyRtf(Call c, std::optional<int16_t> selected, std::optional<int16_t> band) {
    if (band) RtcSendFrameMessage(c.window, *band);
    const bool selection = !selected || *selected != 0;
    const int32_t size = selection ? RtcSelectionRtfSize(c.window)
                                   : static_cast<int32_t>(SendMessage(c.window, RTCM_GETRTFSIZE, 0, 0));
    char* text = size > 0 ? ResultText(c, size + 1) : nullptr;
    if (text) {
        if (selection) {
            RtcCopySelectionRtf(c.window, text, static_cast<uint32_t>(size) + 1);
        } else {
            SendMessage(c.window, RTCM_GETRTF, 0, reinterpret_cast<LPARAM>(text));
            text[size] = 0;
        }
        return text;
    }
    if ((text = ResultText(c, 2))) text[0] = 0;
    return text;
}

int32_t PasteRtf(Call c, char* text, std::optional<int16_t> band) {
    return RtcPasteRtfWorker(c.window, text, band ? *band : 0);
}

// rtcCopyRTF gives the null text for a null argument, its null bit the object's alone.
constexpr FrameOptions kCopyOptions{.viaShownWindow = true, .objectNullOnly = true};
constexpr FrameOptions kPasteOptions{.viaShownWindow = true};

using arg::Int, arg::Optional, arg::Text;

} // namespace

const KwExport* RtfFunctions(size_t* count) {
    static const KwExport rows[] = {
        SCRIPT_ROW(RTCCOPYRTF, Result::String, 0, 0, CopyRtf, kCopyOptions, Optional<Int>, Optional<Int>),
        SCRIPT_ROW(RTCPASTERTF, Result::Long, -1, 0, PasteRtf, kPasteOptions, Text, Optional<Int>),
    };
    *count = sizeof rows / sizeof rows[0];
    return rows;
}

} // namespace kw::rtc::script
