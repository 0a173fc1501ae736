// The painter entry points. Callers pass up to ten integer or pointer arguments.
#include "runtime/kwgfp60w/gfp.h"

#include <array>
#include <iterator>
#include <utility>

#include "win16/layer.h"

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

win16::ext::ResetHook reset(win16::ext::ResetOrder::Testkit, [] { Recorded().clear(); });

template <size_t I>
intptr_t Entry(intptr_t a0, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5, intptr_t a6,
               intptr_t a7, intptr_t a8, intptr_t a9) {
    return Recorded().record(kEntryNames[I], {a0, a1, a2, a3, a4, a5, a6, a7, a8, a9});
}

template <size_t... I> constexpr auto MakeExports(std::index_sequence<I...>) {
    return std::array<KwExport, sizeof...(I)>{
        KwExport{kEntryNames[I], 0, reinterpret_cast<win16::FARPROC>(&Entry<I>)}...};
}

const auto kExports = MakeExports(std::make_index_sequence<23>{});

const KwModuleDescriptor kDescriptor = {
    kKwModuleAbi, "KWGFP60W", kExports.data(), kExports.size(), nullptr, 0, nullptr, 0, nullptr, nullptr, 0};

} // namespace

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
