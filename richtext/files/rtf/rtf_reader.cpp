/*
 * Reads an RTF document from a file or from text in memory and turns it into notifications to the
 * filter's parent. A lexer passed as a function pointer puts one token at a time into the filter
 * state, EntryCheck wants the document's opening, and TopLevel and WalkGroup hand the tokens to
 * RtfDispatchKeyword. Opening a group saves the character format; closing it sends the ends that
 * are due, then restores the format, both going by groupDepth. Text taken from a token points into
 * the work block, which the next token overwrites.
 */
#include "richtext/files/rtf/rtf_reader.h"

#include <algorithm>
#include <cstring>

#include "richtext/files/rtf/rtf_keywords.h"
#include "richtext/files/rtf/rtf_lexer.h"

namespace kw::rtc {

using namespace win16;

namespace {

using NextToken = void (*)(RtfFilterState*, RtfToken*);

bool Stopped(const RtfFilterState* s) {
    return s->destroyPending || s->outOfMemory;
}

// The end depths start at -1 because 0 is a real depth, that of the document's body, and would
// match as soon as a first group closed. The size of 24 is in half-points, so text starts at 12
// points.
void ResetReader(RtfFilterState* s) {
    s->semicolons = 0;
    s->destination = 0;
    s->groupDepth = 0;
    s->destinationEndDepth = -1;
    s->dateDepth = -1;
    s->dateKind = 0;
    s->token = {};
    s->date = {};
    s->format = {};
    s->format.font = -1;
    s->format.size = 24;
    s->info = {};
    s->red = s->green = s->blue = 0;
    s->pictureKind = 0;
    s->colour = {};
    s->font = {};
    s->bitmapHeader = {};
    s->picture = {};
    s->decodedBytes = 0;
    s->fieldPart = 0;
    s->fieldPartDepth = -1;
    s->style = {};
    s->stylePending = 0;
    s->fileSize = s->progressStep = s->bytesSinceProgress = 0;
    s->percent = 0;
    s->groupAttributes = 0;
    s->defaultFont = 0;
    s->firstToken = 1;
    s->endOfInput = s->pendingFlag = 0;
    s->ignorable = 0;
    s->ignorableEndDepth = -1;
    s->carried = s->pending = 0;
    s->unicodeSkip = 1;
    s->skipPending = 0;
    s->outOfMemory = 0;
}

void FreeWorkAreas(RtfFilterState* s) {
    RtfWorkBlockClose(s);
    RtfBufferFree(&s->formats);
    RtfBufferFree(&s->destinations);
    RtfBufferFree(&s->pictureData);
    RtfBufferFree(&s->styleName);
}

// The group walk, without recursion so that no nesting depth can exhaust the stack. `level`
// counts the walks in progress: a "}" ends the innermost, and its caller dispatches it; the
// end of the input unwinds them all.
void WalkGroup(RtfFilterState* s, NextToken next) {
    // In "{a{b}c}" TopLevel has dispatched "{a"; "{b" raises the level to 2, "}c" brings it back
    // to 1, and the last "}" returns undispatched.
    int32_t level = 1;
    for (;;) {
        if (Stopped(s)) {
            // Made to look like the end of the input, so that TopLevel does not take a leftover
            // "}" for a group that closed.
            s->token.value = kTokEnd;
            return;
        }
        next(s, &s->token);
        if (s->token.value == kTokOpen) {
            RtfDispatchKeyword(s);
            ++level;
        } else if (RtfIsContentToken(s->token)) {
            RtfDispatchKeyword(s);
        } else if (s->token.value != kTokClose || level == 1) {
            return;
        } else {
            RtfDispatchKeyword(s);
            --level;
        }
    }
}

// "{" and the rtf word start every document; text after the word is the document's first text.
bool EntryCheck(RtfFilterState* s, NextToken next) {
    // The document's own "{" is not dispatched, so it raises no depth and saves no format: the
    // body runs at depth 0, and the "}" that matches it ends TopLevel instead of reaching
    // CloseGroup.
    next(s, &s->token);
    if (s->token.value != kTokOpen) return false;
    next(s, &s->token);
    if (s->token.value != kwRtf) return false;
    if (RtfTakeText(s)) RtfDeliverText(s);
    return true;
}

void TopLevel(RtfFilterState* s, NextToken next, bool file) {
    for (;;) {
        next(s, &s->token);
        bool going = false;
        if (s->token.value == kTokOpen) {
            RtfDispatchKeyword(s);
            WalkGroup(s, next);
            if (s->token.value != kTokClose) break;
            RtfDispatchKeyword(s);
            going = true;
        } else if (RtfIsContentToken(s->token)) {
            RtfDispatchKeyword(s);
            going = true;
        }
        // endOfInput ends the loop for a file only; text in memory goes on until the token itself
        // is the end or an unmatched "}".
        if (!going || (file && s->endOfInput) || Stopped(s)) break;
    }
}

// Sends one notification for each 5 percent. A 10000-byte file has a step of 500: the first 1200
// bytes send 5 and 10 and leave 200 to count on. A read from memory keeps the step at 0 and sends
// none.
void Progress(RtfFilterState* s) {
    if (s->progressStep <= 0) return;
    while (s->bytesSinceProgress > s->progressStep) {
        s->bytesSinceProgress -= s->progressStep;
        // The step is rounded down, so more than 20 can fit in a file (39 bytes give a step of 1);
        // the surplus is drained without passing 100.
        if (s->percent >= 100) continue;
        s->percent = static_cast<int16_t>(s->percent + 5);
        RtfNotifyParent(s, RTFN_PROGRESS, static_cast<uint16_t>(s->percent));
    }
}

bool PushFormat(RtfFilterState* s) {
    RtfBuffer* b = &s->formats;
    if (!RtfBufferReserve(b, b->used + sizeof(RtfSavedFormat))) {
        s->outOfMemory = 1;
        return false;
    }
    const RtfRunRecord& f = s->format;
    const RtfSavedFormat saved{s->groupDepth, f.attributes, f.font,  f.size,
                               f.colour,      f.raise,      f.lower, s->unicodeSkip};
    uint8_t* p = RtfBufferBytes(b);
    if (!p) {
        s->outOfMemory = 1;
        return false;
    }
    std::memcpy(p + b->used, &saved, sizeof saved);
    b->used += sizeof saved;
    return true;
}

// Restores the format saved by the "{" of the group that has just closed.
void PopFormat(RtfFilterState* s) {
    RtfBuffer* b = &s->formats;
    if (b->used < sizeof(RtfSavedFormat)) return;
    RtfSavedFormat saved;
    const uint8_t* p = RtfBufferBytes(b);
    if (!p) return;
    std::memcpy(&saved, p + b->used - sizeof saved, sizeof saved);
    // A group saved at depth 3 closes with groupDepth already at 2, so 3 must equal 2 + 1. A
    // record of another depth belongs to another group and stays on the stack.
    if (saved.depth != s->groupDepth + 1) return;
    b->used -= sizeof saved;
    RtfRunRecord& f = s->format;
    f.attributes = saved.attributes;
    f.font = saved.font;
    f.size = saved.size;
    f.colour = saved.colour;
    f.raise = saved.raise;
    f.lower = saved.lower;
    s->unicodeSkip = saved.unicodeSkip;
}

void OpenGroup(RtfFilterState* s) {
    ++s->groupDepth;
    s->semicolons = 0;
    // An entry is a group right inside the style sheet; groups inside an entry belong to it.
    if (s->destination == kwStylesheet && !s->stylePending) {
        s->stylePending = 1;
        s->styleEntryDepth = s->groupDepth;
        RtfStyleRecord& st = s->style;
        st.attributes = 0;
        st.alignment = st.font = st.size = st.leftIndent = st.rightIndent = 0;
        st.basedOn = st.next = -1;
    }
    s->groupAttributes = 0;
    s->skipPending = 0;
    PushFormat(s);
}

// The characters after a brace in its token: picture data in a picture, a font or style name in
// their tables, text in text destinations.
void BraceRest(RtfFilterState* s) {
    const int32_t rest = s->token.restLength;
    s->format.text = nullptr;
    s->format.textLength = 0;
    if (rest == 0) return;
    bool blanks = true;
    for (int32_t i = 1; i <= rest && blanks; ++i) blanks = s->work[i] == ' ';
    if (s->destination == kwPict) {
        // Only data replaces the data read so far; other text in a picture means nothing.
        int32_t i = 1;
        while (i <= rest && s->work[i] == ' ') ++i;
        // i < rest keeps the second digit inside the token. Leading blanks may be passed on, as
        // RtfDecodeHexData skips them itself.
        if (i < rest && RtfIsHexDigit(static_cast<uint8_t>(s->work[i])) &&
            RtfIsHexDigit(static_cast<uint8_t>(s->work[i + 1])))
            RtfDecodeHexData(s, s->work + 1, rest);
        return;
    }
    if (s->destination == kwFonttbl) {
        if (blanks) return;
        s->font.name = s->work + 1;
        s->font.nameLength = static_cast<int16_t>(rest > 0x7FFF ? 0x7FFF : rest);
        RtfNotifyParent(s, RTFN_FONTENTRY, reinterpret_cast<LPARAM>(&s->font));
        return;
    }
    if (s->destination == kwStylesheet) {
        if (!blanks) RtfStyleNameFrom(s, s->work + 1, rest);
        return;
    }
    if (!RtfIsTextDestination(s->destination)) return;
    s->format.text = s->work + 1;
    s->format.textLength = rest;
    RtfDeliverText(s);
}

// The destination whose group has closed sends its end and gives way. Pushed destinations go
// back to the one they interrupted, which may have opened in the same group.
void CloseDestinations(RtfFilterState* s) {
    // A loop, since popping may uncover a destination that ends at the same depth: a picture in
    // the header's own group is finished first, and the next pass sends the header's end.
    while (s->destinationEndDepth == s->groupDepth) {
        switch (s->destination) {
        case kwStylesheet: RtfNotifyParent(s, RTFN_ENDSTYLESHEET); break;
        case kwColortbl: RtfNotifyParent(s, RTFN_ENDCOLORTBL); break;
        case kwFonttbl: RtfNotifyParent(s, RTFN_ENDFONTTBL); break;
        case kwInfo: RtfNotifyParent(s, RTFN_ENDINFO); break;
        case kwHeader: RtfDeliverFormatOnly(s, RTFN_ENDHEADER); break;
        case kwHeaderl: RtfDeliverFormatOnly(s, RTFN_ENDHEADERL); break;
        case kwHeaderr: RtfDeliverFormatOnly(s, RTFN_ENDHEADERR); break;
        case kwHeaderf: RtfDeliverFormatOnly(s, RTFN_ENDHEADERF); break;
        case kwFooter: RtfDeliverFormatOnly(s, RTFN_ENDFOOTER); break;
        case kwFooterl: RtfDeliverFormatOnly(s, RTFN_ENDFOOTERL); break;
        case kwFooterr: RtfDeliverFormatOnly(s, RTFN_ENDFOOTERR); break;
        case kwFooterf: RtfDeliverFormatOnly(s, RTFN_ENDFOOTERF); break;
        case kwField:
            RtfNotifyParent(s, RTFN_ENDFIELD);
            RtfPopDestination(s);
            continue;
        case kwPntext:
            RtfNotifyParent(s, RTFN_ENDPNTEXT);
            RtfPopDestination(s);
            continue;
        case kwPict:
            RtfFinishPicture(s);
            RtfPopDestination(s);
            s->pictureKind = 0;
            continue;
        // Nothing has changed in this case, so going round again would never end.
        default: return;
        }
        s->destination = 0;
        return;
    }
}

// The depth goes down first because the end depths compared below are those outside the closing
// group. The ends go out before PopFormat brings back the outer group's format.
void CloseGroup(RtfFilterState* s) {
    --s->groupDepth;
    s->format.attributes = static_cast<uint16_t>(s->format.attributes & ~s->groupAttributes);
    // styleEntryDepth is the depth inside the entry, hence the less-than: an entry opened at depth
    // 2 is sent when the depth falls to 1, not when a group within it falls from 3 to 2.
    if (s->stylePending && s->groupDepth < s->styleEntryDepth) {
        RtfSendStyleEntry(s);
        s->stylePending = 0;
    }
    if (s->ignorable && s->ignorableEndDepth == s->groupDepth) {
        s->ignorable = 0;
        s->ignorableEndDepth = -1;
        s->format.attributes = static_cast<uint16_t>(s->format.attributes & ~kRtfHidden);
        RtfNotifyParent(s, RTFN_ENDIGNOREDEST);
    }
    CloseDestinations(s);
    if (s->dateDepth == s->groupDepth) {
        uint16_t code = 0;
        switch (s->dateKind) {
        case kwCreatim: code = RTFN_CREATIM; break;
        case kwRevtim: code = RTFN_REVTIM; break;
        case kwPrintim: code = RTFN_PRINTIM; break;
        default: break;
        }
        if (code) {
            RtfNotifyParent(s, code, reinterpret_cast<LPARAM>(&s->date));
            // Cleared so that a part missing from the next date reads 0, not this date's value.
            s->date = {};
        }
        s->dateKind = 0;
    }
    if (s->fieldPart && s->fieldPartDepth == s->groupDepth) {
        RtfDeliverFormatOnly(s, s->fieldPart == kwFldinst ? RTFN_ENDFLDINST : RTFN_ENDFLDRSLT);
        s->fieldPart = 0;
    }
    PopFormat(s);
    s->skipPending = 0;
    // Last, because what follows the "}" in the token belongs to the outer group and needs the
    // format just restored.
    BraceRest(s);
}

} // namespace

bool RtfIsContentToken(const RtfToken& token) {
    return token.value != kTokOpen && token.value != kTokClose && token.value != kTokEnd;
}

void RtfDispatchKeyword(RtfFilterState* s) {
    Progress(s);
    const int16_t v = s->token.value;
    if (v >= 0 && v < kRtfKeywordCount) return RtfControlWordAction(s, v);
    switch (v) {
    case kTokOpen:
        OpenGroup(s);
        BraceRest(s);
        break;
    case kTokClose: CloseGroup(s); break;
    case kTokSemicolon:
        ++s->semicolons;
        // In text a semicolon is a character like any other.
        if (RtfIsTextDestination(s->destination)) {
            s->format.text = s->work;
            // The semicolon at work[0] is part of the text: ";abc" has a restLength of 3 and a
            // length of 4. BraceRest leaves its brace out and starts at work[1].
            s->format.textLength = s->token.restLength + 1;
            RtfDeliverText(s);
        }
        break;
    case kTokText:
        s->format.text = s->work;
        s->format.textLength = s->token.restLength + 1;
        break;
    default: RtfDefaultAction(s); break;
    }
}

// Answers 0 when the file cannot be opened, 3 when reading ends on a "}", 2 when it ends on the
// end token, and 1 for the rest: an empty file, no work block, a wrong opening or a reading
// stopped early.
int16_t RtfReadFile(HWND filter, const char* name, RtfFilterState* s) {
    (void)filter;
    ResetReader(s);
    OFSTRUCT of{};
    if (RtfStreamOpen(&s->stream, kRtfStreamBuffer, name, &of, OF_SHARE_DENY_NONE | OF_READ) == -1) return 0;
    s->fileSize = RtfStreamFileSize(&s->stream);
    if (s->fileSize <= 0) {
        RtfStreamClose(&s->stream);
        return 1;
    }
    // At least 1, since a file under 20 bytes would give 0 and turn progress off.
    s->progressStep = std::max<int32_t>(s->fileSize / 20, 1);
    if (!RtfWorkBlockOpen(s)) {
        RtfStreamClose(&s->stream);
        return 1;
    }
    int16_t result = 1;
    if (EntryCheck(s, RtfNextTokenFromFile)) {
        TopLevel(s, RtfNextTokenFromFile, true);
        // Stopped is asked first because WalkGroup reports a stop as kTokEnd, which would
        // otherwise count as 2.
        if (!Stopped(s)) result = s->token.value == kTokClose ? 3 : (s->token.value == kTokEnd ? 2 : 1);
    }
    RtfStreamClose(&s->stream);
    FreeWorkAreas(s);
    return result;
}

// Gives no result. The text is borrowed: it must be NUL-terminated and stay in place for the whole
// call.
void RtfReadMemory(HWND filter, const char* text, RtfFilterState* s) {
    (void)filter;
    ResetReader(s);
    if (!text) return;
    s->memoryInput = text;
    s->memoryPosition = 0;
    if (RtfWorkBlockOpen(s) && EntryCheck(s, RtfNextTokenFromMemory))
        TopLevel(s, RtfNextTokenFromMemory, false);
    FreeWorkAreas(s);
    s->memoryInput = nullptr;
}

} // namespace kw::rtc
