#include "richtext/engine/header_footer.h"

#include "richtext/engine/classes.h"
#include "richtext/engine/engine_messages.h"

namespace kw::rtc {

using namespace win16;

void CreateHeaderFooterPanes(HWND body, DocContext* doc, EditState* es, MemoryManager* heap) {
    uint32_t style = kPaneEngineStyle;
    if (es->wMiscFlags & MF_STYLE80) style |= VXS_STYLE80;
    if (es->wOptionFlags & OF_NOTIFY) style |= VXS_NOTIFY;
    if (es->wOptionFlags & OF_UNDO) style |= VXS_UNDO;
    es->wSplitPos = -1;
    const auto instance = static_cast<HINSTANCE>(GetWindowWord(body, GWW_HINSTANCE));
    const uint16_t fieldBytes = es->wFieldTableBytes;
    const HGLOBAL fieldTable = doc->hglbFieldTable;
    // Each creation runs the child's own view build; the body may be gone afterwards.
    const HWND header =
        CreateWindow(kEngineClass, "", style, 0, 0, 0, 0, body, IDC_HEADERENGINE, instance, heap);
    if (!IsWindow(body) || GetWindowWord(body, 0) == 0) return;
    es->hwndHeader = header;
    if (header) SendMessage(header, VXM_SHAREFIELDTABLE, fieldBytes, MAKELPARAM(fieldTable, 0));
    if (!IsWindow(body) || GetWindowWord(body, 0) == 0) return;
    const HWND footer =
        CreateWindow(kEngineClass, "", style, 0, 0, 0, 0, body, IDC_FOOTERENGINE, instance, heap);
    if (!IsWindow(body) || GetWindowWord(body, 0) == 0) return;
    es->hwndFooter = footer;
    if (footer) SendMessage(footer, VXM_SHAREFIELDTABLE, fieldBytes, MAKELPARAM(fieldTable, 0));
    if (!IsWindow(body) || GetWindowWord(body, 0) == 0) return;
    if (!IsWindow(es->hwndToolsPane))
        es->hwndToolsPane = CreateWindow("KW60ToolsPane", "", kToolsPaneStyle, 0, 0, 0, 0, body,
                                         IDC_TOOLSPANE, instance, nullptr);
}

} // namespace kw::rtc
