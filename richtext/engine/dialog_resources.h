#pragma once
// The library's dialog templates, listed in its module descriptor's resource records.
#include "win16/win16.h"

namespace kw::rtc {

// Dialog resource 200 (kStyleDialog): the dialog editor's style dialog.
extern const win16::ext::DialogTemplate kStyleDialogTemplate;

// Dialog resource 201: the print job's progress dialog (page, title, printer, Cancel).
constexpr uint16_t kPrintDialog = 201;
extern const win16::ext::DialogTemplate kPrintDialogTemplate;

} // namespace kw::rtc
