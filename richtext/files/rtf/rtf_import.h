#pragma once
// The engine side of reading RTF: a file or a text in memory read through a filter window made
// for the import, whose callbacks build the document at the caret.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

// 0 read; -1 no filter window, the file cannot be opened or the engine is busy with another
// import or export; -5 the reading stopped before the content.
KW_RTC_API int16_t LoadRtfFile(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                               Selection* sel, const PageSetup* ps, const char* fileName, bool insert);

// True while the engine exports or imports: a second one is refused.
KW_RTC_API bool RtfEngineBusy(const EditState* es);

// Claims the engine for one export or import; released with the claim.
class KW_RTC_API RtfEngineClaim {
public:
    explicit RtfEngineClaim(const EditState* es);
    ~RtfEngineClaim();
    RtfEngineClaim(const RtfEngineClaim&) = delete;
    RtfEngineClaim& operator=(const RtfEngineClaim&) = delete;
    explicit operator bool() const { return es_ != nullptr; }

private:
    const EditState* es_;
};

} // namespace kw::rtc
