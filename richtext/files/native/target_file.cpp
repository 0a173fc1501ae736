#include "richtext/files/native/target_file.h"

#include <string>

#include "win16/win16.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Two spellings of one file (another drive letter on the same folder, "." or ".." in the path,
// another case) name the same host file; the spelling alone cannot tell.
bool SameFile(const char* a, const char* b) {
    const std::string ha = ext::HostPath(a), hb = ext::HostPath(b);
    return !ha.empty() && ha == hb;
}

} // namespace

int16_t ReleaseBackingFile(MemoryManager* heap, const char* fileName) {
    if (!fileName) return -2;
    if (heap && heap->hBackingFile >= 0 && SameFile(fileName, heap->szBackingPath)) {
        if (!LoadBackedSegments(heap)) return -2;
        SetBackingFile(heap, HFILE_ERROR, nullptr);
    }
    return 0;
}

int16_t PrepareFile(MemoryManager* heap, const char* fileName) {
    if (const int16_t r = ReleaseBackingFile(heap, fileName)) return r;
    OFSTRUCT of{};
    const HFILE file = OpenFile(fileName, &of, OF_CREATE | OF_READWRITE);
    if (file == HFILE_ERROR) return of.nErrCode == 0x20 ? -6 : -2;
    _lclose(file);
    return 0;
}

} // namespace kw::rtc
