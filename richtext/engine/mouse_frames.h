#pragma once
// The mouse on the sizing frame of the object at the caret: a button-down on a handle starts a
// drag of the dotted outline, mouse moves size or move it, the release commits it into the object.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

struct PageSetup;

// A button-down at the logical point while the frame is shown. True when the frame took the
// click; false when the click lies outside the frame (which is then hidden) and goes on as an
// ordinary click.
KW_RTC_API bool FrameButtonDown(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                PageSetup* ps, win16::POINT pt);
// A mouse move at the logical point while the frame is shown: without a button the handle under
// the mouse is noted for the cursor; during a handle drag the outline follows the point. A drag
// whose release never reached the window (the button is up, or another window has the capture)
// is given up and the frame stays as it was.
KW_RTC_API void FrameMouseMove(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                               PageSetup* ps, win16::POINT pt);
// The release of a handle drag: the outline goes and the dragged frame is written into the object.
KW_RTC_API void FrameButtonUp(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                              Selection* sel, PageSetup* ps);

// The primary button, as the hand holds it, whatever the queue says.
KW_RTC_API bool PrimaryButtonDown();

// The frame hit code is one of the nine handles.
inline bool FrameHandleHit(const EditState* es) {
    return es->wFrameHit >= 1 && es->wFrameHit <= 9;
}

} // namespace kw::rtc
