// Native files of the legacy record set, built by hand: packed styles and font slots, old colour
// numbers, page values in dots, word joins, page items and old field records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../../engine/tests/edit_fixture.h"
#include "native_bytes.h"
#include "richtext/engine/fields.h"
#include "richtext/files/native/native_format.h"
#include "richtext/files/native/native_reader.h"
#include "richtext/store/colour_table.h"
#include "richtext/store/module_data.h"
#include "richtext/store/page_setup.h"

namespace kw::rtc::test {
namespace {

using namespace win16;


// Wraps records in a header and an end record. Only the second-lowest byte of the version decides
// on the counter, so this suits major version 1: 0x00010500 gets none, 0x00010900 gets one.
std::string File(uint32_t version, const std::string& records, uint32_t lines = 2) {
    // From (1, 0x09) on the header holds the save counter.
    const std::string counter = (version >> 8 & 0xFF) >= 0x09 ? B().u32(1).s : "";
    return Rec(NREC_HEADER, B().u32(lines).u32(version).s + counter) + records + Rec(NREC_END);
}
std::string OldLine(const std::string& text, uint16_t flags = LF_VISIBLE | LF_HARDEND) {
    return Rec(NREC_OLDLINE, B().u16(flags).str(text).s);
}
// The 5-byte run of early files: kind, packed style, colour number, length.
std::string OldRun(uint8_t kind, uint8_t packed, uint8_t colour, uint16_t length) {
    return Rec(NREC_OLDRUN, B().u8(kind).u8(packed).u8(colour).u16(length).s);
}
// The slot is not in the data but in the record's tag, which is NREC_OLDFONT plus the slot. The
// data is the bare LOGFONT; as it starts out zeroed, copying one byte less than the face field
// holds leaves the name terminated.
std::string OldFont(uint16_t slot, const char* face, int16_t height) {
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWeight = 400;
    std::strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
    return Rec(static_cast<uint16_t>(NREC_OLDFONT + slot), std::string(reinterpret_cast<const char*>(&lf), sizeof lf));
}
const std::string kEndLine = Rec(NREC_ENDLINE);

class NativeLegacyTest : public EditTest {
protected:
    // Passes the bytes as a global block whose handle travels in the LPARAM, and frees it after
    // the read. The bytes must not be empty; the header made by File sees to that.
    uint32_t Read(const std::string& bytes, uint16_t options = 0) {
        const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes.size()));
        std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
        GlobalUnlock(h);
        const uint32_t r = ReadDocument(engine_, doc(), es(), heap(), sel(), nullptr, static_cast<LPARAM>(h), 0,
                                        static_cast<uint16_t>(options | RO_MEMORY));
        GlobalFree(h);
        return r;
    }
    void Empty() { Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("")); }
    std::string FirstLine() {
        const std::string d = Dump(engine_);
        return d.substr(0, d.find('\n'));
    }
};

// The file defines one font, in slot 2, so "Arial" in the dump shows that the packed byte 0x85 led
// there as well as to style 5. Colour number 4 is expected as entry 2 in a version 0x0500 file and
// as entry 4 from 0x0900 on.
TEST_F(NativeLegacyTest, APackedStyleTakesTheSlotFontAndTheOldColourNumber) {
    Empty();
    ASSERT_EQ(Read(File(0x00010500, OldFont(2, "Arial", -40) + OldLine("ab") + OldRun(0, 0x85, 4, 2) + kEndLine)),
              0u);
    // Read from the document's own table after the load, so the test depends on which entry is
    // used and not on its colour value.
    const COLORREF two = static_cast<const COLORREF*>(doc()->lpColorTable)[2];
    std::ostringstream want;
    want << "[ab\xA4] f14 s0/0 | 0:2/5/#" << std::hex << two;
    EXPECT_EQ(FirstLine().substr(0, want.str().size()), want.str());
    EXPECT_NE(FirstLine().find("Arial"), std::string::npos);
    EXPECT_NE(FirstLine().find(" 5"), std::string::npos) << "style 0x05";
    Empty();
    ASSERT_EQ(Read(File(0x00010900, OldLine("ab") + OldRun(0, 0, 4, 2) + kEndLine)), 0u);
    const COLORREF four = static_cast<const COLORREF*>(doc()->lpColorTable)[4];
    std::ostringstream kept;
    kept << "/#" << std::hex << four;
    EXPECT_NE(FirstLine().find(kept.str()), std::string::npos) << "from (1, 0x09) on the number is kept";
}

TEST_F(NativeLegacyTest, ASoftLineEndBetweenWordsGetsItsSpaceBack) {
    const uint16_t soft = LF_VISIBLE | LF_SOFTEND;
    struct Case {
        const char* second;
        const char* expected;
    } cases[] = {{"two", "one |two\n"}, {"-two", "one|-two\n"}};
    // The first run record covers the 3 characters of "one", while the line read back has 4 with
    // its blank. A second line that begins with "-" gets no blank before it.
    for (const Case& c : cases) {
        Empty();
        const std::string second = c.second;
        ASSERT_EQ(Read(File(0x00010600, OldLine("one", soft) + OldRun(0, 0, 0, 3) + kEndLine + OldLine(second) +
                                            OldRun(0, 0, 0, static_cast<uint16_t>(second.size())) + kEndLine +
                                            OldLine("") + OldRun(0, 0, 0, 0) + kEndLine,
                            3)),
                  0u);
        EXPECT_EQ(Text(), c.expected) << c.second;
        EXPECT_EQ(Inconsistency(engine_), "");
    }
}

TEST_F(NativeLegacyTest, AZeroWidthObjectIsAPageItemOrStaysAnObject) {
    // The text length is a word ahead of the text, which has no NUL; the fields between the kind
    // and that length are zero.
    auto object = [](uint8_t kind, const std::string& text) {
        return Rec(NREC_OLDOBJECT,
                   B().u8(kind).u8(0).u8(0).u16(0).u16(static_cast<unsigned>(text.size())).u8(0).str(text).s);
    };
    Empty();
    // The object of kind 8 uses up the "X": the line keeps "abc" with its run of 3, and "Title"
    // moves into the line's paragraph block.
    ASSERT_EQ(Read(File(0x00010500, OldLine("Xabc") + object(8, "Title") + OldRun(0, 0, 0, 3) + kEndLine +
                                        OldLine("end") + OldRun(0, 0, 0, 3) + kEndLine)),
              0u);
    EXPECT_EQ(FirstLine().substr(0, 17), "[abc] f4014 s1/0 ") << "no run, line kind 1, a label";
    {
        const MemHandle block = Line(Walk().front()).mhParaData;
        ASSERT_NE(block, 0u);
        const auto* label = static_cast<const char*>(LockBlock(heap(), block));
        // The label text starts four bytes into the block and is compared by its length of 5,
        // since no terminator is relied on.
        EXPECT_EQ(std::string(label + 4, 5), "Title");
        UnlockBlock(heap(), block);
    }
    Empty();
    // Kind 12, built the same way, must stay a run of length 1 over the field character.
    ASSERT_EQ(Read(File(0x00010500, OldLine(std::string(1, TC_FIELD)) + object(12, "F") + kEndLine, 1)), 0u);
    EXPECT_NE(FirstLine().find("| 12:1"), std::string::npos) << FirstLine();
    EXPECT_EQ(Inconsistency(engine_), "");
}

TEST_F(NativeLegacyTest, PageValuesInDotsBecomeDocumentUnits) {
    PageSetup ps{};
    ReadPageSetup(es()->wPageSetupIndex, &ps, EngineModule().lpPageSetupTable);
    const uint16_t unit = es()->wUnit;
    Empty();
    // In inches: left margin 1, top 1/2, text width 6, height 9, and a last value of 1/2, each
    // multiplied by the layout resolution.
    const std::string page = B().u16(ps.wLayoutDpiX).u16(ps.wLayoutDpiY / 2).u16(ps.wLayoutDpiX * 6).u16(ps.wLayoutDpiY * 9).u16(ps.wLayoutDpiX / 2).s;
    // The resolution record repeats the engine's own, so the dots arrive unscaled and only the
    // step from dots to document units is tested.
    ASSERT_EQ(Read(File(0x00010300, Rec(NREC_RESOLUTION, B().u16(ps.wLayoutDpiX).u16(ps.wLayoutDpiY).s) +
                                        Rec(NREC_PAGE, page) + OldLine("x") + OldRun(0, 0, 0, 1) + kEndLine,
                        1)),
              0u);
    EXPECT_EQ(es()->wLeftMargin, ps.wLayoutDpiX);
    EXPECT_EQ(es()->wLeftMarginDoc, unit) << "one inch";
    EXPECT_EQ(es()->wTextWidthDoc, unit * 6);
}

// A file's unit is any word it says: a ruler's position in those units can pass 32 bits on the way.
TEST_F(NativeLegacyTest, ARulerInALargeUnitKeepsItsDocumentPosition) {
    PageSetup ps{};
    ReadPageSetup(es()->wPageSetupIndex, &ps, EngineModule().lpPageSetupTable);
    Empty();
    // 63688 * 64536 = 4110168768 still fits 32 unsigned bits, but the tenfold product 41101687680
    // does not.
    constexpr uint16_t kUnit = 64536, kDots = 63688;
    // This ruler entry holds a position in dots only, so the reader has to work out the document
    // position.
    const std::string ruler = B().u8(1).u8(0).u16(kDots).u8(RULER_RIGHTTAB).u8(0).s;
    ASSERT_EQ(Read(File(0x00010300, Rec(NREC_RESOLUTION, B().u16(ps.wLayoutDpiX).u16(ps.wLayoutDpiY).s) +
                                        Rec(NREC_UNIT, B().u16(kUnit).s) + Rec(NREC_RULER, ruler) +
                                        OldLine("x", LF_VISIBLE | LF_HARDEND | LF_RULER) + OldRun(0, 0, 0, 1) +
                                        kEndLine + OldLine("y") + OldRun(0, 0, 0, 1) + kEndLine)),
              0u);
    // The same sum in 64 bits, as the expected value. With a resolution of 100 it would be
    // 41101687685 / 1000 = 41101687.
    const int64_t doc = (int64_t{kDots} * kUnit * 10 + 5) / (int64_t{ps.wLayoutDpiX} * 10);
    const std::string entry = " r" + std::to_string(RULER_RIGHTTAB) + ":" + std::to_string(kDots) + ":" + std::to_string(doc);
    EXPECT_NE(Dump(engine_).find(entry), std::string::npos) << Dump(engine_);
}

TEST_F(NativeLegacyTest, OldFieldRecordsReplaceValuesAndSkipUnknownNames) {
    Empty();
    // Field 12 has to exist with a value before the read, so that "new" is a replacement; 99 is
    // left undefined, so that its name record finds no field.
    SetFieldName(doc(), es(), heap(), "F", -1, 12);
    SetFieldData(engine_, doc(), es(), heap(), sel(), nullptr, 12, "old", -1);
    const std::string records = Rec(NREC_OLDFIELD, B().u8(12).str(std::string(5, '\0')).str("new").s) +
                                Rec(NREC_OLDFIELDNAME, B().u8(99).str("Nobody").s) +
                                Rec(NREC_OLDFIELDNAME, B().u8(12).str("Named").s);
    ASSERT_EQ(Read(File(0x00010500, records + OldLine("x") + OldRun(0, 0, 0, 1) + kEndLine, 1)), 0u);
    const MemHandle h = FindFieldValue(doc(), es(), 12);
    ASSERT_NE(h, 0u);
    // The record's value has no NUL, its end being the end of the record, yet the stored value
    // must be terminated for this comparison.
    EXPECT_STREQ(static_cast<const char*>(LockBlock(heap(), h)), "new") << "the file's value always replaces";
    UnlockBlock(heap(), h);
    EXPECT_EQ(Text(), "x");
}

// The file brings two lines and the emptied document already has one. The file's empty last line
// is dropped, so two remain, not three.
TEST_F(NativeLegacyTest, AnEmptyLastLineGoesAndTheCaretLineKeepsItsOwn) {
    Empty();
    ASSERT_EQ(Read(File(0x00010500, OldLine("a") + OldRun(0, 0, 0, 1) + kEndLine + OldLine("") + OldRun(0, 0, 0, 0) + kEndLine)),
              0u);
    EXPECT_EQ(Text(), "a\n");
    EXPECT_EQ(es()->dwLineCount, 2u);
    EXPECT_EQ(Inconsistency(engine_), "");
}

} // namespace
} // namespace kw::rtc::test
