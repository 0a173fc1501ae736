#pragma once
// DOS files over the host file system. Drive letters map to host folders (the test kit maps
// C: into a sandbox); '\' and '/' both separate, names are found without regard to case and
// created as given, and a name that starts with '/' is a host path taken as it is. A relative
// name is taken from the current directory only: nothing searches a PATH.
// Share modes hold between our own handles; compatibility mode counts as deny-none there, as
// all opens come from one task.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "win16/types.h"

namespace win16 {

constexpr UINT OF_READ = 0x0000;
constexpr UINT OF_WRITE = 0x0001;
constexpr UINT OF_READWRITE = 0x0002;
constexpr UINT OF_SHARE_COMPAT = 0x0000;
constexpr UINT OF_SHARE_EXCLUSIVE = 0x0010;
constexpr UINT OF_SHARE_DENY_WRITE = 0x0020;
constexpr UINT OF_SHARE_DENY_READ = 0x0030;
constexpr UINT OF_SHARE_DENY_NONE = 0x0040;
constexpr UINT OF_PARSE = 0x0100;
constexpr UINT OF_DELETE = 0x0200;
constexpr UINT OF_VERIFY = 0x0400;
constexpr UINT OF_CANCEL = 0x0800;
constexpr UINT OF_CREATE = 0x1000;
constexpr UINT OF_PROMPT = 0x2000;
constexpr UINT OF_EXIST = 0x4000;
constexpr UINT OF_REOPEN = 0x8000;

constexpr int16_t kDosFileNotFound = 2;
constexpr int16_t kDosPathNotFound = 3;
constexpr int16_t kDosTooManyOpenFiles = 4;
constexpr int16_t kDosAccessDenied = 5;
constexpr int16_t kDosInvalidHandle = 6;
constexpr int16_t kDosSharingViolation = 0x20;

constexpr int OFS_MAXPATHNAME = 128;

#pragma pack(push, 1)
struct OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    UINT nErrCode;
    BYTE reserved[4];
    char szPathName[OFS_MAXPATHNAME];
};
#pragma pack(pop)
static_assert(sizeof(OFSTRUCT) == 136);

constexpr int READ = 0;
constexpr int WRITE = 1;
constexpr int READ_WRITE = 2;

constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
constexpr UINT SEM_NOGPFAULTERRORBOX = 0x0002;
constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;

constexpr BYTE TF_FORCEDRIVE = 0x80;

// OF_EXIST opens and closes the file and answers a positive value; OF_DELETE answers 1;
// OF_PARSE fills szPathName (upper case, full path) and answers 0. Failures answer -1 with
// nErrCode set. OF_CREATE truncates and always opens for reading and writing.
HFILE OpenFile(const char* name, OFSTRUCT* of, UINT style);
HFILE _lopen(const char* name, int mode);       // mode: READ/WRITE/READ_WRITE | OF_SHARE_*
HFILE _lcreat(const char* name, int attribute); // truncates; attribute 1 makes it read-only
HFILE _lclose(HFILE file);                      // 0, or HFILE_ERROR
// Counts are 16-bit; 0xFFFF is the error answer. A short answer means end of file. Writing
// 0 bytes cuts the file at the current position, as DOS does.
UINT _lread(HFILE file, void* buffer, UINT count);
UINT _lwrite(HFILE file, const void* buffer, UINT count);
LONG _hread(HFILE file, void* buffer, LONG count); // -1 on error
LONG _hwrite(HFILE file, const void* buffer, LONG count);
// origin 0, 1, 2 as SEEK_SET, SEEK_CUR, SEEK_END; -1 on error or before the start.
LONG _llseek(HFILE file, LONG offset, int origin);

// Creates "<temp>\~<prefix>nnnn.TMP" (prefix up to 3 characters, nnnn hexadecimal) exclusively,
// readable and writable by the owner only, when `unique` is 0; otherwise only makes the name.
// Answers the number used, 0 on failure. `buffer` needs 144 bytes.
UINT GetTempFileName(BYTE drive, const char* prefix, UINT unique, char* buffer);
UINT GetWindowsDirectory(char* buffer, UINT size); // length, or the size needed
UINT GetSystemDirectory(char* buffer, UINT size);
UINT SetErrorMode(UINT mode); // the previous mode; it has no other effect

} // namespace win16

namespace win16::ext {

constexpr const char* kWindowsDirectory = "C:\\WINDOWS";
constexpr const char* kSystemDirectory = "C:\\WINDOWS\\SYSTEM";
constexpr const char* kTempDirectory = "C:\\TEMP";

// Drive configuration; cleared by the layer's reset. The current directory starts at "C:\".
void MapDrive(char letter, std::string hostFolder);
std::string DriveFolder(char letter); // "" when not mapped
bool SetDosCurrentDirectory(std::string_view dosFolder);

struct DosPath {
    int16_t error = 0; // DOS error, 0 on success
    std::string full;  // "C:\DIR\NAME.EXT" in upper case, or a host path as given
    std::string host;  // UTF-8, case-resolved against what exists
};
// Maps a DOS name (cp1252) to its host file. Never leaves the drive's folder: ".." above the
// root, unknown drives, wildcards and control characters are refused.
DosPath MapDosPath(std::string_view name);
std::string HostPath(std::string_view dosName); // "" when the name does not map

struct FileCall {
    std::string call; // "_lread", "_lwrite", ...
    HFILE file;
    long requested;
    long result;
};
// Reads from `offset` into the pieces one after another in one call, as a seek and a read per
// piece would, but leaves the file position where it was. Answers the bytes read, short at the end
// of the file, or -1 on error; traced as "ReadAt" with the sum of the counts.
struct ReadPiece {
    void* buffer;
    LONG count;
};
LONG ReadAt(HFILE file, LONG offset, const ReadPiece* pieces, int count);

// Records every read, write and seek while on (cleared on reset).
void TraceFiles(bool on);
std::vector<FileCall> TakeFileTrace();
int OpenFileCount();

} // namespace win16::ext
