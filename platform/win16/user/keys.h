#pragma once
// The US keyboard layout of the layer: virtual keys, characters and scan codes.
#include "win16/types.h"

namespace win16::ext {

// The character a key gives with the shift, control and caps-lock state; 0 for none.
char CharFromKey(int vk, bool shift, bool ctrl, bool capsLock);

struct KeyStroke {
    int vk = 0;
    bool shift = false;
    bool ctrl = false;
};
// The key that types `ch` on the US layout; vk 0 for characters no key gives.
KeyStroke KeyFromChar(unsigned char ch);

BYTE ScanCode(int vk);
bool IsExtendedKey(int vk);

} // namespace win16::ext
