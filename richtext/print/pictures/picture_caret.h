#pragma once
// The run at the caret column of the caret line and its object record.
#include <cstdint>

#include "richtext/print/pictures/picture_object.h"
#include "richtext/store/engine_block.h"
#include "richtext/store/line_store.h"

namespace kw::rtc {

struct CaretRun {
    uint16_t kind = 0;
    MemHandle object = 0; // kinds 5 and above
    uint16_t lineAscent = 0;
    uint16_t lineDescent = 0;
};

// False when the store or the caret line cannot be read.
bool FindCaretRun(DocContext* doc, EditState* es, MemoryManager* heap, CaretRun* out);

// A copy of the picture record at the caret; false when the caret is on no picture.
bool ReadCaretPicture(DocContext* doc, EditState* es, MemoryManager* heap, CaretRun* run, PictureObject* out);
bool WritePicture(MemoryManager* heap, MemHandle object, const PictureObject& picture);

// After a picture or object of the caret line changed: the line's height measured again (its
// change added to the document height) and the caret x recomputed; the caret context is the
// caller's to take.
void RemeasurePictureLine(DocContext* doc, EditState* es, MemoryManager* heap);
// The view redrawn: the view's refresh where it is linked, else the whole window invalidated.
void RefreshPictureView(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                        Selection* sel);

// The engine's own PageSetup when the caller passes none.
PageSetup PageSetupOf(const EditState* es, const PageSetup* ps);

} // namespace kw::rtc
