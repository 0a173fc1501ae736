// The formatting part of the main job's script: the first line made bold, centred and red, copied
// into the footer as RTF, the control's background and print margin set, and a search.
#include <string>
#include <vector>

#include "control.h"

namespace kw::host {

using namespace win16;

namespace {

constexpr int32_t kRed = 0x0000FF;
constexpr int32_t kLightBackground = 0xE6FAFF; // RGB(255, 250, 230)
constexpr int32_t kLeftMargin = 1500;          // 1.5 of the control's unit
constexpr int32_t kBottomMargin = 750;
constexpr int16_t kCentre = 1, kFooter = 2;

} // namespace

bool RunFormattingScript(HINSTANCE library, HWND control, std::vector<std::string>* lines,
                         std::string* error) {
    VmObject* self = vm::NewObject(36, control);
    auto call = [&](const char* name, const std::string& shown, std::vector<vm::Argument> args,
                    std::string* text = nullptr) {
        return CallScriptLogged(library, self, name, shown, std::move(args), lines, error, text);
    };
    std::string rtf;
    const bool ok =
        call("rtcSelectText", "rtcSelectText(1, 1, 0, 0)",
             {ScriptLong(1), ScriptLong(1), ScriptLong(0), ScriptLong(0)}) &&
        call("rtcSelectTextLine", "rtcSelectTextLine()", {}) &&
        call("rtcSetTextStyle", "rtcSetTextStyle(1, 0, 0, 0, 0, 0)",
             {ScriptInt(1), ScriptInt(0), ScriptInt(0), ScriptInt(0), ScriptInt(0), ScriptInt(0)}) &&
        call("rtcSetAlignment", "rtcSetAlignment(1)", {ScriptInt(kCentre)}) &&
        call("rtcSetTextColor", "rtcSetTextColor(255)", {ScriptLong(kRed)}) &&
        call("rtcGetAlignment", "rtcGetAlignment()", {}) &&
        call("rtcGetText", "rtcGetText(0)", {ScriptInt(0)}) &&
        call("rtcCopyRTF", "rtcCopyRTF(1)", {ScriptInt(1)}, &rtf) &&
        // The paste answers -1 while the body keeps a selection.
        call("rtcSelectText", "rtcSelectText(1, 1, 0, 0)",
             {ScriptLong(1), ScriptLong(1), ScriptLong(0), ScriptLong(0)}) &&
        call("rtcPasteRTF", "rtcPasteRTF(text, 2)", {ScriptText(rtf), ScriptInt(kFooter)}) &&
        call("rtc_attrBackColorSet", "rtc_attrBackColorSet(" + std::to_string(kLightBackground) + ")",
             {ScriptLong(kLightBackground)}) &&
        call("rtc_attrMarginLeftSet", "rtc_attrMarginLeftSet(1500)", {ScriptLong(kLeftMargin)}) &&
        call("rtc_attrMarginLeftGet", "rtc_attrMarginLeftGet()", {}) &&
        // The control was made without print margins: the footer needs room above the paper's edge.
        call("rtc_attrMarginBottomSet", "rtc_attrMarginBottomSet(750)", {ScriptLong(kBottomMargin)}) &&
        call("rtcFind", "rtcFind(\"Hello\", 1, 0, 0, 0)",
             {ScriptText("Hello"), ScriptInt(1), ScriptInt(0), ScriptInt(0), ScriptInt(0)});
    vm::DestroyObject(self);
    return ok;
}

} // namespace kw::host
