// The main job's last step, after the keys: a word selected by the script and made bold by a click
// on the icon bar, as the user makes one.
#include <string>
#include <vector>

#include "control.h"
#include "host.h"
#include "richtext/print/preview/tool_button_setup.h"
#include "win16/user/focus.h"
#include "win16/user/queue.h"

namespace kw::host {

using namespace win16;

namespace {

constexpr WORD kIconBarId = 3240, kStyleBarId = 3232;
// The style bar shows bold, italic, underline and strike-out side by side.
constexpr int kStyleParts = 4, kBoldPart = 0;

// The mouse moves to the point and the left button goes down and up there: the system aims each
// message at the window under the point, as it does for the user's hand.
void ClickAt(POINT screen) {
    ext::RawInput in;
    in.pt = screen;
    ext::SetCursorPosition(screen);
    in.message = WM_MOUSEMOVE;
    ext::PostInput(in);
    PumpMessages();
    ext::SetAsyncKey(VK_LBUTTON, true);
    in.message = WM_LBUTTONDOWN;
    in.wParam = MK_LBUTTON;
    ext::PostInput(in);
    PumpMessages();
    ext::SetAsyncKey(VK_LBUTTON, false);
    in.message = WM_LBUTTONUP;
    in.wParam = 0;
    ext::PostInput(in);
    PumpMessages();
}

} // namespace

bool RunBoldClick(HINSTANCE library, HWND control, std::vector<std::string>* lines, std::string* error) {
    const HWND styleBar = GetDlgItem(GetDlgItem(control, kIconBarId), kStyleBarId);
    if (!styleBar) {
        *error = "the control shows no icon bar";
        return false;
    }
    VmObject* self = vm::NewObject(36, control);
    auto call = [&](const char* name, const std::string& shown, std::vector<vm::Argument> args) {
        return CallScriptLogged(library, self, name, shown, std::move(args), lines, error);
    };
    ValueRecord line{}, column{};
    bool ok = call("rtcPosition", "rtcPosition(line, column)", {ScriptRef(&line), ScriptRef(&column)});
    if (ok) {
        const int32_t at = line.value.l;
        lines->back() += ", line " + std::to_string(at);
        ok = call("rtcSelectText", "rtcSelectText(" + std::to_string(at) + ", 1, 0, 0)",
                  {ScriptLong(at), ScriptLong(1), ScriptLong(0), ScriptLong(0)}) &&
             call("rtcSelectTextWord", "rtcSelectTextWord()", {}) &&
             call("rtcSelectedText", "rtcSelectedText()", {}) && call("rtcGetText", "rtcGetText(0)", {ScriptInt(0)});
    }
    const auto boldDown = [&] {
        lines->push_back("BTM_ISDOWN(Bold) = " + std::to_string(SendMessage(styleBar, rtc::BTM_ISDOWN, kBoldPart, 0)));
    };
    if (ok) {
        boldDown();
        // The middle of the first of the bar's parts.
        RECT bar{};
        GetClientRect(styleBar, &bar);
        POINT p{static_cast<int16_t>(bar.right / (2 * kStyleParts)), static_cast<int16_t>(bar.bottom / 2)};
        ClientToScreen(styleBar, &p);
        ClickAt(p);
        lines->push_back("click on the icon bar's Bold part at " + std::to_string(p.x) + ", " + std::to_string(p.y));
        ok = call("rtcGetText", "rtcGetText(0)", {ScriptInt(0)});
        boldDown();
    }
    vm::DestroyObject(self);
    return ok;
}

} // namespace kw::host
