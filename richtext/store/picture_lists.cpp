#include "richtext/store/picture_lists.h"

namespace kw::rtc {

using namespace win16;

GArray* DibListInit(GArray* list) {
    return GArrayInit(GA_KEY2, 1, 2, list);
}
GArray* MetafileListInit(GArray* list) {
    return GArrayInit(GA_KEY2, 1, 2, list);
}

int16_t DibListRemove(HGLOBAL dib, GArray* list) {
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
