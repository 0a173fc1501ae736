#pragma once
// The state stack (VXM_PUSHSTATE / VXM_POPSTATE saves and restores the format state, the
// selection, the caret and the view position), the classification of a line's continuation
// state against a column, and the fixed hooks of the text store.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/line_store.h"
#include "richtext/store/rtc_api.h"
#include "richtext/store/utilities.h"
#include "win16/win16.h"

namespace kw::rtc {

struct FormatSnapshot {
    FormatState format;
    Selection selection;
    uint16_t wCaretLineOffset;
    uint16_t wCaretLineBlock;
    uint32_t dwScrollX;
    uint32_t dwFrozenScrollX;
    Int64 qwViewY;
    uint32_t dwViewTopLine;
    uint16_t wViewTopOffset;
    uint16_t wViewTopBlock;
    Int64 qwViewOrigin;
    int16_t wViewTopY;
    uint16_t wPage;
    uint16_t wCaretColumn;
    uint32_t dwCaretX;
    uint32_t dwCaretLine;
    int16_t wCaretLineTop;
    uint16_t wCaretObject;
    uint8_t bCaretAttr;
    uint8_t bCaretColor;
    uint8_t bCaretSpacing;
    uint8_t bCaretAlign;
    uint16_t wCaretFont;
    uint8_t bCaretStep;
    uint16_t wCaretLineHeight;
    uint16_t wCaretObjectWidth;
    uint16_t wSavedFlags;
    uint16_t wFrameHit;
    int16_t MarkerBar[4];
    win16::RECT rcObjectFrame;
};

// The stack block: the array of snapshots, then the build area of a push.
struct FormatSnapshotStack {
    GArray array;
    FormatSnapshot build;
};

KW_RTC_API FormatSnapshotStack* FormatSnapshotStackInit(FormatSnapshotStack* stack);
KW_RTC_API void PushFormatSnapshot(EditState* es, Selection* sel, FormatState* fs,
                                   FormatSnapshotStack* stack);
KW_RTC_API int16_t PopFormatSnapshot(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                     Selection* sel, FormatState* fs, FormatSnapshotStack* stack);
// Frees the stack of a view (DocContext lpSnapshots) when it is torn down.
KW_RTC_API void FreeFormatSnapshotStack(DocContext* doc);

// VXM_PUSHSTATE and VXM_POPSTATE.
KW_RTC_API win16::LRESULT OnPushState(win16::HWND hwnd, EngineBlock* block, win16::WPARAM wParam,
                                      win16::LPARAM lParam);
KW_RTC_API win16::LRESULT OnPopState(win16::HWND hwnd, EngineBlock* block, win16::WPARAM wParam,
                                     win16::LPARAM lParam);

// Class of a line's continuation state at a column; moves pass classes 0 and 2 and stop at others.
KW_RTC_API uint8_t ClassifyRunAt(DocContext* doc, MemoryManager* heap, const LineRecord* line, uint8_t column,
                                 uint8_t* outMark);

// The line's ruler without its marker stops, for a paragraph copied to the clipboard: the line's
// own handle when the ruler has fewer than two entries, a new block otherwise, 0 when nothing is left.
KW_RTC_API MemHandle CloneRulerDropIndents(DocContext* doc, MemoryManager* heap, const LineRecord* line);

// Hooks with fixed answers.
KW_RTC_API int16_t DefaultCallback8(const void* item, uint8_t* outByte);
KW_RTC_API int16_t DefaultCallback13();
KW_RTC_API int16_t ClearContextCallback(uint8_t* outByte);
KW_RTC_API int16_t GetLineHookZero(const void* lockedRuler, uint16_t* outA, uint16_t* outB);
KW_RTC_API int16_t GetLineHookZeroIf(DocContext* doc, MemoryManager* heap, const LineRecord* line);
KW_RTC_API int16_t CallLineHook(const LineRecord* line);
KW_RTC_API int16_t HookZero2(uint16_t, uint16_t);
KW_RTC_API int16_t HookZero4(uint16_t, uint16_t, uint16_t, uint16_t);
KW_RTC_API int16_t HookZero6(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t);

} // namespace kw::rtc
