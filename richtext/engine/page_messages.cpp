/*
 * Message handlers that unpack wParam and lParam and pass the engine block's document, edit state,
 * heap and selection to the pagination, print and preview routines. Pointers arrive in lParam and
 * are cast as they come, so the sender must pass the structure that the message expects. Some
 * handlers return the callee's value as the message result, the others return 0. OnPaginate also
 * asks the header and footer windows for their heights first, and checks after each question that
 * its own block survived.
 */
#include "richtext/engine/page_messages.h"

#include "richtext/engine/engine_messages.h"
#include "richtext/engine/services_print.h"
#include "richtext/store/notify.h"

namespace kw::rtc {

using namespace win16;

namespace {

LRESULT Preview(HWND hwnd, EngineBlock* b, PreviewParams* params) {
    // The result word is dropped; the message answers with ShowPreview's return value.
    uint16_t result = 0;
    return ShowPreview(hwnd, &b->doc, &b->edit, b->edit.lpHeap, &b->selection, nullptr, &result,
                       reinterpret_cast<LPARAM>(params));
}

// The height that a header or footer engine needs on each page: the given window's, else the
// window's own part's; 0 without either.
uint16_t PartHeight(const EditState* es, HWND given, HWND own) {
    // A window given by the message wins even when the engine has no panes of its own.
    const HWND part = given ? given : ((es->wPaneFlags & PF_HEADERFOOTER) ? own : 0);
    // The height is cut to 16 bits: 70000 would come back as 4464.
    return part ? static_cast<uint16_t>(SendMessage(part, VXM_GETDOCUMENTHEIGHT, 0, 0)) : 0;
}

} // namespace

LRESULT OnPreview(HWND hwnd, EngineBlock* b, WPARAM, LPARAM) {
    // The block lives on this stack frame, so its address holds only until the call returns. That
    // address is not 0, unlike the parameter ShowHeaderFooterPanes passes.
    PreviewParams params{};
    return Preview(hwnd, b, &params);
}

LRESULT OnPreviewEx(HWND hwnd, EngineBlock* b, WPARAM, LPARAM lParam) {
    return Preview(hwnd, b, reinterpret_cast<PreviewParams*>(lParam));
}

LRESULT OnPrint(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM lParam) {
    // A pending paint is carried out now, before the print command takes over.
    UpdateWindow(hwnd);
    // Only the low byte of wParam gets through: 0x0102 arrives as 2.
    return PrintDocumentCmd(hwnd, &b->doc, &b->edit, b->edit.lpHeap, &b->selection, nullptr, LOBYTE(wParam),
                            lParam);
}

LRESULT OnPaginateForPrint(HWND hwnd, EngineBlock* b, WPARAM, LPARAM) {
    return reinterpret_cast<LRESULT>(PaginatePrint(hwnd, &b->doc, &b->edit, b->edit.lpHeap, nullptr, nullptr));
}

LRESULT OnRenderPage(HWND hwnd, EngineBlock* b, WPARAM, LPARAM lParam) {
    RenderPage(hwnd, &b->doc, &b->edit, b->edit.lpHeap, reinterpret_cast<PrintItem*>(lParam), nullptr, nullptr);
    return 0;
}

LRESULT OnPaginate(HWND hwnd, EngineBlock* b, WPARAM, LPARAM lParam) {
    EditState* es = &b->edit;
    // lParam is null or points to two window handles, the header's first; either may be 0.
    const auto* parts = reinterpret_cast<const HWND*>(lParam);
    const HWND header = parts ? parts[0] : 0, footer = parts ? parts[1] : 0;
    const uint16_t headerHeight = PartHeight(es, header, es->hwndHeader);
    // The sent message runs another window procedure, which may destroy this window and its block.
    // es must not be read again before this check.
    if (!StillHasBlock(hwnd)) return 0;
    const uint16_t footerHeight = PartHeight(es, footer, es->hwndFooter);
    if (!StillHasBlock(hwnd)) return 0;
    RepaginateCmd(hwnd, &b->doc, es, es->lpHeap, nullptr, headerHeight, footerHeight);
    return 0;
}

LRESULT OnPaginateStep(HWND hwnd, EngineBlock* b, WPARAM, LPARAM) {
    PaginateView(hwnd, &b->doc, &b->edit, b->edit.lpHeap, nullptr, 1, 1);
    return 0;
}

LRESULT OnGotoPage(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM) {
    return PaginateToPage(hwnd, &b->doc, &b->edit, b->edit.lpHeap, &b->selection, nullptr,
                          static_cast<uint16_t>(wParam));
}

LRESULT OnOpenPrintDialog(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM lParam) {
    // The two parameters change places here: lParam goes before wParam.
    PrintProgressDialog(hwnd, &b->edit, lParam, wParam);
    return 0;
}

LRESULT OnSetPrintPage(HWND, EngineBlock* b, WPARAM wParam, LPARAM) {
    // UpdatePrintProgress gets no page argument, only the edit state, so the page must be stored
    // first.
    b->edit.wPrintPage = static_cast<uint16_t>(wParam);
    UpdatePrintProgress(&b->edit);
    return 0;
}

LRESULT OnSetPageMetrics(HWND, EngineBlock* b, WPARAM, LPARAM lParam) {
    SetPageMetrics(&b->edit, 0, 0, lParam);
    return 0;
}

LRESULT OnReportPageItem(HWND hwnd, EngineBlock* b, WPARAM, LPARAM) {
    return ReportPageItem(hwnd, &b->doc, &b->edit, b->edit.lpHeap);
}

LRESULT OnGetDocumentHeight(HWND, EngineBlock* b, WPARAM, LPARAM) {
    return GetTextHeight(&b->doc, &b->edit, b->edit.lpHeap, 0, 0);
}

LRESULT OnGetLineHeight(HWND, EngineBlock* b, WPARAM, LPARAM) {
    return GetCaretLineHeight(&b->doc, &b->edit, b->edit.lpHeap, 0, 0);
}

LRESULT OnGetPageOffset(HWND, EngineBlock* b, WPARAM, LPARAM) {
    return GetCaretPageOffset(&b->doc, &b->edit, b->edit.lpHeap, 0, 0);
}

LRESULT OnGetLineWidth(HWND, EngineBlock* b, WPARAM, LPARAM) {
    return GetLineWidth(&b->doc, &b->edit, b->edit.lpHeap, 0, 0);
}

} // namespace kw::rtc
