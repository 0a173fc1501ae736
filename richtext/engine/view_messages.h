#pragma once
// The engine messages of the view: the characters around the caret, the caret to the document
// start or end, repainting a rectangle, drawing on and off, the marker bar, the text cursor,
// counting a text and moving the caret to a position.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

KW_RTC_API uint16_t GetCaretChars(DocContext* doc, EditState* es, MemoryManager* heap);
KW_RTC_API int16_t MoveCaretToEdge(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                   Selection* sel, int16_t fStart);

using win16::HWND;
using win16::LPARAM;
using win16::LRESULT;
using win16::WPARAM;

LRESULT GetCaretCharsMsg(HWND, EngineBlock* block, WPARAM, LPARAM);
LRESULT CaretToStartMsg(HWND, EngineBlock* block, WPARAM, LPARAM);
LRESULT CaretToEndMsg(HWND, EngineBlock* block, WPARAM, LPARAM);
LRESULT PaintRectMsg(HWND, EngineBlock* block, WPARAM, LPARAM);
LRESULT EnableDrawingMsg(HWND, EngineBlock* block, WPARAM, LPARAM);
LRESULT SetMarkerBarMsg(HWND, EngineBlock* block, WPARAM, LPARAM);
LRESULT SetCursorMsg(HWND, EngineBlock* block, WPARAM, LPARAM);
LRESULT CountTextMsg(HWND, EngineBlock* block, WPARAM, LPARAM);
LRESULT SetCaretPosMsg(HWND, EngineBlock* block, WPARAM, LPARAM);

} // namespace kw::rtc
