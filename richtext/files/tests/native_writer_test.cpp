// The native writer's bytes: records, their order and layouts, chunks, options and failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../engine/tests/edit_fixture.h"
#include "native_bytes.h"
#include "richtext/files/native/native_format.h"
#include "richtext/files/native/native_writer.h"
#include "richtext/print/pictures/picture_object.h"
#include "richtext/store/colour_table.h"
#include "richtext/store/module_data.h"
#include "richtext/store/page_setup.h"
#include "win16/faults.h"

namespace kw::rtc::test {
namespace {

using namespace win16;



// Checks the bytes WriteDocument produces, in a memory block or in a file. A test builds lines,
// fonts, fields or pictures straight in the window's own tables, writes them through Memory or
// ToFile, and then compares the whole byte string or splits it with Records. A memory write leaves
// its length in dwNativeSize, which says how much of the block is document. Faults are armed just
// ahead of the call they are meant to hit and disarmed after it, with TearDown as the backstop.
// Handles that a test puts into a picture record stay the test's own and are taken out again
// before they are freed.
struct Record {
    uint16_t tag;
    std::string data;
};
// The records of a native document, up to its end record.
std::vector<Record> Records(const std::string& doc) {
    // Each record is a 16-bit tag and a 16-bit data length, low byte first, then the data. A
    // record of 3 data bytes therefore moves the position on by 7. Documents nested in a record's
    // data are not entered; their bytes stay in that record.
    std::vector<Record> out;
    for (size_t at = 0; at + 4 <= doc.size();) {
        const uint16_t tag = static_cast<uint8_t>(doc[at]) | static_cast<uint8_t>(doc[at + 1]) << 8;
        const uint16_t n = static_cast<uint8_t>(doc[at + 2]) | static_cast<uint8_t>(doc[at + 3]) << 8;
        // A length that runs past the end gives a shorter string here, since substr clamps, so a
        // cut document shows up as a wrong record and not as a bad read.
        out.push_back({tag, doc.substr(at + 4, n)});
        at += 4u + n;
        if (tag == NREC_END) break;
    }
    return out;
}

// Copies the bytes because a number inside a record need not be aligned. The caller makes sure
// that four bytes exist at the offset.
uint32_t U32(const std::string& s, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

class NativeWriterTest : public EditTest {
protected:
    void TearDown() override {
        // Faults go first, so that one left armed by an assertion that ended the test early cannot
        // hit the base class's own clean-up.
        ext::DisarmAllFaults();
        EditTest::TearDown();
    }
    // The window's document in memory form, as many bytes as the writer says it wrote.
    std::string Memory(uint16_t options = 0, HWND hwnd = 0) {
        hwnd = hwnd ? hwnd : engine_;
        BlockView v(hwnd);
        // With WO_MEMORY the writer takes the address of this handle in the parameter where ToFile
        // passes a file name. It starts at 0, so a failed write is told apart below and gives a
        // string that matches no document.
        HGLOBAL word = 0;
        const int16_t r = WriteDocument(hwnd, &v->doc, &v.es(), v.es().lpHeap, &v->selection, OF_WRITE, &word,
                                        WO_MEMORY | options);
        EXPECT_EQ(r, 0);
        if (!word) return "(no block)";
        if (options & WO_HANDOVER) {
            // The low byte of GlobalFlags is the lock count. A handed-over block arrives with one
            // lock, which has to be undone here before the block is freed.
            EXPECT_EQ(GlobalFlags(word) & 0xFF, 1u) << "handed over locked";
            GlobalUnlock(word);
        }
        // A global block can be larger than what was asked for, so the tail beyond dwNativeSize is
        // cut off before bytes are compared.
        std::string out = GlobalBytes(word).substr(0, v.es().dwNativeSize);
        GlobalFree(word);
        return out;
    }
    int16_t ToFile(const char* name) {
        return WriteDocument(engine_, doc(), es(), heap(), sel(), kStandardSaveMode, name, 0);
    }
    // Stores exactly the bytes given and adds no terminator; callers that need the zero byte count
    // it in, as in std::string("42\0", 3).
    MemHandle HeapText(const std::string& bytes) {
        const MemHandle h = AllocBlock(heap(), static_cast<uint32_t>(bytes.size()));
        std::memcpy(LockBlock(heap(), h), bytes.data(), bytes.size());
        UnlockBlock(heap(), h);
        return h;
    }
    // Replaces the whole table, growing or shrinking a block that is already there. The byte count
    // in the edit state must change with it, as it is kept apart from the block. A failed
    // assertion leaves only this helper, not the test.
    void SetFieldTable(const std::vector<FieldEntry>& entries) {
        const auto bytes = static_cast<DWORD>(entries.size() * sizeof(FieldEntry));
        doc()->hglbFieldTable = doc()->hglbFieldTable
                                    ? GlobalReAlloc(doc()->hglbFieldTable, bytes, GMEM_MOVEABLE)
                                    : GlobalAlloc(GMEM_MOVEABLE, bytes);
        ASSERT_NE(doc()->hglbFieldTable, 0);
        std::memcpy(GlobalLock(doc()->hglbFieldTable), entries.data(), bytes);
        GlobalUnlock(doc()->hglbFieldTable);
        es()->wFieldTableBytes = static_cast<uint16_t>(bytes);
    }
    // Every Lock needs an Unlock with the same position. The position holds both block and offset,
    // but the lock is on the block, so Unlock needs only that part.
    LineRecord* Lock(uint32_t pos) { return LockLineRecord(doc(), heap(), PosBlock(pos), PosOffset(pos)); }
    void Unlock(uint32_t pos) { UnlockLineRecord(doc(), heap(), PosBlock(pos)); }
    // The settings records every document starts with, from the window's own values.
    std::string Settings() {
        // The layout resolution comes from the page setup entry and the screen resolution from the
        // window's device context, so the expected bytes follow the machine the test runs on.
        PageSetup ps{};
        ReadPageSetup(es()->wPageSetupIndex, &ps, EngineModule().lpPageSetupTable);
        const HDC dc = GetDC(engine_);
        const int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(engine_, dc);
        const EditState& e = *es();
        return Rec(NREC_RESOLUTION, B().u16(ps.wLayoutDpiX).u16(ps.wLayoutDpiY).s) +
               Rec(NREC_SCREENRES, B().u16(dpiX).u16(dpiY).s) + Rec(NREC_UNIT, B().u16(e.wUnit).s) +
               Rec(NREC_PAGE, B().u16(e.wLeftMarginDoc)
                                  .u16(e.wTopMarginDoc)
                                  .u16(e.wTextWidthDoc)
                                  .u16(e.wTextHeightDoc)
                                  .u16(e.wDefTabDoc)
                                  .s);
    }
    // Frees the info texts the window came with and zeroes their slots. An empty slot gives no
    // record, so only the texts a test adds afterwards appear in the output.
    void ClearInfo() {
        for (MemHandle& h : es()->amhDocInfo) {
            if (h) FreeBlock(heap(), h);
            h = 0;
        }
    }
    // A picture run on a line of its own, in front of the last line; its record's pos.
    MemHandle PictureLine() {
        const uint32_t pos = AppendLine(std::string(1, TC_PICTURE), {{RK_PICTURE, 1}});
        // Run 0 is the picture run, so this is the handle of its object record, the one SetPicture
        // fills.
        return ObjectOf(pos, 0);
    }
    // Stores the handles without copying what they name. A test passes 0 for both before it frees
    // the DIB or metafile, so that the record never keeps a dead handle.
    void SetPicture(MemHandle record, HGLOBAL dib, HMETAFILE metafile) {
        auto* p = static_cast<PictureObject*>(LockBlock(heap(), record));
        p->dib = dib;
        p->metafile = metafile;
        UnlockBlock(heap(), record);
    }
};

TEST_F(NativeWriterTest, ASmallDocumentGivesTheseBytes) {
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("xyz"));
    const uint32_t last = Walk().back();
    ASSERT_EQ(Runs(last), "0:4") << "three characters and the end mark in one run";
    ClearInfo();
    // The slot number is added to the tag: slot 6 comes out as NREC_INFO + 6. The zero byte stored
    // with an info text is not written, so "Title" takes 5 bytes.
    es()->amhDocInfo[0] = HeapText(std::string("Title\0", 6));
    es()->amhDocInfo[6] = HeapText(std::string("1.1.2026\0", 9));
    es()->wColorCount = 2;
    static_cast<COLORREF*>(doc()->lpColorTable)[1] = 0x0000FF;
    const uint16_t bold = Font(48, FS_BOLD);
    {
        LockedFontEntry e(FontTableOf(doc()), 0);
        ASSERT_TRUE(e);
        // Only entry 0 gets this flag, and only entry 0 is expected to have a screen font record
        // in front of its printer font record.
        e.ToWrite()->fScreenFont = 1;
    }
    const FieldEntry total{10, HeapText(std::string("42\0", 3)), HeapText(std::string("Total\0", 6))};
    // With no data and no name, the field record still ends in a single zero byte and the name
    // record holds just the id. The all-zero entry in front of the two fields gives no records.
    const FieldEntry unnamed{11, 0, 0};
    SetFieldTable({FieldEntry{0, 0, 0}, total, unnamed});

    // A page-item line with a label; a line with a field and a ruler; the last line.
    const uint32_t a = AppendLine("ab", {{RK_TEXT, 2, FS_BOLD, bold, 1}});
    // The run's kind, 10, is the id of the "Total" field in the table.
    const uint32_t b = AppendLine(std::string("o") + char(TC_FIELD), {{RK_TEXT, 1}, {10, 1}});
    // The stored label starts with its length, 3, and another word. Neither is written: the line
    // kind record holds bLineMark, bLineState and then only "LBL".
    const std::string label = B().u16(3).u16(0).str("LBL").s;
    const std::string ruler = B().u8(1).u8(0).u32(100).u32(200).u8(RULER_RIGHTTAB).u8(0).s;
    {
        LineRecord* l = Lock(a);
        l->bLineState = 1;
        l->bLineMark = 0;
        l->fLineFlags |= LF_PARADATA;
        l->mhParaData = HeapText(label);
        Unlock(a);
        l = Lock(b);
        l->fLineFlags |= LF_RULER;
        l->mhRuler = HeapText(ruler);
        Unlock(b);
        l = Lock(last);
        l->fLineFlags |= LF_RULER;
        l->mhRuler = HeapText(ruler); // an equal ruler in a block of its own
        Unlock(last);
    }
    FieldRecord field{0, 1, 0, 120, 2, 0, 1, 0};
    // The text follows the fixed part of the field record in memory. In the document the object
    // record has the kind, the first 11 bytes of the fixed part and then the text.
    const std::string fieldRecord = B().raw(field).str("??").s;
    {
        auto* rec = static_cast<char*>(LockBlock(heap(), ObjectOf(b, 1)));
        std::memcpy(rec, fieldRecord.data(), fieldRecord.size());
        UnlockBlock(heap(), ObjectOf(b, 1));
    }
    // Read only after the label and the rulers are in place, because setting them changes the
    // flags and each line record starts with its line's flags.
    const uint16_t flagsA = Line(a).fLineFlags, flagsB = Line(b).fLineFlags, flagsC = Line(last).fLineFlags;

    std::string fonts = Rec(NREC_FONTCOUNT, B().u16(2).s);
    for (uint16_t k = 0; k < 2; ++k) {
        LockedFontEntry e(FontTableOf(doc()), k);
        if (k == 0) fonts += Rec(NREC_SCREENFONT, B().u16(e.key()->nSize).raw(e->ScreenHalf.lf).s);
        fonts += Rec(NREC_FONT, B().u16(e.key()->nSize).raw(e->PrinterHalf.lf).u8(e.key()->bStyle).s);
    }
    // The end mark is left out of the last line: its run of 4 is written as 3, with the text
    // "xyz". The last line's ruler gives no record, because rulers are compared by content with
    // the one before and not by handle, though the line's flags still show LF_RULER.
    const std::string expected =
        Rec(NREC_HEADER, B().u32(3).u32(0x000400DF).u32(es()->dwSaveCount).s) + Settings() +
        Rec(NREC_INFO, "Title") + Rec(NREC_INFO + 6, "1.1.2026") + fonts +
        Rec(NREC_COLORS, B().u16(2).u32(0).u32(0xFF).s) +
        Rec(NREC_FIELD, B().u16(10).u32(total.mhData).u32(total.mhName).str(std::string("42\0", 3)).s) +
        Rec(NREC_FIELDNAME, B().u16(10).str(std::string("Total\0", 6)).s) +
        Rec(NREC_FIELD, B().u16(11).u32(0).u32(0).u8(0).s) + Rec(NREC_FIELDNAME, B().u16(11).s) +
        Rec(NREC_LINEKIND, B().u8(0).u8(1).str("LBL").s) + Rec(NREC_LINE, B().u16(flagsA).str("ab").s) +
        Rec(NREC_TEXTRUN, B().u16(0).u16(2).u8(FS_BOLD).u8(1).u16(bold).s) + Rec(NREC_ENDLINE) +
        Rec(NREC_LINE, B().u16(flagsB).str("o").u8(TC_FIELD).s) +
        Rec(NREC_TEXTRUN, B().u16(0).u16(1).u8(0).u8(0).u16(0).s) +
        Rec(NREC_OBJECT, B().u16(10).str(fieldRecord.substr(0, 11)).str("??").s) + Rec(NREC_RULER, ruler) +
        Rec(NREC_ENDLINE) + Rec(NREC_LINE, B().u16(flagsC).str("xyz").s) +
        Rec(NREC_TEXTRUN, B().u16(0).u16(3).u8(0).u8(0).u16(0).s) + Rec(NREC_ENDLINE) + Rec(NREC_END);
    // Set by hand so that the check after the write proves the writer cleared it.
    es()->wStateFlags |= SF_MODIFIED;
    const std::string got = Memory();
    EXPECT_EQ(got, expected);
    EXPECT_EQ(es()->dwNativeSize, expected.size());
    EXPECT_FALSE(es()->wStateFlags & SF_MODIFIED);
    // The file must match to the last byte, save counter included, so a plain write to memory
    // leaves that counter as it was.
    ASSERT_EQ(ToFile("C:\\DOC.VLX"), 0);
    EXPECT_EQ(readFile("C:\\DOC.VLX"), got) << "a file holds the same bytes";
    EXPECT_EQ(es()->dwNativeSize, 0u) << "after a write to a file";
    // A handed-over document differs in its first tag; the header's data is still 12 bytes long.
    EXPECT_EQ(Memory(WO_HANDOVER).substr(0, 4), B().u16(NREC_HEADER2).u16(12).s);
}

TEST_F(NativeWriterTest, PictureDataPassingOneRecordIsWrittenInChunks) {
    const MemHandle record = PictureLine();
    // Forty bytes stand in front of the DIB in its first record. So 65495 bytes make 65535, which
    // just fits one record, and 65496 make 65536, split into 65535 and 1. At 131030 the two parts
    // are both full, and an empty third one marks the end, since only a part shorter than 0xFFFF
    // ends the chain. Every part has the NREC_DIBPART tag, the first and last too.
    struct Case {
        uint32_t dibBytes;
        std::vector<uint16_t> lengths; // of the picture's records
        uint16_t tag;
    } cases[] = {
        {65495, {0xFFFF}, NREC_DIB},
        {65496, {0xFFFF, 1}, NREC_DIBPART},
        {2 * 0xFFFF - 40, {0xFFFF, 0xFFFF, 0}, NREC_DIBPART},
        {100, {140}, NREC_DIB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dibBytes);
        const HGLOBAL dib = GlobalAlloc(GHND, c.dibBytes);
        auto* bytes = static_cast<uint8_t*>(GlobalLock(dib));
        BITMAPINFOHEADER h{};
        h.biSize = 40;
        h.biWidth = 1;
        h.biHeight = 1;
        h.biPlanes = 1;
        h.biBitCount = 24;
        // The size field covers everything after the 40-byte header, so the DIB's length does not
        // follow from its 1 by 1 pixel.
        h.biSizeImage = c.dibBytes - 40;
        std::memcpy(bytes, &h, sizeof h);
        // Seven has no factor in common with 256, so 256 bytes in a row all differ and a byte lost
        // or doubled where two parts meet shows in the comparison.
        for (uint32_t i = 40; i < c.dibBytes; ++i) bytes[i] = static_cast<uint8_t>(i * 7);
        const std::string dibData(reinterpret_cast<const char*>(bytes), c.dibBytes);
        GlobalUnlock(dib);
        SetPicture(record, dib, 0);
        // Taken after SetPicture, so that these 36 bytes are the record as the writer finds it.
        // The number after them is 40 for a DIB; for a metafile it is the length of the bits.
        std::string fixed(static_cast<const char*>(LockBlock(heap(), record)), 36);
        UnlockBlock(heap(), record);
        fixed += B().u32(40).s;

        std::vector<uint16_t> lengths;
        std::string data;
        for (const Record& r : Records(Memory())) {
            if (r.tag != NREC_DIB && r.tag != NREC_DIBPART) continue;
            EXPECT_EQ(r.tag, c.tag);
            lengths.push_back(static_cast<uint16_t>(r.data.size()));
            data += r.data;
        }
        EXPECT_EQ(lengths, c.lengths);
        // The forty leading bytes come once, in the first part; joining the parts must give them
        // and the DIB without a gap.
        EXPECT_EQ(data, fixed + dibData);
        SetPicture(record, 0, 0);
        GlobalFree(dib);
    }
}

TEST_F(NativeWriterTest, AMetafilePictureIsWrittenAndKeepsItsMetafile) {
    const MemHandle record = PictureLine();
    const HDC mdc = CreateMetaFile(nullptr);
    MoveTo(mdc, 0, 0);
    LineTo(mdc, 10, 10);
    const HMETAFILE mf = CloseMetaFile(mdc);
    ASSERT_NE(mf, 0);
    const auto bitsOf = [](HMETAFILE m) {
        // GetMetaFileBits turns the metafile's handle into a plain memory block and so uses the
        // metafile up. It is given a copy, and freeing the block then frees that copy.
        const HGLOBAL h = GetMetaFileBits(CopyMetaFile(m, nullptr));
        const std::string out = GlobalBytes(h);
        GlobalFree(h);
        return out;
    };
    const std::string bits = bitsOf(mf);
    SetPicture(record, 0, mf);
    // The second write finds the same picture only if the first one left the metafile usable.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string data;
        for (const Record& r : Records(Memory()))
            if (r.tag == NREC_METAFILE) data = r.data;
        ASSERT_EQ(data.size(), 40 + bits.size());
        EXPECT_EQ(U32(data, 36), bits.size());
        EXPECT_EQ(data.substr(40), bits);
        const auto* p = static_cast<const PictureObject*>(LockBlock(heap(), record));
        EXPECT_EQ(p->metafile, mf) << "the picture keeps its own metafile";
        UnlockBlock(heap(), record);
    }
    // Out of memory for the copy: the picture is left out and loses nothing.
    ext::ArmFault(
        ext::FaultPoint::GlobalAlloc,
        {.nth = 1, .predicate = [n = bits.size()](const ext::FaultContext& c) { return c.size == n; }});
    // Memory also expects a result of 0, so the save as a whole succeeds while the picture's
    // record is missing.
    for (const Record& r : Records(Memory())) EXPECT_NE(r.tag, NREC_METAFILE);
    // Shows that the refused block really was the copy of the bits, and that the record is not
    // missing for some other reason.
    EXPECT_EQ(ext::FaultsFired(ext::FaultPoint::GlobalAlloc), 1u);
    // Has to come before bitsOf, which makes a copy of the same size itself.
    ext::DisarmAllFaults();
    EXPECT_EQ(bitsOf(mf), bits) << "the metafile is still whole";
    SetPicture(record, 0, 0);
    DeleteMetaFile(mf);
}

// A document of ten paragraphs "l0" to "l9".
class WriterOptionsTest : public NativeWriterTest {
protected:
    void SetUp() override {
        NativeWriterTest::SetUp();
        // There is no line end after "l9", so the text gives 10 lines and not an eleventh, empty
        // one.
        Send(WM_SETTEXT, 0,
             reinterpret_cast<LPARAM>("l0\r\nl1\r\nl2\r\nl3\r\nl4\r\nl5\r\nl6\r\nl7\r\nl8\r\nl9"));
        ASSERT_EQ(es()->dwLineCount, 10u);
    }
    // The header's line count and the texts of the lines written.
    std::string Lines(const std::string& doc) {
        const auto records = Records(doc);
        // The count is the header's first number. Setting it beside the texts shows a header that
        // promises more or fewer lines than follow. In a line record the text starts after the 2
        // bytes of flags.
        std::string out = std::to_string(U32(records.at(0).data, 0)) + ":";
        for (const Record& r : records)
            if (r.tag == NREC_LINE) out += " " + r.data.substr(2);
        return out;
    }
    // Selects from the start of one line to column 1 of another and puts the caret at that end, so
    // caret and selection agree. Lines count from 0.
    void Select(uint32_t from, uint32_t to) {
        *sel() = Selection{0, from, 1, to, nullptr};
        const auto lines = Walk();
        PutCaret(lines[to], 1, to);
    }
};

TEST_F(WriterOptionsTest, LinesOfASelectionOrFromThePageItemLine) {
    EXPECT_EQ(Lines(Memory()), "10: l0 l1 l2 l3 l4 l5 l6 l7 l8 l9");
    Select(5, 8);
    // The line a selection ends on is left out when it began on an earlier one: 5 to 8 gives 8 - 5
    // = 3 lines. A selection within one line still gives that line.
    EXPECT_EQ(Lines(Memory(WO_SELECTION)), "3: l5 l6 l7");
    Select(5, 5);
    EXPECT_EQ(Lines(Memory(WO_SELECTION)), "1: l5") << "a selection inside one line";
    Select(9, 9);
    EXPECT_EQ(Lines(Memory(WO_SELECTION)), "1: l9") << "the last line without its end mark";
    EXPECT_EQ(Lines(Memory(WO_FROMPAGEITEM)), "0:") << "no page-item line";
    const uint32_t third = Walk()[3];
    LineRecord* l = Lock(third);
    // This state is what makes it a page-item line. Writing starts with that line itself, so 10 -
    // 3 = 7 lines are left.
    l->bLineState = 1;
    Unlock(third);
    EXPECT_EQ(Lines(Memory(WO_FROMPAGEITEM)), "7: l3 l4 l5 l6 l7 l8 l9");
}

TEST_F(NativeWriterTest, AFileInUseOrAFullDiskFailsTheSave) {
    Type("text");
    ASSERT_TRUE(es()->wStateFlags & SF_MODIFIED);
    ext::ArmFault(ext::FaultPoint::FileOpen, {.nth = 1, .dosError = kDosSharingViolation});
    EXPECT_EQ(ToFile("C:\\DOC.VLX"), -6);
    ext::DisarmAllFaults();
    // The disk takes 10 bytes of the first write and no more, which has to count as a failed save
    // although the file was opened.
    ext::ArmFault(ext::FaultPoint::FileWrite, {.nth = 1, .shortAfter = 10});
    EXPECT_EQ(ToFile("C:\\DOC.VLX"), -2);
    ext::DisarmAllFaults();
    EXPECT_TRUE(es()->wStateFlags & SF_MODIFIED) << "nothing was saved";
    HGLOBAL word = 0;
    ext::ArmFault(ext::FaultPoint::GlobalAlloc, {.nth = 1, .predicate = [](const ext::FaultContext& c) {
                                                     return c.size > kNativeBufferBytes;
                                                 }});
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(std::string(5000, 'x').c_str()));
    // The first buffer, of kNativeBufferBytes, is still granted; each larger request is refused,
    // the later ones too, so trying again does not help.
    ext::ArmFault(ext::FaultPoint::GlobalAlloc,
                  {.nth = 1, .andAfter = true, .predicate = [](const ext::FaultContext& c) {
                       return c.size > kNativeBufferBytes;
                   }});
    EXPECT_EQ(WriteDocument(engine_, doc(), es(), heap(), sel(), OF_WRITE, &word, WO_MEMORY), -2)
        << "the block cannot grow";
    ext::DisarmAllFaults();
    // On failure the writer frees its block and leaves 0 here, so the caller has nothing to free.
    EXPECT_EQ(word, 0) << "and is gone";
}

TEST_F(NativeWriterTest, SavingOntoTheFileThatBacksTheDocumentReadsItInFirst) {
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("text"));
    // Taken while no file backs the document, as the bytes the later save has to repeat.
    const std::string before = Memory();
    writeFile("C:\\DOC.VLX", "old");
    OFSTRUCT of{};
    SetBackingFile(heap(), OpenFile("C:\\DOC.VLX", &of, OF_READ), "C:\\DOC.VLX");
    ASSERT_GE(heap()->hBackingFile, 0);
    // The name differs from the backing file's in case only and must still be seen as the same
    // file. Otherwise the save would overwrite a file the heap still reads from.
    ASSERT_EQ(ToFile("c:\\doc.vlx"), 0);
    EXPECT_LT(heap()->hBackingFile, 0) << "let go of before the file is written";
    EXPECT_EQ(readFile("C:\\DOC.VLX"), before);
    EXPECT_EQ(Text(), "text");
}

TEST_F(NativeWriterTest, HeaderAndFooterTravelAsTheirOwnDocuments) {
    const HWND body = Create(VXS_HEADERFOOTER, 3300);
    ASSERT_NE(body, 0);
    const HWND header = BlockView(body).es().hwndHeader, footer = BlockView(body).es().hwndFooter;
    ASSERT_TRUE(header && footer);
    SendMessage(header, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("head"));
    SendMessage(footer, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("foot"));
    SendMessage(body, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("body"));
    // Read before the write, because saving the body makes the header window save itself and step
    // its counter.
    const uint32_t headerSaves = BlockView(header).es().dwSaveCount;
    std::vector<std::string> subs;
    std::vector<uint16_t> order;
    for (const Record& r : Records(Memory(0, body))) {
        // Lines of the header and footer lie inside their documents' records and are not seen
        // here, so the single NREC_LINE is the body's.
        if (r.tag == NREC_HEADERDOC || r.tag == NREC_FOOTERDOC || r.tag == NREC_LINE) order.push_back(r.tag);
        if (r.tag != NREC_HEADERDOC && r.tag != NREC_FOOTERDOC) continue;
        ASSERT_GE(r.data.size(), 4u);
        // Four bytes with the length of the nested document stand in front of it.
        EXPECT_EQ(U32(r.data, 0), r.data.size() - 4);
        subs.push_back(r.data.substr(4));
    }
    ASSERT_EQ(subs.size(), 2u);
    EXPECT_EQ(order, (std::vector<uint16_t>{NREC_HEADERDOC, NREC_FOOTERDOC, NREC_LINE}));
    EXPECT_EQ(BlockView(header).es().dwSaveCount, headerSaves + 1) << "the child counts its save";
    // What the child hands over is its whole document, as it writes it itself.
    HGLOBAL own = 0;
    ASSERT_EQ(SendMessage(header, VXM_SAVENATIVEMEM, 0, reinterpret_cast<LPARAM>(&own)), 1);
    std::string again =
        GlobalBytes(own).substr(0, static_cast<size_t>(SendMessage(header, VXM_GETNATIVESIZE, 0, 0)));
    GlobalFree(own);
    ASSERT_GE(again.size(), 16u);
    // The counter lies at byte 12: 4 bytes of tag and length, 4 of line count and 4 of the number
    // after it. This second save wrote a counter one higher, so the old value is put back before
    // comparing.
    again.replace(12, 4, B().u32(headerSaves).s);
    EXPECT_EQ(subs[0], again) << "the same bytes but the save counter";
    for (int i = 0; i < 2; ++i) {
        const auto records = Records(subs[i]);
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.front().tag, NREC_HEADER);
        EXPECT_EQ(records.back().tag, NREC_END);
        std::string text;
        for (const Record& r : records)
            if (r.tag == NREC_LINE) text += r.data.substr(2);
        EXPECT_EQ(text, i == 0 ? "head" : "foot");
    }
}

} // namespace
} // namespace kw::rtc::test
