// US layout tables.
#include "win16/user/keys.h"

#include <cstring>

#include "win16/user/messages.h"

namespace win16::ext {
namespace {

// Translates US-layout key presses into characters, characters back into key presses, and virtual
// keys into scan codes. Letters, digits and function keys are worked out by arithmetic on their
// ranges, while the rest come from switches and linear searches of small constant tables.
// CharFromKey and KeyFromChar run in opposite directions over the same digit and punctuation
// tables, so a table change affects both. Nothing here keeps mutable state, so calls may come in
// any order.
constexpr const char* kShiftedDigits = ")!@#$%^&*(";

struct OemKey {
    int vk;
    char plain, shifted;
    BYTE scan;
};
// Searched by virtual key in CharFromKey and ScanCode, and by either character in KeyFromChar,
// where the first matching row wins.
constexpr OemKey kOemKeys[] = {
    {0xBA, ';', ':', 0x27},  {0xBB, '=', '+', 0x0D}, {0xBC, ',', '<', 0x33},  {0xBD, '-', '_', 0x0C},
    {0xBE, '.', '>', 0x34},  {0xBF, '/', '?', 0x35}, {0xC0, '`', '~', 0x29},  {0xDB, '[', '{', 0x1A},
    {0xDC, '\\', '|', 0x2B}, {0xDD, ']', '}', 0x1B}, {0xDE, '\'', '"', 0x28},
};

// Indexed by vk - 'A', so the order must stay alphabetical: 'C' is index 2 and gives 0x2E.
constexpr BYTE kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                  0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                  0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

struct ScanEntry {
    int vk;
    BYTE scan;
};
constexpr ScanEntry kScans[] = {
    {VK_ESCAPE, 0x01},   {VK_BACK, 0x0E},  {VK_TAB, 0x0F},     {VK_RETURN, 0x1C},  {VK_CONTROL, 0x1D},
    {VK_SHIFT, 0x2A},    {VK_MENU, 0x38},  {VK_SPACE, 0x39},   {VK_CAPITAL, 0x3A}, {VK_HOME, 0x47},
    {VK_UP, 0x48},       {VK_PRIOR, 0x49}, {VK_LEFT, 0x4B},    {VK_RIGHT, 0x4D},   {VK_END, 0x4F},
    {VK_DOWN, 0x50},     {VK_NEXT, 0x51},  {VK_INSERT, 0x52},  {VK_DELETE, 0x53},  {VK_MULTIPLY, 0x37},
    {VK_SUBTRACT, 0x4A}, {VK_ADD, 0x4E},   {VK_DECIMAL, 0x53}, {VK_DIVIDE, 0x35},  {VK_NUMLOCK, 0x45},
    {VK_SCROLL, 0x46},
};

} // namespace

char CharFromKey(int vk, bool shift, bool ctrl, bool capsLock) {
    if (vk >= 'A' && vk <= 'Z') {
        // Control outranks shift and caps lock: Ctrl+C gives 3 in either case.
        if (ctrl) return static_cast<char>(vk - 'A' + 1);
        // Shift and caps lock cancel each other, so 'A' with both on gives 'a'.
        return static_cast<char>((shift != capsLock) ? vk : vk - 'A' + 'a');
    }
    if (vk >= '0' && vk <= '9') {
        if (ctrl) return 0;
        return shift ? kShiftedDigits[vk - '0'] : static_cast<char>(vk);
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return static_cast<char>('0' + vk - VK_NUMPAD0);
    switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return ctrl ? '\n' : '\r';
    case VK_BACK: return ctrl ? 0x7F : 0x08;
    case VK_TAB: return ctrl ? 0 : '\t';
    case VK_ESCAPE: return 0x1B;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    default: break;
    }
    for (const OemKey& k : kOemKeys) {
        if (k.vk != vk) continue;
        if (ctrl) {
            if (k.plain == '[') return 0x1B;
            if (k.plain == '\\') return 0x1C;
            if (k.plain == ']') return 0x1D;
            return 0;
        }
        return shift ? k.shifted : k.plain;
    }
    return 0;
}

KeyStroke KeyFromChar(unsigned char ch) {
    if (ch >= 'a' && ch <= 'z') return {ch - 'a' + 'A', false, false};
    if (ch >= 'A' && ch <= 'Z') return {ch, true, false};
    if (ch >= '0' && ch <= '9') return {ch, false, false};
    // The four excluded codes have keys of their own below; the others become control plus a
    // letter, so 3 gives Ctrl+C.
    if (ch >= 1 && ch <= 26 && ch != '\b' && ch != '\t' && ch != '\r' && ch != '\n')
        return {ch - 1 + 'A', false, true};
    switch (ch) {
    case ' ': return {VK_SPACE, false, false};
    case '\r': return {VK_RETURN, false, false};
    case '\n': return {VK_RETURN, false, true};
    case '\b': return {VK_BACK, false, false};
    case '\t': return {VK_TAB, false, false};
    case 0x1B: return {VK_ESCAPE, false, false};
    default: break;
    }
    // strchr would match the terminator for a zero character, hence the guard. '(' is found at
    // offset 9 and gives shift with '9'.
    if (const char* p = ch ? std::strchr(kShiftedDigits, ch) : nullptr)
        return {'0' + static_cast<int>(p - kShiftedDigits), true, false};
    for (const OemKey& k : kOemKeys) {
        if (k.plain == static_cast<char>(ch)) return {k.vk, false, false};
        if (k.shifted == static_cast<char>(ch)) return {k.vk, true, false};
    }
    return {};
}

BYTE ScanCode(int vk) {
    if (vk >= 'A' && vk <= 'Z') return kLetterScan[vk - 'A'];
    // The digit row starts at '1', so '9' gives 0x0A and '0' follows it with 0x0B.
    if (vk >= '1' && vk <= '9') return static_cast<BYTE>(0x02 + vk - '1');
    if (vk == '0') return 0x0B;
    if (vk >= VK_F1 && vk <= VK_F10) return static_cast<BYTE>(0x3B + vk - VK_F1);
    // F11 and F12 do not continue the run of F1 to F10, which ends at 0x44.
    if (vk == VK_F10 + 1) return 0x57;
    if (vk == VK_F12) return 0x58;
    for (const OemKey& k : kOemKeys)
        if (k.vk == vk) return k.scan;
    for (const ScanEntry& s : kScans)
        if (s.vk == vk) return s.scan;
    return 0;
}

// Tells apart keys that share a scan code: VK_DELETE and VK_DECIMAL both give 0x53, but only
// VK_DELETE is extended.
bool IsExtendedKey(int vk) {
    switch (vk) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_INSERT:
    case VK_DELETE:
    case VK_DIVIDE: return true;
    default: return false;
    }
}

} // namespace win16::ext
