/*
 * Formats printf-style text into a bounded buffer with 16-bit argument rules. The main loop copies
 * plain characters, parses each conversion into a Field, fetches its argument and passes it to the
 * padding and number helpers. All output goes through a Sink, which drops what does not fit, so
 * the helpers need no bounds checks of their own and the terminating NUL has its place kept.
 */
#include <cstdint>
#include <cstring>

#include "win16/kernel/strings.h"

namespace win16 {
namespace {

struct Sink {
    char* out;
    size_t room; // characters that still fit before the NUL
    size_t used = 0;
    void Put(char c) {
        if (used < room) out[used++] = c;
    }
    void Repeat(char c, int n) {
        for (int i = 0; i < n; ++i) Put(c);
    }
};

struct Field {
    bool left = false;
    bool zero = false;
    int width = 0;
    int precision = -1;
    bool isLong = false;
};

// Zeros go between sign and digits, spaces before the sign: -42 with "%05d" has a pad of 5 - 3 = 2
// and gives "-0042". Left alignment overrides zero filling. Text wider than the field makes `pad`
// negative, and Repeat then adds nothing.
void PutField(Sink& sink, const Field& field, const char* text, size_t len, const char* sign) {
    size_t signLen = std::strlen(sign);
    int pad = field.width - static_cast<int>(len + signLen);
    if (!field.left && !field.zero) sink.Repeat(' ', pad);
    for (size_t i = 0; i < signLen; ++i) sink.Put(sign[i]);
    if (!field.left && field.zero) sink.Repeat('0', pad);
    for (size_t i = 0; i < len; ++i) sink.Put(text[i]);
    if (field.left) sink.Repeat(' ', pad);
}

void PutNumber(Sink& sink, Field field, uint32_t magnitude, bool negative, unsigned base, bool upper) {
    char digits[16];
    size_t n = 0;
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Digits come out lowest first and are reversed below. The do-while gives 0 its one digit.
    do {
        digits[n++] = set[magnitude % base];
        magnitude /= base;
    } while (magnitude);
    char text[48];
    size_t len = 0;
    // Capping at 32 keeps the digits within `text`; a 32-bit value itself needs at most 10.
    int minDigits = field.precision < 0 ? 0 : (field.precision > 32 ? 32 : field.precision);
    for (int i = static_cast<int>(n); i < minDigits; ++i) text[len++] = '0';
    while (n) text[len++] = digits[--n];
    // A precision turns zero filling off, so "%06.3d" of 7 is "   007".
    if (field.precision >= 0) field.zero = false;
    PutField(sink, field, text, len, negative ? "-" : "");
}

} // namespace

int wvsprintf(LPSTR out, size_t size, LPCSTR format, va_list args) {
    if (!out || size == 0) return 0;
    size_t limit = size < kWsprintfLimit ? size : kWsprintfLimit;
    Sink sink{out, limit - 1};
    const char* p = format ? format : "";
    while (*p) {
        if (*p != '%') {
            sink.Put(*p++);
            continue;
        }
        ++p;
        Field field;
        for (;; ++p) {
            if (*p == '-')
                field.left = true;
            else if (*p == '0')
                field.zero = true;
            else
                break;
        }
        // The cap keeps a long run of digits from overflowing the int.
        for (; *p >= '0' && *p <= '9'; ++p)
            field.width = field.width < 1000 ? field.width * 10 + (*p - '0') : 1000;
        if (*p == '.') {
            field.precision = 0;
            for (++p; *p >= '0' && *p <= '9'; ++p)
                field.precision = field.precision < 1000 ? field.precision * 10 + (*p - '0') : 1000;
        }
        if (*p == 'l' || *p == 'L') {
            field.isLong = true;
            ++p;
        }
        char conv = *p;
        // A format that ends inside a conversion stops here, before `p` could step past the NUL.
        if (!conv) break;
        ++p;
        switch (conv) {
        case 's': {
            const char* s = va_arg(args, const char*);
            if (!s) s = "(null)";
            size_t len = 0;
            while (s[len] && (field.precision < 0 || len < static_cast<size_t>(field.precision))) ++len;
            field.zero = false;
            PutField(sink, field, s, len, "");
            break;
        }
        case 'c': {
            char c = static_cast<char>(va_arg(args, int));
            field.zero = false;
            PutField(sink, field, &c, 1, "");
            break;
        }
        case 'd':
        case 'i': {
            // Without `l`, only the low 16 bits count, so 40000 prints as -25536 with "%d", and -1
            // as "ffff" with "%x".
            int32_t v = field.isLong ? static_cast<int32_t>(va_arg(args, long))
                                     : static_cast<int16_t>(va_arg(args, int));
            // Negating in unsigned arithmetic also works for the lowest value, whose magnitude,
            // 2147483648, has no int32_t form.
            uint32_t mag = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
            PutNumber(sink, field, mag, v < 0, 10, false);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            uint32_t v = field.isLong ? static_cast<uint32_t>(va_arg(args, unsigned long))
                                      : static_cast<uint16_t>(va_arg(args, unsigned int));
            PutNumber(sink, field, v, false, conv == 'u' ? 10 : 16, conv == 'X');
            break;
        }
        default: sink.Put(conv); break; // "%%" and unknown conversions copy the character
        }
    }
    out[sink.used] = 0;
    return static_cast<int>(sink.used);
}

int wsprintf(LPSTR out, size_t size, LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    int n = wvsprintf(out, size, format, args);
    va_end(args);
    return n;
}

} // namespace win16
