// The undo step of a deleted picture keeps its own copy of the picture: the document's DIB and
// metafile lists free the originals with the view, and the copy goes back only by its undo.
#include <cstring>

#include "richtext/engine/room_startup.h"
#include "richtext/engine/services_print.h"
#include "richtext/engine/undo_records.h"
#include "richtext/print/pictures/picture_object.h"
#include "richtext/store/memory_manager.h"
#include "richtext/store/utilities.h"

namespace kw::rtc {

using namespace win16;

namespace {

bool SavePicture(MemoryManager* heap, MemHandle record, std::vector<uint8_t>& object) {
    PictureObject p;
    const void* rec = record ? LockBlock(heap, record) : nullptr;
    if (!rec) return false;
    std::memcpy(&p, rec, sizeof p);
    UnlockBlock(heap, record);
    if (p.metafile) {
        p.metafile = CopyMetaFile(p.metafile, nullptr);
        if (!p.metafile) return false;
    } else if (p.dib) {
        p.dib = CopyGlobalBlock(p.dib);
        if (!p.dib) return false;
    }
    object.resize(sizeof p);
    std::memcpy(object.data(), &p, sizeof p);
    return true;
}

void ReleasePicture(std::vector<uint8_t>& object) {
    if (object.size() != sizeof(PictureObject)) return;
    PictureObject p;
    std::memcpy(&p, object.data(), sizeof p);
    if (p.metafile) DeleteMetaFile(p.metafile);
    if (p.dib) GlobalFree(p.dib);
    object.clear();
}

int16_t PutPictureBack(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                       PageSetup* ps, std::vector<uint8_t>& object, int16_t fAdvanceCaret) {
    if (object.size() != sizeof(PictureObject)) return 0;
    if (!ReplacePictureObject(hwnd, doc, es, heap, sel, ps, object.data(),
                              static_cast<uint16_t>(fAdvanceCaret)))
        return 0;
    object.clear(); // the document owns the picture now
    return 1;
}

int16_t JoinPictureUndo(HINSTANCE) {
    UndoEdits& e = EditsForUndo();
    e.savePictureObject = &SavePicture;
    e.replacePictureObject = &PutPictureBack;
    e.releasePictureObject = &ReleasePicture;
    return 1;
}

const bool kJoined = AddRoomStartup(JoinPictureUndo, nullptr);

} // namespace

} // namespace kw::rtc
