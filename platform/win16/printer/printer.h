#pragma once
// The printer part of the Windows-like interface; code includes "win16/win16.h".
#include <functional>

#include "win16/printer/printer_records.h"
#include "win16/types.h"

namespace win16::ext {

// Answers the driver's setup dialog (ExtDeviceMode with DM_IN_PROMPT): edits the settings
// shown and answers IDOK or IDCANCEL. Without a hook the dialog is a misuse and cancels.
void OnPrinterSetup(std::function<int(DEVMODE&)> fn);

} // namespace win16::ext
