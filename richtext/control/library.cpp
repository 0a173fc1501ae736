// The library's start and end: its window classes and the library-wide cursors.
#include "richtext/control/library.h"

#include "richtext/control/control_record.h"
#include "richtext/control/iconbar/icon_bar.h"
#include "richtext/control/pane_windows.h"
#include "richtext/control/tools/ruler.h"
#include "richtext/control/tools/tab_bar.h"
#include "richtext/control/tools/tool_button.h"
#include "richtext/engine/classes.h"
#include "richtext/engine/room_startup.h"
#include "richtext/files/rtf/rtf_protocol.h"

namespace kw::rtc {

using namespace win16;

// The pane has no class cursor, so its window has to set one itself. The filter class has neither
// cursor nor brush.
const RtcClassRow kRtcClasses[] = {
    {kControlClass, RTC_WNDPROC, CS_DBLCLKS, 6, IDC_ARROW, LTGRAY_BRUSH},
    {kRtfFilterClass, RTFWNDFN, 0, 2, nullptr, -1},
    {kIconBarClass, VXICONBARWNDFN, CS_DBLCLKS, 2, IDC_ARROW, LTGRAY_BRUSH},
    {kRulerClass, RULERWNDFN, CS_DBLCLKS, 2, IDC_ARROW, LTGRAY_BRUSH},
    {kToolsStatusClass, STATUSWNDFN, 0, 2, IDC_ARROW, LTGRAY_BRUSH},
    {kToolsPaneClass, PANEWNDFN, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 2, nullptr, WHITE_BRUSH},
    {kToolsButtonClass, BUTTON3WNDFN, 0, kToolButtonWindowExtra, IDC_ARROW, LTGRAY_BRUSH},
    {kTabBarClass, TABWNDFN, 0, 2, IDC_ARROW, LTGRAY_BRUSH},
};
const int kRtcClassCount = sizeof kRtcClasses / sizeof kRtcClasses[0];

// The data starts zeroed, and a zero instance means that the classes are not registered yet.
RtcLibraryData& RtcLibrary() {
    static RtcLibraryData data{};
    return data;
}

int16_t RtcRegisterClasses(HINSTANCE instance) {
    RtcLibraryData& lib = RtcLibrary();
    // A repeated call registers nothing and still reports success.
    if (lib.libraryInstance) return 1;
    for (const RtcClassRow& row : kRtcClasses) {
        WNDCLASS wc{};
        // A global class lets other modules create these windows by class name alone.
        wc.style = CS_GLOBALCLASS | row.style;
        wc.lpfnWndProc = row.proc;
        wc.cbWndExtra = row.windowExtra;
        wc.hInstance = instance;
        wc.hCursor = row.cursor ? LoadCursor(0, row.cursor) : 0;
        wc.hbrBackground = row.brush >= 0 ? static_cast<HBRUSH>(GetStockObject(row.brush)) : 0;
        wc.lpszClassName = row.name;
        RegisterClass(&wc);
    }
    lib.libraryInstance = instance;
    VxRegisterClasses(instance);
    return 1;
}

int16_t RtcLibInit(HINSTANCE instance) {
    RtcLibraryData& lib = RtcLibrary();
    // Clearing the instance first makes the registration below run even if an earlier one was
    // recorded.
    lib.libraryInstance = 0;
    RtcRegisterClasses(instance);
    // The split cursors come from the library's own resources by name, unlike the stock cursors of
    // the class rows.
    lib.splitH = LoadCursor(instance, "SPLITH_CURSOR");
    lib.splitV = LoadCursor(instance, "SPLITV_CURSOR");
    lib.splitX = LoadCursor(instance, "SPLITX_CURSOR");
    // One pixel less than the system's width: a 17-pixel scroll bar gives 16.
    lib.vScrollWidth = GetSystemMetrics(SM_CXVSCROLL) - 1;
    return 1;
}

void RtcLibTerm() {
    RtcLibraryData& lib = RtcLibrary();
    // This needs the recorded instance, so it comes before the instance is cleared below.
    for (const RtcClassRow& row : kRtcClasses) UnregisterClass(row.name, lib.libraryInstance);
    for (HCURSOR* split : {&lib.splitH, &lib.splitV, &lib.splitX}) {
        // Zeroing each handle after its cursor is destroyed keeps a second call from destroying it
        // again.
        if (*split) DestroyCursor(*split);
        *split = 0;
    }
    VxUnregisterClasses();
    lib.libraryInstance = 0;
}

int RtcLibMain(HINSTANCE instance, WORD dataSegment, WORD heapSize, const char*) {
    RtcLibInit(instance);
    // The library's own classes are registered before the room startups run.
    RunRoomStartups(instance);
    if (heapSize == 0) return 0;
    return LocalInit(dataSegment, 0, heapSize);
}

// The exit code is not used; the result is 1 in either case.
int WEP(int) {
    RtcLibTerm();
    RunRoomShutdowns();
    return 1;
}

} // namespace kw::rtc
