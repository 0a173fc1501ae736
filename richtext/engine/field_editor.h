#pragma once
// The in-place field editor: a "KW60ProtectEdit" child laid over the field at the caret, opened
// by typing on the field and committed, cancelled or moved on by the keys it hands to the body.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

struct PageSetup;

KW_RTC_API int16_t FieldEditBegin(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                  uint8_t typed);
KW_RTC_API int16_t FieldEditTakeText(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                     Selection* sel, PageSetup* ps, int16_t* relayout);
KW_RTC_API void FieldEditClose(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                               PageSetup* ps, int16_t fFinish);
KW_RTC_API void FieldEditRepaint(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                 Selection* sel, PageSetup* ps, int16_t fField, int16_t fFull);
KW_RTC_API int16_t FieldEditCommit(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                   Selection* sel, PageSetup* ps, int16_t fRefresh);
// An open editor committed (refreshing with the wrap bit), then a pending edit state closed: what every
// operation that moves the caret or changes the document does first. 0 when either is refused.
KW_RTC_API int16_t CommitOpenEdits(const FitContext& w);
KW_RTC_API void FieldEditorMoveBy(EditState* es, int16_t dx, int16_t dy);
KW_RTC_API void FieldEditorFitWidth(win16::HWND editor, DocContext* doc, EditState* es, MemoryManager* heap,
                                    const PageSetup* ps);
// After a deletion or a break in an editor window that grows with its single line of text.
KW_RTC_API void FieldEditorFitAfterEdit(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                        const PageSetup* ps);
KW_RTC_API void FieldEditorFitHeight(win16::HWND editor, DocContext* doc, EditState* es, MemoryManager* heap);

// The body's part of the keys: Enter, Esc and Ctrl+Tab while the editor is open. True when taken.
KW_RTC_API bool FieldEditorKey(win16::HWND hwnd, EngineBlock* block, win16::WPARAM vk);
// A character typed on a field opens the editor with it. True when taken.
KW_RTC_API bool FieldEditorChar(win16::HWND hwnd, EngineBlock* block, win16::WPARAM ch);

} // namespace kw::rtc
