#pragma once
// The fonts part of the Windows-like interface; code includes "win16/win16.h".
#include "win16/fonts/font_records.h"
#include "win16/types.h"

namespace win16::ext {

// Every face realises with the synthetic formulas ("Test Mono", "Test Prop") instead of the
// Liberation outlines, and the two test faces become available. The layer's reset turns it
// off; the test fixture chooses.
void UseTestFonts(bool on);
bool UsingTestFonts();

} // namespace win16::ext
