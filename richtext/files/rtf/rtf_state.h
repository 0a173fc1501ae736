#pragma once
// The per-window state of the RTF filter, held in a local block behind window word 0. It is a
// plain record, zeroed at creation; everything it owns is a handle it frees itself.
#include <cstdint>

#include "richtext/files/rtf/rtf_protocol.h"
#include "richtext/files/rtf/rtf_stream.h"

namespace kw::rtc {

// Token values besides the control words 0-134.
constexpr int16_t kTokUnknown = -1;
constexpr int16_t kTokText = -2;
constexpr int16_t kTokEnd = 2000;
constexpr int16_t kTokOpen = 2001;
constexpr int16_t kTokClose = 2002;
constexpr int16_t kTokSemicolon = 2003;

constexpr int16_t kRtfPictureDib = 3;

struct RtfToken {
    int16_t value;
    int32_t parameter; // always 0: the parameter is parsed on demand
    int32_t restLength;
};

// A growable global block owned by the state (work block, stacks, decoded picture, style name).
struct RtfBuffer {
    win16::HGLOBAL handle;
    uint32_t capacity; // bytes allocated
    uint32_t used;     // bytes in use
    uint8_t* locked;   // the bytes while RtfBufferBytes keeps them locked, else null
};

// What a "{" saves and its "}" restores.
struct RtfSavedFormat {
    int32_t depth;
    uint16_t attributes;
    int16_t font, size, colour, raise, lower;
    int16_t unicodeSkip;
};

struct RtfSavedDestination {
    int16_t destination;
    int32_t endDepth;
};

struct RtfFilterState {
    int16_t semicolons; // ";" tokens since the last "{": the number of the next colour entry
    uint32_t blockCapacity;
    int16_t destination; // control-word value of the destination being read, 0 = body
    int32_t groupDepth;
    int32_t destinationEndDepth;
    int32_t dateDepth;
    int16_t dateKind;
    win16::LPARAM callbackArgument;
    win16::HGLOBAL block; // reader's work block, or the writer's output block in memory mode
    RtfStream stream;
    RtfToken token;
    RtfDateRecord date;
    RtfRunRecord format;
    RtfInfoText info;
    int16_t nextColour; // writer
    int16_t red, blue, green;
    int16_t pictureKind; // 1 wbitmap, 2 wmetafile, kRtfPictureDib dibitmap, 0 none
    RtfColorRecord colour;
    RtfFontRecord font;
    win16::BITMAP bitmapHeader;
    RtfPictureRecord picture;
    uint32_t decodedBytes;
    const char* memoryInput;
    uint32_t memoryPosition;
    int16_t fieldPart;
    int32_t fieldPartDepth;
    RtfStyleRecord style;
    int16_t stylePending;
    int32_t styleEntryDepth; // group depth of the open style entry
    int32_t fileSize, progressStep, bytesSinceProgress;
    int16_t percent;
    uint32_t outputLength; // memory writer: bytes written, one more than the last index
    uint16_t groupAttributes;
    int16_t defaultFont;
    uint8_t firstToken, endOfInput, pendingFlag;
    uint8_t ignorable;
    int32_t ignorableEndDepth; // depth at which the outermost "\*" group closes
    uint8_t carried, pending;
    int16_t unicodeSkip; // fallback characters after a \u word (\uc)
    int16_t skipPending; // of those, the ones still to come

    // Work areas of a read, each freed when the read ends.
    char* work;             // the work block, locked for the whole read
    RtfBuffer formats;      // RtfSavedFormat per open "{"
    RtfBuffer destinations; // RtfSavedDestination per pushed destination
    RtfBuffer pictureData;  // the decoded bytes of the current picture
    RtfBuffer styleName;    // a copy of the current style entry's name
    uint8_t outOfMemory;    // a work area could not grow: the read stops

    // Window lifetime: messages in progress, and a destroy that came during one.
    uint16_t nesting;
    uint8_t destroyPending;
    uint8_t reading;
    win16::HWND hwnd;
};

// Sends the parent WM_COMMAND with the code; `arg` is stored first when the code carries one.
win16::LRESULT RtfNotifyParent(RtfFilterState* s, uint16_t code, win16::LPARAM arg = 0);

// Buffers: grow to at least `bytes`, keeping the contents; false when the block cannot grow.
bool RtfBufferReserve(RtfBuffer* b, uint32_t bytes);
void RtfBufferFree(RtfBuffer* b);
// The buffer's bytes, locked until it grows or is freed: for a stack that every group pushes and
// pops, which a lock per use would cost more than its copy.
uint8_t* RtfBufferBytes(RtfBuffer* b);

} // namespace kw::rtc
