#pragma once
// The runtime's side for tests: script objects and calls as the runtime makes them, the
// records it keeps (results, errors, pool accounting, fonts), its hooks, and the sheet host's
// controls. Everything here ends with the layer's reset.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/kwvm60w/kwvm.h"
#include "runtime/kwvm60w/propsheet.h"
#include "win16/kernel/modules.h"

namespace kw::vm {

struct Argument {
    enum class Kind { Int, Long, Number, String, Ref, Object };
    Kind kind = Kind::Long;
    int32_t value = 0;
    std::string text;
    bool null = false;
    VmObject* object = nullptr;
    ValueRecord* ref = nullptr;
};

struct RuntimeError {
    uint16_t number;
    std::string text;
};

// An object of `fields` fields; field 0 holds `window`.
VmObject* NewObject(uint16_t fields, win16::HWND window = 0);
void DestroyObject(VmObject* object);
// The window vm_object_window answers for the object.
void MapObjectWindow(VmObject* object, win16::HWND window);

// The pool script calls run in (made on first use, kept until the reset).
VmPool* ProgramPool();

// A call as the runtime makes one: the context with its pool and group, the object, the
// arguments in declaration order.
CallContext* BeginCall(VmObject* self, bool selfNull, std::vector<Argument> args, bool restricted = false);
struct CallOutcome {
    bool hasValue = false;
    ValueRecord value{};
    std::string text;                  // a string result's text
    bool hasText = false;              // a string result with a text, not the null text
    std::vector<RuntimeError> errors;  // raised during the call
    std::vector<std::string> problems; // argument misuse, texts popped and not released
    int popped = 0;                    // arguments taken
};
// Ends the call: takes over the result text and checks the texts the function popped (unless
// `keepsTexts`: the function holds on to them).
CallOutcome EndCall(CallContext* ctx, bool keepsTexts = false);
// The answer vm_runtime_error gives: 0 stops the script, non-zero goes on.
void SetErrorAnswer(int16_t answer);
std::vector<RuntimeError> Errors(); // all since the reset

// Pool accounting: live blocks and bytes, and the faults seen (double free, a block freed to
// the wrong pool, blocks left in a destroyed pool).
struct PoolStats {
    size_t blocks = 0;
    size_t bytes = 0;
};
PoolStats Stats(VmPool* pool);
PoolStats GroupStats(VmPool* pool, VmGroup* group);
std::vector<std::string> TakePoolProblems();
// At most this many bytes live in all pools together (0: no limit).
void SetPoolBudget(size_t bytes);

int LiveFonts(); // fonts from vm_font_create* not yet deleted

// The file dialog's answer: a DOS path, or nothing for Cancel.
using OpenFileHook = std::function<std::optional<std::string>(const win16::OPENFILENAME&)>;
void SetOpenFileHook(OpenFileHook hook);

// The sheet host. The hook answers a sheet as a user would, from inside its loop; false when
// nothing answers it (the sheet is then reported and cancelled).
using SheetHook = std::function<bool(win16::HWND sheet)>;
void SetSheetHook(SheetHook hook);
int SheetPageCount(win16::HWND sheet);
int SheetCurrentPage(win16::HWND sheet);
// The page's window, made when first selected (0 before).
win16::HWND SheetPage(win16::HWND sheet, int index);
bool SheetPageChanged(win16::HWND sheet, int index);
// As the user's tab click: false when the current page refuses to be left.
bool SheetSelectPage(win16::HWND sheet, int index);
// Apply: false when a page refused; OK: Apply, then the sheet closes; Cancel closes it.
bool SheetApply(win16::HWND sheet);
bool SheetOk(win16::HWND sheet);
void SheetCancel(win16::HWND sheet);
void SheetHelp(win16::HWND sheet);
bool SheetOpen(win16::HWND sheet);
void ServeSheet(win16::HWND sheet);
// Calls of vm_propsheet_page_data and vm_propsheet_page_done, per page window, since the reset.
struct PageProtocol {
    int dataCalls = 0;
    int doneCalls = 0;
};
PageProtocol PageCalls(win16::HWND page);

// The module as the loader sees it, for registering under another name or replacing it.
const KwModuleDescriptor* Descriptor();

} // namespace kw::vm
