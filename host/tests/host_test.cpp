// The host program as a person runs it (exit code, message, picture) and its document loading.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "richtext/engine/classes.h"
#include "richtext/engine/engine_messages.h"
#include "testkit/desktop.h"
#include "win16/win16.h"

namespace {

namespace fs = std::filesystem;
using namespace win16;

struct Outcome {
    int code = -1;   // exit code, or -signal
    std::string err; // what it wrote to stderr
};

// Runs kwhost with TMPDIR pointing into `folder`; `memory` limits its address space (bytes).
Outcome RunHost(const std::string& folder, const std::vector<std::string>& args, rlim_t memory = 0,
                int stopAfterSandbox = 0) {
    // The message file lies beside the tmp folder and not in it, so a check that tmp is empty sees
    // just what the host left there.
    const std::string errPath = folder + "/stderr.txt";
    const std::string tmp = folder + "/tmp";
    // This also makes the run folder itself, which callers may have removed before, and accepts
    // one that is left from an earlier run.
    fs::create_directories(tmp);
    const pid_t pid = fork();
    if (pid == 0) {
        // execv takes a null-ended array of mutable pointers. They point into the child's own copy
        // of the arguments, which lasts until the new program replaces it.
        std::vector<char*> argv{const_cast<char*>(KWHOST_PROGRAM)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // The host prints the names of its pictures to stdout on success, and these are dropped.
        // Exit code 127 marks a failure before the host runs, distinct from the 2 that its own
        // errors give.
        if (!freopen(errPath.c_str(), "w", stderr) || !freopen("/dev/null", "w", stdout)) _exit(127);
        // The host asks temp_directory_path for its place, which follows TMPDIR, so its session
        // folder appears inside tmp.
        setenv("TMPDIR", tmp.c_str(), 1);
        if (memory) {
            // Both the soft and the hard limit are set, in the child alone. They survive execv, so
            // the host runs under them while the test program keeps its own.
            const rlimit limit{memory, memory};
            setrlimit(RLIMIT_AS, &limit);
        }
        execv(argv[0], argv.data());
        // Reached only if execv fails. _exit leaves without running the exit handlers and flushing
        // the buffers that the child copied from the test program.
        _exit(127);
    }
    // The wait is bounded: 2000 turns of 5 milliseconds make about 10 seconds. After that the
    // signal is sent even if no folder has appeared, so a host that hangs early cannot hang the
    // test.
    if (stopAfterSandbox) {
        // Once its temporary folder is there, the run is stopped.
        for (int i = 0; i < 2000 && fs::is_empty(tmp); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The child has not been waited for yet, so its process id still belongs to it even if it
        // has already ended.
        kill(pid, stopAfterSandbox);
    }
    int status = 0;
    // The message file is read after this, when the host can write no more to it.
    waitpid(pid, &status, 0);
    Outcome o;
    // The sign tells the two ends apart: a run ended by SIGTERM gives -15, one that returned 2
    // from main gives 2.
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    std::ifstream in(errPath);
    std::ostringstream all;
    all << in.rdbuf();
    o.err = all.str();
    return o;
}

// Width and height of a PNG file; {0, 0} when it is not one.
std::pair<int, int> PngSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[24] = {};
    // A PNG starts with an 8-byte signature, then the length and type of its IHDR chunk, so the
    // width begins at byte 16 and the height at byte 20. A missing file or one shorter than 24
    // bytes fails the read; of the signature only the P is compared.
    if (!in.read(reinterpret_cast<char*>(h), sizeof h) || h[1] != 'P') return {0, 0};
    // PNG numbers have their highest byte first: a width of 820 is stored as 00 00 03 34, which
    // gives 3 * 256 + 52.
    auto be = [&](int at) { return h[at] << 24 | h[at + 1] << 16 | h[at + 2] << 8 | h[at + 3]; };
    return {be(16), be(20)};
}

// Base of the tests that start the real program as a child process. They see it through its exit
// code, its messages and the files it writes, and keep their input and output in the sandbox of
// the desktop.
class HostProgram : public kw::test::Desktop {
protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = sandbox() + "/" + name;
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before its path reaches a host process.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

// Runs a table of command lines, each in a fresh run folder and without an old picture. Every case
// checks the same four things: exit code, stderr, size of the picture, and that no temporary
// folder is left.
TEST_F(HostProgram, EachCaseEndsWithItsExitCodeMessageAndPicture) {
    const std::string doc = Write("doc.txt", "@font Arial 12\nHello {b}world{/}\n");
    // The name is in capitals, so these cases also need the ending to be recognised whatever its
    // case.
    const std::string rtf =
        Write("LETTER.RTF", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Hello {\\b world}\\par}");
    const std::string keys = Write("keys.txt", "key END\ntext !\n");
    const std::string folder = sandbox() + "/a-folder";
    fs::create_directories(folder);
    // 60 MB of text, which the last case loads under an address space limit of 160 MB, so the
    // copies made on the way to the engine cannot all fit.
    const std::string big(60u << 20, 'x');
    const std::string huge = Write("huge.txt", big);
    const std::string out = sandbox() + "/out.png";
    const struct Case {
        const char* what;
        std::vector<std::string> args;
        int code;
        std::string message; // a part of stderr; empty: stderr stays empty
        // Left out, this is {0, 0}, which is also what PngSize returns for a missing file. A
        // failing case therefore demands that no picture was written.
        std::pair<int, int> picture{};
        // Zero means that RunHost sets no limit.
        rlim_t memory = 0;
    } cases[] = {
        {"the default size shows the sample's lines", {"--out", out, doc}, 0, "", {820, 440}},
        {"keys replay", {"--keys", keys, "--out", out, doc}, 0, "", {820, 440}},
        {"an RTF document", {"--keys", keys, "--out", out, rtf}, 0, "", {820, 440}},
        {"an RTF document with its panes", {"--out", out, "--panes", sandbox() + "/panes.png", rtf}, 0, "", {820, 440}},
        {"panes need RTF", {"--out", out, "--panes", sandbox() + "/panes.png", doc}, 2, "--panes needs an RTF document"},
        {"larger than the stand-in's screen", {"--size", "1500x900", "--out", out, doc}, 0, "", {1500, 900}},
        {"taller only", {"--size", "300x1200", "--out", out, doc}, 0, "", {300, 1200}},
        {"a size past the limit", {"--size", "5000x10", "--out", out, doc}, 2, "--size takes"},
        {"a size without its x", {"--size", "500", doc}, 2, "--size takes"},
        {"a folder as the document", {"--out", out, folder}, 2, folder + " is a folder, not a file"},
        {"a folder as the key script", {"--keys", folder, "--out", out, doc}, 2, " is a folder, not a file"},
        {"a missing document", {"--out", out, sandbox() + "/none.txt"}, 2, "cannot read "},
        {"an unknown option", {"--colour", doc}, 2, "unknown option --colour"},
        {"no document", {}, 2, "usage: kwhost"},
        {"two documents", {doc, doc}, 2, "one document only"},
        {"a control", {"--control", "--keys", keys, "--out", out, rtf}, 0, "", {820, 440}},
        {"a control loads only RTF", {"--control", "--out", out, doc}, 2, "--control loads an RTF document"},
        {"an RTF copy without a control", {"--rtf-out", sandbox() + "/o.rtf", doc}, 2, "--rtf-out needs --control"},
        {"a script without a control",
         {"--script", sandbox() + "/calls.txt", doc},
         2,
         "--script needs --control"},
        {"a preview without its picture's name", {"--out", out, doc, "--preview"}, 2, "--preview takes"},
        {"a click on Bold without a script", {"--control", "--bold", "--out", out, rtf}, 2, "--bold needs --control and --script"},
        {"saved files without a control", {"--saved", sandbox(), "--out", out, doc}, 2, "--saved needs --control"},
#ifndef __SANITIZE_ADDRESS__
        // The sanitizers' allocator needs terabytes of address space for itself and ends a
        // run that exhausts memory its own way: the case holds for the program as shipped.
        {"out of memory", {"--out", out, huge}, 2, "kwhost: out of memory", {}, 160u << 20},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a picture left by the previous case could pass for one that this case
        // should have written, or spoil a case that expects none.
        fs::remove(out);
        const std::string run = sandbox() + "/run";
        // Removing the whole run folder starts the case with an empty tmp, so a leftover of an
        // earlier case is not counted against this one.
        fs::remove_all(run);
        const Outcome o = RunHost(run, c.args, c.memory);
        EXPECT_EQ(o.code, c.code);
        if (c.message.empty()) {
            EXPECT_EQ(o.err, "");
        } else {
            EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
            // The first newline must be the last byte of the output, so the message is exactly one
            // line and ends properly.
            EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line: " << o.err;
        }
        EXPECT_EQ(PngSize(out), c.picture);
        EXPECT_TRUE(fs::is_empty(run + "/tmp")) << "the temporary folder is removed";
    }
}

TEST_F(HostProgram, APreviewIsWrittenBesideThePictureAndClosedAgain) {
    const std::string doc = Write("doc.txt", "@font Arial 12\nHello {b}world{/}\n");
    const std::string out = sandbox() + "/out.png", preview = sandbox() + "/preview.png";
    const Outcome o = RunHost(sandbox() + "/run", {"--size", "600x400", "--out", out, "--preview", preview, doc});
    EXPECT_EQ(o.code, 0) << o.err;
    // Both pictures are taken of the frame, so the preview has the size asked for too, whatever
    // the size of the page it shows.
    EXPECT_EQ(PngSize(out), (std::pair<int, int>{600, 400}));
    EXPECT_EQ(PngSize(preview), (std::pair<int, int>{600, 400}));
}

// The script's file mixes two kinds of line, calls with their results and events. The test
// separates them, then holds the calls to an exact list and the events to being present.
TEST_F(HostProgram, TheControlsScriptWritesEachCallWithItsResult) {
    const std::string rtf = Write("letter.rtf", "{\\rtf1\\ansi Hello world\\par}");
    const std::string calls = sandbox() + "/calls.txt";
    const Outcome o =
        RunHost(sandbox() + "/run", {"--control", "--script", calls, "--out", sandbox() + "/c.png", rtf});
    EXPECT_EQ(o.code, 0) << o.err;
    std::ifstream in(calls);
    std::vector<std::string> lines, events;
    for (std::string line; std::getline(in, line);) {
        // rfind from position 0 asks whether the line starts with the word. The name then runs
        // from character 6 to the next blank: in "event RTCN_CLICKED ..." the blank is at 18, so
        // 12 characters are taken. With no further blank the rest of the line is the name.
        if (line.rfind("event ", 0) == 0)
            events.push_back(line.substr(6, line.find(' ', 6) - 6));
        else
            lines.push_back(line.substr(0, line.find(" = ")));
    }
    // Only the part before " = " is compared, so this fixes which calls are made and in what
    // order, and leaves their results open.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"rtcInsertDocument(\"C:\\DOCUMENT.RTF\", 1)", "rtcLineCount()",
                                        "rtcSelectText(1, 1, 1, 5)", "rtcSelectedText()",
                                        "rtcReplaceText(\"Hello\")", "rtcPosition(line, column)"}));
    // Events are looked up by name alone. Their number and order may vary with the focus and mouse
    // messages without failing the test.
    for (const char* event : {"RTCN_GETFOCUS", "RTCN_MODIFIED", "RTCN_MOUSEDOWN", "RTCN_CLICKED"})
        EXPECT_NE(std::find(events.begin(), events.end(), event), events.end()) << event;
    EXPECT_EQ(PngSize(sandbox() + "/c.png"), (std::pair<int, int>{820, 440}));
}

TEST_F(HostProgram, PdfPrintsTheDocumentAndCopiesTheJobsPdf) {
    // The \page between the two paragraphs forces the break, so the number of pages does not
    // depend on the size of the paper or the fonts.
    const std::string rtf = Write("pages.rtf", "{\\rtf1\\ansi One\\par\\page Two\\par}");
    const std::string pdf = sandbox() + "/pages.pdf";
    const Outcome o = RunHost(sandbox() + "/run", {"--out", sandbox() + "/p.png", "--pdf", pdf, rtf});
    ASSERT_EQ(o.code, 0) << o.err;
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
    // "/Type /Page" is also the beginning of "/Type /Pages", the node that lists the pages.
    // Comparing 12 characters leaves those nodes out: one such node and two pages give three hits
    // and a count of 2. The count relies on the PDF writing these words uncompressed and with one
    // blank between them.
    size_t pages = 0;
    for (size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
        pages += bytes.compare(at, 12, "/Type /Pages") != 0;
    EXPECT_EQ(pages, 2u) << "the page break starts a second page";
    EXPECT_TRUE(fs::is_empty(sandbox() + "/run/tmp")) << "the temporary folder is removed";
    // The option loop finds no value after --pdf and ends the run there, before the missing
    // document is noticed.
    const Outcome missing = RunHost(sandbox() + "/run", {"--out", sandbox() + "/p.png", "--pdf"});
    EXPECT_EQ(missing.code, 2);
}

TEST_F(HostProgram, TheControlSavesPreviewsAndPrintsThroughItsScriptFunctions) {
    // Three pages, while the host prints "1-2": a print that ignored the range would give a third
    // page and fail the count at the end.
    const std::string rtf = Write("pages.rtf", "{\\rtf1\\ansi One\\par\\page Two\\par\\page Three\\par}");
    const std::string calls = sandbox() + "/calls.txt", pdf = sandbox() + "/pages.pdf";
    const std::string picture = sandbox() + "/c.png", preview = sandbox() + "/preview.png";
    // The saved files go straight into the sandbox as saved.rtf and saved.txt, names that the
    // test's own files must not use.
    const Outcome o = RunHost(sandbox() + "/run", {"--control", "--script", calls, "--saved", sandbox(), "--preview",
                                                   preview, "--pdf", pdf, "--out", picture, rtf});
    ASSERT_EQ(o.code, 0) << o.err;
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string savedRtf = read(sandbox() + "/saved.rtf"), savedText = read(sandbox() + "/saved.txt");
    EXPECT_EQ(savedRtf.rfind("{\\rtf", 0), 0u) << savedRtf;
    EXPECT_NE(savedRtf.find("Three"), std::string::npos);
    EXPECT_NE(savedText.find("Three"), std::string::npos) << savedText;
    // The two saves differ in their last argument, 1 for RTF and 0 for text. The text file must
    // hold the words without any RTF control words.
    EXPECT_EQ(savedText.find("\\rtf"), std::string::npos) << savedText;
    EXPECT_EQ(PngSize(preview), (std::pair<int, int>{820, 440}));
    // The sizes are equal, so only the bytes can show that the preview was open when its picture
    // was taken.
    EXPECT_NE(read(preview), read(picture)) << "the preview shows the page, not the editor";
    const std::string log = read(calls);
    // Each entry includes its line ends, so a result must match to its last digit. The third one
    // spans two lines and so also demands that nothing, not even an event, is logged between
    // opening the preview and asking for it.
    for (const char* line : {"rtcSaveDocument(\"C:\\saved.rtf\", 1) = 1\n", "rtcSaveDocument(\"C:\\saved.txt\", 0) = 1\n",
                             "rtcPreview(1) = 1\nrtcIsPreview() = 1\n", "rtcPreview(0) = 1\n",
                             "rtcPrint(1, \"1-2\", 1, 0) = 1\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    const std::string bytes = read(pdf);
    EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
    size_t pages = 0;
    for (size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
        pages += bytes.compare(at, 12, "/Type /Pages") != 0;
    EXPECT_EQ(pages, 2u) << "pages 1 and 2 of three";
}

TEST_F(HostProgram, TheControlWritesItsDocumentAsRtf) {
    const std::string rtf = Write("letter.rtf", "{\\rtf1\\ansi Hello world\\par}");
    const std::string out = sandbox() + "/out.rtf";
    const Outcome o = RunHost(sandbox() + "/run", {"--control", "--script", sandbox() + "/calls.txt", "--rtf-out", out,
                                                   "--out", sandbox() + "/c.png", rtf});
    EXPECT_EQ(o.code, 0) << o.err;
    std::ifstream in(out, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file has to begin with the RTF group itself, with nothing written in front of it.
    EXPECT_EQ(written.rfind("{\\rtf", 0), 0u) << written;
    EXPECT_NE(written.find("Hello"), std::string::npos) << "the script's text is in the document";
    // The string was built from the raw bytes, so it keeps whatever follows a NUL and this search
    // covers the whole file. RTF is plain text, and a terminator of a memory block must not end up
    // in it.
    EXPECT_EQ(written.find('\0'), std::string::npos);
}

TEST_F(HostProgram, TheDialogsStepPicturesBothDialogsAndTheDocumentTakesTheTabAndTheSize) {
    const std::string rtf = Write("letter.rtf", "{\\rtf1\\ansi Hello world\\par Second line\\par}");
    const std::string out = sandbox() + "/out.rtf", calls = sandbox() + "/calls.txt";
    // --dialogs is refused without --control and --script, so both are given. The script's file is
    // also where the results of the dialogs are logged.
    const Outcome o = RunHost(sandbox() + "/run", {"--control", "--script", calls, "--dialogs", sandbox(), "--rtf-out",
                                                   out, "--out", sandbox() + "/c.png", rtf});
    ASSERT_EQ(o.code, 0) << o.err;
    // file_size throws when the file does not exist, so a picture that is missing fails the test
    // as surely as an empty one.
    for (const char* picture : {"/paragraph.png", "/font.png"})
        EXPECT_GT(std::filesystem::file_size(sandbox() + picture), 0u) << picture;
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string log = read(calls), written = read(out);
    EXPECT_NE(log.find("PARAGRAPHDIALOGBOX(engine) = 1"), std::string::npos) << log;
    // The same size appears in two units: 14 points are 56 quarter points in the log and 28 half
    // points, \fs28, in the RTF below.
    EXPECT_NE(log.find("= 1, size 56 quarter points; VXM_SETFONT = 1"), std::string::npos) << log;
    // A twip is 1/1440 inch, so the tab stop at 2.5 inches is written as 2.5 * 1440 = 3600.
    EXPECT_NE(written.find("\\tx3600"), std::string::npos) << "2,5 inches in twips\n" << written;
    EXPECT_NE(written.find("\\fs28"), std::string::npos) << written;
}

// Follows the formatting from the logged calls to the RTF that the control writes, prints with it,
// and ends with a run in which the option is refused.
TEST_F(HostProgram, TheFormatStepMakesTheFirstLineBoldCentredAndRedAndCopiesItIntoTheFooter) {
    const std::string rtf = Write("letter.rtf", "{\\rtf1\\ansi Hello world\\par Second line\\par}");
    const std::string out = sandbox() + "/out.rtf", calls = sandbox() + "/calls.txt", pdf = sandbox() + "/c.pdf";
    const Outcome o = RunHost(sandbox() + "/run", {"--control", "--script", calls, "--format", "--rtf-out", out,
                                                   "--pdf", pdf, "--out", sandbox() + "/c.png", rtf});
    ASSERT_EQ(o.code, 0) << o.err;
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string log = read(calls), written = read(out);
    // The newline added to each entry fixes the whole result; without it, a result of 1 would also
    // match 11 or 1500. Colours are numbers with red in the lowest byte: 255 is pure red, and
    // 15137535 is red 255, green 250, blue 230. The left margin of 1.5 reads back as 1500, in
    // thousandths.
    for (const char* line : {"rtcSetTextStyle(1, 0, 0, 0, 0, 0) = 1", "rtcSetAlignment(1) = 1",
                             "rtcSetTextColor(255) = 1", "rtcGetAlignment() = 1", "rtcGetText(0) = 1",
                             "rtcPasteRTF(text, 2) = 11", "rtc_attrBackColorSet(15137535) = 0",
                             "rtc_attrMarginLeftGet() = 1500", "rtcFind(\"Hello\", 1, 0, 0, 0) = 5"})
        EXPECT_NE(log.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << log;
    EXPECT_NE(log.find("rtcCopyRTF(1) = \"{\\rtf"), std::string::npos) << log;
    // \qc centres the paragraph, \b makes the run bold and \cf5 names its colour by its place in
    // the colour table. The place alone does not say which colour it is, so the next check looks
    // for pure red in the document.
    EXPECT_NE(written.find("\\pard\\qc{\\b\\f0\\fs20\\cf5\\up0\\dn0 Hello world}"), std::string::npos) << written;
    EXPECT_NE(written.find("\\red255\\green0\\blue0"), std::string::npos) << written;
    EXPECT_EQ(read(pdf).rfind("%PDF-", 0), 0u);
    // The run folder is used again; RunHost opens the message file for writing from its start, so
    // nothing of the first run remains in it.
    const Outcome alone = RunHost(sandbox() + "/run", {"--control", "--format", "--out", sandbox() + "/c.png", rtf});
    EXPECT_EQ(alone.code, 2);
    EXPECT_NE(alone.err.find("--format needs --control and --script"), std::string::npos) << alone.err;
}

TEST_F(HostProgram, TheBoldStepClicksTheIconBarsBoldPartOnTheFirstWordOfTheCaretsLine) {
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // The keys leave the caret on the second line; no bold font is in the table before the click.
    const std::string keys = Write("keys.txt", "key DOWN\nkey END\n");
    // The text names a font but no size. The RTF default is 24 half points, which is why the runs
    // expected at the end carry \fs24.
    const std::string rtf =
        Write("letter.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Hello world\\par Second line\\par}");
    const std::string calls = sandbox() + "/calls.txt", out = sandbox() + "/out.rtf";
    // The log is written only when --script names a file, and --bold is refused without one.
    const Outcome o = RunHost(sandbox() + "/run", {"--control", "--script", calls, "--bold", "--keys", keys, "--rtf-out",
                                                   out, "--out", sandbox() + "/c.png", rtf});
    ASSERT_EQ(o.code, 0) << o.err;
    const std::string log = read(calls), written = read(out);
    // One search for all six lines proves their order and that nothing comes between them. The
    // word is selected with the blank after it, 6 letters and 1 blank, hence the 7; before the
    // click both the text and the button report that bold is off.
    const size_t steps = log.find("rtcPosition(line, column) = 0, line 2\nrtcSelectText(2, 1, 0, 0) = 1\n"
                                  "rtcSelectTextWord() = 7\nrtcSelectedText() = \"Second \"\n"
                                  "rtcGetText(0) = 0\nBTM_ISDOWN(Bold) = 0\n");
    ASSERT_NE(steps, std::string::npos) << log;
    // Each search starts where the last one ended, so the log must show the state before, then the
    // click, then the state after. The point clicked depends on the layout and is not compared.
    const size_t click = log.find("click on the icon bar's Bold part at ", steps);
    ASSERT_NE(click, std::string::npos) << log;
    EXPECT_NE(log.find("rtcGetText(0) = 1\nBTM_ISDOWN(Bold) = 1\n", click), std::string::npos) << log;
    EXPECT_EQ(log.find("RTCN_ERROR"), std::string::npos) << log;
    // The blank belongs to the bold run because it was part of the selection, and "line" stays
    // plain in the same font and size. This shows that the click changed the selected word alone.
    EXPECT_NE(written.find("{\\b\\f1\\fs24\\cf0\\up0\\dn0 Second }{\\f1\\fs24\\cf0\\up0\\dn0 line}"), std::string::npos)
        << written;
}

// Stops the host while it works and checks that its folder goes all the same. A signal does not
// unwind the stack, so the destructor of Sandbox cannot do this; the guards installed at the start
// of main have to.
TEST_F(HostProgram, AStoppedRunRemovesItsTemporaryFolder) {
    std::string text;
    // 200000 lines of 57 bytes are 11.4 MB. The host reads the file before it makes its folder and
    // loads it into the engine after that, so once the folder is seen there is a long load left
    // for the signal to interrupt.
    for (int i = 0; i < 200000; ++i) text += "a paragraph of words that takes the host a while to load\n";
    const std::string doc = Write("long.txt", text);
    const std::string run = sandbox() + "/run";
    for (int sig : {SIGTERM, SIGINT, SIGSEGV}) {
        SCOPED_TRACE(sig);
        // RunHost takes any entry in tmp as the sign that the host has made its folder, so tmp
        // must be empty at the start of each run.
        fs::remove_all(run);
        // The 0 sets no memory limit; the last argument is the signal to send.
        const Outcome o = RunHost(run, {"--out", sandbox() + "/out.png", doc}, 0, sig);
        // A sent fault goes on to what handled it before: the default ends the run by it, a
        // sanitizer reports it and aborts.
        EXPECT_LT(o.code, 0) << "it ends by a signal";
        if (sig != SIGSEGV) {
            EXPECT_EQ(o.code, -sig);
        }
        EXPECT_NE(o.err.find("kwhost: ended by signal " + std::to_string(sig)), std::string::npos) << o.err;
        EXPECT_TRUE(fs::is_empty(run + "/tmp"));
    }
}

// Calls ReadText in the test's own process. A character that Windows-1252 has becomes its one
// byte, as C3 A9 becomes E9, and one that it lacks becomes a single question mark, however many
// bytes it took. In the Windows-1252 case E9 would open a three-byte UTF-8 sequence, but a blank
// follows, so the bytes cannot be UTF-8 and stay as they are.
TEST_F(HostProgram, Utf8AndWindows1252FilesReadAsCp1252) {
    const struct Case {
        const char* what;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"UTF-8", "caf\xC3\xA9 \xE2\x80\x94 \xE2\x80\x9Cquoted\xE2\x80\x9D", "caf\xE9 \x97 \x93quoted\x94"},
        {"UTF-8 with its mark",
         "\xEF\xBB\xBF"
         "caf\xC3\xA9",
         "caf\xE9"},
        {"outside the code page", "\xE4\xB8\xAD \xF0\x9F\x98\x80!", "? ?!"},
        {"Windows-1252", "caf\xE9 \x93quoted\x94", "caf\xE9 \x93quoted\x94"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text, error;
        // An empty file has to succeed with an empty text, so emptiness is not reported as an
        // error.
        ASSERT_TRUE(kw::host::ReadText(Write("in.txt", c.bytes), &text, &error)) << error;
        EXPECT_EQ(text, c.text);
    }
}

// Parsing works on text alone, so this test needs neither a window nor the desktop fixture.
TEST(HostKeys, AKeyIsNamedOrIsTheCharacterItTypesWithoutShift) {
    const struct Good {
        const char* line;
        // Letters and digits have their capital ASCII code as key code, so E and e both give 'E'.
        // Punctuation has codes of its own: 0xBB for the key with = and 0xBA for the one with the
        // semicolon.
        int vk;
        bool shift, ctrl;
    } good[] = {
        {"key ctrl+E", 'E', false, true},
        {"key ctrl+e", 'E', false, true},
        {"key shift+ctrl+=", 0xBB, true, true},
        {"key ctrl+shift+=", 0xBB, true, true},
        {"key 8", '8', false, false},
        {"key ctrl+;", 0xBA, false, true},
        {"key shift+ctrl+LEFT", VK_LEFT, true, true},
    };
    for (const Good& g : good) {
        SCOPED_TRACE(g.line);
        std::vector<kw::host::KeyStep> steps;
        std::string error;
        // The comment line must add no step, and the carriage return before the newline must not
        // become part of the key's name. That is why exactly one step is expected.
        ASSERT_TRUE(kw::host::ParseKeys(std::string("# a comment\n") + g.line + "\r\n", &steps, &error)) << error;
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0].vk, g.vk);
        EXPECT_EQ(steps[0].shift, g.shift);
        EXPECT_EQ(steps[0].ctrl, g.ctrl);
    }
    // A character typed with Shift names no key of its own (shift+= is written out), nor do two
    // characters, a blank or nothing at all.
    for (const char* line : {"key +", "key ctrl+EE", "key F13", "key ctrl+", "key  ", "key \xE9"}) {
        SCOPED_TRACE(line);
        std::vector<kw::host::KeyStep> steps;
        std::string error;
        // The first line is valid, so the error can come only from the second, and the message
        // shows that lines are counted from 1.
        EXPECT_FALSE(kw::host::ParseKeys(std::string("text ok\n") + line + "\n", &steps, &error));
        EXPECT_EQ(error.rfind("line 2: unknown key name '", 0), 0u) << error;
    }
}

// Base of the tests that load documents in the test's own process, into an engine window whose
// contents they can ask for by message.
class HostDocument : public kw::test::Desktop {
protected:
    void SetUp() override {
        Desktop::SetUp();
        library_ = LoadLibrary("KWRTC60W.DLL");
        // In 16-bit Windows LoadLibrary reports failure by a value below 32, not by zero.
        ASSERT_GE(library_, 32);
        // A window of a built-in class serves as parent, so no window class has to be registered
        // for it.
        top_ = CreateWindow("Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 820, 440, 0, 0, 0, nullptr);
        engine_ = CreateWindow(kw::rtc::kEngineClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 820, 440, top_, 1,
                               library_, nullptr);
        ASSERT_NE(engine_, 0);
    }
    // This runs even after a failed assertion in SetUp, hence the two checks. The windows go
    // first, the engine with its parent, because their code lies in the library that is freed
    // next.
    void TearDown() override {
        if (top_) DestroyWindow(top_);
        if (library_ >= 32) FreeLibrary(library_);
        Desktop::TearDown();
    }
    HINSTANCE library_ = 0;
    HWND top_ = 0, engine_ = 0;
};

TEST_F(HostDocument, AnRtfDocumentGoesInAsPastedRtfWithoutItsHeader) {
    // The sample has one of each thing to follow: a header, a bold run, a centred paragraph and an
    // escaped byte.
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\header head\\par}\\f0 Hello "
                            "{\\b world}\\par\\qc caf\\'e9\\par}";
    std::string error;
    ASSERT_TRUE(kw::host::LoadRtfDocument(engine_, rtf, &error)) << error;
    char text[64] = {};
    // For WM_GETTEXT the first parameter is the size of the buffer with the final NUL included.
    SendMessage(engine_, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    // The word from the header is absent, each \par has become CR LF and \'e9 has become the byte
    // E9.
    EXPECT_STREQ(text, "Hello world\r\ncaf\xE9\r\n");
    for (const char* name : {"a.rtf", "B.RTF", "c.Rtf"}) EXPECT_TRUE(kw::host::IsRtfName(name)) << name;
    // The check looks at the last four characters. "rtf" and ".rt" are too short for it, and
    // "a.rtf.txt" has the ending in the wrong place.
    for (const char* name : {"rtf", "a.rtf.txt", "a.txt", ".rt"})
        EXPECT_FALSE(kw::host::IsRtfName(name)) << name;
}

TEST_F(HostDocument, TextsOfSixtyFourKilobytesAndMoreArriveWhole) {
    // The sizes lie on both sides of 65536, where a length kept in 16 bits starts again from zero:
    // 65537 would turn into 1.
    for (size_t size : {65535u, 65536u, 65537u, 70000u, 200000u}) {
        SCOPED_TRACE(size);
        // One engine serves all the sizes, so the text of the previous one is removed first.
        SendMessage(engine_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        std::string words;
        while (words.size() < size) words += "word ";
        // The loop stops at a multiple of 5, so 65536 is first overshot to 65540 and then cut to
        // the exact size.
        words.resize(size);
        std::string error;
        // One paragraph, and the same text between two marks of the next one.
        ASSERT_TRUE(kw::host::LoadDocument(engine_, words + "\n{b}" + words + "{/}.\n", &error)) << error;
        // Every line of the document ends in CR LF in the text, the last one in its NUL.
        const auto lines = static_cast<size_t>(SendMessage(engine_, kw::rtc::VXM_GETLINECOUNT, 0, 0));
        // The marks {b} and {/} add nothing to the text. What counts is the words twice, the full
        // stop, two bytes for each line end but the last, and one for the last: with 65537
        // characters on 100 lines, 131074 + 1 + 198 + 1 = 131274.
        EXPECT_EQ(static_cast<size_t>(SendMessage(engine_, WM_GETTEXTLENGTH, 0, 0)),
                  2 * size + 1 + 2 * (lines - 1) + 1);
    }
}

} // namespace
