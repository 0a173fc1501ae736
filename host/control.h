#pragma once
// The runtime's side of a rich-text control: the control made from its creation block inside the
// host's frame, and script functions called on an object whose window is the control.
#include <string>
#include <vector>

#include "win16/win16.h"

namespace kw::host {

// A "KWRTC60" control filling the frame's client area, with ruler, tab bar, tool bar and
// header/footer, loading the RTF file `dosFile` (a name on the sandbox's drive); 0 when it
// cannot be made.
win16::HWND CreateRichTextControl(win16::HWND frame, win16::HINSTANCE library, const char* dosFile);

// Runs the main job's script on the control: one line per call and its result.
bool RunControlScript(win16::HINSTANCE library, win16::HWND control, std::vector<std::string>* lines,
                      std::string* error);

} // namespace kw::host
