#pragma once
// WIN.INI and private profile files as real INI files on the DOS drives, re-read on every call.
// A private file named without a folder lives in the Windows directory.
#include <functional>

#include "win16/types.h"

namespace win16 {

// Copies at most size - 1 characters plus a NUL and answers the count copied; a missing key
// gives the default. A null key lists the section's keys, each with its NUL, and a final NUL;
// when they do not fit the answer is size - 2.
int GetProfileString(const char* section, const char* key, const char* def, char* buffer, int size);
int GetPrivateProfileString(const char* section, const char* key, const char* def, char* buffer, int size,
                            const char* file);
// The value's leading decimal digits, with a sign, as a 16-bit value (0 when it has none); the
// default when the key is missing.
UINT GetProfileInt(const char* section, const char* key, int def);
UINT GetPrivateProfileInt(const char* section, const char* key, int def, const char* file);
// A null value removes the key, a null key the whole section.
BOOL WriteProfileString(const char* section, const char* key, const char* value);
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file);

} // namespace win16

namespace win16::ext {

constexpr const char* kWinIni = "C:\\WINDOWS\\WIN.INI";
// Called after every successful write with the section written (USER broadcasts
// WM_WININICHANGE from here for WIN.INI). One hook; cleared by the layer's reset.
void SetProfileWriteHook(std::function<void(const char* file, const char* section)> hook);

} // namespace win16::ext
