// The clipboard. Data handed to it is freed by it, each kind in its own way.
#include <algorithm>
#include <vector>

#include "win16/gdi/gdi_objects.h"
#include "win16/gdi/metafile.h"
#include "win16/gdi/window_bridge.h"
#include "win16/handles.h"
#include "win16/kernel/atoms.h"
#include "win16/kernel/memory.h"
#include "win16/layer.h"
#include "win16/user/clipboard.h"
#include "win16/user/queue.h"
#include "win16/user/wnd_internal.h"

namespace win16::ext {
namespace {

// Keeps one list of format and handle pairs, plus who has the clipboard open, who owns its
// contents and who views it. A program opens it, empties it to become the owner, adds data and
// closes it, upon which the viewer is told of the change. An entry with handle 0 is a promise:
// GetClipboardData asks the owner for it by message, and the owner answers by calling
// SetClipboardData from inside that message. Those messages run program code that can change the
// list, so entry pointers are looked up again afterwards.
bool isOpen = false;
HWND opener = 0;
HWND owner = 0;
HWND viewer = 0;
// Set by emptying or adding, cleared by opening, so a program that only reads does not wake the
// viewer.
bool changed = false;
int rendering = 0; // the owner answers WM_RENDERFORMAT or WM_RENDERALLFORMATS
std::vector<ClipboardEntry> entries;

// GDI's slots when it filled them, else its calls themselves.
void DeleteGdiObject(HGDIOBJ obj) {
    if (Gdi().deleteObject)
        Gdi().deleteObject(obj);
    else
        DeleteObject(obj);
}
void DeleteMetaFileOf(HMETAFILE mf) {
    if (Gdi().deleteMetaFile)
        Gdi().deleteMetaFile(mf);
    else
        DeleteMetaFile(mf);
}

bool IsGdiFormat(UINT format) {
    return format == CF_BITMAP || format == CF_DSPBITMAP || format == CF_PALETTE ||
           (format >= CF_GDIOBJFIRST && format <= CF_GDIOBJLAST);
}

// The clipboard frees what it is given, so it takes only live handles of the format's kind.
bool AcceptableData(UINT format, HANDLE data) {
    // Zero stands for delayed rendering, and private formats go unchecked because FreeData leaves
    // their handles alone.
    if (!data || (format >= CF_PRIVATEFIRST && format <= CF_PRIVATELAST)) return true;
    const HandleKind kind = KindOf(data);
    if (format == CF_BITMAP || format == CF_DSPBITMAP) return kind == HandleKind::Bitmap;
    if (format == CF_PALETTE) return kind == HandleKind::Palette;
    // Relies on the order of HandleKind: the GDI kinds must stay together between Font and
    // Palette.
    if (IsGdiFormat(format)) return kind >= HandleKind::Font && kind <= HandleKind::Palette;
    return kind == HandleKind::Global;
}

void FreeData(UINT format, HANDLE data) {
    if (!data) return;
    if (IsGdiFormat(format)) {
        DeleteGdiObject(data);
        return;
    }
    if (format >= CF_PRIVATEFIRST && format <= CF_PRIVATELAST) return; // the owner frees these
    if (format == CF_METAFILEPICT || format == CF_DSPMETAFILEPICT) {
        // The block holds a second handle, the metafile, which must be deleted before the block
        // that names it. The size test keeps the read inside a block that is too small.
        if (GlobalSize(data) >= sizeof(METAFILEPICT)) {
            if (auto* mfp = static_cast<const METAFILEPICT*>(GlobalLock(data))) {
                // Copied out because mfp may not be used once the block is unlocked.
                HMETAFILE mf = mfp->hMF;
                GlobalUnlock(data);
                if (mf) DeleteMetaFileOf(mf);
            }
        }
    }
    GlobalFree(data);
}

void FreeAll() {
    std::vector<ClipboardEntry> old;
    // The list is emptied before anything is freed, so no entry can be found whose handle is
    // already gone.
    old.swap(entries);
    for (const ClipboardEntry& e : old) FreeData(e.format, e.data);
}

// The result points into the vector and is void as soon as an entry is added or removed.
ClipboardEntry* Find(UINT format) {
    for (ClipboardEntry& e : entries)
        if (e.format == format) return &e;
    return nullptr;
}

void DropDelayed() {
    entries.erase(
        std::remove_if(entries.begin(), entries.end(), [](const ClipboardEntry& e) { return !e.data; }),
        entries.end());
}

} // namespace

std::vector<ClipboardEntry> ClipboardContents() {
    return entries;
}
bool ClipboardIsOpen() {
    return isOpen;
}

void ClipboardRenderAll(Window* w) {
    if (owner != w->hwnd) return;
    bool delayed =
        std::any_of(entries.begin(), entries.end(), [](const ClipboardEntry& e) { return !e.data; });
    if (!delayed) return;
    // The count lets the owner call SetClipboardData although the clipboard may be closed; a count
    // rather than a flag allows requests to nest.
    ++rendering;
    Send(w, WM_RENDERALLFORMATS, 0, 0);
    --rendering;
}

// Clears each role the window had. Data already rendered stays available without an owner.
void ClipboardWindowGone(Window* w) {
    if (owner == w->hwnd) {
        owner = 0;
        DropDelayed(); // nobody is left to render them
    }
    if (isOpen && opener == w->hwnd) {
        isOpen = false;
        opener = 0;
    }
    if (viewer == w->hwnd) viewer = 0;
}

void ResetClipboard() {
    FreeAll();
    isOpen = false;
    opener = owner = viewer = 0;
    changed = false;
    rendering = 0;
}

} // namespace win16::ext

namespace win16 {
using namespace win16::ext;

BOOL OpenClipboard(HWND hwnd) {
    AssertLayerThread();
    if (isOpen) return FALSE;
    if (hwnd && !CheckWnd(hwnd, "OpenClipboard")) return FALSE;
    isOpen = true;
    // May be 0, which is why isOpen is kept apart from it; EmptyClipboard then leaves the
    // clipboard without an owner.
    opener = hwnd;
    changed = false;
    return TRUE;
}

BOOL CloseClipboard() {
    if (!isOpen) return FALSE;
    // Closed before the viewer is told, so that the viewer can open it while handling the message.
    isOpen = false;
    opener = 0;
    if (changed && viewer) {
        changed = false;
        SendMessage(viewer, WM_DRAWCLIPBOARD, 0, 0);
    }
    return TRUE;
}

BOOL EmptyClipboard() {
    if (!isOpen) {
        ReportMisuse("EmptyClipboard with the clipboard closed");
        return FALSE;
    }
    FreeAll();
    HWND old = owner;
    owner = opener;
    changed = true;
    // The old owner hears of it after its data is freed and the new owner is in place.
    if (old) SendMessage(old, WM_DESTROYCLIPBOARD, 0, 0);
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    if (!isOpen && !rendering) {
        ReportMisuse("SetClipboardData with the clipboard closed");
        return 0;
    }
    if (format == 0) return 0;
    if (!AcceptableData(format, data)) {
        ReportMisuse("SetClipboardData of 0x" + std::to_string(data) + ", not a live handle for format " +
                     std::to_string(format));
        return 0;
    }
    if (ClipboardEntry* e = Find(format)) {
        // Handing over the same handle again must not free it.
        if (e->data != data) FreeData(format, e->data);
        e->data = data;
    } else {
        entries.push_back(ClipboardEntry{format, data});
    }
    changed = true;
    // A delayed entry returns 1, so that 0 is left to mean failure.
    return data ? data : 1;
}

HANDLE GetClipboardData(UINT format) {
    if (!isOpen) return 0;
    ClipboardEntry* e = Find(format);
    if (!e) return 0;
    if (!e->data && owner) {
        ++rendering;
        SendMessage(owner, WM_RENDERFORMAT, format, 0);
        --rendering;
        // The owner's answer may have replaced, removed or moved the entry. If it rendered
        // nothing, the handle is still 0 and so is the result.
        e = Find(format);
    }
    return e ? e->data : 0;
}

// A delayed format counts as available, and the clipboard need not be open.
BOOL IsClipboardFormatAvailable(UINT format) {
    return Find(format) ? TRUE : FALSE;
}

int CountClipboardFormats() {
    return static_cast<int>(entries.size());
}

UINT EnumClipboardFormats(UINT format) {
    if (!isOpen) return 0;
    if (format == 0) return entries.empty() ? 0 : entries.front().format;
    // Formats come in the order they were first added: with 1 and 8 stored, 0 gives 1, 1 gives 8
    // and 8 gives 0. Writing i + 1 on the left keeps an empty list from wrapping below zero.
    for (size_t i = 0; i + 1 < entries.size(); ++i)
        if (entries[i].format == format) return entries[i + 1].format;
    return 0;
}

UINT RegisterClipboardFormat(const char* name) {
    if (!name || !*name || IS_INTRESOURCE(name)) return 0;
    // The format number is a global atom, so programs that register the same name get the same
    // number.
    return GlobalAddAtom(name);
}

int GetClipboardFormatName(UINT format, char* buffer, int cchMax) {
    if (format < kFirstStringAtom || !buffer || cchMax <= 0) return 0;
    return static_cast<int>(GlobalGetAtomName(format, buffer, cchMax));
}

HWND GetClipboardOwner() {
    return owner;
}
HWND GetOpenClipboardWindow() {
    return isOpen ? opener : 0;
}

HWND SetClipboardViewer(HWND hwnd) {
    if (!CheckWnd(hwnd, "SetClipboardViewer")) return 0;
    HWND old = viewer;
    viewer = hwnd;
    // A new viewer is sent the message at once to show the present contents. It has to remember
    // the returned window, the next one in the chain, because only the first is stored here.
    SendMessage(hwnd, WM_DRAWCLIPBOARD, 0, 0);
    return old;
}

HWND GetClipboardViewer() {
    return viewer;
}

BOOL ChangeClipboardChain(HWND remove, HWND next) {
    if (!viewer) return FALSE;
    HWND first = viewer;
    if (first == remove)
        viewer = next;
    else
        SendMessage(first, WM_CHANGECBCHAIN, remove, MAKELPARAM(next, 0));
    return TRUE;
}

} // namespace win16
