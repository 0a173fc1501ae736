// The host's last word on runs that end abnormally. A signal can come in the middle of malloc,
// so the folder is removed with system calls only.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "host.h"

namespace kw::host {
namespace {

const char* volatile gFolder = nullptr;
struct sigaction gPrevious[NSIG]; // what each signal did before, e.g. a sanitizer's report

void Say(const char* text) {
    ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

// Removes what `dir` holds; repeats until a pass finds nothing, as entries removed while the
// folder is read may move the ones not yet seen.
void EmptyFolder(int dir) {
    alignas(dirent64) char buffer[4096];
    for (bool removed = true; removed;) {
        removed = false;
        lseek(dir, 0, SEEK_SET);
        for (ssize_t n; (n = getdents64(dir, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                auto* entry = reinterpret_cast<dirent64*>(buffer + at);
                at += entry->d_reclen;
                const char* name = entry->d_name;
                if (!std::strcmp(name, ".") || !std::strcmp(name, "..")) continue;
                if (entry->d_type == DT_DIR) {
                    const int sub = openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                    if (sub >= 0) {
                        EmptyFolder(sub);
                        close(sub);
                    }
                    removed |= unlinkat(dir, name, AT_REMOVEDIR) == 0;
                } else {
                    removed |= unlinkat(dir, name, 0) == 0;
                }
            }
        }
    }
}

void RemoveFolder() {
    const char* folder = gFolder;
    gFolder = nullptr;
    if (!folder) return;
    const int dir = open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir >= 0) {
        EmptyFolder(dir);
        close(dir);
    }
    rmdir(folder);
}

void OnSignal(int number, siginfo_t* info, void*) {
    RemoveFolder();
    Say("kwhost: ended by signal ");
    char digits[4] = {static_cast<char>('0' + number / 10 % 10), static_cast<char>('0' + number % 10), '\n', 0};
    Say(number < 10 ? digits + 1 : digits);
    sigaction(number, &gPrevious[number], nullptr);
    // A fault comes again when the handler returns, now to what handled it before; a signal
    // that was sent is sent again.
    const bool fault = (number == SIGSEGV || number == SIGBUS || number == SIGFPE || number == SIGILL) &&
                       info && info->si_code > 0;
    if (!fault) raise(number);
}

} // namespace

constexpr int kGuarded[] = {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void InstallExitGuards() {
    for (int number : kGuarded) {
        struct sigaction action {};
        action.sa_sigaction = OnSignal;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(number, &action, &gPrevious[number]);
    }
    // Also the engine's nothrow allocations end here: a document that cannot be held whole is
    // not shown in part.
    std::set_new_handler(OutOfMemory);
}

void RemoveOnExit(const char* folder) {
    gFolder = folder;
}

bool MakeFolderRemovedOnExit(char* pattern) {
    // A signal between the making and the naming would leave the folder behind.
    sigset_t guarded, before;
    sigemptyset(&guarded);
    for (int number : kGuarded) sigaddset(&guarded, number);
    sigprocmask(SIG_BLOCK, &guarded, &before);
    const bool made = mkdtemp(pattern) != nullptr;
    if (made) gFolder = pattern;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return made;
}

void OutOfMemory() {
    RemoveFolder();
    Say("kwhost: out of memory\n");
    _exit(2);
}

} // namespace kw::host
