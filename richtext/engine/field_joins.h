#pragma once
// Delete and Backspace at the markers of a field's text that goes on over the line break: the part
// on the other line joins the caret's part, and a line left holding only the two markers goes.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

struct PageSetup;

enum class FieldJoin : uint8_t {
    NoMemory, // a text block could not grow; nothing moved
    Refused,  // beeped, or nothing to move; nothing changed
    Joined,   // the text moved and the caret follows; the caller finishes the edit
};

// Delete on the end marker at the caret: the field's text on the next line (after its first begin
// marker) comes up in front of the marker.
KW_RTC_API FieldJoin JoinFieldFromNextLine(win16::HWND hwnd, DocContext* doc, EditState* es,
                                           MemoryManager* heap);
// Backspace after a begin marker: the field's text on the caret line goes up into the line above,
// in front of its first end marker; the caret goes with it.
KW_RTC_API FieldJoin JoinFieldIntoLineAbove(win16::HWND hwnd, DocContext* doc, EditState* es,
                                            MemoryManager* heap);

} // namespace kw::rtc
