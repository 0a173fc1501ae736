#pragma once
// The writer: each writer message appends one construct to the file or the memory block.
#include <string>

#include "richtext/files/rtf/rtf_state.h"

namespace kw::rtc {

win16::LRESULT RtfWriterMessage(RtfFilterState* s, win16::UINT msg, win16::WPARAM wParam,
                                win16::LPARAM lParam);
// Closes an output file and frees an output block that RTFM_END has not handed over.
void RtfReleaseOutput(RtfFilterState* s);

// The text rules, shared by the constructs (memory mode differs in a few bytes).
void RtfWriteNumber(std::string& out, int32_t n);
void RtfWriteWord(std::string& out, int16_t word);
void RtfWriteWordNumber(std::string& out, int16_t word, int32_t n);
// The attribute words of a run or a style: b, i, strike, scaps, caps, v, ul.
void RtfWriteAttributes(std::string& out, uint16_t attributes);
void RtfWriteRun(std::string& out, const RtfRunRecord& run, bool braces);
void RtfWriteEscaped(std::string& out, const char* text, uint32_t length, bool lineBreaks);
// The picture group's body for a metafile; false when no metafile can be had.
bool RtfWritePicture(std::string& out, const RtfPictureRecord& p, bool fromBitmap);

} // namespace kw::rtc
