#pragma once
// The layer's own machinery, not part of the Windows-like interface: resetting between
// tests, leak checks, misuse diagnostics and the single-thread rule.
#include <functional>
#include <string>
#include <vector>

namespace win16::ext {

// Reset runs in ascending order; each area registers one hook at load time.
enum class ResetOrder : int {
    Testkit = 0,  // hooks, recorders
    Modules = 10, // module exits run while windows and memory still exist
    Windows = 20, // windows, classes, queue, focus, caret, clipboard
    Gdi = 30,     // DCs, objects, fonts, printers
    Kernel = 40,  // files, profiles, atoms, local and global memory
    Clock = 50,
    Faults = 60,
    Handles = 100, // last: every other table is gone
};

struct ResetHook {
    ResetHook(ResetOrder order, std::function<void()> reset);
};

// Leaks are named by the area that owns them ("global block 0x0024 of 16 bytes").
struct LeakCheck {
    LeakCheck(std::function<void(std::vector<std::string>& leaks)> check);
};

void ResetLayer();
std::vector<std::string> CollectLeaks();

// Misuse of the interface (a bad handle, unlocking an unlocked block): recorded, and the
// test kit fails the test with it. The call itself still answers the Windows failure value.
void ReportMisuse(std::string what);
std::vector<std::string> TakeMisuseReports();
// Set while a test expects misuse, so it is counted but not failing.
void SetMisuseExpected(bool expected);
bool MisuseExpected();
size_t MisuseCount();

// The layer is one cooperative task: every entry point runs on the thread that first used it.
#ifdef NDEBUG
inline void AssertLayerThread() {}
#else
void AssertLayerThread();
#endif

} // namespace win16::ext
