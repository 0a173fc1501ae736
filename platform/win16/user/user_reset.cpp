// One reset for the window manager, in the order its parts depend on each other.
#include <string>
#include <vector>

#include "win16/layer.h"
#include "win16/user/wnd_internal.h"

namespace win16::ext {

void ResetWindows();
void DestroyAllWindows();
void ResetClipboard();
void ResetMenus();
void ResetFocus();
void ResetQueue();
void ResetGeometry();
void ResetMetrics();
void CollectMenuLeaks(std::vector<std::string>& leaks);

void CloseDesktop() {
    DestroyAllWindows();
    ResetClipboard();
}

namespace {

ResetHook reset(ResetOrder::Windows, [] {
    ResetWindows(); // windows first: their destruction still reaches the clipboard and the queue
    ResetClipboard();
    ResetMenus();
    ResetFocus();
    ResetQueue();
    ResetGeometry();
    ResetClasses();
    ResetMetrics();
});

LeakCheck leaks([](std::vector<std::string>& out) { CollectMenuLeaks(out); });

} // namespace
} // namespace win16::ext
