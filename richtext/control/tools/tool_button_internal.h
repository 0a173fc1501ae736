#pragma once
// What the bar's procedure and its painting share.
#include "richtext/control/tools/tool_button.h"

namespace kw::rtc::tools {

// Paints the parts that meet the update region and the focus marks.
void PaintToolButtons(win16::HWND hwnd, ToolButtonState* s);
// What a part and its focus marks cover: its rectangle and the pixel around it.
win16::RECT MarksArea(const ToolButtonPart& part);

} // namespace kw::rtc::tools
