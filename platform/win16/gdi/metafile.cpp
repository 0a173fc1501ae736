// Metafile handles: global blocks of WMF bits with the metafile tag.
#include <cstring>

#include "win16/gdi/meta_records.h"
#include "win16/kernel/memory.h"
#include "win16/layer.h"

namespace win16::gdi {

// Turns global memory blocks into metafile handles and back by setting or clearing a tag on the
// block, so the handle value stays the same and no bits move. SetMetaFileBits tags a block only
// after its header has been read and accepted; copying, deleting and untagging first go through
// CheckMetafile, which reports a handle without the tag as misuse.
bool IsMetafile(HMETAFILE h) {
    return h && ext::GlobalTag(h) == kMetafileTag;
}

} // namespace win16::gdi

namespace win16 {
using namespace win16::gdi;

namespace {

bool CheckMetafile(HMETAFILE hmf, const char* call) {
    if (IsMetafile(hmf)) return true;
    ext::ReportMisuse(std::string(call) + " of a handle that is not a metafile");
    return false;
}

} // namespace

HMETAFILE SetMetaFileBits(HGLOBAL hmem) {
    if (IsMetafile(hmem)) return hmem;
    const void* p = GlobalLock(hmem);
    if (!p) return 0;
    METAHEADER h;
    const bool ok = ReadMetaHeader(p, GlobalSize(hmem), h);
    GlobalUnlock(hmem);
    if (!ok) return 0; // the block stays the caller's
    ext::SetGlobalTag(hmem, kMetafileTag);
    return hmem;
}

HGLOBAL GetMetaFileBits(HMETAFILE hmf) {
    if (!CheckMetafile(hmf, "GetMetaFileBits")) return 0;
    ext::SetGlobalTag(hmf, 0);
    return hmf;
}

HMETAFILE CopyMetaFile(HMETAFILE hmf, const char* lpszFile) {
    if (!CheckMetafile(hmf, "CopyMetaFile") || lpszFile) return 0;
    const DWORD size = GlobalSize(hmf);
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!copy) return 0;
    // Both locks are tried before either is judged, so the failure path must undo just the ones
    // that succeeded. The copy is still untagged there and is freed as a plain block.
    const void* from = GlobalLock(hmf);
    void* to = GlobalLock(copy);
    if (!from || !to) {
        if (from) GlobalUnlock(hmf);
        if (to) GlobalUnlock(copy);
        GlobalFree(copy);
        return 0;
    }
    std::memcpy(to, from, size);
    GlobalUnlock(hmf);
    GlobalUnlock(copy);
    ext::SetGlobalTag(copy, kMetafileTag);
    return copy;
}

BOOL DeleteMetaFile(HMETAFILE hmf) {
    if (!CheckMetafile(hmf, "DeleteMetaFile")) return FALSE;
    // The tag comes off before the free, while the handle is still known to be valid.
    ext::SetGlobalTag(hmf, 0);
    if (GlobalFree(hmf) == 0) return TRUE;
    ext::SetGlobalTag(hmf, kMetafileTag); // still locked: it stays a metafile
    return FALSE;
}

} // namespace win16
