// A small module for the loader's tests. It counts its start-ups and exits in global atoms,
// which outlive the module itself.
#include "win16/kernel/kernel.h"

namespace {

using namespace win16;

int LibMain(HINSTANCE, WORD dataSegment, WORD heapSize, const char*) {
    GlobalAddAtom("KWTESTMOD INIT");
    return LocalInit(dataSegment, 0, heapSize);
}

int Wep(int exitType) {
    GlobalAddAtom(exitType == WEP_FREE_DLL ? "KWTESTMOD FREE" : "KWTESTMOD SYSTEM EXIT");
    return 1;
}

int Add(int a, int b) {
    return a + b;
}
int CurrentSegment() {
    return static_cast<int>(ext::CurrentDataSegment());
}

const KwExport kExports[] = {
    {"TESTADD", 5, reinterpret_cast<FARPROC>(&Add)},
    {"CURRENTSEGMENT", 0, reinterpret_cast<FARPROC>(&CurrentSegment)},
};

const ext::StringResource kStrings[] = {{20, "Zeile: %lu"}, {34, "Print Page %u of"}};

const KwModuleDescriptor kDescriptor = {
    kKwModuleAbi, "KWTESTMOD", kExports, std::size(kExports), kStrings, std::size(kStrings), nullptr, 0,
    &LibMain,     &Wep,        1024};

} // namespace

KW_MODULE_EXPORT const KwModuleDescriptor* kw_module_descriptor() {
    return &kDescriptor;
}
