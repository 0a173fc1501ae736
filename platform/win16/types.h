#pragma once
// Windows 3.1 widths on a 64-bit host: handles and message numbers stay 16-bit,
// LPARAM/LRESULT are pointer-wide so a pointer fits.
#include <cstddef>
#include <cstdint>

namespace win16 {

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint16_t;
using BOOL = int16_t;
using LONG = int32_t;
using WPARAM = uint16_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using COLORREF = uint32_t;
using HFILE = int16_t;
using ATOM = uint16_t;

using HANDLE = uint16_t;
using HWND = uint16_t;
using HDC = uint16_t;
using HGDIOBJ = uint16_t;
using HFONT = uint16_t;
using HBRUSH = uint16_t;
using HPEN = uint16_t;
using HBITMAP = uint16_t;
using HRGN = uint16_t;
using HPALETTE = uint16_t;
using HGLOBAL = uint16_t;
using HLOCAL = uint16_t;
using HMETAFILE = uint16_t;
using HINSTANCE = uint16_t;
using HMODULE = uint16_t;
using HMENU = uint16_t;
using HCURSOR = uint16_t;
using HICON = uint16_t;
using HTASK = uint16_t;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
constexpr HFILE HFILE_ERROR = -1;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using FARPROC = void (*)();

template <class T> constexpr WORD LOWORD(T v) {
    return static_cast<WORD>(static_cast<uint64_t>(v) & 0xFFFF);
}
template <class T> constexpr WORD HIWORD(T v) {
    return static_cast<WORD>((static_cast<uint64_t>(v) >> 16) & 0xFFFF);
}
constexpr BYTE LOBYTE(WORD v) {
    return static_cast<BYTE>(v & 0xFF);
}
constexpr BYTE HIBYTE(WORD v) {
    return static_cast<BYTE>(v >> 8);
}
constexpr WORD MAKEWORD(BYTE lo, BYTE hi) {
    return static_cast<WORD>(lo | (hi << 8));
}
constexpr DWORD MAKELONG(WORD lo, WORD hi) {
    return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16);
}
// 32-bit values travel in LPARAM sign-extended from int32_t.
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) {
    return static_cast<int32_t>(MAKELONG(lo, hi));
}
constexpr LRESULT MAKELRESULT(WORD lo, WORD hi) {
    return static_cast<int32_t>(MAKELONG(lo, hi));
}

// A 16-bit answer read back from an LRESULT: unsigned, or signed where -1 can come back.
constexpr uint16_t lo16(LRESULT r) {
    return static_cast<uint16_t>(r & 0xFFFF);
}
constexpr int16_t slo16(LRESULT r) {
    return static_cast<int16_t>(static_cast<uint16_t>(r & 0xFFFF));
}
// Where the code means 16-bit arithmetic that C++ would widen.
constexpr uint16_t wrap16(long long v) {
    return static_cast<uint16_t>(v & 0xFFFF);
}
constexpr int32_t sext16(uint16_t v) {
    return static_cast<int16_t>(v);
}

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) {
    return static_cast<BYTE>(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c) {
    return static_cast<BYTE>((c >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF c) {
    return static_cast<BYTE>((c >> 16) & 0xFF);
}

// A name argument below 0x10000 is an ordinal or integer id, as MAKEINTRESOURCE makes it.
inline const char* MAKEINTRESOURCE(WORD id) {
    return reinterpret_cast<const char*>(static_cast<uintptr_t>(id));
}
inline const char* MAKEINTATOM(WORD id) {
    return MAKEINTRESOURCE(id);
}
inline bool IS_INTRESOURCE(const char* p) {
    return reinterpret_cast<uintptr_t>(p) < 0x10000;
}
inline WORD INTRESOURCE_ID(const char* p) {
    return static_cast<WORD>(reinterpret_cast<uintptr_t>(p));
}

#pragma pack(push, 1)
struct POINT {
    int16_t x;
    int16_t y;
};
struct SIZE {
    int16_t cx;
    int16_t cy;
};
struct RECT {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};
#pragma pack(pop)
static_assert(sizeof(POINT) == 4);
static_assert(sizeof(SIZE) == 4);
static_assert(sizeof(RECT) == 8);

// API coordinates are ints clamped to the Win16 range.
constexpr int16_t clamp16(long long v) {
    return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

} // namespace win16
