// The script functions that insert and save documents and pictures.
#include "richtext/control/documents.h"
#include "richtext/control/script/frame.h"
#include "richtext/control/script/script_rows.h"

namespace kw::rtc::script {

using namespace win16;

namespace {

// Script kinds of a document: 0 text, 1 RTF.
constexpr int16_t kScriptText = 0, kScriptRtf = 1;

// An omitted kind leaves the choice to the file name, while a kind passed as null stops Frame from
// running the worker. When given, only 1 selects RTF.
int32_t InsertDocument(Call c, char* name, int16_t replace, std::optional<int16_t> kind) {
    const bool rtf = kind ? *kind == kScriptRtf : !RtcIsTextFileName(name);
    return RtcInsertDocument(c.window, name, replace, rtf ? kFormatRtf : kFormatText);
}
int32_t InsertPicture(Call c, char* name) {
    return RtcInsertPictureWorker(c.window, name);
}
// Here a given kind selects text only when it is 0; other values save as RTF.
int32_t SaveDocument(Call c, char* name, std::optional<int16_t> kind) {
    const bool rtf = kind ? *kind != kScriptText : !RtcIsTextFileName(name);
    return RtcSaveDocumentWorker(c.window, name, rtf);
}

// The name is what the restricted-mode error reports. True lets Frame fall back to the window
// showing the object when its own window has no control record.
constexpr FrameOptions kInsertDocument{"InsertDocument", true};
constexpr FrameOptions kInsertPicture{"InsertPicture", false};
constexpr FrameOptions kSaveDocument{"SaveDocument", false};

using arg::Int, arg::Optional, arg::Text;
constexpr Result I = Result::Integer;

} // namespace

// The name is turned into the export string, and the remaining arguments become Frame's template
// arguments, in its order.
#define ROW(name, ...)                                                                                       \
    { #name, 0, reinterpret_cast < FARPROC>(&Frame <__VA_ARGS__>) }

// The rows are static, so the pointer outlives the call.
const KwExport* DocumentFunctions(size_t* count) {
    static const KwExport rows[] = {
        ROW(RTCINSERTDOCUMENT, I, -1, 0, InsertDocument, kInsertDocument, Text, Int, Optional<Int>),
        ROW(RTCINSERTPICTURE, I, -1, -1, InsertPicture, kInsertPicture, Text),
        ROW(RTCSAVEDOCUMENT, I, -1, -1, SaveDocument, kSaveDocument, Text, Optional<Int>),
    };
    *count = sizeof rows / sizeof rows[0];
    return rows;
}

#undef ROW

} // namespace kw::rtc::script
