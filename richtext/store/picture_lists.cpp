/*
 * Keeps two handle arrays per document, one for DIBs and one for metafiles, each made when its
 * first handle is listed. A listed handle belongs to its list: removing it, or freeing the list,
 * also releases the handle itself.
 */
#include "richtext/store/picture_lists.h"

#include <cstring>

#include "richtext/store/memory_manager.h"

namespace kw::rtc {

using namespace win16;

GArray* DibListInit(GArray* list) {
    return GArrayInit(GA_KEY2, 1, 2, list);
}
GArray* MetafileListInit(GArray* list) {
    return GArrayInit(GA_KEY2, 1, 2, list);
}

namespace {
// The slot is filled only once the memory is there, so after a failed allocation it stays null and
// the next call tries again.
GArray* HandleList(GArray** slot, GArray* (*init)(GArray*)) {
    if (!*slot) {
        auto* list = static_cast<GArray*>(AllocCHeap(0, 0, sizeof(GArray)));
        if (!list) return nullptr;
        std::memset(list, 0, sizeof *list);
        *slot = init(list);
    }
    return *slot;
}
} // namespace

// When both handles are given only the metafile is listed.
int16_t ListPictureHandle(DocContext* doc, HGLOBAL dib, HMETAFILE metafile) {
    if (metafile) {
        GArray* list = HandleList(&doc->lpMetafileList, &MetafileListInit);
        return list && GArrayAdd(&metafile, list) >= 0 ? 1 : 0;
    }
    if (dib) {
        GArray* list = HandleList(&doc->lpDibList, &DibListInit);
        return list && GArrayAdd(&dib, list) >= 0 ? 1 : 0;
    }
    return 1;
}

int16_t DibListRemove(HGLOBAL dib, GArray* list) {
    // A handle the list does not hold is left alone, so the caller still has it.
    if (!list || GArrayFind(&dib, list) < 0) return 0;
    GArrayRemove(&dib, list);
    GlobalFree(dib);
    return 1;
}

int16_t MetafileListRemove(HMETAFILE mf, GArray* list) {
    if (!list || GArrayFind(&mf, list) < 0) return 0;
    GArrayRemove(&mf, list);
    DeleteMetaFile(mf);
    return 1;
}

namespace {
// Releases each handle while the array is locked, before the array that names them goes.
template <class Fn> void FreeHandleList(GArray* list, Fn release) {
    if (!list) return;
    if (auto* handles = static_cast<const uint16_t*>(GArrayLock(list))) {
        for (uint16_t i = 0; i < list->wArrayCount; ++i) release(handles[i]);
        GArrayUnlock(list);
    }
    GArrayFree(list);
}
} // namespace

void MetafileListFree(GArray* list) {
    FreeHandleList(list, [](uint16_t h) { DeleteMetaFile(h); });
}
void DibListFree(GArray* list) {
    FreeHandleList(list, [](uint16_t h) { GlobalFree(h); });
}

} // namespace kw::rtc
