#pragma once
// What the fuzz targets that drive engine windows share: a sandbox with drive C: and WIN.INI,
// made once per process, emptied for every run and removed when the process exits, the start
// of a run with the library loaded, and its end, which aborts when anything was left behind.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "win16/kernel/files.h"
#include "win16/layer.h"
#include "win16/win16.h"

namespace kw::fuzz {

// The sandbox goes when the run ends: its name is kept where the exit handler still finds it
// after the static strings are gone.
inline char gSandboxRoot[4096];

inline void RemoveSandbox() {
    std::error_code ec;
    if (gSandboxRoot[0]) std::filesystem::remove_all(gSandboxRoot, ec);
}

// Drive C: as every run starts on it: the Windows folders, TEMP, SPOOL and WIN.INI, nothing else.
inline void FillDriveC(const std::string& c) {
    for (const char* sub : {"/WINDOWS/SYSTEM", "/TEMP", "/SPOOL"}) std::filesystem::create_directories(c + sub);
    std::ofstream(c + "/WINDOWS/WIN.INI", std::ios::binary)
        << "[windows]\r\ndevice=Test Printer,KWPRN,LPT1:\r\n\r\n[intl]\r\nsDecimal=,\r\n";
}

inline const std::string& Sandbox() {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "kw-fuzz-XXXXXX").string();
        if (pattern.size() >= sizeof gSandboxRoot || !mkdtemp(pattern.data())) std::abort();
        std::memcpy(gSandboxRoot, pattern.c_str(), pattern.size() + 1);
        std::atexit(RemoveSandbox);
        return pattern + "/C";
    }();
    return folder;
}

// The files one run wrote are gone for the next: a document a run saves and the next loads again
// would grow run by run, and a run would no longer replay alone as it ran in the process.
inline void ResetDriveC() {
    std::error_code ec;
    std::filesystem::remove_all(Sandbox(), ec);
    FillDriveC(Sandbox());
}

// A fresh layer on the sandbox with the rich-text library loaded, misuse expected.
inline win16::HINSTANCE BeginRun() {
    win16::ext::ResetLayer();
    win16::ext::SetMisuseExpected(true);
    ResetDriveC();
    win16::ext::MapDrive('C', Sandbox());
    const win16::HINSTANCE library = win16::LoadLibrary("KWRTC60W.DLL");
    if (library < 32) std::abort();
    return library;
}

// The parent of a storm's windows destroys the window that notifies it with `code` (not 0) once
// `after` more such notifications have come.
struct Destroyer {
    uint16_t code = 0;
    int after = 0;
};
inline Destroyer gDestroyer;

inline win16::LRESULT DestroyingParentProc(win16::HWND hwnd, win16::UINT msg, win16::WPARAM wParam,
                                           win16::LPARAM lParam) {
    if (msg == win16::WM_COMMAND && gDestroyer.code && win16::HIWORD(lParam) == gDestroyer.code &&
        gDestroyer.after-- == 0) {
        win16::DestroyWindow(win16::LOWORD(lParam));
        return 0;
    }
    return win16::DefWindowProc(hwnd, msg, wParam, lParam);
}

// A visible top-level window of its own class, with `destroyer` as its rule.
inline win16::HWND MakeParent(const char* className, Destroyer destroyer) {
    gDestroyer = destroyer;
    win16::WNDCLASS wc{};
    wc.lpfnWndProc = DestroyingParentProc;
    wc.lpszClassName = className;
    win16::RegisterClass(&wc);
    return win16::CreateWindow(className, "", win16::WS_OVERLAPPEDWINDOW | win16::WS_VISIBLE, 0, 0, 640, 480, 0,
                               0, 0, nullptr);
}

// Frees the library, closes the desktop and aborts on every leak.
inline void EndRun(win16::HINSTANCE library) {
    win16::FreeLibrary(library);
    win16::ext::CloseDesktop();
    win16::ext::ExitAllModules();
    win16::ext::TakeMisuseReports();
    const std::vector<std::string> leaks = win16::ext::CollectLeaks();
    for (const std::string& what : leaks) std::fprintf(stderr, "leaked: %s\n", what.c_str());
    if (!leaks.empty()) std::abort();
    win16::ext::SetMisuseExpected(false);
}

} // namespace kw::fuzz
