#pragma once
// The reader: the read entry points, the group walk and the dispatcher's framework, and the
// services the control-word actions share.
#include "richtext/files/rtf/rtf_state.h"

namespace kw::rtc {

// 0 the file cannot be opened, 1 reading stopped early, 2 end of file, 3 closing brace reached.
int16_t RtfReadFile(win16::HWND filter, const char* name, RtfFilterState* s);
void RtfReadMemory(win16::HWND filter, const char* text, RtfFilterState* s);

bool RtfIsContentToken(const RtfToken& token);
void RtfDispatchKeyword(RtfFilterState* s);

// Services of the actions, on the current token.
bool RtfIsTextDestination(int16_t destination);
int16_t RtfNumber(RtfFilterState* s);
int32_t RtfLongNumber(RtfFilterState* s);
bool RtfTakeText(RtfFilterState* s); // the text after the control word, into the character format
void RtfDeliverText(RtfFilterState* s);
void RtfDeliverFormatOnly(RtfFilterState* s, uint16_t code);
void RtfTextInTextDestinations(RtfFilterState* s);
void RtfTextAlways(RtfFilterState* s);
void RtfTextToHexData(RtfFilterState* s);
void RtfStyleName(RtfFilterState* s);
void RtfStyleNameFrom(RtfFilterState* s, const char* name, int32_t length);
void RtfSendStyleEntry(RtfFilterState* s);
void RtfPushDestination(RtfFilterState* s, int16_t destination);
void RtfPopDestination(RtfFilterState* s);
void RtfEmptyFormatStack(RtfFilterState* s);

// Control-word actions (one row per word) and the default action of unknown words.
void RtfControlWordAction(RtfFilterState* s, int16_t word);
void RtfDefaultAction(RtfFilterState* s);

// Pictures: decoding hexadecimal text as it is read, and the end of a pict group.
void RtfDecodeHexData(RtfFilterState* s, const char* text, int32_t length);
void RtfFinishPicture(RtfFilterState* s);

} // namespace kw::rtc
