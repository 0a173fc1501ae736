#pragma once
// The engine side of writing RTF: the document of an engine window walked into writer messages
// to a hidden filter window, which turns them into RTF text in a file or a memory block.
#include <cstdint>

#include "richtext/files/rtf/rtf_protocol.h"
#include "richtext/store/engine_block.h"
#include "richtext/store/notify.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

constexpr uint8_t kRtfExportSent = 0x01;
constexpr uint8_t kRtfExportSelection = 0x02;

// Handed to the walk of one engine window; a header or footer engine gets it by
// VXM_RTFEXPORTBODY.
struct RtfExportRequest {
    win16::HWND filter;
    const uint16_t* fontMap; // this engine's part of the map: RTF font number per font-table entry
    void* reserved;
    win16::WPARAM mode; // kRtfFileMode or kRtfMemoryMode
    uint8_t flags;
    Selection range;
    uint16_t fontMapCount; // words behind fontMap
};

// The whole export: 0 done, -2 failed, -6 the file is in use. In memory mode *rtf receives the
// block of RTF text, which the caller owns.
KW_RTC_API int16_t SaveRtf(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                           Selection* sel, const PageSetup* ps, const char* fileName, bool selectionOnly,
                           bool memory, win16::HGLOBAL* rtf);

// The walk over the lines of one engine window: 1 done, 0 when a writer message failed.
KW_RTC_API int16_t ExportRtfBody(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                 const PageSetup* ps, ProgressRecord* progress,
                                 const RtfExportRequest& request);

// The run record of a font-table entry and a colour, without text.
KW_RTC_API void FillRunRecord(DocContext* doc, const PageSetup& ps, const RtfExportRequest& request,
                              uint16_t fontIndex, int16_t colour, RtfRunRecord* out);

// The filter's hand-over of a memory export's block to the export of that engine.
KW_RTC_API int16_t RtfExportReady(const EditState* es);

// Twips of a value given in units per inch, the 5 of the rounding following the sign.
KW_RTC_API int32_t RtfTwips(int32_t value, int32_t perInch);

} // namespace kw::rtc
