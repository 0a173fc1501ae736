/*
 * Unpacks the engine block into the document, edit state, heap and selection pointers that the
 * file and RTF routines take, and moves wParam and lParam into the argument each routine expects.
 * The begin and end of an RTF import answer 0, and the other handlers pass their routine's result
 * back.
 */
#include "richtext/engine/file_messages.h"

#include "richtext/engine/engine_messages.h"

namespace kw::rtc {

using namespace win16;

namespace {
constexpr WPARAM kStandardWriterFlags = 0x1042;
}

// SaveDocumentMsg hands wParam over where this handler puts the fixed flags, and 0 where this one
// puts the low 16 bits of wParam.
LRESULT OnSaveDocument(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM lParam) {
    return SaveDocumentCmd(hwnd, &b->doc, &b->edit, b->edit.lpHeap, &b->selection, nullptr,
                           VXM_SAVENATIVEFILE, kStandardWriterFlags, lParam, static_cast<uint16_t>(wParam));
}

LRESULT OnLoadNativeMemBlock(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM lParam) {
    return LoadNativeFromMemory(hwnd, &b->doc, &b->edit, b->edit.lpHeap, &b->selection, nullptr, lParam,
                                wParam);
}

LRESULT OnInsertRtf(HWND hwnd, EngineBlock* b, WPARAM, LPARAM lParam) {
    return InsertRtfText(hwnd, &b->doc, &b->edit, b->edit.lpHeap, &b->selection, nullptr, LOWORD(lParam));
}

LRESULT OnRtfExportBody(HWND hwnd, EngineBlock* b, WPARAM, LPARAM lParam) {
    return RtfExportBody(hwnd, &b->doc, &b->edit, b->edit.lpHeap, 0, 0, 0, 0, lParam);
}

LRESULT OnRtfImportBegin(HWND, EngineBlock* b, WPARAM wParam, LPARAM) {
    RtfImportBegin(&b->edit, 0, wParam, 0);
    return 0;
}

LRESULT OnRtfImportEnd(HWND, EngineBlock* b, WPARAM, LPARAM lParam) {
    RtfImportEnd(&b->edit, lParam);
    return 0;
}

LRESULT OnRtfCallback(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM) {
    return RtfImportSink(hwnd, &b->doc, &b->edit, b->edit.lpHeap, &b->selection, nullptr,
                         static_cast<uint16_t>(wParam));
}

} // namespace kw::rtc
