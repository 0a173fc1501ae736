// Texts, numbers and names as scripts write them, clipboard text, the token scanner and lists.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "runtime/kwvm60w/vm_internal.h"
#include "win16/kernel/strings.h"

using namespace kw::vm;

// The copy, terminator included, is a block of the given pool and group. A null text gives null
// without allocating, so null alone does not tell a failed allocation from a null input.
char* vm_str_dup(VmPool* pool, const char* text, VmGroup* group) {
    if (!text) return nullptr;
    size_t n = std::strlen(text);
    auto* copy = static_cast<char*>(vm_mem_alloc(pool, static_cast<uint32_t>(n + 1), group));
    if (copy) std::memcpy(copy, text, n + 1);
    return copy;
}

char* vm_str_copy(char* to, const char* from) {
    if (!to) return to;
    if (!from) {
        *to = '\0';
        return to;
    }
    // The caller must provide room for the whole text and its terminator, in a buffer that does
    // not overlap the source.
    return std::strcpy(to, from);
}

uint32_t vm_str_len(const char* text) {
    return text ? static_cast<uint32_t>(std::strlen(text)) : 0;
}

void* vm_mem_copy(void* to, const void* from, uint32_t size) {
    if (!to || !from || !size) return to;
    // memmove rather than memcpy, so the two ranges may overlap.
    return std::memmove(to, from, size);
}

namespace {

// Reads blanks, one sign and digits, stops at the first other character and limits the result to
// lo..hi. "12ab" gives 12; null or a text without digits gives 0.
long long LeadingInteger(const char* text, long long lo, long long hi) {
    if (!text) return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    long long v = 0;
    // Stopping at hi + 1 prevents overflow on long digit strings and still lets the lowest value
    // through. For 16 bits, "-32768" reaches 32768 and negates to lo, while "40000" stops at 32768
    // and is clamped to 32767.
    for (; *p >= '0' && *p <= '9'; ++p) v = std::min<long long>(v * 10 + (*p - '0'), hi + 1);
    if (negative) v = -v;
    return std::clamp(v, lo, hi);
}

} // namespace

int16_t vm_str_to_int(const char* text) {
    return static_cast<int16_t>(LeadingInteger(text, -32768, 32767));
}

int32_t vm_str_to_long(const char* text) {
    return static_cast<int32_t>(
        LeadingInteger(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

double vm_str_to_double(const char* text, double* out) {
    double v = 0;
    if (text) {
        // Our own reading, free of the C locale: sign, digits, one '.', digits, an exponent.
        const char* p = text;
        while (*p == ' ' || *p == '\t') ++p;
        bool negative = *p == '-';
        if (*p == '-' || *p == '+') ++p;
        // Zero means that no point has been seen yet, so scale also serves as the flag that ends
        // the number at a second point. In "1.25" it goes from 1 to 0.1 for the 2 and to 0.01 for
        // the 5.
        double scale = 0;
        for (; (*p >= '0' && *p <= '9') || (*p == '.' && scale == 0); ++p) {
            if (*p == '.') {
                scale = 1;
                continue;
            }
            if (scale) {
                scale /= 10;
                v += (*p - '0') * scale;
            } else {
                v = v * 10 + (*p - '0');
            }
        }
        if (*p == 'e' || *p == 'E') {
            // The exponent is held within -300..300. An "e" without digits after it reads as 0 and
            // multiplies by 1.
            int e = static_cast<int>(LeadingInteger(p + 1, -300, 300));
            v *= std::pow(10.0, e);
        }
        if (negative) v = -v;
    }
    if (out) *out = v;
    return v;
}

// Removes blanks and tabs and turns commas into points: "1 234,5" becomes "1234.5".
void vm_number_text_fixup(const char* from, char* to) {
    if (!to) return;
    std::string s;
    for (const char* p = from ? from : ""; *p; ++p) {
        if (*p == ' ' || *p == '\t') continue;
        s += *p == ',' ? '.' : *p;
    }
    // The result is built aside first, so from and to may be the same buffer. It is never longer
    // than the source.
    std::memcpy(to, s.c_str(), s.size() + 1);
}

void vm_name_text_fixup(char* text) {
    if (!text) return;
    size_t n = std::strlen(text), b = 0;
    while (b < n && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (n > b && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
    // The ranges can overlap, hence memmove. For "  ab " b is 2 and n is 4, so two characters move
    // to the front; a text of blanks alone becomes empty.
    std::memmove(text, text + b, n - b);
    text[n - b] = '\0';
    win16::AnsiUpper(text);
}

// Counts the buffer size vm_text_convert needs, terminator included. CR, LF and the pair CR LF
// each come out as two characters, so "a\r\nb" needs 1 + 2 + 1 + 1 = 5. The two functions must
// keep the same line end rules.
uint32_t vm_text_convert_len(const char* from, uint32_t length, int16_t, int16_t) {
    if (!from) return 1;
    uint32_t n = 0;
    for (uint32_t i = 0; i < length; ++i) {
        if (from[i] == '\r') {
            n += 2;
            if (i + 1 < length && from[i + 1] == '\n') ++i;
        } else {
            n += from[i] == '\n' ? 2 : 1;
        }
    }
    return n + 1;
}

// Returns the characters written without the terminator, one less than vm_text_convert_len when
// everything fits. Output that does not fit is cut off, but still terminated.
uint32_t vm_text_convert(const char* from, uint32_t length, char* to, uint32_t size, int16_t, int16_t) {
    if (!to || size == 0) return 0;
    uint32_t n = 0;
    auto put = [&](char c) {
        if (n + 1 >= size) return false;
        to[n++] = c;
        return true;
    };
    for (uint32_t i = 0; from && i < length; ++i) {
        char c = from[i];
        if (c == '\r' || c == '\n') {
            // Both characters and the terminator must fit: with size 4, "ab\n" stops after "ab".
            if (n + 2 >= size) break; // a line end is never cut in half
            put('\r');
            put('\n');
            if (c == '\r' && i + 1 < length && from[i + 1] == '\n') ++i;
        } else if (!put(c)) {
            break;
        }
    }
    to[n] = '\0';
    return n;
}

// The scanner: numbers (digits), single characters, blanks skipped, then the end.
struct VmScanner {
    VmPool* pool;
    VmGroup* group;
    std::string text;
    size_t pos = 0;
    std::vector<VmToken*> made;  // every live token, freed when its count is 0
    // A token in here is also still in made, which remains the list that owns it.
    std::vector<VmToken*> ungot; // given back, newest last
};

namespace {

// Frees the tokens nobody counts any more, or every token when all is set. One waiting in ungot is
// kept whatever its count, because vm_lex_take will hand it out again.
void Sweep(VmScanner* s, bool all) {
    auto& m = s->made;
    for (auto it = m.begin(); it != m.end();) {
        VmToken* t = *it;
        bool held = std::find(s->ungot.begin(), s->ungot.end(), t) != s->ungot.end();
        if (all || (t->count <= 0 && !held)) {
            vm_mem_free(s->pool, t->text);
            vm_mem_free(s->pool, t);
            it = m.erase(it);
        } else {
            ++it;
        }
    }
}

// Only looks ahead: pos stays put until vm_lex_take moves it. From the start of " 12a" the range
// is 1 to 3, a number. At the end of the text the range is empty.
int NextKind(const VmScanner* s, size_t* start, size_t* end) {
    size_t p = s->pos;
    while (p < s->text.size() && (s->text[p] == ' ' || s->text[p] == '\t')) ++p;
    *start = p;
    if (p >= s->text.size()) {
        *end = p;
        return kLexEnd;
    }
    if (s->text[p] >= '0' && s->text[p] <= '9') {
        while (p < s->text.size() && s->text[p] >= '0' && s->text[p] <= '9') ++p;
        *end = p;
        return kLexNumber;
    }
    *end = p + 1;
    return kLexChar;
}

} // namespace

VmScanner* vm_lex_open(VmPool* pool, VmGroup* group, const char* text) {
    if (!PoolAlive(pool)) return nullptr;
    auto* s = new VmScanner{pool, group, text ? text : ""};
    return s;
}

// Frees tokens that are still counted too, so none may be used after this.
void vm_lex_close(VmScanner* scanner) {
    if (!scanner) return;
    Sweep(scanner, true);
    delete scanner;
}

// A token given back comes before the text, just as in vm_lex_take, so the answer is the kind of
// the token that would be taken next.
int16_t vm_lex_peek(VmScanner* scanner, int16_t kind) {
    if (!scanner) return 0;
    if (!scanner->ungot.empty()) return scanner->ungot.back()->kind == kind;
    size_t a, b;
    return NextKind(scanner, &a, &b) == kind;
}

VmToken* vm_lex_take(VmScanner* scanner) {
    if (!scanner) return nullptr;
    // Tokens are released here, at the next take, and not at the moment their count drops.
    Sweep(scanner, false);
    if (!scanner->ungot.empty()) {
        VmToken* t = scanner->ungot.back();
        scanner->ungot.pop_back();
        return t;
    }
    size_t a, b;
    int kind = NextKind(scanner, &a, &b);
    auto* t = static_cast<VmToken*>(vm_mem_alloc(scanner->pool, sizeof(VmToken), scanner->group));
    if (!t) return nullptr;
    t->text = vm_str_dup(scanner->pool, scanner->text.substr(a, b - a).c_str(), scanner->group);
    if (!t->text) {
        vm_mem_free(scanner->pool, t);
        return nullptr;
    }
    t->count = 1;
    t->kind = static_cast<int16_t>(kind);
    // Moved only once the token is complete, so a failed allocation leaves the scanner where it
    // was.
    scanner->pos = b;
    scanner->made.push_back(t);
    return t;
}

void vm_lex_unget(VmScanner* scanner, VmToken* token, int16_t) {
    if (!scanner || !token) return;
    // Also catches a token that has already been swept. Giving back A and then B makes the next
    // take return B.
    if (std::find(scanner->made.begin(), scanner->made.end(), token) == scanner->made.end()) {
        NoteProblem("vm_lex_unget of a token of another scanner");
        return;
    }
    scanner->ungot.push_back(token);
}

VmList* vm_list_create(VmPool* pool, VmGroup* group) {
    auto* list = static_cast<VmList*>(vm_mem_alloc(pool, sizeof(VmList), group));
    if (!list) return nullptr;
    *list = VmList{pool, group, nullptr, 0, 0};
    // Room for items is first allocated by vm_list_append.
    return list;
}

int16_t vm_list_append(VmList* list, void* item) {
    if (!list) return 0;
    if (list->count == list->capacity) {
        // Capacity runs 8, 16, 32 and so on. The first growth passes a null block to the
        // reallocation.
        uint32_t cap = list->capacity ? list->capacity * 2 : 8;
        void* grown = vm_mem_realloc(list->pool, list->items, cap * sizeof(void*), list->group);
        // The list's fields are changed only after a successful growth, so on failure it keeps its
        // items and count.
        if (!grown) return 0;
        list->items = static_cast<void**>(grown);
        list->capacity = cap;
    }
    list->items[list->count++] = item;
    return 1;
}
