/*
 * Loads, counts and unloads modules, each described by a descriptor that comes from the in-process
 * registry or from a shared library found on disk. LoadLibrary normalises the name, reuses a
 * loaded module if it can, and otherwise passes a new one to Attach, which gives it a handle and
 * runs its start-up routine. FreeLibrary and ExitAllModules both end in Unload, which runs the
 * exit routine and closes the library. The load list owns the modules, while the handle table
 * holds plain pointers to them, so both must change together.
 */
#include "win16/kernel/modules.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "win16/faults.h"
#include "win16/handles.h"
#include "win16/kernel/files.h"
#include "win16/kernel/memory.h"
#include "win16/kernel/strings.h"
#include "win16/layer.h"

namespace win16 {
namespace {

constexpr HINSTANCE kFileNotFound = 2;
constexpr HINSTANCE kBadFormat = 11;
constexpr HINSTANCE kInitRefused = 20;

struct Module {
    std::string baseName; // upper case
    std::string fileName; // upper case, with extension
    const KwModuleDescriptor* descriptor = nullptr;
    void* dl = nullptr;
    int usage = 0;
    bool application = false;
};

// A null descriptor is a meaningful entry: LoadLibrary then answers 2 without looking at the disk.
struct Registered {
    const KwModuleDescriptor* descriptor;
    bool persistent;
};

struct ModuleState {
    std::vector<std::pair<HINSTANCE, std::unique_ptr<Module>>> loaded; // load order
    std::map<std::string, Registered> registry;                        // by folded base name
    HTASK task = 0;
    // Only the address is used. Every task handle from NewTask points at this one object, so tasks
    // differ by handle alone.
    int taskObject = 0;
    UINT freeResources = 80;
};

ModuleState& state() {
    static ModuleState s;
    return s;
}

Module* Find(HINSTANCE h) {
    return ext::Lookup<Module>(h, ext::HandleKind::Module);
}

// Takes the module out of the table; its exit routine, if any, is the caller's to run.
std::unique_ptr<Module> Detach(HINSTANCE h) {
    auto& loaded = state().loaded;
    for (auto it = loaded.begin(); it != loaded.end(); ++it) {
        if (it->first != h) continue;
        // Ownership moves out before the erase, which would otherwise destroy the module while the
        // caller still needs its descriptor and library.
        std::unique_ptr<Module> m = std::move(it->second);
        loaded.erase(it);
        ext::FreeHandle(h);
        return m;
    }
    return nullptr;
}

// The module leaves the list and the handle table before its exit routine runs, so that routine
// can no longer find itself by handle or be unloaded a second time. Application instances get no
// exit call, just as Attach gives them no start-up call.
void Unload(HINSTANCE h, int exitType) {
    std::unique_ptr<Module> m = Detach(h);
    if (!m) return;
    if (m->descriptor->wep && !m->application) {
        ext::DataSegmentScope ds(h);
        m->descriptor->wep(exitType);
    }
    // This comes last because the descriptor and the exit routine live inside the library being
    // closed.
    if (m->dl) dlclose(m->dl);
}

ext::ResetHook resetModules(ext::ResetOrder::Modules, [] {
    ext::ExitAllModules();
    auto& reg = state().registry;
    for (auto it = reg.begin(); it != reg.end();) it = it->second.persistent ? std::next(it) : reg.erase(it);
    state().task = 0;
    state().freeResources = 80;
});

// "kwprn.drv" -> base "KWPRN", file "KWPRN.DRV"; false for anything but a plain file name.
bool SplitName(const char* name, std::string& base, std::string& file) {
    // An integer resource name is a small number in a pointer's place, so it has to be turned away
    // before FoldKey reads it as text.
    if (!name || IS_INTRESOURCE(name)) return false;
    std::string n = ext::FoldKey(name);
    if (n.empty() || n.size() > 64) return false;
    size_t dot = n.find('.');
    // Refuses a leading dot, as in ".DLL", and a second dot, as in "A.B.C".
    if (dot == 0 || (dot != std::string::npos && n.find('.', dot + 1) != std::string::npos)) return false;
    for (char c : n)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '$' ||
              c == '.'))
            return false;
    // Without a dot, substr takes the whole name, so "kwprn" gives base "KWPRN" and file
    // "KWPRN.DLL".
    base = n.substr(0, dot);
    file = dot == std::string::npos ? n + ".DLL" : n;
    return true;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::vector<std::string> SearchPath() {
    std::vector<std::string> dirs;
    Dl_info info{};
    // Asks the dynamic linker which binary holds LoadLibrary, which gives the folder of this
    // library wherever it was installed.
    if (dladdr(reinterpret_cast<void*>(&LoadLibrary), &info) && info.dli_fname)
        dirs.push_back(FolderOf(info.dli_fname));
    if (const char* env = std::getenv("KW_LIBRARY_PATH")) {
        std::string all = env;
        size_t pos = 0;
        while (pos <= all.size()) {
            size_t end = all.find(':', pos);
            if (end == std::string::npos) end = all.size();
            // Empty entries are dropped, so "/a::/b" yields just "/a" and "/b".
            if (end > pos) dirs.push_back(all.substr(pos, end - pos));
            pos = end + 1;
        }
    }
    char exe[4096];
    // readlink writes no terminating NUL, so the string below is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) dirs.push_back(FolderOf(std::string(exe, static_cast<size_t>(n))));
    return dirs;
}

// Takes ownership of the module and answers its handle with a usage of 1, 0 when no handle could
// be had, or 20 when start-up refused. A library opened by the caller is closed on both failures.
// The module is listed before libMain runs, so GetModuleHandle and resource lookups already work
// inside start-up.
HINSTANCE Attach(std::unique_ptr<Module> m, const KwModuleDescriptor* d) {
    Module* raw = m.get();
    raw->descriptor = d;
    raw->usage = 1;
    HINSTANCE h = ext::AllocHandle(ext::HandleKind::Module, raw);
    if (!h) {
        if (raw->dl) dlclose(raw->dl);
        return 0;
    }
    state().loaded.emplace_back(h, std::move(m));
    if (d->libMain && !raw->application) {
        int ok;
        {
            // The inner block ends the scope as soon as libMain returns, so the caller's data
            // segment is current again before a refused module is taken down.
            ext::DataSegmentScope ds(h);
            ok = d->libMain(h, h, d->heapSize, "");
        }
        if (!ok) {
            // A refused module is detached without its exit routine, since its start-up never
            // succeeded. The null check covers a libMain that has already freed its own handle.
            std::unique_ptr<Module> gone = Detach(h);
            if (gone && gone->dl) dlclose(gone->dl);
            return kInitRefused;
        }
    }
    return h;
}

} // namespace

HINSTANCE LoadLibrary(const char* name) {
    ext::AssertLayerThread();
    std::string base, file;
    if (!SplitName(name, base, file)) return kFileNotFound;
    const ext::FaultSpec* fault = nullptr;
    // Callers read an answer below 32 as failure, so an injected code passes through only from 1
    // to 31: 5 stays 5, while 0 or 40 becomes 2.
    if (ext::ShouldFail(ext::FaultPoint::LoadLibrary, ext::FaultContext{file, 0}, &fault))
        return static_cast<HINSTANCE>(fault->dosError > 0 && fault->dosError < 32 ? fault->dosError
                                                                                  : kFileNotFound);
    // Only base names are compared, so "KWPRN.DRV" and "KWPRN.DLL" reach the same loaded module. A
    // repeat load raises the count and does not run libMain again. Application instances are
    // skipped, so a library may share a name with one.
    for (auto& [h, m] : state().loaded) {
        if (!m->application && m->baseName == base) {
            ++m->usage;
            return h;
        }
    }
    auto m = std::make_unique<Module>();
    m->baseName = base;
    m->fileName = file;
    auto reg = state().registry.find(base);
    if (reg != state().registry.end()) {
        if (!reg->second.descriptor) return kFileNotFound; // registered as missing
        return Attach(std::move(m), reg->second.descriptor);
    }

    std::string soName;
    for (char c : base) soName += static_cast<char>(ext::Cp1252Lower(static_cast<unsigned char>(c)));
    soName += ".so";
    for (const std::string& dir : SearchPath()) {
        std::string path = dir + "/" + soName;
        if (access(path.c_str(), F_OK) != 0) continue;
        // Kept mapped after the last free: a library may have left hooks in the layer.
        void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        // The first folder that has the file decides the outcome. A file that cannot be opened, or
        // has no usable descriptor, answers 11 and later folders are not tried.
        if (!dl) return kBadFormat;
        auto fn = reinterpret_cast<KwModuleDescriptorFn>(dlsym(dl, "kw_module_descriptor"));
        const KwModuleDescriptor* d = fn ? fn() : nullptr;
        // The version is checked before the other fields are read, as their layout depends on it.
        if (!d || d->abi != kKwModuleAbi) {
            dlclose(dl);
            return kBadFormat;
        }
        m->dl = dl;
        return Attach(std::move(m), d);
    }
    return kFileNotFound;
}

void FreeLibrary(HINSTANCE module) {
    ext::AssertLayerThread();
    Module* m = Find(module);
    if (!m) {
        ext::ReportMisuse("FreeLibrary: bad module handle " + std::to_string(module));
        return;
    }
    if (--m->usage == 0) Unload(module, WEP_FREE_DLL);
}

FARPROC GetProcAddress(HINSTANCE module, const char* name) {
    Module* m = Find(module);
    if (!m || !name) return nullptr;
    // An ordinal has no text to read, so ordinal 7 is shown to the fault check as "#7".
    std::string what = IS_INTRESOURCE(name) ? std::string("#").append(std::to_string(INTRESOURCE_ID(name)))
                                            : std::string(name);
    if (ext::ShouldFail(ext::FaultPoint::GetProcAddress, ext::FaultContext{what, 0})) return nullptr;
    const KwModuleDescriptor* d = m->descriptor;
    for (size_t i = 0; i < d->exportCount; ++i) {
        const KwExport& e = d->exports[i];
        // Ordinal 0 marks an export without one, so asking for ordinal 0 finds nothing. The first
        // match in the table wins.
        bool match = IS_INTRESOURCE(name) ? (e.ordinal != 0 && e.ordinal == INTRESOURCE_ID(name))
                                          : (e.name && ext::FoldEqual(e.name, name));
        if (match) return e.address;
    }
    return nullptr;
}

HMODULE GetModuleHandle(const char* name) {
    std::string base, file;
    if (!SplitName(name, base, file)) return 0;
    // Unlike LoadLibrary, this also finds application instances and leaves the usage count alone.
    // When several share a base name, the earliest loaded is answered.
    for (auto& [h, m] : state().loaded)
        if (m->baseName == base) return h;
    return 0;
}

int GetModuleUsage(HINSTANCE module) {
    Module* m = Find(module);
    return m ? m->usage : 0;
}

int GetModuleFileName(HINSTANCE module, char* buffer, int size) {
    Module* m = Find(module);
    if (!m || !buffer || size <= 0) return 0;
    return ext::CopyBounded(std::string(ext::kSystemDirectory) + "\\" + m->fileName, buffer, size);
}

FARPROC MakeProcInstance(FARPROC proc, HINSTANCE) {
    if (ext::ShouldFail(ext::FaultPoint::MakeProcInstance)) return nullptr;
    return proc;
}

void FreeProcInstance(FARPROC) {}

DWORD GetVersion() {
    // Windows has the major version in the low byte and DOS has it in the high byte, giving 0x0A03
    // in the low word and 0x0616 in the high word.
    return MAKELONG(MAKEWORD(3, 10), MAKEWORD(22, 6));
}

HTASK GetCurrentTask() {
    ModuleState& s = state();
    // The task is made on first use, and made anew if the stored handle no longer names a task.
    if (!s.task || ext::KindOf(s.task) != ext::HandleKind::Task) s.task = ext::NewTask();
    return s.task;
}

UINT GetFreeSystemResources(UINT) {
    return state().freeResources;
}

} // namespace win16

namespace win16::ext {

void RegisterModule(const char* baseName, const KwModuleDescriptor* descriptor, bool persistent) {
    if (!baseName) return;
    // Registering a name again replaces its entry, but a module already loaded keeps the
    // descriptor it was attached with.
    state().registry[FoldKey(baseName)] = Registered{descriptor, persistent};
}

void UnregisterModule(const char* baseName) {
    if (baseName) state().registry.erase(FoldKey(baseName));
}

const KwModuleDescriptor* ModuleDescriptor(HINSTANCE module) {
    Module* m = Find(module);
    return m ? m->descriptor : nullptr;
}

// Each call makes a separate module with its own handle and data segment, even for a repeated
// name. The extension is replaced, so "demo.dll" is recorded as "DEMO.EXE". Answers 0 for a null
// descriptor or a refused name.
HINSTANCE NewAppInstance(const char* name, const KwModuleDescriptor* descriptor) {
    std::string base, file;
    if (!descriptor || !SplitName(name, base, file)) return 0;
    auto m = std::make_unique<Module>();
    m->baseName = base;
    m->fileName = file.substr(0, file.find('.')) + ".EXE";
    m->application = true;
    return Attach(std::move(m), descriptor);
}

// Usage counts are ignored. The last entry is read afresh on each pass because an exit routine may
// itself free other modules and shorten the list.
void ExitAllModules() {
    // Last loaded first, as dependants go before what they use.
    while (!state().loaded.empty()) Unload(state().loaded.back().first, WEP_SYSTEM_EXIT);
}

HTASK NewTask() {
    return AllocHandle(HandleKind::Task, &state().taskObject);
}

void SetCurrentTask(HTASK task) {
    if (KindOf(task) == HandleKind::Task) state().task = task;
}

void SetFreeSystemResources(UINT percent) {
    state().freeResources = percent > 100 ? 100 : percent;
}

} // namespace win16::ext
