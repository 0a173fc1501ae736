#pragma once
// The built-in printer driver "KWPRN": its entry points and the settings it keeps per device.
#include "win16/printer/printer_records.h"
#include "win16/printer/profiles.h"

namespace win16::printer {

int ExtDeviceMode(HWND hwnd, HMODULE driver, DEVMODE* out, const char* device, const char* port,
                  const DEVMODE* in, const char* profile, UINT mode);
DWORD DeviceCapabilities(const char* device, const char* port, UINT index, char* output,
                         const DEVMODE* devMode);

// The device's current settings (the last DM_UPDATE, else its defaults), with `in` merged
// over them when it is a valid DEVMODE.
DEVMODE CurrentDevMode(const PrinterProfile& p, const DEVMODE* in);

// True for the names the driver answers to: "KWPRN", "KWPRN.DRV", any case.
bool IsOurDriver(const char* name);

} // namespace win16::printer
