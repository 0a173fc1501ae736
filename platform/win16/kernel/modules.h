#pragma once
// Modules: our own shared libraries and in-process fakes, each described by one descriptor
// that lists its exports, resources and entry and exit routines. "NAME.DLL" or "name.drv"
// resolves to a registered fake of that base name, else to "<lower-case base>.so" on the
// search path: the folder of the win16 library, the folders in KW_LIBRARY_PATH, the test
// binary's folder. Names with a folder or drive are refused: nothing is loaded by a path.
#include <cstddef>
#include <cstdint>

#include "win16/kernel/resources.h"
#include "win16/types.h"

extern "C" {

struct KwExport {
    const char* name; // compared without regard to case; may be null for ordinal-only exports
    uint16_t ordinal; // 0 when the export has none
    win16::FARPROC address;
};

constexpr uint32_t kKwModuleAbi = 1;

struct KwModuleDescriptor {
    uint32_t abi;     // kKwModuleAbi
    const char* name; // the module name, as GetModuleHandle finds it ("KWRTC60W")
    const KwExport* exports;
    size_t exportCount;
    const win16::ext::StringResource* strings;
    size_t stringCount;
    const win16::ext::ResourceRecord* resources;
    size_t resourceCount;
    // Runs once on the first load, with the module's data segment current; 0 refuses the load.
    int (*libMain)(win16::HINSTANCE instance, win16::WORD dataSegment, win16::WORD heapSize,
                   const char* cmdLine);
    // Runs on the last free (WEP_FREE_DLL) or when the layer resets (WEP_SYSTEM_EXIT).
    int (*wep)(int exitType);
    win16::WORD heapSize;
};

// The one symbol each of our shared libraries exports for the loader:
//   KW_MODULE_EXPORT const KwModuleDescriptor* kw_module_descriptor();
using KwModuleDescriptorFn = const KwModuleDescriptor* (*)();
}

#define KW_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace win16 {

constexpr int WEP_FREE_DLL = 0;
constexpr int WEP_SYSTEM_EXIT = 1;

// Failure answers are below 32: 2 file not found, 11 not one of our modules, 20 the
// module's start-up refused.
HINSTANCE LoadLibrary(const char* name);
void FreeLibrary(HINSTANCE module);
// By name without regard to case, or by ordinal (MAKEINTRESOURCE(n)); null when absent.
FARPROC GetProcAddress(HINSTANCE module, const char* name);
HMODULE GetModuleHandle(const char* name);
int GetModuleUsage(HINSTANCE module);
// "C:\WINDOWS\SYSTEM\<NAME>.<EXT>", at most size - 1 characters; answers the count copied.
int GetModuleFileName(HINSTANCE module, char* buffer, int size);
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE instance); // the address itself
void FreeProcInstance(FARPROC proc);
DWORD GetVersion(); // Windows 3.10 on DOS 6.22
HTASK GetCurrentTask();
UINT GetFreeSystemResources(UINT type); // percent free, as configured

} // namespace win16

namespace win16::ext {

// A fake module the loader finds by its base name before the search path; a null descriptor
// makes the name missing (LoadLibrary answers 2) though its library exists. Test registrations
// end with the layer's reset; persistent ones (the layer's own drivers) stay.
void RegisterModule(const char* baseName, const KwModuleDescriptor* descriptor, bool persistent = false);
void UnregisterModule(const char* baseName);
const KwModuleDescriptor* ModuleDescriptor(HINSTANCE module);
// An application instance of its own (several may share one descriptor); freed with FreeLibrary.
HINSTANCE NewAppInstance(const char* name, const KwModuleDescriptor* descriptor);
// Runs the exits of every module still loaded and unloads them (the fixture's teardown).
void ExitAllModules();

HTASK NewTask();
void SetCurrentTask(HTASK task);
void SetFreeSystemResources(UINT percent);

} // namespace win16::ext
