// The Insert File command's dialog: a file name from the runtime's open-file dialog.
#include <cstring>

#include "richtext/control/window_rows.h"

namespace kw::rtc {

using namespace win16;

namespace {

constexpr UINT kStringTitle = 520, kStringFilter = 521;
constexpr DWORD kDialogFlags = 0x0420; // the hook, and 0x0400
constexpr size_t kNameSize = 256;

} // namespace

// Answering 0 leaves each message to the dialog's own handling.
LRESULT RtcFileDlgHook(HWND dialog, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) vm_dialog_init(dialog);
    return 0;
}

// The buffer needs four bytes. "report.html" gives "htm"; a null path or one without a point gives
// "".
void RtcFileExtension(const char* path, char* buffer) {
    buffer[0] = 0;
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    if (!dot) return;
    std::strncpy(buffer, dot + 1, 3);
    // strncpy writes no NUL when it copies all three characters.
    buffer[3] = 0;
}

// Answers 1 with the chosen name, or 0 with the buffer untouched. The buffer must hold kNameSize
// bytes, since that many are copied whatever the name's length.
int16_t RtcAskFileName(RtcControlRecord* rec, HWND owner, char* buffer) {
    char filter[128] = {}, title[64] = {};
    LoadString(rec->libraryInstance, kStringFilter, filter, sizeof filter);
    LoadString(rec->libraryInstance, kStringTitle, title, sizeof title);
    // The filter's parts are separated, and the list ended, by NULs.
    for (char* p = filter; *p; ++p)
        if (*p == '\t') *p = 0;
    // The pattern stands in the name field when the dialog opens, and the chosen name replaces it
    // in the same array.
    char file[kNameSize] = "*.rtf", fileTitle[kNameSize] = {};
    OPENFILENAME ofn{};
    ofn.lStructSize = 72;
    ofn.hwndOwner = owner;
    ofn.hInstance = rec->libraryInstance;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 0;
    ofn.lpstrFile = file;
    ofn.nMaxFile = kNameSize;
    ofn.lpstrFileTitle = fileTitle;
    ofn.nMaxFileTitle = kNameSize;
    ofn.lpstrInitialDir = "*.rtf";
    ofn.lpstrTitle = title;
    ofn.Flags = kDialogFlags;
    ofn.nFileExtension = 3;
    ofn.lpstrDefExt = "rtf";
    ofn.lpfnHook = reinterpret_cast<void*>(RtcFileDlgHook);
    if (!vm_open_file_dialog(&ofn)) return 0;
    std::memcpy(buffer, file, kNameSize);
    return 1;
}

} // namespace kw::rtc
