/*
 * Gives the templates outside linkage and the numbers by which the dialogs are run. A dialog's own
 * control ids mostly count on from its number, as 701 does from 700.
 */
#pragma once
// The editor dialogs' templates, as the library's descriptor carries them, and their numbers.
#include <cstdint>

#include "win16/win16.h"

namespace kw::rtc {

constexpr uint16_t kFontDialog = 600;
constexpr uint16_t kSearchDialog = 700;
constexpr uint16_t kSearchReplaceDialog = 800;
constexpr uint16_t kReplaceDialog = 900;
// An exception: its swatch list is 602, as in the font dialog.
constexpr uint16_t kColourDialog = 1000;
constexpr uint16_t kDocFormatDialog = 1100;
constexpr uint16_t kDocInfoDialog = 1500;
constexpr uint16_t kBackColourDialog = 1600;
constexpr uint16_t kParagraphDialog = 1800;

// Without `extern` here, a const object at namespace scope would stay private to its source file.
extern const win16::ext::DialogTemplate kFontDialogTemplate;
extern const win16::ext::DialogTemplate kSearchDialogTemplate;
extern const win16::ext::DialogTemplate kSearchReplaceDialogTemplate;
extern const win16::ext::DialogTemplate kReplaceDialogTemplate;
extern const win16::ext::DialogTemplate kColourDialogTemplate;
extern const win16::ext::DialogTemplate kDocFormatDialogTemplate;
extern const win16::ext::DialogTemplate kDocInfoDialogTemplate;
extern const win16::ext::DialogTemplate kBackColourDialogTemplate;
extern const win16::ext::DialogTemplate kParagraphDialogTemplate;

} // namespace kw::rtc
