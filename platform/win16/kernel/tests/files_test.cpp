/*
 * Exercises the file calls against a sandbox folder that stands in for drive C. Paths go in as DOS
 * names and are checked both as the normalised upper-case name the caller sees and through the
 * host file behind it. Further tests cover share modes between open handles, short reads and
 * writes, temporary names, and faults armed to strike at a chosen call. File positions, armed
 * faults and the current directory carry over from one statement to the next, so the steps of a
 * test cannot be reordered freely.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "testkit/desktop.h"
#include "win16/faults.h"
#include "win16/kernel/kernel.h"

namespace win16 {
namespace {

using kw::test::MisuseIn;
using Files = kw::test::Desktop;

TEST_F(Files, CreateWriteExistReadParseAndDelete) {
    OFSTRUCT of{};
    HFILE h = OpenFile("c:/temp/Report.Rtf", &of, OF_CREATE | OF_READWRITE);
    ASSERT_NE(h, HFILE_ERROR);
    EXPECT_STREQ(of.szPathName, "C:\\TEMP\\REPORT.RTF");
    EXPECT_EQ(_lwrite(h, "{\\rtf1}", 7), 7u);
    EXPECT_EQ(_lclose(h), 0);
    EXPECT_EQ(readFile("C:\\TEMP\\Report.Rtf"), "{\\rtf1}") << "created under the name as given";

    EXPECT_GT(OpenFile("C:\\TEMP\\REPORT.RTF", &of, OF_EXIST | OF_SHARE_DENY_NONE), 0);
    EXPECT_EQ(ext::OpenFileCount(), 0) << "OF_EXIST closes again";
    h = OpenFile("c:\\temp\\report.rtf", &of, OF_READ | OF_SHARE_DENY_NONE);
    ASSERT_NE(h, HFILE_ERROR);
    char buf[16] = {};
    EXPECT_EQ(_lread(h, buf, sizeof buf), 7u);
    EXPECT_STREQ(buf, "{\\rtf1}");
    EXPECT_EQ(_lwrite(h, "x", 1), 0xFFFFu) << "opened for reading only";
    _lclose(h);

    EXPECT_EQ(OpenFile("\\temp\\..\\TEMP\\.\\report.rtf", &of, OF_PARSE), 0);
    EXPECT_STREQ(of.szPathName, "C:\\TEMP\\REPORT.RTF");
    EXPECT_EQ(OpenFile("C:\\TEMP\\REPORT.RTF", &of, OF_DELETE), 1);
    EXPECT_FALSE(fileExists("C:\\TEMP\\Report.Rtf"));
    EXPECT_EQ(OpenFile("C:\\TEMP\\REPORT.RTF", &of, OF_DELETE), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, 2u);
}

TEST_F(Files, NamesMapIntoTheDriveFolderOnly) {
    // error is the expected DOS error, 0 for a usable name. "\a\b\..\c" shows ".." taking back one
    // folder, while ".." above the root is refused rather than ignored. Either slash separates;
    // two at the start mean a share and are refused, but doubled ones further in count as one. The
    // "\x01" literal is split because the b after it would otherwise be read as a hex digit.
    struct Case {
        const char* name;
        int16_t error;
        const char* full;
    } cases[] = {
        {"C:\\WINDOWS\\win.ini", 0, "C:\\WINDOWS\\WIN.INI"},
        {"c:/windows//WIN.INI", 0, "C:\\WINDOWS\\WIN.INI"},
        {"WINDOWS\\WIN.INI", 0, "C:\\WINDOWS\\WIN.INI"},
        {"\\a\\b\\..\\c", 0, "C:\\A\\C"},
        {"C:\\..\\etc\\passwd", 3, ""},
        {"..", 3, ""},
        {"D:\\FILE.TXT", 3, ""},
        {"1:\\FILE.TXT", 3, ""},
        {"C:\\TEMP\\*.TMP", 3, ""},
        {"C:\\TEMP\\a\x01"
         "b",
         3, ""},
        {"", 2, ""},
        {"/tmp/some host file", 0, "C:\\TMP\\SOME HOST FILE"},
        {"/../etc/passwd", 3, ""},
        {"\\\\SERVER\\SHARE\\FILE.TXT", 3, ""},
        {"//server/share/file.txt", 3, ""},
        {"\\/SERVER\\FILE.TXT", 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ext::DosPath p = ext::MapDosPath(c.name);
        EXPECT_EQ(p.error, c.error);
        if (!c.error) {
            EXPECT_EQ(p.full, c.full);
        }
    }
    // The host path takes the spelling found on disk, WIN.INI here; where nothing exists, the
    // given spelling stays, as with etc/passwd.
    EXPECT_EQ(ext::MapDosPath("c:\\windows\\win.ini").host, sandbox() + "/C/WINDOWS/WIN.INI");
    EXPECT_EQ(ext::MapDosPath("/etc/passwd").host, sandbox() + "/C/etc/passwd") << "a DOS name on drive C";
    EXPECT_EQ(ext::MapDosPath(std::string("C:\\") + std::string(130, 'A')).error, 3);
    // Until now relative names started at the root of C. Changing the current directory makes them
    // start in C:\WINDOWS, and "..\TEMP" climbs out of it.
    ASSERT_TRUE(ext::SetDosCurrentDirectory("C:\\WINDOWS"));
    EXPECT_EQ(ext::MapDosPath("win.ini").full, "C:\\WINDOWS\\WIN.INI");
    EXPECT_EQ(ext::MapDosPath("..\\TEMP").full, "C:\\TEMP");
}

TEST_F(Files, OpenFailuresCarryTheirDosErrors) {
    OFSTRUCT of{};
    // The codes separate the kinds of failure: 2 when the folder exists but the file does not, 3
    // when the path cannot be followed, 5 when the name is a folder. The OFSTRUCT is reused, so
    // each failure has to store its own code.
    struct Case {
        const char* name;
        UINT style;
        UINT error;
    } cases[] = {
        {"C:\\TEMP\\MISSING.TXT", OF_READ, 2},
        {"C:\\NOFOLDER\\X.TXT", OF_READ, 3},
        {"C:\\NOFOLDER\\X.TXT", OF_CREATE, 3},
        {"C:\\TEMP", OF_READ, 5},
        {"C:\\TEMP\\MISSING.TXT", OF_EXIST, 2},
        {"Q:\\X", OF_READ, 3},
        // Host names do not reach the host: a DOS path on drive C, a share refused.
        {"/etc/passwd", OF_EXIST, 3},
        {"/bin/sh", OF_READ, 3},
        {"\\\\HOST\\SHARE\\X.TXT", OF_CREATE, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OpenFile(c.name, &of, c.style), HFILE_ERROR);
        EXPECT_EQ(of.nErrCode, c.error);
    }
    EXPECT_EQ(_lopen("C:\\TEMP\\MISSING.TXT", READ), HFILE_ERROR);
}

TEST_F(Files, ShareModesAreEnforcedBetweenOurHandles) {
    writeFile("C:\\TEMP\\DOC.VLX", "data");
    // Sharing is checked both ways. In the fourth case the first handle's deny-write stops the
    // second's write access; in the fifth the second asks to deny writing while the first already
    // has write access.
    struct Case {
        UINT first, second;
        bool opens;
    } cases[] = {
        {OF_READ | OF_SHARE_DENY_NONE, OF_READWRITE | OF_SHARE_DENY_NONE, true},
        {OF_READ | OF_SHARE_EXCLUSIVE, OF_READ | OF_SHARE_DENY_NONE, false},
        {OF_READ | OF_SHARE_DENY_WRITE, OF_READ | OF_SHARE_DENY_NONE, true},
        {OF_READ | OF_SHARE_DENY_WRITE, OF_WRITE | OF_SHARE_DENY_NONE, false},
        {OF_READWRITE | OF_SHARE_DENY_NONE, OF_READ | OF_SHARE_DENY_WRITE, false},
        {OF_READ | OF_SHARE_DENY_READ, OF_READ | OF_SHARE_DENY_NONE, false},
        {OF_READWRITE | OF_SHARE_DENY_WRITE, OF_CREATE | OF_READWRITE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.first << " then " << c.second);
        OFSTRUCT a{}, b{};
        HFILE h1 = OpenFile("C:\\TEMP\\DOC.VLX", &a, c.first);
        ASSERT_NE(h1, HFILE_ERROR);
        HFILE h2 = OpenFile("c:\\temp\\doc.vlx", &b, c.second);
        EXPECT_EQ(h2 != HFILE_ERROR, c.opens);
        if (h2 != HFILE_ERROR) {
            _lclose(h2);
        } else {
            EXPECT_EQ(b.nErrCode, static_cast<UINT>(kDosSharingViolation));
        }
        _lclose(h1);
    }
    OFSTRUCT of{};
    HFILE h = OpenFile("C:\\TEMP\\DOC.VLX", &of, OF_READ | OF_SHARE_EXCLUSIVE);
    EXPECT_EQ(OpenFile("C:\\TEMP\\DOC.VLX", &of, OF_DELETE), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, static_cast<UINT>(kDosSharingViolation));
    // Looks back at the last table case too: had its OF_CREATE emptied the file before the share
    // check, "data" would be gone.
    EXPECT_EQ(readFile("C:\\TEMP\\DOC.VLX"), "data") << "a refused create does not truncate";
    _lclose(h);
}

TEST_F(Files, ReadsComeShortAtTheEndAndEveryCallIsTraced) {
    // One byte more than the buffer, so the loop reads 4096, 1 and 0 bytes. The empty read that
    // ends the loop belongs in the trace as well.
    writeFile("C:\\TEMP\\BIG.RTF", std::string(4097, 'x'));
    HFILE h = _lopen("C:\\TEMP\\BIG.RTF", READ);
    ASSERT_NE(h, HFILE_ERROR);
    ext::TraceFiles(true);
    char buf[4096];
    while (_lread(h, buf, sizeof buf) != 0) {
    }
    auto trace = ext::TakeFileTrace();
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_EQ(trace[0].result, 4096);
    EXPECT_EQ(trace[1].result, 1);
    EXPECT_EQ(trace[2].result, 0);
    EXPECT_EQ(_llseek(h, 0, 2), 4097);
    // 4097 - 5000 lies before the start and is refused. The next seek is absolute, and from offset
    // 10 the file has 4097 - 10 = 4087 bytes left.
    EXPECT_EQ(_llseek(h, -5000, 1), -1);
    EXPECT_EQ(_llseek(h, 10, 0), 10);
    EXPECT_EQ(_hread(h, buf, 4096), 4087);
    _lclose(h);
    EXPECT_EQ(MisuseIn([&] { EXPECT_EQ(_lclose(h), HFILE_ERROR); }), 1u);
    EXPECT_EQ(MisuseIn([&] { EXPECT_EQ(_lread(h, buf, 1), 0xFFFFu); }), 1u);
}

// A read at a place fills its pieces in turn, falls short at the end of the file or where a fault
// cuts it, and leaves the position where the last seek put it.
TEST_F(Files, AReadAtAPlaceFillsItsPiecesInTurnAndLeavesThePosition) {
    writeFile("C:\\TEMP\\SWAP.TMP", "0123456789abcdef");
    HFILE h = _lopen("C:\\TEMP\\SWAP.TMP", READ);
    ASSERT_NE(h, HFILE_ERROR);
    ASSERT_EQ(_llseek(h, 3, 0), 3);
    // bytes is what landed in head, a bar, then what landed in body. At offset 12 just four of the
    // 16 bytes remain: "cd" fills head and "ef" goes to body, so the answer is 4 instead of 7.
    struct Case {
        LONG offset;
        LONG head, body;
        LONG answer;
        const char* bytes;
    };
    for (const Case& c : {Case{4, 2, 5, 7, "45|6789a"}, Case{12, 2, 5, 4, "cd|ef"}, Case{16, 2, 5, 0, "|"},
                          Case{0, 0, 3, 3, "|012"}, Case{14, 2, 0, 2, "ef|"}}) {
        char head[8] = {}, body[8] = {};
        const ext::ReadPiece pieces[] = {{head, c.head}, {body, c.body}};
        EXPECT_EQ(ext::ReadAt(h, c.offset, pieces, 2), c.answer) << c.offset;
        EXPECT_EQ(std::string(head) + "|" + body, c.bytes) << c.offset;
    }
    char buf[4] = {};
    EXPECT_EQ(_lread(h, buf, 3), 3u);
    EXPECT_STREQ(buf, "345") << "the position is the seek's";

    char head[2], body[8] = {};
    const ext::ReadPiece pieces[] = {{head, 2}, {body, 8}};
    // The cut after 5 bytes falls inside the second piece: 2 go to head and 3 to body, giving
    // "234". The zeroed body supplies the NUL.
    ext::ArmFault(ext::FaultPoint::FileRead, {.nth = 1, .shortAfter = 5});
    EXPECT_EQ(ext::ReadAt(h, 0, pieces, 2), 5);
    EXPECT_STREQ(body, "234");
    ext::ArmFault(ext::FaultPoint::FileRead, {.nth = 1, .dosError = 5});
    EXPECT_EQ(ext::ReadAt(h, 0, pieces, 2), -1);
    // Disarmed so that the failures below come from the arguments, not from a fault left armed.
    ext::DisarmFault(ext::FaultPoint::FileRead);
    EXPECT_EQ(ext::ReadAt(h, -1, pieces, 2), -1);
    const ext::ReadPiece nowhere[] = {{nullptr, 2}};
    EXPECT_EQ(ext::ReadAt(h, 0, nowhere, 1), -1);
    _lclose(h);
    h = _lopen("C:\\TEMP\\SWAP.TMP", WRITE);
    EXPECT_EQ(ext::ReadAt(h, 0, pieces, 2), -1) << "opened for writing only";
    _lclose(h);
    EXPECT_EQ(MisuseIn([&] { EXPECT_EQ(ext::ReadAt(h, 0, pieces, 2), -1); }), 1u);
}

TEST_F(Files, InjectedFaultsShowAsDosResults) {
    HFILE h = _lcreat("C:\\TEMP\\SWAP.TMP", 0);
    ASSERT_NE(h, HFILE_ERROR);
    // The second write stores 3 bytes, then the next fault lets 1 through and nothing after it:
    // "abcdef", "ghi" and "m" make the content checked below.
    ext::ArmFault(ext::FaultPoint::FileWrite, {.nth = 2, .shortAfter = 3});
    EXPECT_EQ(_lwrite(h, "abcdef", 6), 6u);
    EXPECT_EQ(_lwrite(h, "ghijkl", 6), 3u) << "a short write";
    ext::ArmFault(ext::FaultPoint::FileWrite, {.nth = 1, .andAfter = true, .shortAfter = 1});
    EXPECT_EQ(_hwrite(h, "mn", 2), 1) << "the disk fills up";
    EXPECT_EQ(_lwrite(h, "mn", 2), 0u) << "and stays full";
    ext::ArmFault(ext::FaultPoint::FileWrite, {.nth = 1, .dosError = 5});
    EXPECT_EQ(_lwrite(h, "mn", 2), 0xFFFFu);
    ext::DisarmFault(ext::FaultPoint::FileWrite);
    _lclose(h);
    EXPECT_EQ(readFile("C:\\TEMP\\SWAP.TMP"), "abcdefghim");

    h = _lopen("C:\\TEMP\\SWAP.TMP", READ_WRITE);
    char buf[16];
    ext::ArmFault(ext::FaultPoint::FileRead, {.nth = 1, .dosError = 5});
    EXPECT_EQ(_lread(h, buf, 16), 0xFFFFu);
    ext::ArmFault(ext::FaultPoint::FileRead, {.nth = 1, .shortAfter = 2});
    EXPECT_EQ(_lread(h, buf, 16), 2u);
    // A zero-length write sets the end of the file at the current position, so seeking to 4 first
    // leaves "abcd".
    EXPECT_EQ(_llseek(h, 4, 0), 4);
    EXPECT_EQ(_lwrite(h, "", 0), 0u) << "writing nothing cuts the file";
    _lclose(h);
    EXPECT_EQ(readFile("C:\\TEMP\\SWAP.TMP"), "abcd");

    OFSTRUCT of{};
    // The predicate limits the fault to one file and sees the normalised name, so it matches
    // although the open below spells it in lower case.
    ext::ArmFault(ext::FaultPoint::FileOpen,
                  {.predicate = [](const ext::FaultContext& c) { return c.name == "C:\\TEMP\\SWAP.TMP"; },
                   .dosError = kDosSharingViolation});
    EXPECT_NE(OpenFile("C:\\WINDOWS\\WIN.INI", &of, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(OpenFile("c:\\temp\\swap.tmp", &of, OF_READ), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, 0x20u);
}

TEST_F(Files, TempFilesAreNewOwnerOnlyAndDistinct) {
    // Occupies number 1, so the search has to move on to 2. The prefix is cut to three letters,
    // "VXSWAP" giving ~VXS. The next call gets 3 although its prefix differs, so the numbering
    // continues across calls.
    writeFile("C:\\TEMP\\~vxs0001.tmp", "taken");
    char a[144], b[144];
    UINT na = GetTempFileName(0, "VXSWAP", 0, a);
    EXPECT_EQ(GetTempFileName(0, "VX", 0, b), 3u);
    EXPECT_EQ(na, 2u) << "skips a name that exists";
    EXPECT_STREQ(a, "C:\\TEMP\\~VXS0002.TMP");
    EXPECT_STREQ(b, "C:\\TEMP\\~VX0003.TMP");
    struct stat st {};
    ASSERT_EQ(::stat(hostPath(a).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(readFile("C:\\TEMP\\~VXS0001.TMP"), "taken") << "found without regard to case";
    char c[144];
    // A nonzero number goes into the name in hex and no file is made. The last call passes 0
    // again, because creating a file is what must fail once the folder is gone.
    EXPECT_EQ(GetTempFileName(0, "VX", 0x1234, c), 0x1234u);
    EXPECT_STREQ(c, "C:\\TEMP\\~VX1234.TMP");
    EXPECT_FALSE(fileExists(c)) << "a given number only makes the name";
    std::filesystem::remove_all(sandbox() + "/C/TEMP");
    EXPECT_EQ(GetTempFileName(0, "VX", 0, c), 0u);
}

TEST_F(Files, WindowsDirectoryAndErrorMode) {
    char buf[32];
    EXPECT_EQ(GetWindowsDirectory(buf, sizeof buf), 10u);
    EXPECT_STREQ(buf, "C:\\WINDOWS");
    // 10 characters plus the NUL make 11, the size to allocate, whereas success returns the count
    // without the NUL.
    EXPECT_EQ(GetWindowsDirectory(buf, 5), 11u) << "too small: the size needed";
    EXPECT_EQ(SetErrorMode(SEM_FAILCRITICALERRORS), 0u);
    EXPECT_EQ(SetErrorMode(0), SEM_FAILCRITICALERRORS);
}

} // namespace
} // namespace win16
