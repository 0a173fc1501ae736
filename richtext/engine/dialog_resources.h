#pragma once
// The library's dialog templates, listed in its module descriptor's resource records.
#include "win16/win16.h"

namespace kw::rtc {

// Dialog resource 200 (kStyleDialog): the dialog editor's style dialog.
extern const win16::ext::DialogTemplate kStyleDialogTemplate;

} // namespace kw::rtc
