// Documents saved as plain text and plain text loaded into documents.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../../engine/tests/edit_fixture.h"
#include "richtext/files/native/plain_text.h"
#include "richtext/store/field_record.h"
#include "win16/faults.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// Checks what SaveTextFile writes for a given document and which lines LoadTextFile makes of a
// given file. Save and Load share one test file: Load first writes its bytes there, and a test
// reads the file back after Save. Loaded text goes in at the caret, so a test that wants only the
// file's lines empties the document first. Lines shows text, runs and flags as one string, and
// Inconsistency checks that the stored structure still holds together. The last part joins both
// directions in a round trip of random text.
constexpr char kText[] = "C:\\TEXT.TXT";
// OF_CREATE cuts an existing file to nothing, so a short text saved after a longer one has no
// remains behind it.
constexpr UINT kSaveMode = OF_CREATE | OF_SHARE_DENY_NONE | OF_READWRITE;

class PlainTextTest : public EditTest {
public:
    void TearDown() override {
        ext::DisarmAllFaults();
        EditTest::TearDown();
    }
    int16_t Save(int16_t oem = 0, const char* name = kText) {
        return SaveTextFile(engine_, doc(), es(), heap(), kSaveMode, name, oem);
    }
    uint32_t Load(const std::string& bytes, int16_t oem = 0) {
        writeFile(kText, bytes);
        return LoadTextFile(engine_, doc(), es(), heap(), sel(), nullptr, kText, oem);
    }
    // Every line as its text (control bytes as ^X), its runs and its flags; the end mark is '$'.
    std::string Lines() {
        std::string out;
        const auto lines = Walk();
        for (uint32_t pos : lines) {
            const LineRecord line = Line(pos);
            std::string text;
            // A line without text has no block to lock, so the handle is tested first.
            if (line.mhText && line.UsedLen) {
                const auto* t = static_cast<const uint8_t*>(LockBlock(heap(), line.mhText));
                for (uint16_t i = 0; i < line.UsedLen; ++i) {
                    const uint8_t c = t[i];
                    // Position 0 is the document's last line, and its last byte is the end mark.
                    // It is part of the line's length and of its last run, so "b" there shows as
                    // "b$ [0:2]".
                    if (pos == 0 && i + 1 == line.UsedLen)
                        text += '$';
                    else if (c < 0x20)
                        text += std::string("^") + static_cast<char>('@' + c);
                    else
                        text += static_cast<char>(c);
                }
                UnlockBlock(heap(), line.mhText);
            }
            char flags[8];
            std::snprintf(flags, sizeof flags, "%x", line.fLineFlags);
            out += text + " [" + Runs(pos) + "] " + flags + "\n";
        }
        return out;
    }
    // A field run of kind 10 on a line of its own, its record as given.
    void FieldLine(uint16_t options, uint16_t width, const std::string& text) {
        const uint32_t pos = AppendLine(std::string(1, TC_FIELD), {{10, 1}});
        // The text length stands in the fixed part and the text itself follows directly behind it,
        // where it is copied below.
        FieldRecord f{0, 0, 0, width, static_cast<uint16_t>(text.size()), options, 1, 0};
        auto* rec = static_cast<uint8_t*>(LockBlock(heap(), ObjectOf(pos, 0)));
        std::memcpy(rec, &f, sizeof f);
        std::memcpy(rec + sizeof f, text.data(), text.size());
        UnlockBlock(heap(), ObjectOf(pos, 0));
    }
    // Makes a table of two entries, an empty one and the field. The id has to be the kind of the
    // field's run, and the value is stored with its zero byte.
    void FieldValue(uint16_t id, const std::string& value) {
        const MemHandle h = AllocBlock(heap(), static_cast<uint32_t>(value.size() + 1));
        std::memcpy(LockBlock(heap(), h), value.c_str(), value.size() + 1);
        UnlockBlock(heap(), h);
        const FieldEntry entries[2] = {{0, 0, 0}, {id, h, 0}};
        doc()->hglbFieldTable = doc()->hglbFieldTable
                                    ? GlobalReAlloc(doc()->hglbFieldTable, sizeof entries, GMEM_MOVEABLE)
                                    : GlobalAlloc(GMEM_MOVEABLE, sizeof entries);
        std::memcpy(GlobalLock(doc()->hglbFieldTable), entries, sizeof entries);
        GlobalUnlock(doc()->hglbFieldTable);
        es()->wFieldTableBytes = sizeof entries;
    }
    // Only adds flags to the last line, at position 0. The loop over the save cases takes
    // LF_PAGEEND off again, so that one case does not reach into the next.
    void SetLastFlags(uint16_t add) {
        LineRecord* l = LockLineRecord(doc(), heap(), 0, 0);
        l->fLineFlags |= add;
        UnlockLineRecord(doc(), heap(), 0);
    }
};

// The flags of a line that ends a paragraph. A line with LF_VISIBLE alone goes on in the next one.
constexpr uint16_t kPara = LF_VISIBLE | LF_HARDEND;

TEST_F(PlainTextTest, SavedDocumentsGiveTheseBytes) {
    struct Case {
        const char* name;
        std::function<void(PlainTextTest*)> build; // lines in front of the last line "end"
        std::string bytes;
    } cases[] = {
        {"two paragraphs, no line end after the last",
         [](PlainTextTest* t) {
             t->AppendLine("ab", {{0, 2}});
         },
         "ab\r\nend"},
        {"a paragraph wrapped over three lines",
         [](PlainTextTest* t) {
             // Neither line has LF_HARDEND, so no line end is written after them and "wr", "ap"
             // and "end" join into one word.
             t->AppendLine("wr", {{0, 2}}, 10, LF_VISIBLE);
             t->AppendLine("ap", {{0, 2}}, 10, LF_VISIBLE);
         },
         "wrapend"},
        {"a line break",
         [](PlainTextTest* t) {
             t->AppendLine("a", {{0, 1}}, 10, kPara | LF_SOFTEND);
         },
         "a\r\nend"},
        {"a page break after a paragraph",
         [](PlainTextTest* t) {
             // The form feed comes after the line end of the paragraph that carries the break, in
             // front of the next line's text.
             t->AppendLine("a", {{0, 1}}, 10, kPara | LF_PAGEEND);
         },
         "a\r\n\fend"},
        {"a page break on the final line", [](PlainTextTest* t) { t->SetLastFlags(LF_PAGEEND); }, "end\f"},
        {"a tab and a picture",
         [](PlainTextTest* t) {
             // The tab is written as it is, while the picture's placeholder byte is dropped, so
             // four characters become three.
             t->AppendLine(std::string("a\t") + char(TC_PICTURE) + "b", {{0, 1}, {1, 1}, {6, 1}, {0, 1}});
         },
         "a\tb\r\nend"},
        {"a named field writes its value",
         [](PlainTextTest* t) {
             // The value from the field table wins over the text in the field's own record: "42"
             // is written and "Total" is not.
             t->FieldLine(0x08, 100, "Total");
             t->FieldValue(10, "42");
         },
         "42\r\nend"},
        {"an unnamed field of width 0 writes nothing", [](PlainTextTest* t) { t->FieldLine(0, 0, "??"); },
         "\r\nend"},
        {"an unnamed field with a width writes its text", [](PlainTextTest* t) { t->FieldLine(0, 80, "??"); },
         "??\r\nend"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("end"));
        LineRecord* last = LockLineRecord(doc(), heap(), 0, 0);
        last->fLineFlags &= static_cast<uint16_t>(~LF_PAGEEND);
        UnlockLineRecord(doc(), heap(), 0);
        c.build(this);
        // Set again for every case, since each good save clears it.
        es()->wStateFlags |= SF_MODIFIED;
        ASSERT_EQ(Save(), 0);
        EXPECT_EQ(readFile(kText), c.bytes);
        EXPECT_FALSE(es()->wStateFlags & SF_MODIFIED);
    }
}

TEST_F(PlainTextTest, TheOemFormsConvertBothWays) {
    // In the ANSI set 0xE9 is e with an acute accent, which the OEM set has at 0x82. On the way
    // back 0x81 becomes 0xFC, u with an umlaut, and the plain letters stay as they are.
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("caf\xE9"));
    ASSERT_EQ(Save(1), 0);
    EXPECT_EQ(readFile(kText), "caf\x82");
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    ASSERT_EQ(Load("\x82t\x81", 1), 0u);
    EXPECT_EQ(Text(), "\xE9t\xFC");
}

TEST_F(PlainTextTest, LoadedTextGivesTheseLines) {
    // The file is read in blocks of 4096 bytes. After 4095 letters the CR is the last byte of the
    // first block and the LF the first of the second, yet they must make one line end; the empty
    // run 0:0 is what the second block adds. With one letter less, both fall into the first block.
    const std::string block(4095, 'x');
    // A lone CR vanishes and makes no new line, though it splits the run in two. A form feed marks
    // the line it stands in, or the line just ended if it comes right after a line end; those
    // lines show 34 in place of 14.
    struct Case {
        const char* name;
        std::string bytes;
        std::string lines;
        // How many pages the load adds; cases without a form feed leave it at 0.
        uint16_t pages = 0;
    } cases[] = {
        {"CR LF", "a\r\nb", "a [0:1] 14\nb$ [0:2] 14\n"},
        {"CR CR LF", "a\r\r\nb", "a [0:1] 14\nb$ [0:2] 14\n"},
        {"a lone CR", "a\rb\r\n", "ab [0:1 0:1] 14\n$ [0:1] 14\n"},
        {"LF then FF", "a\n\fb", "a [0:1] 34\nb$ [0:2] 14\n", 1},
        {"FF inside a line", "a\fb\n", "ab [0:1 0:1] 34\n$ [0:1] 14\n", 1},
        {"tabs", "a\tb\n\tc", "a^Ib [0:1 1:1 0:1] 14\n^Ic$ [1:1 0:2] 14\n"},
        {"control bytes become blanks",
         "a\x01\x1A"
         "b",
         "a  b$ [0:5] 14\n"},
        {"a line end at the end", "a\r\n", "a [0:1] 14\n$ [0:1] 14\n"},
        {"an empty file", "", "$ [0:1] 14\n"},
        {"CR LF split between two blocks", block + "\r\nb", block + " [0:4095 0:0] 14\nb$ [0:2] 14\n"},
        {"CR LF inside a block", block.substr(1) + "\r\nb", block.substr(1) + " [0:4094] 14\nb$ [0:2] 14\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        const uint16_t pages = es()->wPageCount;
        es()->wStateFlags |= SF_MODIFIED;
        ASSERT_EQ(Load(c.bytes), 0u);
        EXPECT_EQ(Lines(), c.lines);
        EXPECT_EQ(es()->wPageCount, pages + c.pages);
        EXPECT_EQ(es()->dwLineCount, Walk().size());
        EXPECT_EQ(Inconsistency(engine_), "");
        EXPECT_FALSE(es()->wStateFlags & SF_MODIFIED);
    }
}

// The caret stands between "HE" and "AD". The loaded text starts on a line of its own, and "AD" is
// joined to the file's last line, which is empty if the file ends in a line end. Even an empty
// file splits the line.
TEST_F(PlainTextTest, TextLoadsAtTheCaretInsideALine) {
    struct Case {
        const char* bytes;
        std::string text;
        // Line and column, both from 0, at the end of what was loaded: "2:1" is behind the "y" of
        // "yAD".
        const char* caret;
    } cases[] = {
        {"x\r\ny", "HE\nx\nyAD", "2:1"},
        {"x\r\n", "HE\nx\nAD", "2:0"},
        {"", "HE\nAD", "1:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("HEAD"));
        PutCaret(Walk()[0], 2, 0);
        ASSERT_EQ(Load(c.bytes), 0u);
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(Caret(), c.caret);
        EXPECT_EQ(Inconsistency(engine_), "");
    }
}

TEST_F(PlainTextTest, AFileLineLongerThanALineGoesOnOnNewLinesWithAllItsBytes) {
    std::string line;
    // With 70000 bytes the text is longer than the 65535 a line can hold. The repeating alphabet
    // shows a byte lost or doubled where one line goes on in the next.
    for (int i = 0; i < 70000; ++i) line += static_cast<char>('a' + i % 26);
    for (const std::string& tail : {std::string(), std::string("\r\nnext")}) {
        SCOPED_TRACE(tail.size());
        Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        ASSERT_EQ(Load(line + tail), 0u);
        std::string all;
        for (uint32_t pos : Walk()) {
            const LineRecord l = Line(pos);
            EXPECT_LE(l.UsedLen, 65535u);
            std::string bytes(l.UsedLen, '\0');
            std::memcpy(bytes.data(), LockBlock(heap(), l.mhText), l.UsedLen);
            UnlockBlock(heap(), l.mhText);
            // The end mark belongs to the document and not to the file.
            if (pos == 0) bytes.pop_back();
            all += bytes;
            // Only a hard end that is not also a soft one stands for a line end of the file; the
            // places where the long line was cut add nothing.
            if (pos != 0 && (l.fLineFlags & LF_HARDEND) && !(l.fLineFlags & LF_SOFTEND)) all += "\n";
        }
        EXPECT_EQ(all, line + (tail.empty() ? "" : "\nnext"));
        EXPECT_GT(Walk().size(), 2u);
        EXPECT_EQ(Inconsistency(engine_), "");
    }
}

TEST_F(PlainTextTest, FailuresAreReported) {
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("text"));
    es()->wStateFlags |= SF_MODIFIED;
    ext::ArmFault(ext::FaultPoint::FileOpen, {.nth = 1, .dosError = kDosSharingViolation});
    EXPECT_EQ(Save(), -6);
    ext::DisarmAllFaults();
    // Two of the four bytes reach the disk, and a short write counts as failure.
    ext::ArmFault(ext::FaultPoint::FileWrite, {.nth = 1, .shortAfter = 2});
    EXPECT_EQ(Save(), -2) << "the disk is full";
    ext::DisarmAllFaults();
    // Neither failed save may clear the flag, or the user's changes would pass for saved.
    EXPECT_TRUE(es()->wStateFlags & SF_MODIFIED);
    EXPECT_EQ(LoadTextFile(engine_, doc(), es(), heap(), sel(), nullptr, "C:\\NONE.TXT", 0),
              kTextLoadOpenFailed);
    EXPECT_EQ(Text(), "text");
    writeFile(kText, "more\r\ntext");
    const int open = ext::OpenFileCount();
    // Picks out the read buffer by its size, so the file is already open when the load fails, and
    // the count of open files shows whether it is closed again.
    ext::ArmFault(ext::FaultPoint::GlobalAlloc,
                  {.nth = 1, .predicate = [](const ext::FaultContext& c) { return c.size == 4096; }});
    EXPECT_EQ(LoadTextFile(engine_, doc(), es(), heap(), sel(), nullptr, kText, 0), kTextLoadFailed)
        << "no read buffer";
    ext::DisarmAllFaults();
    EXPECT_EQ(Text(), "text");
    EXPECT_EQ(ext::OpenFileCount(), open) << "the file is closed";
}

TEST_F(PlainTextTest, SavingOntoTheFileThatBacksTheDocumentReadsItInFirst) {
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("text"));
    writeFile(kText, "old");
    OFSTRUCT of{};
    SetBackingFile(heap(), OpenFile(kText, &of, OF_READ), kText);
    ASSERT_GE(heap()->hBackingFile, 0);
    // The same file in other letter case. Creating it cuts it to nothing, so what the heap still
    // needs from it has to be read before that.
    ASSERT_EQ(Save(0, "c:\\text.txt"), 0);
    EXPECT_LT(heap()->hBackingFile, 0) << "let go of before the file is written";
    EXPECT_EQ(readFile(kText), "text");
    EXPECT_EQ(Text(), "text");
}

// The parameter turns word wrap on or off.
class PlainTextRoundTrip : public PlainTextTest, public ::testing::WithParamInterface<bool> {};

// Random paragraphs with tabs, some longer than a block, saved, loaded into an empty document and
// saved again give the same bytes, with word wrap on and off.
TEST_P(PlainTextRoundTrip, LoadedTextSavesAsTheFileItCameFrom) {
    Send(VXM_SETWORDWRAP, GetParam() ? 1 : 0);
    // A fixed seed gives the same texts on each run, so a round that fails can be repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        std::string text;
        // Up to 8999 bytes, so that some files take more than one 4096-byte read.
        const size_t length = rng() % 9000;
        while (text.size() < length) {
            const unsigned pick = rng() % 40;
            // Of 40 equally likely picks, one is a line end, one a tab and six are blanks; the
            // other 32 give the letters a to e.
            text += pick == 0   ? "\r\n"
                    : pick == 1 ? "\t"
                    : pick < 8  ? " "
                                : std::string(1, static_cast<char>('a' + pick % 5));
        }
        Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        ASSERT_EQ(Save(), 0);
        // The first saved file is the measure, not the text that was sent.
        const std::string saved = readFile(kText);
        Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        ASSERT_EQ(LoadTextFile(engine_, doc(), es(), heap(), sel(), nullptr, kText, 0), 0u);
        ASSERT_EQ(Inconsistency(engine_), "");
        EXPECT_EQ(es()->dwLineCount, Walk().size());
        // A second name keeps the first file apart from the output it is compared with.
        ASSERT_EQ(Save(0, "C:\\AGAIN.TXT"), 0);
        EXPECT_EQ(readFile("C:\\AGAIN.TXT"), saved);
    }
}

INSTANTIATE_TEST_SUITE_P(WordWrap, PlainTextRoundTrip, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Wrapped" : "Unwrapped"; });

} // namespace
} // namespace kw::rtc::test
