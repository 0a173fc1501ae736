#include "richtext/engine/services_files.h"

namespace kw::rtc {

using namespace win16;

int16_t LoadDocumentCmd(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*, UINT, LPARAM,
                        WPARAM) {
    return 0;
}
int16_t SaveDocumentCmd(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*, UINT, WPARAM,
                        LPARAM, uint16_t) {
    return 0;
}
int16_t InsertDocumentCmd(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*, UINT, LPARAM,
                          WPARAM) {
    return 0;
}
int16_t LoadNativeFromMemory(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*, LPARAM,
                             WPARAM) {
    return 0;
}
int16_t InsertRtfText(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*, HGLOBAL) {
    return 0;
}
int16_t SaveRtfToMemory(HWND, DocContext*, EditState*, MemoryManager*, Selection*, uint16_t, uint16_t,
                        HGLOBAL*) {
    return 0;
}
int16_t RtfImportBegin(EditState*, uint16_t, WPARAM, uint16_t) {
    return 0;
}
int16_t RtfImportEnd(EditState*, LPARAM) {
    return 0;
}
int16_t RtfImportSink(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*, uint16_t) {
    return 0;
}
int16_t RtfExportBody(HWND, DocContext*, EditState*, MemoryManager*, uint16_t, uint16_t, uint16_t, uint16_t,
                      LPARAM) {
    return 0;
}

} // namespace kw::rtc
