/*
 * Numbers the dialog templates, their controls and the title strings, so that the page code and
 * the module descriptor refer to them by the same ids.
 */
#pragma once
// The stock pages' templates and control ids.
#include "win16/kernel/resources.h"

namespace kw::vm {

constexpr int kFontPageTemplate = 165;
constexpr int kPointerPageTemplate = 166;
constexpr int kFontTitleString = 511;
constexpr int kPointerTitleString = 512;

constexpr int kFontFace = 101;
constexpr int kFontSize = 102;
constexpr int kFontBold = 103;
constexpr int kFontItalic = 104;
constexpr int kFontUnderline = 105;
constexpr int kFontStrikeOut = 106;
constexpr int kFontTextColour = 107;
constexpr int kFontBackColour = 108;
// Shares 101 with kFontFace; control ids need to differ only within one dialog.
constexpr int kPointerName = 101;

extern const win16::ext::ResourceRecord kPageResources[2];

} // namespace kw::vm
