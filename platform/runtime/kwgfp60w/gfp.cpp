// The painter entry points. Callers pass up to seventeen integer or pointer arguments.
#include "runtime/kwgfp60w/gfp.h"

#include <array>
#include <iterator>
#include <utility>

#include "runtime/kwvm60w/propsheet.h"
#include "win16/layer.h"
#include "win16/win16.h"

namespace kw::gfp {

const char* const kEntryNames[23] = {"KGF_RTE_SetNeedSave",
                                     "KGF_RTE_GeneralInit",
                                     "KGF_RTE_GeneralUpdate",
                                     "KGF_RTE_PrintSpecInit",
                                     "KGF_RTE_PrintSpecUpdate",
                                     "KGF_RTE_PtrGet",
                                     "KGF_RTE_PtrUpdate",
                                     "KGF_RTE_GetColumnAttributes",
                                     "KGF_RTE_GetColumnWidth",
                                     "KGF_RTE_GetComputeExpression",
                                     "KGF_RTE_GetComputeAttributes",
                                     "KGF_RTE_GetComputeWidth",
                                     "KGF_RTE_VerifyComputeName",
                                     "KGF_RTE_VerifyExpr",
                                     "KGF_RTE_ModifyExpr",
                                     "KGF_RTE_ModifyCompute",
                                     "KGF_RTE_ModifyColumn",
                                     "KGF_RTE_DeleteCompute",
                                     "KGF_RTE_AddCompute",
                                     "KGF_RTE_ValidationPropSheet",
                                     "KGF_RTE_FormatPropSheet",
                                     "KGF_RTE_BackColorUpdate",
                                     "KGF_RTE_IFBackColorUpdate"};

namespace {

// Empties both shared records in place, so one test's calls, and the name and expression pointers
// its pages were given, do not show up in the next.
win16::ext::ResetHook reset(win16::ext::ResetOrder::Testkit, [] {
    Recorded().clear();
    FormatPageRecord() = {};
});

constexpr size_t kValidationPropSheet = 19, kFormatPropSheet = 20;

// A dialog procedure's return value only says whether the message was handled. The answer to a
// property sheet notification goes through DWL_MSGRESULT, where 0 lets the sheet go on with a page
// change or an apply.
win16::BOOL PainterPageProc(win16::HWND page, win16::UINT msg, win16::WPARAM, win16::LPARAM) {
    if (msg == win16::WM_INITDIALOG) return win16::TRUE;
    if (msg != win16::WM_NOTIFY) return win16::FALSE;
    win16::SetWindowLong(page, win16::DWL_MSGRESULT, 0);
    return win16::TRUE;
}

const win16::ext::DialogItemTemplate kPainterPageItems[] = {
    {"Static", "Painter page", 0xFFFF, 6, 6, 100, 8, win16::WS_VISIBLE},
};
const win16::ext::DialogTemplate kPainterPage = {
    win16::WS_CHILD | win16::DS_SETFONT, 0, 0, 190, 100, "Painter", {8, "MS Sans Serif"}, kPainterPageItems, 1};
const win16::ext::ResourceRecord kResources[] = {
    {win16::RT_DIALOG, win16::MAKEINTRESOURCE(kPainterPageTemplate), nullptr, 0, &kPainterPage},
};

// The page records the two sheet entries fill: a blank page of this library.
void FillPainterPage(intptr_t record, bool format) {
    auto* page = reinterpret_cast<win16::PROPSHEETPAGE*>(record);
    // The record arrives as a plain integer argument, so a caller that passes 0 gets its call
    // recorded and no page filled.
    if (!page) return;
    *page = win16::PROPSHEETPAGE{};
    page->dwSize = 38;
    // The template is looked up in this module's resources, so the name here must match the one in
    // kDescriptor, which lists kResources.
    page->hInstance = win16::GetModuleHandle("KWGFP60W");
    page->pszTemplate = win16::MAKEINTRESOURCE(kPainterPageTemplate);
    page->pfnDlgProc = PainterPageProc;
    // The format page carries the address of the shared record, so what the caller writes through
    // lParam can be read back from FormatPageRecord(). The validation page carries nothing.
    page->lParam = format ? reinterpret_cast<win16::LPARAM>(&FormatPageRecord()) : 0;
}

// An exported function is not told which name it was found by, so the number is a template
// parameter and each name gets its own function. The two sheet entries fill the page record in
// their third argument, a2, before the call is recorded; the result is the recorder's answer.
template <size_t I>
intptr_t Entry(intptr_t a0, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5, intptr_t a6,
               intptr_t a7, intptr_t a8, intptr_t a9, intptr_t a10, intptr_t a11, intptr_t a12, intptr_t a13,
               intptr_t a14, intptr_t a15, intptr_t a16) {
    if constexpr (I == kFormatPropSheet || I == kValidationPropSheet) FillPainterPage(a2, I == kFormatPropSheet);
    return Recorded().record(kEntryNames[I], {a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16});
}

template <size_t... I> constexpr auto MakeExports(std::index_sequence<I...>) {
    return std::array<KwExport, sizeof...(I)>{
        KwExport{kEntryNames[I], 0, reinterpret_cast<win16::FARPROC>(&Entry<I>)}...};
}

// The length must not exceed the size of kEntryNames, which each index reads.
const auto kExports = MakeExports(std::make_index_sequence<23>{});

const KwModuleDescriptor kDescriptor = {
    kKwModuleAbi, "KWGFP60W", kExports.data(), kExports.size(), nullptr, 0, kResources, std::size(kResources),
    nullptr,      nullptr,    0};

} // namespace

// Built on first use, and the reset assigns to it without replacing it, so its address in a page's
// lParam stays valid.
KgfFormatPageRecord& FormatPageRecord() {
    static KgfFormatPageRecord r;
    return r;
}

runtime::Recorder& Recorded() {
    static runtime::Recorder r;
    return r;
}

const KwModuleDescriptor* Descriptor() {
    return &kDescriptor;
}

} // namespace kw::gfp

KW_MODULE_EXPORT const KwModuleDescriptor* kw_module_descriptor() {
    return kw::gfp::Descriptor();
}
