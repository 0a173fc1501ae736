#include "richtext/files/rtf/rtf_lexer.h"

#include <algorithm>
#include <cstring>

#include "richtext/files/rtf/rtf_keywords.h"

namespace kw::rtc {

using namespace win16;

namespace {

constexpr uint8_t kCR = 0x0D;
constexpr uint8_t kLF = 0x0A;

// Stores c at index i, growing the work block when i reaches its capacity. Long tokens (picture
// data) grow it in ever larger steps so that a token is not copied once per kilobyte.
bool Store(RtfFilterState* s, int32_t i, uint8_t c) {
    if (static_cast<uint32_t>(i) >= s->blockCapacity) {
        const uint32_t grown = s->blockCapacity + std::max<uint32_t>(kRtfWorkBlock, s->blockCapacity / 2);
        GlobalUnlock(s->block);
        const HGLOBAL moved = GlobalReAlloc(s->block, grown, GMEM_MOVEABLE);
        if (moved) {
            s->block = moved;
            s->blockCapacity = grown;
        }
        s->work = static_cast<char*>(GlobalLock(s->block));
        if (!moved) {
            s->outOfMemory = 1;
            return false;
        }
    }
    s->work[i] = static_cast<char>(c);
    return true;
}

struct FileSource {
    RtfFilterState* s;
    bool Next(uint8_t* c) {
        RtfStream& st = s->stream;
        if (st.index < st.fill) {
            *c = st.buffer[st.index++];
            return true;
        }
        return RtfStreamRead(&st, c, 1) == 1;
    }
};

struct MemorySource {
    RtfFilterState* s;
    bool Next(uint8_t* c) {
        const auto b = static_cast<uint8_t>(s->memoryInput[s->memoryPosition]);
        if (b == 0) return false; // the NUL stays for the next token, which it ends
        ++s->memoryPosition;
        *c = b;
        return true;
    }
};

enum class End : uint8_t { Terminator, ControlWord, Input };

bool IsWordChar(uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// Reads from index i until the token ends. CR and LF are never text: inside a control word they
// end it (as the blank that delimits it), anywhere else they are dropped.
template <class Source> End ReadToken(RtfFilterState* s, Source& src, int32_t& i) {
    bool blank = false;
    bool inWord = s->work[0] == '\\' && (i == 1 || IsWordChar(static_cast<uint8_t>(s->work[1])));
    for (;;) {
        uint8_t c;
        if (!src.Next(&c)) return End::Input;
        if (c == kCR || c == kLF) {
            if (i == 1 && inWord) {
                // A backslash before a line end: the symbol of a paragraph mark.
                if (!Store(s, i, c)) return End::Input;
                ++i;
                inWord = false;
                continue;
            }
            if (!inWord) continue;
            c = ' ';
        } else if (c == ' ') {
            blank = true;
        }
        if (inWord &&
            !(IsWordChar(c) && !(c == '-' && i > 1 && s->work[i - 1] >= '0' && s->work[i - 1] <= '9')))
            inWord = false;
        if (!Store(s, i, c)) return End::Input;
        if (c == '\\') {
            uint8_t e;
            if (!src.Next(&e)) {
                ++i;
                return End::Input;
            }
            if (e == '\'') {
                uint8_t h = 0, l = 0;
                const bool got = src.Next(&h) && src.Next(&l);
                s->work[i] = static_cast<char>(RtfHexDigit(h) * 16 + RtfHexDigit(l));
                blank = true;
                ++i;
                if (!got) return End::Input;
                continue;
            }
            if (e == '\\' || e == '{' || e == '}') {
                s->work[i++] = static_cast<char>(e);
                continue;
            }
            // The fixed blank and the fixed hyphen, as code page 1252 has them.
            if (e == '~' || e == '_') {
                s->work[i++] = static_cast<char>(e == '~' ? 0xA0 : '-');
                continue;
            }
            s->pending = e;
            s->pendingFlag = 1;
            return End::ControlWord;
        }
        if (c == '}' || c == '{' || c == '\t' || (c == ';' && !blank)) return End::Terminator;
        ++i;
    }
}

void StartWithTab(RtfFilterState* s, int32_t& i) {
    for (char c : {'\\', 't', 'a', 'b', ' '})
        if (Store(s, i, static_cast<uint8_t>(c))) ++i;
}

void Finish(RtfFilterState* s, RtfToken* token, int32_t i, End end) {
    if (end == End::Input && !Store(s, i, 0)) {
        // No room for the closing NUL: drop the token's last byte instead.
        --i;
        s->work[i] = 0;
    }
    RtfClassifyChar(s->work, std::max(i - 1, 0), token);
}

void EndToken(RtfToken* token) {
    token->value = kTokEnd;
    token->parameter = 0;
    token->restLength = 0;
}

} // namespace

bool RtfWorkBlockOpen(RtfFilterState* s) {
    s->block = GlobalAlloc(GMEM_MOVEABLE, kRtfWorkBlock);
    if (!s->block) return false;
    s->blockCapacity = kRtfWorkBlock;
    s->work = static_cast<char*>(GlobalLock(s->block));
    return true;
}

void RtfWorkBlockClose(RtfFilterState* s) {
    if (s->block) {
        GlobalUnlock(s->block);
        GlobalFree(s->block);
    }
    s->block = 0;
    s->work = nullptr;
    s->blockCapacity = 0;
}

void RtfNextTokenFromFile(RtfFilterState* s, RtfToken* token) {
    FileSource src{s};
    int32_t i = 0;
    if (s->outOfMemory) s->endOfInput = 1;
    if (s->firstToken) {
        s->firstToken = 0;
        uint8_t c = 0;
        do {
            if (!src.Next(&c)) {
                s->endOfInput = 1;
                break;
            }
        } while (c == kCR || c == kLF);
        if (!s->endOfInput && Store(s, 0, c)) i = 1;
    } else if (s->carried == '\t') {
        StartWithTab(s, i);
    } else if (Store(s, 0, s->carried)) {
        i = 1;
    }
    if (s->pendingFlag) {
        s->pendingFlag = 0;
        if (Store(s, i, s->pending)) ++i;
    }
    if (s->endOfInput || i == 0) {
        s->endOfInput = 1;
        EndToken(token);
        RtfStreamClose(&s->stream);
        return;
    }
    const End end = ReadToken(s, src, i);
    if (end == End::Input) s->endOfInput = 1;
    s->carried = end == End::Input ? 0 : static_cast<uint8_t>(s->work[i]);
    Finish(s, token, i, end);
    s->bytesSinceProgress += i;
    if (s->endOfInput) RtfStreamClose(&s->stream);
}

void RtfNextTokenFromMemory(RtfFilterState* s, RtfToken* token) {
    MemorySource src{s};
    if (s->outOfMemory) return EndToken(token);
    while (s->memoryInput[s->memoryPosition] == kCR || s->memoryInput[s->memoryPosition] == kLF)
        ++s->memoryPosition;
    uint8_t c;
    if (!src.Next(&c)) return EndToken(token);
    int32_t i = 0;
    if (c == '\t')
        StartWithTab(s, i);
    else if (Store(s, 0, c))
        i = 1;
    if (i == 0) return EndToken(token);
    const End end = ReadToken(s, src, i);
    // The character that ended the token starts the next one; a control word starts at its
    // backslash.
    if (end == End::Terminator) s->memoryPosition -= 1;
    if (end == End::ControlWord) {
        s->memoryPosition -= 2;
        s->pendingFlag = 0;
    }
    Finish(s, token, i, end);
}

} // namespace kw::rtc
