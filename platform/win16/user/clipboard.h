#pragma once
// The one clipboard: ownership, data handed over to it, delayed rendering and viewers.
#include <vector>

#include "win16/types.h"
#include "win16/user/messages.h"

namespace win16 {

BOOL OpenClipboard(HWND hwnd);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// The clipboard owns `data` from here on; 0 asks the owner to render on demand.
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();
UINT EnumClipboardFormats(UINT format);
UINT RegisterClipboardFormat(const char* name);
int GetClipboardFormatName(UINT format, char* buffer, int cchMax);
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();
HWND SetClipboardViewer(HWND hwnd);
HWND GetClipboardViewer();
BOOL ChangeClipboardChain(HWND remove, HWND next);

} // namespace win16

namespace win16::ext {

struct ClipboardEntry {
    UINT format = 0;
    HANDLE data = 0; // 0 while its rendering is delayed
};
std::vector<ClipboardEntry> ClipboardContents();
bool ClipboardIsOpen();

} // namespace win16::ext
