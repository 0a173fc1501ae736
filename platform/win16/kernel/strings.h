#pragma once
// Text helpers on single-byte code page 1252, with our own character tables: nothing here
// depends on the host's C locale.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "win16/types.h"

namespace win16 {

using LPSTR = char*;
using LPCSTR = const char*;

LPSTR lstrcpy(LPSTR dst, LPCSTR src);
LPSTR lstrcat(LPSTR dst, LPCSTR src);
int lstrlen(LPCSTR s); // 0 for a null pointer
// One fixed collation: letters compare by their case-folded value first; of two strings that
// differ only in case, the one with the lower-case letter at the first difference sorts first.
int lstrcmp(LPCSTR a, LPCSTR b);
int lstrcmpi(LPCSTR a, LPCSTR b);

// The string forms convert in place and return the argument. As on Windows, a "pointer" whose
// high bits are zero carries one character in its low byte and the converted one comes back so.
LPSTR AnsiUpper(LPSTR s);
LPSTR AnsiLower(LPSTR s);
char AnsiUpper(char c);
char AnsiLower(char c);
UINT AnsiUpperBuff(LPSTR s, UINT length);
UINT AnsiLowerBuff(LPSTR s, UINT length);
LPSTR AnsiNext(LPCSTR s);               // stays on the terminating NUL
LPSTR AnsiPrev(LPCSTR start, LPCSTR s); // stays on start

BOOL IsCharAlpha(char c);
BOOL IsCharAlphaNumeric(char c);
BOOL IsCharUpper(char c);
BOOL IsCharLower(char c);

// The OEM code page is 437. Characters it lacks become their base letter or '?'.
// src and dst may be the same buffer.
void AnsiToOem(LPCSTR src, LPSTR dst);
void OemToAnsi(LPCSTR src, LPSTR dst);
// The length forms: exactly `length` bytes, NULs among them converted like any other byte.
void AnsiToOemBuff(LPCSTR src, LPSTR dst, UINT length);
void OemToAnsiBuff(LPCSTR src, LPSTR dst, UINT length);

// Bounded by `size` (the caller's buffer) and by the 1024-byte limit of Windows; returns the
// number of characters stored, without the NUL. Conversions %s %c %d %i %u %x %X, each with
// an 'l' form for 32-bit values; without 'l' a number is a 16-bit value, as the original
// callers passed it. Flags '-' and '0', a width and a precision. A null %s prints "(null)".
int wsprintf(LPSTR out, size_t size, LPCSTR format, ...);
int wvsprintf(LPSTR out, size_t size, LPCSTR format, va_list args);
constexpr size_t kWsprintfLimit = 1024;

} // namespace win16

namespace win16::ext {

// The one case fold of the layer, for every name compared without regard to case: atoms,
// class, property, clipboard-format, export, section, key and file names.
unsigned char FoldChar(unsigned char c); // to upper case
int FoldCompare(std::string_view a, std::string_view b);
bool FoldEqual(std::string_view a, std::string_view b);
std::string FoldKey(std::string_view s); // upper-cased copy, for use as a map key

// The truncation every string query of the layer shares: at most size - 1 bytes of `text`
// and a NUL; answers the bytes copied. Nothing is written when size is below 1.
int CopyBounded(std::string_view text, char* buffer, int size);

unsigned char Cp1252Upper(unsigned char c);
unsigned char Cp1252Lower(unsigned char c);

// The Unicode character a cp1252 byte stands for; the five bytes without one (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) stand for the C1 controls of the same value.
uint32_t Cp1252ToUnicode(unsigned char c);

// The host boundary: cp1252 inside, UTF-8 outside, by Cp1252ToUnicode; UTF-8 without a
// cp1252 character becomes '?'. Bytes that are not UTF-8 (a stray byte, an overlong form, a
// surrogate) become '?' too, or stay as the cp1252 bytes they are, for text that may be either.
enum class Utf8Invalid { Question, AsCp1252 };
std::string Cp1252ToUtf8(std::string_view s);
std::string Utf8ToCp1252(std::string_view s, Utf8Invalid invalid = Utf8Invalid::Question);

} // namespace win16::ext
