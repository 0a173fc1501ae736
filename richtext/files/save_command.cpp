// The engine's save command. For now it answers the memory save by which a window hands its
// document to its parent; the file saves answer 0.
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/services_files.h"
#include "richtext/files/native/native_writer.h"

namespace kw::rtc {

using namespace win16;

int16_t SaveDocumentCmd(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                        PageSetup*, UINT msg, WPARAM, LPARAM lParam, uint16_t) {
    if (msg != VXM_SAVENATIVEMEM) return 0;
    auto* word = reinterpret_cast<HGLOBAL*>(lParam);
    if (!word) return 0;
    if (WriteDocument(hwnd, doc, es, heap, sel, OF_WRITE, word, WO_MEMORY) != 0) return 0;
    ++es->dwSaveCount;
    return 1;
}

} // namespace kw::rtc
