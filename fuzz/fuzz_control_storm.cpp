// A storm of rows of the control's own tables against a "KWRTC60" control: the standard and
// edit-control messages, the tabular engine's messages, the private messages, popup commands,
// engine notifications and the tool windows' reports, with a parent that may destroy the control
// inside any event. Nothing may crash, the body's store holds together after every step, and once
// the parent is gone nothing may be left. Word wrap, report mode and the tool windows are on or
// off as the input says.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "fuzz_desk.h"
#include "fuzz_store_check.h"
#include "richtext/control/control_messages.h"
#include "richtext/control/control_record.h"
#include "richtext/control/create_params.h"
#include "richtext/control/tool_messages.h"
#include "richtext/control/window_rows.h"
#include "richtext/engine/block_lifetime.h"
#include "runtime/kwgfe60w/gfe.h"
#include "win16/win16.h"

using namespace win16;
using namespace kw::rtc;

namespace {

// Rows whose lParam is a far pointer get null or the scratch buffer, never junk. Rows whose
// buffer holds pointers get it zeroed.
const std::set<UINT> kPointerRows = {
    WM_GETTEXT, WM_WININICHANGE, WM_GETMINMAXINFO, EM_REPLACESEL, EM_GETLINE, RTCM_INSERTDOCUMENT,
    RTCM_SETINPUTFIELDDATA, RTCM_GETPOSITION, RTCM_GETLINETEXT, RTCM_GETRTF, RTCM_PASTERTF, RTCM_SETFONT,
    RTCM_SETPOINTER, RTCM_SETCOMPUTEFIELD, RTCM_SETCOLUMNDATA, RTCM_DELETEINPUTFIELDBYNAME, RTCM_GETFONTINFO,
    RTCM_PRINT, RTCM_INSERTINPUTFIELD, RTCM_INSERTPICTURE, RTCM_SAVEDOCUMENT, RTCM_GETRTFTEXT,
};
const std::set<UINT> kPointerRecords = {RTCM_GETPOSITION, RTCM_SETCOMPUTEFIELD, RTCM_PRINT, RTCM_GETRTFTEXT};

alignas(8) uint8_t gScratch[0x20000 + 16];

const RtcMessageRow& PickRow(FuzzedDataProvider& in, const RtcMessageTable& table) {
    return table.rows[in.ConsumeIntegralInRange<int>(0, table.count - 1)];
}

uint16_t PickWord(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return 0;
    case 1: return in.ConsumeIntegralInRange<uint16_t>(0, 16);
    case 2: return in.ConsumeIntegralInRange<uint16_t>(3000, 3122);
    default: return in.ConsumeIntegral<uint16_t>();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const HINSTANCE library = kw::fuzz::BeginRun();
    kw::fuzz::Destroyer destroyer;
    destroyer.code = in.ConsumeIntegralInRange<uint16_t>(0, RTCN_ERROR);
    destroyer.after = in.ConsumeIntegralInRange<int>(0, 40);
    const HWND parent = kw::fuzz::MakeParent("KwControlStormParent", destroyer);
    int object = 0;
    RtcCreateParams params{};
    params.wordWrap = in.ConsumeBool() ? 1 : 0;
    params.hScrollBar = params.vScrollBar = 1;
    params.headerFooter = in.ConsumeBool() ? 1 : 0;
    params.undoDepth = 10;
    params.unit = 1000;
    params.gridformMode = in.ConsumeBool() ? 1 : 0;
    params.gridformObject = &object;
    params.toolBar = params.rulerBar = params.tabBar = in.ConsumeBool() ? 1 : 0;
    params.bodyRtf = "{\\rtf1 Dear {\\b reader}\\par of this letter}";
    const HWND control = CreateWindow(kControlClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, parent, 77,
                                 library, &params);
    if (control && params.gridformMode)
        kw::gfe::AddReport(control, &object, {{"one"}, {"two"}}, {{"a1", "b1"}, {"a2", ""}});

    for (int step = 0; step < 200 && in.remaining_bytes() > 0 && IsWindow(control); ++step) {
        const RtcControlRecord* rec = RtcGetControlRecord(control);
        if (!rec) break;
        UINT msg = 0;
        WPARAM wParam = PickWord(in);
        LPARAM lParam = 0;
        switch (in.ConsumeIntegralInRange<int>(0, 5)) {
        case 0: msg = PickRow(in, RtcWindowMessages()).number; break;
        case 1: msg = PickRow(in, RtcTabularMessages()).number; break;
        case 2: msg = PickRow(in, RtcPrivateMessages()).number; break;
        case 3:
            msg = WM_COMMAND;
            wParam = kControlEngineId;
            lParam = MAKELONG(rec->engineWindow, PickRow(in, RtcNotifications()).number);
            break;
        case 4:
            msg = WM_COMMAND;
            wParam = PickRow(in, RtcPopupCommands()).number;
            break;
        default: {
            // The bars' codes; those that open a dialog have no one to answer it here.
            msg = WM_COMMAND;
            const uint8_t code = in.ConsumeIntegralInRange<uint8_t>(0, 10), kind = in.ConsumeIntegral<uint8_t>();
            switch (in.ConsumeIntegralInRange<int>(0, 2)) {
            case 0:
                if (code == ICBN_DBLCLK) continue;
                wParam = kControlIconBarId;
                lParam = MAKELONG(rec->iconBarWindow, code);
                break;
            case 1:
                if (code == RULN_LDBLCLK || code == RULN_RDBLCLK) continue;
                wParam = kControlRulerId;
                lParam = MAKELONG(rec->rulerWindow, code);
                break;
            default:
                wParam = kControlTabBarId;
                lParam = MAKELONG(rec->tabBarWindow, code << 8 | kind);
                break;
            }
            break;
        }
        }
        if (msg == WM_DESTROY || (msg == WM_COMMAND && wParam == kCommandInsertFile)) continue;
        if (msg != WM_COMMAND) {
            if (kPointerRows.count(msg)) {
                lParam = in.ConsumeBool() ? reinterpret_cast<LPARAM>(gScratch) : 0;
                const std::vector<uint8_t> text = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 32));
                std::fill(gScratch, gScratch + 256, 0);
                if (!kPointerRecords.count(msg)) std::copy(text.begin(), text.end(), gScratch);
            } else {
                lParam = MAKELONG(PickWord(in), PickWord(in));
            }
        }
        SendMessage(control, msg, wParam, lParam);
        if (const RtcControlRecord* after = RtcGetControlRecord(control)) kw::fuzz::CheckLines(after->engineWindow);
    }

    DestroyWindow(parent);
    if (RtcHasHeldRecords()) std::abort(); // a control destroyed inside an event kept its record
    if (HasHeldBlocks()) std::abort();
    kw::fuzz::EndRun(library);
    return 0;
}
