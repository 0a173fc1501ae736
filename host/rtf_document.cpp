// An RTF document goes into the engine as a file loaded by VXM_LOADRTFFILE, so that its header and
// footer reach the header and footer engines; or as a pasted RTF text: a movable global block
// ending in NUL, handed to VXM_INSERTRTF.
#include <cstring>

#include "host.h"
#include "richtext/engine/engine_messages.h"

namespace kw::host {

using namespace win16;

bool IsRtfName(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".rtf";
}

bool LoadRtfDocument(HWND engine, const std::string& rtf, std::string* error) {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, rtf.size() + 1);
    char* bytes = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
    if (!bytes) {
        if (block) GlobalFree(block);
        *error = "no memory for the document";
        return false;
    }
    std::memcpy(bytes, rtf.data(), rtf.size());
    bytes[rtf.size()] = 0;
    GlobalUnlock(block);
    const LRESULT done = SendMessage(engine, kw::rtc::VXM_INSERTRTF, 0, MAKELONG(block, 0));
    GlobalFree(block);
    if (done != 1) {
        *error = "the engine did not take the RTF text";
        return false;
    }
    return true;
}

bool LoadRtfFile(HWND engine, const std::string& path, std::string* error) {
    if (SendMessage(engine, kw::rtc::VXM_LOADRTFFILE, 0, reinterpret_cast<LPARAM>(path.c_str())) != 1) {
        *error = "the engine did not load the RTF file";
        return false;
    }
    return true;
}

} // namespace kw::host
