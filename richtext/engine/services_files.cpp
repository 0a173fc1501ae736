#include "richtext/engine/services_files.h"

namespace kw::rtc {

using namespace win16;

// TODO: load a native or RTF document from a file.
int16_t LoadDocumentCmd(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*, UINT, LPARAM,
                        WPARAM) {
    return 0;
}
// TODO: insert a document file at the caret.
int16_t InsertDocumentCmd(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*, UINT, LPARAM,
                          WPARAM) {
    return 0;
}
// TODO: load a native document from memory.
int16_t LoadNativeFromMemory(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*, LPARAM,
                             WPARAM) {
    return 0;
}

} // namespace kw::rtc
