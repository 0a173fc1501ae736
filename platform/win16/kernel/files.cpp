/*
 * Serves Win16 file calls from host file descriptors. An open maps the DOS name to a host path,
 * then goes through one routine that checks injected faults, sharing and free handles before it
 * touches the host file, and enters the result in a single table. Later calls look their handle up
 * there, check the access it was opened with and run on the descriptor. The same table holds the
 * trace, the temporary-name counter and the error mode, so a reset clears them together. Dropping
 * a table entry does not close its descriptor, so close and reset do that first.
 */
#include "win16/kernel/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <utility>

#include "win16/faults.h"
#include "win16/kernel/strings.h"
#include "win16/layer.h"

namespace win16 {
namespace {

constexpr HFILE kFirstFile = 5; // 0-4 are the DOS standard handles
constexpr HFILE kLastFile = 254;

// One open handle. `dev` and `ino` identify the host file itself, so sharing checks still match
// when the same file is reached through two different names.
struct OpenedFile {
    int fd = -1;
    std::string full;
    dev_t dev = 0;
    ino_t ino = 0;
    UINT access = 0; // OF_READ, OF_WRITE, OF_READWRITE
    UINT share = 0;
};

// `next` counts through the numbers not yet used and stops at 255; after that, handles come from
// `freed`. It is an int so that it can step past kLastFile.
struct FileTable {
    std::map<HFILE, std::unique_ptr<OpenedFile>> open;
    std::deque<HFILE> freed;
    int next = kFirstFile;
    UINT errorMode = 0;
    uint32_t tempCounter = 0;
    bool tracing = false;
    std::vector<ext::FileCall> trace;
};

// Built on first use, so the hooks below can reach it whatever the order of static initialization.
FileTable& files() {
    static FileTable t;
    return t;
}

void CloseAll() {
    // The descriptors must be closed before the table is replaced, since OpenedFile has no
    // destructor that would do it.
    for (auto& [h, f] : files().open) ::close(f->fd);
    files() = FileTable{};
}

ext::ResetHook resetFiles(ext::ResetOrder::Kernel, CloseAll);

ext::LeakCheck leakFiles([](std::vector<std::string>& leaks) {
    for (auto& [h, f] : files().open)
        leaks.push_back("file handle " + std::to_string(h) + " (" + f->full + ")");
});

void Trace(const char* call, HFILE h, long requested, long result) {
    if (files().tracing) files().trace.push_back({call, h, requested, result});
}

// Anything without a closer DOS code, such as EACCES or EISDIR, becomes access denied.
int16_t ErrnoToDos(int e) {
    switch (e) {
    case ENOENT: return kDosFileNotFound;
    case ENOTDIR: return kDosPathNotFound;
    case EMFILE:
    case ENFILE: return kDosTooManyOpenFiles;
    default: return kDosAccessDenied;
    }
}

bool Reads(UINT access) {
    return access == OF_READ || access == OF_READWRITE;
}
bool Writes(UINT access) {
    return access == OF_WRITE || access == OF_READWRITE;
}

// Whether an open with this share mode keeps others from the given access.
bool Denies(UINT share, UINT access) {
    switch (share) {
    case OF_SHARE_EXCLUSIVE: return true;
    case OF_SHARE_DENY_WRITE: return Writes(access);
    case OF_SHARE_DENY_READ: return Reads(access);
    default: return false; // compatibility mode and deny-none, within one task
    }
}

// Sharing is checked both ways: an earlier open may deny the new access, and the new share mode
// may deny access already held. With a file open for reading under OF_SHARE_DENY_WRITE, a second
// open for writing conflicts even if it asks for OF_SHARE_DENY_NONE.
bool SharingConflict(const std::string& host, UINT access, UINT share) {
    struct stat st {};
    // A file that does not exist yet cannot conflict; the open that follows reports its own error.
    if (::stat(host.c_str(), &st) != 0) return false;
    for (auto& [h, f] : files().open) {
        if (f->dev != st.st_dev || f->ino != st.st_ino) continue;
        if (Denies(f->share, access) || Denies(share, f->access)) return true;
    }
    return false;
}

// Numbers 5 to 254 are each given out once before any is reused, and then the one closed longest
// ago comes first. A stale handle therefore stays invalid for a while instead of quickly naming
// another file.
HFILE NextHandle() {
    FileTable& t = files();
    if (t.next <= kLastFile) return static_cast<HFILE>(t.next++);
    if (t.freed.empty()) return HFILE_ERROR;
    HFILE h = t.freed.front();
    t.freed.pop_front();
    return h;
}

// The pointer belongs to the table and is good only until that handle is closed or the table is
// reset. Callers must handle null, which follows a misuse report.
OpenedFile* Find(HFILE h, const char* call) {
    auto it = files().open.find(h);
    if (it != files().open.end()) return it->second.get();
    ext::ReportMisuse(std::string(call) + ": bad file handle " + std::to_string(h));
    return nullptr;
}

struct OpenRequest {
    bool create = false;
    bool readOnlyFile = false;
    UINT access = OF_READ;
    UINT share = 0;
};

// Opens the mapped file; answers a handle or HFILE_ERROR with `error` set.
HFILE OpenMapped(const ext::DosPath& path, const OpenRequest& req, int16_t& error) {
    const ext::FaultSpec* fault = nullptr;
    // An injected fault comes before any host access, so a failed create leaves an existing file
    // untouched. A fault without a DOS code counts as file not found.
    if (ext::ShouldFail(ext::FaultPoint::FileOpen, ext::FaultContext{path.full, 0}, &fault)) {
        error = fault->dosError ? fault->dosError : kDosFileNotFound;
        return HFILE_ERROR;
    }
    UINT access = req.create ? OF_READWRITE : req.access;
    // This has to precede ::open, because O_TRUNC would already have emptied a file that another
    // handle protects.
    if (SharingConflict(path.host, access, req.share)) {
        error = kDosSharingViolation;
        return HFILE_ERROR;
    }
    // Checked before the open for the same reason, and so that NextHandle below cannot run out
    // while a new descriptor is waiting for a number.
    if (files().next > kLastFile && files().freed.empty()) {
        error = kDosTooManyOpenFiles;
        return HFILE_ERROR;
    }
    int flags = O_CLOEXEC | (access == OF_READ ? O_RDONLY : access == OF_WRITE ? O_WRONLY : O_RDWR);
    if (req.create) flags |= O_CREAT | O_TRUNC;
    // The mode applies only when the file is created. With 0444 the new descriptor can still
    // write; later opens for writing are the ones refused.
    int fd = ::open(path.host.c_str(), flags, req.readOnlyFile ? 0444 : 0666);
    if (fd < 0) {
        error = ErrnoToDos(errno);
        // O_CREAT supplies a missing last name, so ENOENT on a create points to the folder.
        if (error == kDosFileNotFound && req.create) error = kDosPathNotFound;
        if (error == kDosFileNotFound) {
            // A missing folder on the way is "path not found".
            std::string folder = path.host.substr(0, path.host.rfind('/'));
            struct stat st {};
            if (!folder.empty() && ::stat(folder.c_str(), &st) != 0) error = kDosPathNotFound;
        }
        return HFILE_ERROR;
    }
    struct stat st {};
    ::fstat(fd, &st);
    // The host lets a directory be opened for reading, so it is turned away here, before it gets a
    // handle.
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        error = kDosAccessDenied;
        return HFILE_ERROR;
    }
    HFILE h = NextHandle();
    auto f = std::make_unique<OpenedFile>();
    f->fd = fd;
    f->full = path.full;
    f->dev = st.st_dev;
    f->ino = st.st_ino;
    f->access = access;
    f->share = req.share;
    files().open.emplace(h, std::move(f));
    return h;
}

HFILE Close(HFILE h) {
    // Looks the handle up itself rather than through Find, because it needs the iterator for the
    // erase.
    auto it = files().open.find(h);
    if (it == files().open.end()) {
        ext::ReportMisuse("_lclose: bad file handle " + std::to_string(h));
        return HFILE_ERROR;
    }
    ::close(it->second->fd);
    files().open.erase(it);
    files().freed.push_back(h);
    return 0;
}

// The first failing call gets `shortAfter` bytes through, every later one none.
long ShortCount(ext::FaultPoint point, const ext::FaultSpec& fault, long count) {
    // With shortAfter 100 and calls of 512 bytes, the first faulted call moves 100 bytes and the
    // next moves 0. A shortAfter of 600 leaves a 512-byte call whole.
    long allowed = ext::FaultsFired(point) == 1 ? static_cast<long>(fault.shortAfter) : 0;
    return allowed < count ? allowed : count;
}

long ReadBytes(HFILE h, void* buffer, long count, const char* call) {
    OpenedFile* f = Find(h, call);
    // A null buffer is accepted only with a count of 0. The access test uses the mode stored at
    // open, so a write-only handle fails here without a host call.
    if (!f || !Reads(f->access) || count < 0 || (count && !buffer)) return -1;
    const ext::FaultSpec* fault = nullptr;
    if (ext::ShouldFail(ext::FaultPoint::FileRead, ext::FaultContext{f->full, static_cast<uint32_t>(count)},
                        &fault)) {
        // A fault with a DOS code fails the whole call; one without only shortens the count, and
        // the loop below then reads real data up to that point.
        if (fault->dosError) return -1;
        count = ShortCount(ext::FaultPoint::FileRead, *fault, count); // the file ends early
    }
    long done = 0;
    // The host may return fewer bytes than asked before the end of the file, so reading goes on
    // until the count is met or a read gives 0. An interrupted read is repeated from the same
    // place.
    while (done < count) {
        ssize_t n = ::read(f->fd, static_cast<char*>(buffer) + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += n;
    }
    return done;
}

long WriteBytes(HFILE h, const void* buffer, long count, const char* call) {
    OpenedFile* f = Find(h, call);
    if (!f || !Writes(f->access) || count < 0 || (count && !buffer)) return -1;
    const ext::FaultSpec* fault = nullptr;
    if (ext::ShouldFail(ext::FaultPoint::FileWrite, ext::FaultContext{f->full, static_cast<uint32_t>(count)},
                        &fault)) {
        if (fault->dosError) return -1;
        count = ShortCount(ext::FaultPoint::FileWrite, *fault, count); // the disk fills up
    }
    long done = 0;
    while (done < count) {
        ssize_t n =
            ::write(f->fd, static_cast<const char*>(buffer) + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        // Unlike a read error, a failed write ends the loop and the bytes written so far are the
        // answer, so a full disk shows up as a short count.
        if (n <= 0) break;
        done += n;
    }
    return done;
}

// Folds the long results used internally into the 16-bit answer: -1 becomes 0xFFFF, 512 stays 512.
UINT Word(long n) {
    return n < 0 ? 0xFFFF : static_cast<UINT>(n);
}

} // namespace

HFILE OpenFile(const char* name, OFSTRUCT* of, UINT style) {
    ext::AssertLayerThread();
    OFSTRUCT scratch{};
    if (!of) of = &scratch;
    // For OF_REOPEN the name comes from the caller's structure, so it must be copied before
    // szPathName is overwritten below. strnlen keeps the copy inside the array even when no NUL is
    // there.
    std::string given = (style & OF_REOPEN)
                            ? std::string(of->szPathName, strnlen(of->szPathName, OFS_MAXPATHNAME))
                            : std::string(name ? name : "");
    of->cBytes = sizeof(OFSTRUCT);
    of->fFixedDisk = 1;
    of->nErrCode = 0;
    auto fail = [of](int16_t error) {
        of->nErrCode = static_cast<UINT>(error);
        return HFILE_ERROR;
    };
    ext::DosPath path = ext::MapDosPath(given);
    if (path.error) return fail(path.error);
    // szPathName holds 127 characters and the NUL, so a longer path is refused rather than cut to
    // a different name.
    if (path.full.size() >= OFS_MAXPATHNAME) return fail(kDosPathNotFound);
    ext::CopyBounded(path.full, of->szPathName, OFS_MAXPATHNAME);
    // The order of these tests sets the precedence: OF_PARSE wins over OF_DELETE, and both return
    // before anything is opened.
    if (style & OF_PARSE) return 0;
    if (style & OF_DELETE) {
        const ext::FaultSpec* fault = nullptr;
        if (ext::ShouldFail(ext::FaultPoint::FileOpen, ext::FaultContext{path.full, 0}, &fault))
            return fail(fault->dosError ? fault->dosError : kDosFileNotFound);
        // Deletion is treated as a write that denies nothing itself, so an open handle blocks it
        // only if its share mode denies writing.
        if (SharingConflict(path.host, OF_WRITE, OF_SHARE_COMPAT)) return fail(kDosSharingViolation);
        struct stat st {};
        if (::stat(path.host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return fail(kDosAccessDenied);
        if (::unlink(path.host.c_str()) != 0) return fail(ErrnoToDos(errno));
        return 1;
    }
    OpenRequest req;
    req.create = (style & OF_CREATE) != 0;
    req.access = style & 0x0003;
    // Two bits can hold 3, which is no access mode.
    if (req.access > OF_READWRITE) return fail(kDosAccessDenied);
    req.share = style & 0x0070;
    // An existence test must not change the file, so it drops OF_CREATE, and with it the
    // truncation, and asks only for reading.
    if (style & OF_EXIST) {
        req.access = OF_READ;
        req.create = false;
    }
    int16_t error = 0;
    HFILE h = OpenMapped(path, req, error);
    if (h == HFILE_ERROR) return fail(error);
    // The number is still returned after the close; it is at least 5, which makes it the positive
    // answer callers test for. It is no longer a usable handle.
    if (style & OF_EXIST) Close(h);
    return h;
}

HFILE _lopen(const char* name, int mode) {
    ext::AssertLayerThread();
    ext::DosPath path = ext::MapDosPath(name ? name : "");
    if (path.error) return HFILE_ERROR;
    OpenRequest req;
    req.access = static_cast<UINT>(mode) & 0x0003;
    req.share = static_cast<UINT>(mode) & 0x0070;
    if (req.access > OF_READWRITE) return HFILE_ERROR;
    int16_t error = 0;
    return OpenMapped(path, req, error);
}

HFILE _lcreat(const char* name, int attribute) {
    ext::AssertLayerThread();
    ext::DosPath path = ext::MapDosPath(name ? name : "");
    if (path.error) return HFILE_ERROR;
    OpenRequest req;
    req.create = true;
    req.readOnlyFile = (attribute & 1) != 0;
    int16_t error = 0;
    return OpenMapped(path, req, error);
}

HFILE _lclose(HFILE file) {
    return Close(file);
}

UINT _lread(HFILE file, void* buffer, UINT count) {
    UINT r = Word(ReadBytes(file, buffer, count, "_lread"));
    Trace("_lread", file, count, r);
    return r;
}

UINT _lwrite(HFILE file, const void* buffer, UINT count) {
    // Zero bytes sets the file's length instead of writing. After a seek to 100, the file is 100
    // bytes long, whether it was longer or shorter before.
    if (count == 0) {
        OpenedFile* f = Find(file, "_lwrite");
        long r = -1;
        if (f && Writes(f->access)) {
            off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
            r = (pos >= 0 && ::ftruncate(f->fd, pos) == 0) ? 0 : -1;
        }
        Trace("_lwrite", file, 0, r);
        return Word(r);
    }
    UINT r = Word(WriteBytes(file, buffer, count, "_lwrite"));
    Trace("_lwrite", file, count, r);
    return r;
}

LONG _hread(HFILE file, void* buffer, LONG count) {
    auto r = static_cast<LONG>(ReadBytes(file, buffer, count, "_hread"));
    Trace("_hread", file, count, r);
    return r;
}

LONG _hwrite(HFILE file, const void* buffer, LONG count) {
    auto r = static_cast<LONG>(WriteBytes(file, buffer, count, "_hwrite"));
    Trace("_hwrite", file, count, r);
    return r;
}

LONG _llseek(HFILE file, LONG offset, int origin) {
    OpenedFile* f = Find(file, "_llseek");
    LONG r = -1;
    if (f && origin >= 0 && origin <= 2) {
        int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
        off_t pos = ::lseek(f->fd, offset, whence);
        if (pos >= 0 && pos <= INT32_MAX) r = static_cast<LONG>(pos);
    }
    Trace("_llseek", file, offset, r);
    return r;
}

// With `unique` given, only the name is built and no file is checked or created. With 0, numbers
// are tried until an exclusive create succeeds.
UINT GetTempFileName(BYTE drive, const char* prefix, UINT unique, char* buffer) {
    ext::AssertLayerThread();
    if (!buffer) return 0;
    std::string folder = ext::kTempDirectory;
    if (drive & TF_FORCEDRIVE) {
        char letter = static_cast<char>(ext::FoldChar(drive & 0x7F));
        if (letter < 'A' || letter > 'Z') return 0;
        // A forced drive gives "D:", and the backslash added below puts the file in that drive's
        // root.
        folder = std::string(1, letter) + ":";
    }
    std::string pre = prefix ? std::string(prefix).substr(0, 3) : std::string();
    for (int attempt = 0; attempt < 0x10000; ++attempt) {
        UINT number = unique;
        if (!unique) {
            // Runs from 1 to 0xFFFF and back to 1, skipping 0 because 0 is the failure answer.
            files().tempCounter = (files().tempCounter % 0xFFFF) + 1;
            number = static_cast<UINT>(files().tempCounter);
        }
        char name[32];
        std::snprintf(name, sizeof name, "~%s%04X.TMP", pre.c_str(), number);
        std::string dos = folder + "\\" + name;
        ext::DosPath path = ext::MapDosPath(dos);
        if (path.error) return 0;
        if (unique) {
            lstrcpy(buffer, path.full.c_str());
            return unique;
        }
        // O_EXCL makes the test for an existing file and the creation one step, so two callers
        // cannot both get the same name.
        int fd = ::open(path.host.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            lstrcpy(buffer, path.full.c_str());
            return number;
        }
        // Only a taken name is worth another number; other errors would repeat on each attempt.
        if (errno != EEXIST) return 0;
    }
    return 0;
}

namespace {
// Answers the length without the NUL on success, or the size needed with it when the buffer is
// missing or too small. For "C:\WINDOWS", size 11 copies and answers 10, while size 10 copies
// nothing and answers 11.
UINT CopyOut(const char* text, char* buffer, UINT size) {
    UINT len = static_cast<UINT>(std::strlen(text));
    if (!buffer || size <= len) return len + 1;
    std::memcpy(buffer, text, len + 1);
    return len;
}
} // namespace

UINT GetWindowsDirectory(char* buffer, UINT size) {
    return CopyOut(ext::kWindowsDirectory, buffer, size);
}
UINT GetSystemDirectory(char* buffer, UINT size) {
    return CopyOut(ext::kSystemDirectory, buffer, size);
}

UINT SetErrorMode(UINT mode) {
    UINT old = files().errorMode;
    files().errorMode = mode;
    return old;
}

} // namespace win16

namespace win16::ext {

LONG ReadAt(HFILE file, LONG offset, const ReadPiece* pieces, int count) {
    constexpr int kMostPieces = 8;
    OpenedFile* f = Find(file, "ReadAt");
    long total = 0;
    bool valid = f && Reads(f->access) && offset >= 0 && count >= 0 && count <= kMostPieces && (pieces || !count);
    iovec io[kMostPieces];
    // One bad piece stops the loop and fails the call before anything is read. Keeping the sum
    // within INT32_MAX lets the answer fit a LONG.
    for (int i = 0; valid && i < count; ++i) {
        valid = pieces[i].count >= 0 && (pieces[i].buffer || !pieces[i].count) && total + pieces[i].count <= INT32_MAX;
        io[i] = iovec{pieces[i].buffer, static_cast<size_t>(valid ? pieces[i].count : 0)};
        total += valid ? pieces[i].count : 0;
    }
    const long asked = total;
    long done = valid ? 0 : -1;
    const ext::FaultSpec* fault = nullptr;
    if (valid && ext::ShouldFail(ext::FaultPoint::FileRead,
                                 ext::FaultContext{f->full, static_cast<uint32_t>(total)}, &fault)) {
        if (fault->dosError) done = -1;
        total = ShortCount(ext::FaultPoint::FileRead, *fault, total); // the file ends early
    }
    // The pieces past what may be read are cut off.
    int used = 0;
    // Trims the list to `total`, which a fault may have lowered. Pieces of 4 and 10 bytes with a
    // total of 6 become 4 and 2.
    for (long left = total; done == 0 && used < count && left > 0; ++used) {
        if (static_cast<long>(io[used].iov_len) > left) io[used].iov_len = static_cast<size_t>(left);
        left -= static_cast<long>(io[used].iov_len);
    }
    while (done >= 0 && done < total) {
        // A short answer goes on from where it stopped.
        iovec rest[kMostPieces];
        int left = 0;
        size_t skip = static_cast<size_t>(done);
        for (int i = 0; i < used; ++i) {
            // Pieces already filled are passed over and the first unfinished one starts partway
            // in. With pieces of 4 and 10 and 6 bytes done, the next call fills 8 bytes from
            // offset 2 of the second piece.
            if (skip >= io[i].iov_len) {
                skip -= io[i].iov_len;
                continue;
            }
            rest[left++] = iovec{static_cast<char*>(io[i].iov_base) + skip, io[i].iov_len - skip};
            skip = 0;
        }
        // preadv takes its own offset and does not move the descriptor's position, so mixed use
        // with _lread is unaffected.
        const ssize_t n = ::preadv(f->fd, rest, left, static_cast<off_t>(offset) + done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) done = -1;
        if (n <= 0) break;
        done += n;
    }
    Trace("ReadAt", file, asked, done);
    return static_cast<LONG>(done);
}

void TraceFiles(bool on) {
    files().tracing = on;
}
std::vector<FileCall> TakeFileTrace() {
    // Hands over the records and leaves an empty trace; recording stays on or off as it was.
    return std::exchange(files().trace, {});
}
int OpenFileCount() {
    return static_cast<int>(files().open.size());
}

} // namespace win16::ext
