#include "richtext/engine/services_files.h"

namespace kw::rtc {

using namespace win16;

// TODO: load a native or RTF document from a file.
int16_t LoadDocumentCmd(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*, UINT, LPARAM,
                        WPARAM) {
    return 0;
}
// TODO: save the document to a file.
int16_t SaveDocumentCmd(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*, UINT, WPARAM,
                        LPARAM, uint16_t) {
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
// TODO: insert RTF text at the caret.
int16_t InsertRtfText(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*, HGLOBAL) {
    return 0;
}
// TODO: start an RTF import through the filter window.
int16_t RtfImportBegin(EditState*, uint16_t, WPARAM, uint16_t) {
    return 0;
}
// TODO: end an RTF import.
int16_t RtfImportEnd(EditState*, LPARAM) {
    return 0;
}

} // namespace kw::rtc
