#pragma once
// Subclassing the font boxes' edit fields and the name box's dropped list.
#include "win16/win16.h"

namespace kw::rtc::iconbar {

// `proc` is VXICONNAMECOMBOWNDFN or VXICONSIZECOMBOWNDFN; the box's first child is its edit field.
void SubclassBoxEdit(win16::HWND box, win16::WNDPROC proc);
void SubclassNameList(win16::HWND list);

} // namespace kw::rtc::iconbar
