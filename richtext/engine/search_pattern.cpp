/*
 * Compiles a search text into 16-bit pattern elements and shift tables in FormatState, then looks
 * for them in a stretch of bytes. CompileSearchPattern must succeed first, and for the right
 * direction, since SearchForward and SearchBackward step by the tables it leaves. A hit takes two
 * stages: the matcher finds where the elements fit, then SettleMatch returns to the search text
 * for wildcards dropped at its ends, applies the whole-word rule and writes wFoundLength.
 * ForwardSearch filters starts by the pattern's first and last byte and falls back on
 * SearchForward where it cannot.
 */
#include "richtext/engine/search_pattern.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// The wide versions rely on the per-function target attribute and the run-time processor test of
// these compilers. x86-64 includes SSE2, so the sixteen-start versions that NextStart falls back
// on are there too.
#define KW_WIDE_SEARCH 1
#endif

#include "win16/win16.h"

namespace kw::rtc {

using namespace win16;

namespace {

// The most bytes an inner star may cover when MatchPatternAt decides whether there is a match.
// MatchExtent and WholeWordExtent set the reported length afterwards by their own rules.
constexpr int kStarMost = 10;

bool IsWordByte(uint8_t c) {
    return IsCharAlphaNumeric(static_cast<char>(c));
}
uint8_t Lower(uint8_t c) {
    return static_cast<uint8_t>(AnsiLower(static_cast<char>(c)));
}

// What the extent rules read again from the search text itself.
struct TextShape {
    uint16_t count = 0; // characters, a doubled wildcard counted once
    bool leadStar = false;
    bool trailStar = false;
    const char* tail = nullptr; // the bytes after an inner star
    size_t tailLen = 0;
};

// Must agree with CompileSearchPattern on which wildcards are doubled, leading or trailing. For
// "*ab" the count is 3 and leadStar is set, while the compiled pattern has just the two elements a
// and b.
TextShape ShapeOf(const char* text) {
    TextShape shape;
    bool any = false;
    for (size_t i = 0; text[i]; ++i, ++shape.count) {
        const char c = text[i];
        if ((c == '*' || c == '?') && text[i + 1] == c) {
            ++i;
            any = true;
            continue;
        }
        const bool last = text[i + 1] == 0;
        // A star counts as leading until some element has been kept, so "?*a" sets leadStar as
        // well.
        if (c == '*' && !any)
            shape.leadStar = true;
        else if (c == '*' && last)
            shape.trailStar = true;
        else if (c == '*' && !shape.tail) {
            // The tail is the raw rest of the search text, neither unescaped nor folded in case.
            shape.tail = text + i + 1;
            shape.tailLen = std::strlen(shape.tail);
        }
        // A wildcard that is leading or last leaves `any` alone, just as the compiler adds no
        // element for it.
        if (!((c == '*' || c == '?') && (!any || last))) any = true;
    }
    return shape;
}

// A star element must not get here: Run is given the parts before and after it. kPatternAny has to
// be tested before the low byte is used, because a folded letter also lies above 0xFF.
bool ElementMatches(uint16_t e, uint8_t t) {
    if (e < 0x100) return e == t;
    if (e == kPatternAny) return true;
    return Lower(t) == (e & 0xFF);
}

// A folded letter sets the entries of both its cases, since the tables are indexed by the raw text
// byte.
void Enter(uint8_t* table, uint16_t e, uint8_t shift) {
    if (e < 0x100) {
        table[e] = shift;
        return;
    }
    const char c = static_cast<char>(e & 0xFF);
    table[static_cast<uint8_t>(AnsiLower(c))] = shift;
    table[static_cast<uint8_t>(AnsiUpper(c))] = shift;
}

// Shift tables over elements [0, n): forward ones keyed to the last element, backward ones to
// the first. A wildcard caps every shift at its distance so that no match is stepped over.
void BuildTable(uint8_t* table, const uint16_t* el, uint16_t n, bool backward) {
    // Needs n of at least 1: with 0 the backward loop would start at 65535. A byte that is not in
    // the pattern keeps the full shift n.
    uint8_t cap = static_cast<uint8_t>(n);
    std::memset(table, cap, 256);
    if (!backward) {
        // Later elements overwrite earlier ones, so the occurrence nearest the end gives the
        // shift. For "abcab" a gets 1, c 2, b 3 and other bytes 5. The last element is left out,
        // which keeps every shift at 1 or more and the search moving.
        for (uint16_t i = 0; i + 1 < n; ++i) {
            const auto shift = static_cast<uint8_t>(n - 1 - i);
            if (el[i] == kPatternAny || el[i] == kPatternStar)
                cap = std::min(cap, shift);
            else
                Enter(table, el[i], shift);
        }
    } else {
        // Runs downwards so that the occurrence nearest the first element is entered last and its
        // smaller shift stays.
        for (uint16_t i = static_cast<uint16_t>(n - 1); i >= 1; --i) {
            const auto shift = static_cast<uint8_t>(i);
            if (el[i] == kPatternAny || el[i] == kPatternStar)
                cap = std::min(cap, shift);
            else
                Enter(table, el[i], shift);
        }
    }
    // The cap is known in full only now, so entries made before a wildcard was met are lowered
    // here. For "a?c" built forward the wildcard is 1 from the end, and every shift becomes 1.
    for (int i = 0; i < 256; ++i) table[i] = std::min(table[i], cap);
}

int StarIndex(const FormatState* fs) {
    for (uint16_t i = 0; i < fs->wPatternCount; ++i)
        if (fs->awPattern[i] == kPatternStar) return i;
    return -1;
}

bool Run(const uint16_t* el, size_t n, const uint8_t* at) {
    for (size_t i = 0; i < n; ++i)
        if (!ElementMatches(el[i], at[i])) return false;
    return true;
}

// The matcher's own length of a match at p, or 0.
size_t MatchPatternAt(const FormatState* fs, int star, const uint8_t* p, const uint8_t* end) {
    const uint16_t n = fs->wPatternCount;
    // Without a star the pattern has a fixed length, and the bounds test has to come before Run,
    // which checks no limits itself.
    if (star < 0) return p + n <= end && Run(fs->awPattern, n, p) ? n : 0;
    const size_t head = static_cast<size_t>(star), tail = n - head - 1;
    // The star covers at least one byte, so head + 1 + tail is the least length of a match.
    if (p + head + 1 + tail > end || !Run(fs->awPattern, head, p)) return 0;
    // The longest span is tried first. For "a*c" on "abcbc" span 3 puts the tail on the last c and
    // gives length 5; MatchExtent may shorten that later.
    for (int span = kStarMost; span >= 1; --span) {
        const uint8_t* t = p + head + span;
        if (t + tail <= end && Run(fs->awPattern + head + 1, tail, t)) return head + span + tail;
    }
    return 0;
}

size_t WordEnd(const uint8_t* from, const uint8_t* end) {
    const uint8_t* q = from;
    while (q < end && IsWordByte(*q)) ++q;
    return static_cast<size_t>(q - from);
}

// The start (moved back over a word for a leading star) and length of a matcher hit.
size_t MatchExtent(const FormatState* fs, const SearchStretch& s, const TextShape& shape, int star,
                   const uint8_t*& p, size_t len) {
    // The start moves back over the word but not before the stretch. For "*ab" on "xxab" the
    // matcher hits at 2, the start becomes 0 and the length is 2 + 3 - 1 = 4.
    if (shape.leadStar) {
        const uint8_t* q = p;
        while (q > s.first && IsWordByte(q[-1])) --q;
        const size_t out = static_cast<size_t>(p - q) + shape.count - 1u;
        p = q;
        return out;
    }
    // The match runs on to the end of the word that follows its last element, or to the end of the
    // stretch.
    if (shape.trailStar) return fs->wPatternCount + WordEnd(p + fs->wPatternCount, s.end);
    if (star >= 0) {
        // Takes the nearest tail after at least one star byte, so "a*c" on "abcbc" ends up with
        // length 3 and not the matcher's 5. The tail is compared byte for byte here; when case
        // folding made the hit and no exact tail follows, the matcher's length stands.
        const uint8_t* at = p + star;
        const auto* tail = reinterpret_cast<const uint8_t*>(shape.tail);
        const uint8_t* hit = shape.tailLen ? std::search(at + 1, s.end, tail, tail + shape.tailLen) : s.end;
        return hit != s.end ? static_cast<size_t>(hit - p) + shape.tailLen : len;
    }
    return std::min<size_t>(shape.count, static_cast<size_t>(s.end - p));
}

// Whole words: false when the match at p does not stand alone; a star then spans one word only,
// which sets the length anew.
bool WholeWordExtent(const FormatState* fs, const SearchStretch& s, const TextShape& shape, int star,
                     const uint8_t* p, size_t* out) {
    // Looks back as far as the line's start, not the stretch's, so a search that begins inside a
    // word does not take that place for a word's start. At the other side the end of the stretch
    // does count as a word's end.
    auto nonWordBefore = [&](const uint8_t* q) { return q == s.line || !IsWordByte(q[-1]); };
    auto nonWordAt = [&](const uint8_t* q) { return q >= s.end || !IsWordByte(*q); };
    // MatchExtent has already moved the start to the word's beginning, so just the end remains to
    // be tested; for a trailing star it is the other way round.
    if (shape.leadStar) return nonWordAt(p + *out);
    if (shape.trailStar) return nonWordBefore(p);
    if (star >= 0) {
        // The word bytes from the star onwards must end in the tail, compared without regard to
        // case. For "a*c" on "abcbc d" four word bytes follow the a, they end in c, and the length
        // becomes 1 + 4 = 5.
        const uint8_t* at = p + star;
        if (!nonWordBefore(p)) return false;
        const size_t word = WordEnd(at, s.end);
        // Keeps the unsigned difference word - tailLen below from wrapping round.
        if (word < shape.tailLen) return false;
        for (size_t i = 0; i < shape.tailLen; ++i)
            if (Lower(at[word - shape.tailLen + i]) != Lower(static_cast<uint8_t>(shape.tail[i])))
                return false;
        *out = static_cast<size_t>(at - p) + word;
        return true;
    }
    return nonWordBefore(p) && nonWordAt(p + fs->wPatternCount);
}

// Settles the start and length of a matcher hit; false when whole words reject it.
bool SettleMatch(FormatState* fs, const SearchStretch& s, const TextShape& shape, int star, bool whole,
                 const uint8_t*& p, size_t len) {
    // This comes first because it may move p back, and the whole-word test then reads the moved
    // start. wFoundLength is written only once the match is accepted.
    size_t out = MatchExtent(fs, s, shape, star, p, len);
    if (whole && !WholeWordExtent(fs, s, shape, star, p, &out)) return false;
    // A dropped wildcard at an end may reach past the stretch: the match stops there.
    fs->wFoundLength = static_cast<uint16_t>(std::min<size_t>(out, static_cast<size_t>(s.end - p)));
    return true;
}

} // namespace

int16_t CompileSearchPattern(FormatState* fs, const char* text, int16_t fIgnoreCase, int16_t fBackward) {
    uint16_t n = 0;
    bool star = false;
    const size_t length = std::strlen(text);
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        uint16_t e = static_cast<uint8_t>(c);
        if ((c == '*' || c == '?') && text[i + 1] == c) {
            ++i;
        } else if (c == '*' || c == '?') {
            // A single wildcard at either end adds no element; ShapeOf finds it again in the text
            // when the length is worked out. This also means a star is never element 0, so the
            // part before it is never empty.
            if (n == 0 || i + 1 == length) continue;
            if (c == '*') {
                if (star) return 0;
                star = true;
                e = kPatternStar;
            } else {
                e = kPatternAny;
            }
        }
        if (n == std::size(fs->awPattern)) return 0;
        fs->awPattern[n++] = e;
    }
    if (n == 0) return 0;
    // Letters are marked by adding 0x100 to their lower case, so A becomes 0x161. Bytes without
    // case stay plain and are compared directly.
    if (fIgnoreCase)
        for (uint16_t i = 0; i < n; ++i)
            if (fs->awPattern[i] < 0x100 && IsCharAlpha(static_cast<char>(fs->awPattern[i])))
                fs->awPattern[i] =
                    static_cast<uint16_t>(0x100 | Lower(static_cast<uint8_t>(fs->awPattern[i])));
    fs->wPatternCount = n;
    fs->lpPatternStart = fs->awPattern;
    fs->lpPatternCursor = fs->awPattern;
    BuildTable(fs->abSkip, fs->awPattern, n, fBackward != 0);
    const int at = StarIndex(fs);
    // With a star the distance to the tail varies, so the searches step by a table made from the
    // elements before it alone.
    if (at > 0) BuildTable(fs->abSkipHead, fs->awPattern, static_cast<uint16_t>(at), fBackward != 0);
    return 1;
}

// Needs tables compiled with fBackward 0. A candidate that fails the matcher is passed by the
// shift of the byte under the reference element, while one that matched but was rejected by whole
// words is passed by a single byte.
const uint8_t* SearchForward(FormatState* fs, const SearchStretch& s, const char* text, int16_t fWholeWords) {
    const int star = StarIndex(fs);
    const uint16_t n = fs->wPatternCount;
    if (n == 0) return nullptr;
    // The reference element: the pattern's last, or with a star the last before it.
    const size_t ref = star < 0 ? n - 1u : static_cast<size_t>(star) - 1u;
    const size_t least = n;
    const uint8_t* skip = star < 0 ? fs->abSkip : fs->abSkipHead;
    if (static_cast<size_t>(s.end - s.first) < least) return nullptr;
    for (const uint8_t* p = s.first; p + least <= s.end;) {
        const size_t len = MatchPatternAt(fs, star, p, s.end);
        if (len) {
            // SettleMatch may move the start back for a leading star; a copy keeps the scan going
            // on from p if the match is then rejected.
            const uint8_t* start = p;
            if (SettleMatch(fs, s, ShapeOf(text), star, fWholeWords != 0, start, len)) return start;
            ++p;
        } else {
            p += skip[p[ref]];
        }
    }
    return nullptr;
}

// Needs tables compiled with fBackward nonzero, as shifts are looked up by the byte under the
// pattern's first element. Of several matches it returns the one whose matcher position is nearest
// the stretch's end.
const uint8_t* SearchBackward(FormatState* fs, const SearchStretch& s, const char* text,
                              int16_t fWholeWords) {
    const int star = StarIndex(fs);
    const uint16_t n = fs->wPatternCount;
    if (n == 0) return nullptr;
    const ptrdiff_t least = n;
    const uint8_t* skip = star < 0 ? fs->abSkip : fs->abSkipHead;
    // The index is signed so that a stretch shorter than the pattern, or a shift past its start,
    // ends the loop instead of wrapping.
    for (ptrdiff_t i = (s.end - s.first) - least; i >= 0;) {
        const uint8_t* p = s.first + i;
        const size_t len = MatchPatternAt(fs, star, p, s.end);
        if (len) {
            const uint8_t* start = p;
            if (SettleMatch(fs, s, ShapeOf(text), star, fWholeWords != 0, start, len)) return start;
            --i;
        } else {
            i -= skip[*p];
        }
    }
    return nullptr;
}

namespace {

// The bytes that match a pattern element, when they are one or two.
bool ByteChoices(uint16_t e, uint8_t out[2]) {
    if (e < 0x100) {
        out[0] = out[1] = static_cast<uint8_t>(e);
        return true;
    }
    if (e == kPatternAny || e == kPatternStar) return false;
    int found = 0;
    // Asks the matcher itself about each byte value, so the filter cannot disagree with
    // ElementMatches. A third match gives up, and the search then runs without the filter.
    for (int t = 0; t < 256; ++t) {
        if (!ElementMatches(e, static_cast<uint8_t>(t))) continue;
        if (found == 2) return false;
        out[found++] = static_cast<uint8_t>(t);
    }
    if (found == 1) out[1] = out[0];
    return found > 0;
}

} // namespace

ForwardSearch::ForwardSearch(FormatState* fs, const char* text, int16_t fWholeWords)
    : fs_(fs), text_(text), whole_(fWholeWords) {
    n_ = fs->wPatternCount;
    // Leaves fast_ false, so Find hands the work to SearchForward; that path does need tables
    // compiled forward. The object keeps both pointers, so the state, its pattern and the text
    // must stay unchanged while it is in use.
    if (n_ == 0 || n_ > sizeof bytes_ || StarIndex(fs) >= 0) return;
    fast_ = ByteChoices(fs->awPattern[0], first_) && ByteChoices(fs->awPattern[n_ - 1], last_);
    plain_ = true;
    for (uint16_t i = 0; plain_ && i < n_; ++i) {
        plain_ = fs->awPattern[i] < 0x100;
        bytes_[i] = static_cast<uint8_t>(fs->awPattern[i]);
    }
    if (!plain_) return;
    std::memset(shift_, n_ > 255 ? 255 : n_, sizeof shift_);
    // With at most 128 elements the shifts fit a byte. Later bytes overwrite earlier ones, and the
    // last is left out so that no shift is 0.
    for (uint16_t i = 0; i + 1 < n_; ++i) shift_[bytes_[i]] = static_cast<uint8_t>(std::min(255, n_ - 1 - i));
}

bool ForwardSearch::Matches(const uint8_t* p) const {
    return plain_ ? std::memcmp(p, bytes_, n_) == 0 : Run(fs_->awPattern, n_, p);
}

namespace {

#if defined(__SSE2__)
// Starts p .. p + 15 whose first and last bytes can match, one bit each; kTwo when either end has
// two choices (a letter of either case).
template <bool kTwo>
unsigned EndsMatch(const uint8_t* p, size_t n, __m128i firstA, __m128i firstB, __m128i lastA, __m128i lastB) {
    // The second load is n - 1 bytes further on, so bit i speaks for start p + i in both. For "ab"
    // with the a at p + 2 and the b at p + 3, bit 2 is set.
    const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 1));
    __m128i head = _mm_cmpeq_epi8(heads, firstA), tail = _mm_cmpeq_epi8(tails, lastA);
    if (kTwo) {
        head = _mm_or_si128(head, _mm_cmpeq_epi8(heads, firstB));
        tail = _mm_or_si128(tail, _mm_cmpeq_epi8(tails, lastB));
    }
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(head, tail)));
}

// The first start in [p, lastStart] whose ends can match, sixteen starts at a time; the last
// sixteen are read back from the stretch's end so that nothing past it is read. Null when none is
// left; lastStart - p + 1 is at least 16.
template <bool kTwo>
const uint8_t* NextCandidate(const uint8_t* p, const uint8_t* lastStart, size_t n, const uint8_t first[2],
                             const uint8_t last[2]) {
    const __m128i firstA = _mm_set1_epi8(static_cast<char>(first[0]));
    const __m128i firstB = _mm_set1_epi8(static_cast<char>(first[1]));
    const __m128i lastA = _mm_set1_epi8(static_cast<char>(last[0]));
    const __m128i lastB = _mm_set1_epi8(static_cast<char>(last[1]));
    for (; p + 15 <= lastStart; p += 16)
        if (const unsigned mask = EndsMatch<kTwo>(p, n, firstA, firstB, lastA, lastB))
            return p + __builtin_ctz(mask);
    if (p > lastStart) return nullptr;
    // This block overlaps starts already looked at, and the shift drops them. With lastStart at 19
    // and p at 16 it begins at 4, and shifting by 12 leaves starts 16 to 19.
    const uint8_t* const back = lastStart - 15;
    const unsigned mask = EndsMatch<kTwo>(back, n, firstA, firstB, lastA, lastB) >> (p - back);
    return mask ? p + __builtin_ctz(mask) : nullptr;
}
#endif

#if defined(KW_WIDE_SEARCH)
// EndsMatch and NextCandidate thirty-two starts at a time, for processors with the wide registers;
// lastStart - p + 1 is at least 32.
template <bool kTwo>
__attribute__((target("avx2"))) uint32_t EndsMatchWide(const uint8_t* p, size_t n, __m256i firstA, __m256i firstB,
                                                        __m256i lastA, __m256i lastB) {
    const __m256i heads = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i tails = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + n - 1));
    __m256i head = _mm256_cmpeq_epi8(heads, firstA), tail = _mm256_cmpeq_epi8(tails, lastA);
    if (kTwo) {
        head = _mm256_or_si256(head, _mm256_cmpeq_epi8(heads, firstB));
        tail = _mm256_or_si256(tail, _mm256_cmpeq_epi8(tails, lastB));
    }
    return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(head, tail)));
}

// Must be called only after HasWideRegisters has said yes, since the function is compiled for AVX2
// whatever the rest of the program is built for.
template <bool kTwo>
__attribute__((target("avx2"))) const uint8_t* NextCandidateWide(const uint8_t* p, const uint8_t* lastStart,
                                                                size_t n, const uint8_t first[2],
                                                                const uint8_t last[2]) {
    const __m256i firstA = _mm256_set1_epi8(static_cast<char>(first[0]));
    const __m256i firstB = _mm256_set1_epi8(static_cast<char>(first[1]));
    const __m256i lastA = _mm256_set1_epi8(static_cast<char>(last[0]));
    const __m256i lastB = _mm256_set1_epi8(static_cast<char>(last[1]));
    for (; p + 31 <= lastStart; p += 32)
        if (const uint32_t mask = EndsMatchWide<kTwo>(p, n, firstA, firstB, lastA, lastB))
            return p + __builtin_ctz(mask);
    if (p > lastStart) return nullptr;
    const uint8_t* const back = lastStart - 31;
    const uint32_t mask = EndsMatchWide<kTwo>(back, n, firstA, firstB, lastA, lastB) >> (p - back);
    return mask ? p + __builtin_ctz(mask) : nullptr;
}

bool HasWideRegisters() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// The next start in [p, lastStart] whose ends can match; lastStart - p + 1 is at least 16.
const uint8_t* NextStart(const uint8_t* p, const uint8_t* lastStart, size_t n, const uint8_t first[2],
                         const uint8_t last[2]) {
    const bool two = first[0] != first[1] || last[0] != last[1];
#if defined(KW_WIDE_SEARCH)
    // With fewer than 32 starts left the narrow version takes over, as the wide one would read
    // back further than the caller has promised.
    if (lastStart - p >= 31 && HasWideRegisters())
        return two ? NextCandidateWide<true>(p, lastStart, n, first, last)
                   : NextCandidateWide<false>(p, lastStart, n, first, last);
#endif
    return two ? NextCandidate<true>(p, lastStart, n, first, last) : NextCandidate<false>(p, lastStart, n, first, last);
}

} // namespace

const uint8_t* ForwardSearch::Find(const SearchStretch& s) const {
    if (!fast_) return SearchForward(fs_, s, text_, whole_);
    // Has to come before lastStart is formed, which would otherwise lie ahead of the stretch.
    if (s.end - s.first < n_) return nullptr;
    const uint8_t* p = s.first;
    const uint8_t* const lastStart = s.end - n_;
#if defined(__SSE2__)
    // Testing this once at the stretch's start is enough: lastStart - 15 is then never before
    // s.first, so reading back stays inside the stretch even in later rounds when p is close to
    // lastStart.
    if (lastStart - p >= 15) {
        const bool two = first_[0] != first_[1] || last_[0] != last_[1];
        while (p <= lastStart) {
            p = two ? NextCandidate<true>(p, lastStart, n_, first_, last_)
                    : NextCandidate<false>(p, lastStart, n_, first_, last_);
            if (!p) return nullptr;
            const uint8_t* start = p;
            // The -1 says there is no inner star, which fast_ guarantees. Stars dropped at the
            // ends still count, through ShapeOf.
            if (Matches(p) && SettleMatch(fs_, s, ShapeOf(text_), -1, whole_ != 0, start, n_)) return start;
            ++p;
        }
        return nullptr;
    }
#endif
    if (!plain_) {
        for (; p <= lastStart; ++p) {
            const uint8_t a = p[0], z = p[n_ - 1];
            if ((a != first_[0] && a != first_[1]) || (z != last_[0] && z != last_[1]) || !Matches(p)) continue;
            const uint8_t* start = p;
            if (SettleMatch(fs_, s, ShapeOf(text_), -1, whole_ != 0, start, n_)) return start;
        }
        return nullptr;
    }
    const uint8_t last = bytes_[n_ - 1];
    while (p <= lastStart) {
        const uint8_t c = p[n_ - 1];
        if (c == last && std::memcmp(p, bytes_, n_ - 1u) == 0) {
            const uint8_t* start = p;
            if (SettleMatch(fs_, s, ShapeOf(text_), -1, whole_ != 0, start, n_)) return start;
        }
        // The shift also holds after a match that whole words rejected: the next possible start
        // must bring an earlier equal byte under this position, and the table gives the nearest
        // one.
        p += shift_[c];
    }
    return nullptr;
}

const uint8_t* ForwardSearch::FindAmong(const SearchStretch* s, size_t count, size_t* which) const {
#if defined(__SSE2__)
    bool rising = fast_ && count > 1 && s[count - 1].end - s[0].first >= n_ + 15;
    // Checks that the stretches are in order and do not overlap; otherwise they are searched one
    // by one below. An empty stretch is allowed.
    for (size_t i = 0; rising && i < count; ++i) rising = s[i].first <= s[i].end && (i == 0 || s[i].first >= s[i - 1].end);
    if (rising) {
        const uint8_t* const lastStart = s[count - 1].end - n_;
        size_t i = 0;
        for (const uint8_t* p = s[0].first; p <= lastStart;) {
            p = NextStart(p, lastStart, n_, first_, last_);
            if (!p) return nullptr;
            // The last stretch ends at the end of the piece, so one of them takes a start that fits.
            while (p + n_ > s[i].end) ++i;
            // The start lies in a gap or too near the end of an earlier stretch. With stretches
            // [0, 10) and [20, 50) and four bytes to find, a candidate at 8 would end at 12, so
            // the search goes on from 20.
            if (p < s[i].first) {
                p = s[i].first; // between two stretches
                continue;
            }
            const uint8_t* start = p;
            if (Matches(p) && SettleMatch(fs_, s[i], ShapeOf(text_), -1, whole_ != 0, start, n_)) {
                *which = i;
                return start;
            }
            ++p;
        }
        return nullptr;
    }
#endif
    for (size_t i = 0; i < count; ++i)
        if (const uint8_t* at = Find(s[i])) {
            *which = i;
            return at;
        }
    return nullptr;
}

} // namespace kw::rtc
