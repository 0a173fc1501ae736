// What the control-word actions share: numbers, text after a word, delivery, destinations.
#include <algorithm>
#include <cstring>

#include "richtext/files/rtf/rtf_keywords.h"
#include "richtext/files/rtf/rtf_reader.h"

namespace kw::rtc {

using namespace win16;

bool RtfBufferReserve(RtfBuffer* b, uint32_t bytes) {
    if (bytes <= b->capacity) return true;
    if (b->locked) {
        GlobalUnlock(b->handle);
        b->locked = nullptr;
    }
    const uint32_t want = std::max<uint32_t>({bytes, b->capacity * 2, 64});
    const HGLOBAL h =
        b->handle ? GlobalReAlloc(b->handle, want, GMEM_MOVEABLE) : GlobalAlloc(GMEM_MOVEABLE, want);
    if (!h) return false;
    b->handle = h;
    b->capacity = want;
    return true;
}

void RtfBufferFree(RtfBuffer* b) {
    if (b->locked) GlobalUnlock(b->handle);
    if (b->handle) GlobalFree(b->handle);
    *b = {};
}

uint8_t* RtfBufferBytes(RtfBuffer* b) {
    if (!b->locked && b->handle) b->locked = static_cast<uint8_t*>(GlobalLock(b->handle));
    return b->locked;
}

bool RtfIsTextDestination(int16_t d) {
    return d == 0 || d == kwField || d == kwPntext || d == kwHeader || d == kwFooter;
}

int16_t RtfNumber(RtfFilterState* s) {
    return RtfParseNumber(s->work, s->token.restLength);
}

int32_t RtfLongNumber(RtfFilterState* s) {
    return RtfParseLongNumber(s->work, s->token.restLength);
}

bool RtfTakeText(RtfFilterState* s) {
    RtfTextAfterKeyword(s->work, s->token.restLength, &s->format);
    return s->format.text != nullptr;
}

namespace {

template <class F> void InPieces(char* text, int32_t length, F convert) {
    while (length > 0) {
        const auto part = static_cast<UINT>(std::min<int32_t>(length, 0x8000));
        convert(text, part);
        text += part;
        length -= static_cast<int32_t>(part);
    }
}

} // namespace

void RtfDeliverText(RtfFilterState* s) {
    RtfRunRecord& f = s->format;
    // What a \u word left of its fallback to skip.
    if (s->skipPending > 0 && f.text && f.textLength > 0) {
        const int32_t n = std::min<int32_t>(s->skipPending, f.textLength);
        f.text += n;
        f.textLength -= n;
        s->skipPending = static_cast<int16_t>(s->skipPending - n);
        if (f.textLength == 0) return;
    }
    if (f.text && f.textLength > 0) {
        if (f.attributes & kRtfCaps) InPieces(f.text, f.textLength, AnsiUpperBuff);
        if (f.attributes & kRtfSmallCaps) InPieces(f.text, f.textLength, AnsiLowerBuff);
    }
    RtfNotifyParent(s, RTFN_TEXT, reinterpret_cast<LPARAM>(&f));
}

// Callbacks that carry the format but no text: a text pointer from an earlier token may point
// into a work block that has moved since.
void RtfDeliverFormatOnly(RtfFilterState* s, uint16_t code) {
    s->format.text = nullptr;
    s->format.textLength = 0;
    RtfNotifyParent(s, code, reinterpret_cast<LPARAM>(&s->format));
}

// The text after a word goes where its destination takes text: a picture's data, a font or style
// name, or document text.
void RtfTextInTextDestinations(RtfFilterState* s) {
    if (!RtfTakeText(s)) return;
    RtfRunRecord& f = s->format;
    switch (s->destination) {
    case kwPict: RtfDecodeHexData(s, f.text, f.textLength); break;
    case kwFonttbl:
        // An ignorable group inside an entry (panose, falt) holds no name.
        if (s->ignorable) break;
        s->font.name = f.text;
        s->font.nameLength = static_cast<int16_t>(std::min<int32_t>(f.textLength, 0x7FFF));
        RtfNotifyParent(s, RTFN_FONTENTRY, reinterpret_cast<LPARAM>(&s->font));
        break;
    case kwStylesheet:
        if (!s->ignorable) RtfStyleNameFrom(s, f.text, f.textLength);
        break;
    case kwColortbl:
        // "\colortbl ;" keeps its semicolon in the word's token; it still ends the first entry.
        for (int32_t i = 0; i < f.textLength; ++i)
            if (f.text[i] == ';') ++s->semicolons;
        break;
    default:
        if (RtfIsTextDestination(s->destination)) RtfDeliverText(s);
        break;
    }
}

void RtfTextAlways(RtfFilterState* s) {
    if (RtfTakeText(s)) RtfDeliverText(s);
}

void RtfTextToHexData(RtfFilterState* s) {
    if (s->destination != kwPict) return;
    RtfRunRecord text{};
    RtfTextAfterKeyword(s->work, s->token.restLength, &text);
    if (text.text) RtfDecodeHexData(s, text.text, text.textLength);
}

// The name is kept in a block of its own: the entry is sent at its closing brace, when the work
// block holds other tokens.
void RtfStyleName(RtfFilterState* s) {
    RtfRunRecord text{};
    RtfTextAfterKeyword(s->work, s->token.restLength, &text);
    if (text.text) RtfStyleNameFrom(s, text.text, text.textLength);
}

void RtfStyleNameFrom(RtfFilterState* s, const char* name, int32_t length) {
    const auto n = static_cast<uint32_t>(std::min<int32_t>(length, 0x7FFF));
    RtfBuffer* b = &s->styleName;
    if (!RtfBufferReserve(b, n)) {
        s->outOfMemory = 1;
        return;
    }
    std::memcpy(GlobalLock(b->handle), name, n);
    GlobalUnlock(b->handle);
    b->used = n;
}

void RtfSendStyleEntry(RtfFilterState* s) {
    RtfBuffer* b = &s->styleName;
    s->style.name = b->used ? static_cast<char*>(GlobalLock(b->handle)) : nullptr;
    s->style.nameLength = static_cast<int16_t>(b->used);
    RtfNotifyParent(s, RTFN_STYLEENTRY, reinterpret_cast<LPARAM>(&s->style));
    if (b->used) GlobalUnlock(b->handle);
    s->style.name = nullptr;
}

void RtfPushDestination(RtfFilterState* s, int16_t destination) {
    RtfBuffer* b = &s->destinations;
    if (!RtfBufferReserve(b, b->used + sizeof(RtfSavedDestination))) {
        s->outOfMemory = 1;
        return;
    }
    const RtfSavedDestination saved{s->destination, s->destinationEndDepth};
    auto* p = static_cast<uint8_t*>(GlobalLock(b->handle));
    std::memcpy(p + b->used, &saved, sizeof saved);
    GlobalUnlock(b->handle);
    b->used += sizeof saved;
    s->destination = destination;
    s->destinationEndDepth = s->groupDepth - 1;
}

void RtfPopDestination(RtfFilterState* s) {
    RtfBuffer* b = &s->destinations;
    if (b->used < sizeof(RtfSavedDestination)) {
        s->destination = 0;
        s->destinationEndDepth = -1;
        return;
    }
    RtfSavedDestination saved;
    auto* p = static_cast<uint8_t*>(GlobalLock(b->handle));
    std::memcpy(&saved, p + b->used - sizeof saved, sizeof saved);
    GlobalUnlock(b->handle);
    b->used -= sizeof saved;
    s->destination = saved.destination;
    s->destinationEndDepth = saved.endDepth;
}

void RtfEmptyFormatStack(RtfFilterState* s) {
    s->formats.used = 0;
}

} // namespace kw::rtc
