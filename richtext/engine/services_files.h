/*
 * Declares the document commands that the engine calls for loading, saving and inserting files,
 * and the RTF entry points for text, memory and record-based transfer. The commands get the
 * window's document, edit state, heap and selection as separate pointers instead of one
 * EngineBlock, and report through an int16_t.
 */
#pragma once
// What the engine calls of the document-file and RTF code; the file commands live with the file
// code, which picks the reader or writer by the message.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

// Here lParam comes before wParam, as in InsertDocumentCmd and LoadNativeFromMemory, while
// SaveDocumentCmd takes wParam first. Both are integers, so swapped arguments can compile
// unnoticed; check the order at each call.
KW_RTC_API int16_t LoadDocumentCmd(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                   Selection* sel, PageSetup* ps, win16::UINT msg, win16::LPARAM lParam,
                                   win16::WPARAM wParam);
KW_RTC_API int16_t SaveDocumentCmd(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                   Selection* sel, PageSetup* ps, win16::UINT msg, win16::WPARAM wParam,
                                   win16::LPARAM lParam, uint16_t lastWord);
KW_RTC_API int16_t InsertDocumentCmd(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                     Selection* sel, PageSetup* ps, win16::UINT msg, win16::LPARAM lParam,
                                     win16::WPARAM wParam);
KW_RTC_API int16_t LoadNativeFromMemory(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                        Selection* sel, PageSetup* ps, win16::LPARAM lParam,
                                        win16::WPARAM wParam);
KW_RTC_API int16_t InsertRtfText(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                 Selection* sel, PageSetup* ps, win16::HGLOBAL hText);
// The int16_t is only the status; the memory handle itself comes back through result.
KW_RTC_API int16_t SaveRtfToMemory(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                   Selection* sel, uint16_t zero1, uint16_t zero2, win16::HGLOBAL* result);
KW_RTC_API int16_t RtfImportBegin(EditState* es, uint16_t zero1, win16::WPARAM wParam, uint16_t zero2);
KW_RTC_API int16_t RtfImportEnd(EditState* es, win16::LPARAM importRecord);
// RtfImportBegin and RtfImportEnd receive no document, heap or selection, only the EditState; this
// call takes them all each time, together with one 16-bit code.
KW_RTC_API int16_t RtfImportSink(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                 Selection* sel, PageSetup* ps, uint16_t code);
KW_RTC_API int16_t RtfExportBody(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                 uint16_t zero1, uint16_t zero2, uint16_t zero3, uint16_t zero4,
                                 win16::LPARAM exportRecord);

} // namespace kw::rtc
