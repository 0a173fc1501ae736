/*
 * Classifies, case-maps, compares and converts single-byte text by table lookup. The letter tables
 * are computed at compile time and serve the Win16 calls and the ext helpers alike, so both agree
 * on what a letter is and how it folds. The code page 437 tables are built on first use by
 * matching the Unicode values of the two code pages. The Win16 functions take NUL-terminated
 * strings or a pointer with a length, while the ext functions on string views treat a NUL as an
 * ordinary byte.
 */
#include "win16/kernel/strings.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace win16 {
namespace {

// Bits, so that one lookup answers a combined question: 'A' holds 3 and 'a' holds 5, and a test
// against kAlpha | kDigit covers letters and digits alike.
enum : uint8_t { kAlpha = 1, kUpper = 2, kLower = 4, kDigit = 8 };

struct CharTables {
    std::array<uint8_t, 256> upper{};
    std::array<uint8_t, 256> lower{};
    std::array<uint8_t, 256> cls{};
};

constexpr CharTables MakeTables() {
    CharTables t;
    for (int c = 0; c < 256; ++c) t.upper[c] = t.lower[c] = static_cast<uint8_t>(c);
    auto pair = [&t](int up, int lo) {
        t.upper[lo] = static_cast<uint8_t>(up);
        t.lower[up] = static_cast<uint8_t>(lo);
        t.cls[up] = kAlpha | kUpper;
        t.cls[lo] = kAlpha | kLower;
    };
    for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 32);
    // 0xC0-0xDE lie 32 below their lower-case forms, like A-Z. 0xD7 is the multiplication sign and
    // 0xF7 the division sign, so pairing them would turn one symbol into the other.
    for (int c = 0xC0; c <= 0xDE; ++c)
        if (c != 0xD7) pair(c, c + 32);
    pair(0x8A, 0x9A);
    pair(0x8C, 0x9C);
    pair(0x8E, 0x9E);
    pair(0x9F, 0xFF);
    // Lower-case letters without an upper-case partner in the code page.
    for (int c : {0x83, 0xAA, 0xB5, 0xBA, 0xDF}) t.cls[c] = kAlpha | kLower;
    for (int c = '0'; c <= '9'; ++c) t.cls[c] = kDigit;
    return t;
}

constexpr CharTables kTables = MakeTables();

// Plain char may be signed; without the cast 0xE9 could index a table at -23.
uint8_t U8(char c) {
    return static_cast<uint8_t>(c);
}

// Unicode of the cp1252 bytes 0x80-0x9F; the five the code page leaves unassigned stand for
// themselves (C1 controls), so every byte survives a trip through UTF-8.
constexpr uint16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Unicode of the cp437 bytes 0x80-0xFF.
constexpr uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Base letters of cp1252 0xC0-0xFF, for characters code page 437 lacks.
constexpr char kLatinBase[65] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPsaaaaaaaceeeeiiiidnooooo/ouuuuypy";

struct OemTables {
    std::array<uint8_t, 256> toOem{};
    std::array<uint8_t, 256> toAnsi{};
};

// Matches the code pages through Unicode: cp1252 0xE9 is U+00E9, which cp437 holds at 0x82, so
// toOem[0xE9] is 0x82 and toAnsi[0x82] is 0xE9. Entries without a partner keep the '?' they start
// with, and the fallbacks at the end replace some of these in toOem.
OemTables MakeOemTables() {
    OemTables t;
    for (int c = 0; c < 128; ++c) t.toOem[c] = t.toAnsi[c] = static_cast<uint8_t>(c);
    for (int c = 128; c < 256; ++c) {
        t.toOem[c] = '?';
        t.toAnsi[c] = '?';
    }
    for (int o = 0x80; o < 0x100; ++o) {
        uint16_t u = kCp437High[o - 0x80];
        for (int a = 0x80; a < 0x100; ++a) {
            if (ext::Cp1252ToUnicode(static_cast<uint8_t>(a)) != u) continue;
            t.toAnsi[o] = static_cast<uint8_t>(a);
            t.toOem[a] = static_cast<uint8_t>(o);
        }
    }
    // Runs after the matching, because a remaining '?' is what marks a character cp437 lacks: 0xE3
    // becomes 'a', while 0xE9 keeps its exact 0x82.
    for (int a = 0xC0; a < 0x100; ++a)
        if (t.toOem[a] == '?') t.toOem[a] = static_cast<uint8_t>(kLatinBase[a - 0xC0]);
    for (auto [a, base] : {std::pair{0x8A, 'S'}, {0x9A, 's'}, {0x8E, 'Z'}, {0x9E, 'z'}, {0x9F, 'Y'}})
        t.toOem[a] = static_cast<uint8_t>(base);
    return t;
}

const OemTables& oemTables() {
    static const OemTables t = MakeOemTables();
    return t;
}

// Reads byte i before writing it and tests for the terminator at the next one, so dst may equal
// src. dst needs room for the text and its NUL; a null on either side means nothing is written.
void Translate(LPCSTR src, LPSTR dst, const std::array<uint8_t, 256>& map) {
    if (!src || !dst) return;
    size_t i = 0;
    for (; src[i]; ++i) dst[i] = static_cast<char>(map[U8(src[i])]);
    dst[i] = 0;
}

void TranslateBuff(LPCSTR src, LPSTR dst, UINT length, const std::array<uint8_t, 256>& map) {
    if (!src || !dst) return;
    for (UINT i = 0; i < length; ++i) dst[i] = static_cast<char>(map[U8(src[i])]);
}

// A value with zero high bits is a character, not an address, and must not be dereferenced: 0x61
// through the upper table comes back as 0x41. Other values are converted in place up to the NUL.
// AnsiUpper and AnsiLower return null themselves before coming here.
LPSTR ConvertString(LPSTR s, const std::array<uint8_t, 256>& map) {
    if (IS_INTRESOURCE(s)) {
        auto c = static_cast<uint8_t>(reinterpret_cast<uintptr_t>(s) & 0xFF);
        return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(map[c]));
    }
    for (char* p = s; *p; ++p) *p = static_cast<char>(map[U8(*p)]);
    return s;
}

UINT ConvertBuff(LPSTR s, UINT length, const std::array<uint8_t, 256>& map) {
    if (!s) return 0;
    for (UINT i = 0; i < length; ++i) s[i] = static_cast<char>(map[U8(s[i])]);
    return length;
}

// Walks both strings in step and decides on the first pair whose folded values differ, so "a"
// comes before "B" (0x41 against 0x42). A string that ends first sorts lower, because its NUL is
// compared with the other's byte. Null counts as an empty string.
int Collate(LPCSTR a, LPCSTR b, bool ignoreCase) {
    const auto* pa = reinterpret_cast<const uint8_t*>(a ? a : "");
    const auto* pb = reinterpret_cast<const uint8_t*>(b ? b : "");
    int caseTie = 0;
    for (;; ++pa, ++pb) {
        int fa = kTables.upper[*pa], fb = kTables.upper[*pb];
        if (fa != fb) return fa < fb ? -1 : 1;
        // Remembers just the first difference in case, which decides when the letters turn out
        // equal: "aB" against "Ab" gives -1, but "aC" against "AB" gives 1 because C and B differ
        // later.
        if (!caseTie && *pa != *pb) caseTie = (kTables.cls[*pa] & kLower) ? -1 : 1;
        if (*pa == 0) break;
    }
    return ignoreCase ? 0 : caseTie;
}

} // namespace

LPSTR lstrcpy(LPSTR dst, LPCSTR src) {
    if (!dst) return nullptr;
    // The length is taken before memmove copies, so source and destination may overlap. lstrcat
    // relies on this: given room, appending a string to itself turns "ab" into "abab".
    std::memmove(dst, src ? src : "", std::strlen(src ? src : "") + 1);
    return dst;
}

LPSTR lstrcat(LPSTR dst, LPCSTR src) {
    if (!dst) return nullptr;
    lstrcpy(dst + std::strlen(dst), src);
    return dst;
}

int lstrlen(LPCSTR s) {
    return s ? static_cast<int>(std::strlen(s)) : 0;
}
int lstrcmp(LPCSTR a, LPCSTR b) {
    return Collate(a, b, false);
}
int lstrcmpi(LPCSTR a, LPCSTR b) {
    return Collate(a, b, true);
}

LPSTR AnsiUpper(LPSTR s) {
    return s ? ConvertString(s, kTables.upper) : s;
}
LPSTR AnsiLower(LPSTR s) {
    return s ? ConvertString(s, kTables.lower) : s;
}
char AnsiUpper(char c) {
    return static_cast<char>(kTables.upper[U8(c)]);
}
char AnsiLower(char c) {
    return static_cast<char>(kTables.lower[U8(c)]);
}
UINT AnsiUpperBuff(LPSTR s, UINT length) {
    return ConvertBuff(s, length, kTables.upper);
}
UINT AnsiLowerBuff(LPSTR s, UINT length) {
    return ConvertBuff(s, length, kTables.lower);
}

LPSTR AnsiNext(LPCSTR s) {
    if (!s) return nullptr;
    return const_cast<LPSTR>(*s ? s + 1 : s);
}

LPSTR AnsiPrev(LPCSTR start, LPCSTR s) {
    if (!s) return nullptr;
    return const_cast<LPSTR>(s > start ? s - 1 : start);
}

BOOL IsCharAlpha(char c) {
    return (kTables.cls[U8(c)] & kAlpha) ? TRUE : FALSE;
}
BOOL IsCharAlphaNumeric(char c) {
    return (kTables.cls[U8(c)] & (kAlpha | kDigit)) ? TRUE : FALSE;
}
BOOL IsCharUpper(char c) {
    return (kTables.cls[U8(c)] & kUpper) ? TRUE : FALSE;
}
BOOL IsCharLower(char c) {
    return (kTables.cls[U8(c)] & kLower) ? TRUE : FALSE;
}

void AnsiToOem(LPCSTR src, LPSTR dst) {
    Translate(src, dst, oemTables().toOem);
}
void OemToAnsi(LPCSTR src, LPSTR dst) {
    Translate(src, dst, oemTables().toAnsi);
}
void AnsiToOemBuff(LPCSTR src, LPSTR dst, UINT length) {
    TranslateBuff(src, dst, length, oemTables().toOem);
}
void OemToAnsiBuff(LPCSTR src, LPSTR dst, UINT length) {
    TranslateBuff(src, dst, length, oemTables().toAnsi);
}

} // namespace win16

namespace win16::ext {

uint32_t Cp1252ToUnicode(unsigned char c) {
    return c >= 0x80 && c < 0xA0 ? win16::kCp1252High[c - 0x80] : c;
}

unsigned char Cp1252Upper(unsigned char c) {
    return win16::kTables.upper[c];
}
unsigned char Cp1252Lower(unsigned char c) {
    return win16::kTables.lower[c];
}
// Shares its table with AnsiUpper and lstrcmpi, so names that match under one fold match under the
// others; changing the fold here alone would break that.
unsigned char FoldChar(unsigned char c) {
    return win16::kTables.upper[c];
}

int FoldCompare(std::string_view a, std::string_view b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        int fa = FoldChar(static_cast<unsigned char>(a[i])), fb = FoldChar(static_cast<unsigned char>(b[i]));
        if (fa != fb) return fa < fb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool FoldEqual(std::string_view a, std::string_view b) {
    return a.size() == b.size() && FoldCompare(a, b) == 0;
}

std::string FoldKey(std::string_view s) {
    std::string k(s);
    for (char& c : k) c = static_cast<char>(FoldChar(static_cast<unsigned char>(c)));
    return k;
}

// With size 5, "C:\WINDOWS" leaves "C:\W" and a NUL and returns 4. A size of 1 stores just the
// NUL.
int CopyBounded(std::string_view text, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

// 0xE9 becomes C3 A9, and 0x80, which is U+20AC, becomes E2 82 AC. Three bytes are enough, as no
// cp1252 character lies above U+FFFF.
std::string Cp1252ToUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        auto c = static_cast<uint8_t>(ch);
        uint32_t u = Cp1252ToUnicode(c);
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

std::string Utf8ToCp1252(std::string_view s, Utf8Invalid invalid) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        // Bytes below 0x80 stand for themselves: a run of them goes over at once, eight at a time.
        size_t ascii = i;
        // memcpy reads the eight bytes without asking for alignment. A set top bit in one of them
        // ends the word loop, and the byte loop then finds the exact place.
        for (uint64_t w = 0; ascii + 8 <= s.size(); ascii += 8) {
            std::memcpy(&w, s.data() + ascii, 8);
            if (w & 0x8080808080808080ull) break;
        }
        while (ascii < s.size() && static_cast<uint8_t>(s[ascii]) < 0x80) ++ascii;
        if (ascii > i) {
            out.append(s.data() + i, ascii - i);
            i = ascii;
            continue;
        }
        auto c = static_cast<uint8_t>(s[i]);
        uint32_t u = 0;
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = len != 0 && i + len <= s.size();
        if (ok) {
            // Strips the length bits: for a three-byte lead the mask is 0x0F, so E2 82 AC starts
            // at 2 and grows to 0x82 and then 0x20AC.
            u = len == 1 ? c : (c & (0x7F >> len));
            for (size_t k = 1; k < len; ++k) {
                auto cc = static_cast<uint8_t>(s[i + k]);
                if ((cc & 0xC0) != 0x80) ok = false;
                u = (u << 6) | (cc & 0x3F);
            }
            // Overlong forms, surrogates and code points past Unicode are not UTF-8.
            constexpr uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
            // C0 80 decodes to 0, below the 0x80 that two bytes must reach, and is refused.
            if (u < kShortest[len] || (u >= 0xD800 && u < 0xE000) || u > 0x10FFFF) ok = false;
        }
        if (!ok && invalid == Utf8Invalid::AsCp1252) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        i += ok ? len : 1;
        char b = '?';
        if (ok) {
            if (u < 0x80 || (u >= 0xA0 && u < 0x100)) {
                b = static_cast<char>(u);
            } else if (u < 0xA0) {
                // Passes just the five values that the table maps to themselves; U+0080 finds
                // 0x20AC in its slot and stays '?'.
                if (win16::kCp1252High[u - 0x80] == u) b = static_cast<char>(u);
            } else {
                for (int k = 0; k < 32; ++k)
                    if (win16::kCp1252High[k] == u) b = static_cast<char>(0x80 + k);
            }
        }
        out += b;
    }
    return out;
}

} // namespace win16::ext
