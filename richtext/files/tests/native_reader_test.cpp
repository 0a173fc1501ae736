// The native reader: what the writer writes reads back, the gates of the header, damaged input,
// and the file commands around it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../engine/tests/edit_fixture.h"
#include "native_bytes.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/fields.h"
#include "richtext/files/native/native_format.h"
#include "richtext/files/native/native_reader.h"
#include "richtext/files/native/native_writer.h"
#include "richtext/print/pictures/picture_object.h"
#include "richtext/store/module_data.h"
#include "richtext/store/notify.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/picture_lists.h"
#include "win16/faults.h"

namespace kw::rtc::test {
namespace {

using namespace win16;


// Ends with a save counter of 7, which belongs to the header from version (1, 0x09) on, so each
// version passed here must be at least that.
std::string Header(uint32_t lines, uint32_t version = 0x000400DF) {
    return Rec(NREC_HEADER, B().u32(lines).u32(version).u32(7).s);
}
std::string LineRec(const std::string& text, uint16_t flags = LF_VISIBLE | LF_HARDEND) {
    return Rec(NREC_LINE, B().u16(flags).str(text).s);
}
// Eight bytes of data, with the fourth parameter, the font, last. The length must match the
// characters the run covers in its line, or the read fails.
std::string RunRec(uint16_t kind, uint16_t length, uint8_t colour = 0, uint16_t font = 0) {
    return Rec(NREC_TEXTRUN, B().u16(kind).u16(length).u8(0).u8(colour).u16(font).s);
}
const std::string kEnd = Rec(NREC_END);
const std::string kEndLine = Rec(NREC_ENDLINE);

// Asks for at least one byte, because one test passes an empty string as its file. The caller
// frees the block.
HGLOBAL GlobalOf(const std::string& bytes) {
    const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(std::max<size_t>(bytes.size(), 1)));
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

class NativeReaderTest : public EditTest {
protected:
    // Faults go first: a failed ASSERT leaves a test before its own disarm, and the fixture's
    // teardown must not run into an armed one.
    void TearDown() override {
        ext::DisarmAllFaults();
        EditTest::TearDown();
    }
    // With WO_MEMORY the writer takes the name parameter as the place to store a global handle.
    // The block can be larger than the document, so it is cut to dwNativeSize. A window of 0 means
    // the fixture's engine.
    std::string Memory(HWND hwnd = 0) {
        hwnd = hwnd ? hwnd : engine_;
        BlockView v(hwnd);
        HGLOBAL word = 0;
        EXPECT_EQ(WriteDocument(hwnd, &v->doc, &v.es(), v.es().lpHeap, &v->selection, OF_WRITE, &word, WO_MEMORY),
                  0);
        std::string out = GlobalBytes(word).substr(0, v.es().dwNativeSize);
        GlobalFree(word);
        return out;
    }
    // Calls the reader directly and so sees its exact result code, where SendBlock sees just the
    // message's 1 or 0 and leaves the reason to the notifications.
    uint32_t Read(const std::string& bytes, uint16_t insert = 0, uint16_t options = 0, HWND hwnd = 0) {
        hwnd = hwnd ? hwnd : engine_;
        const HGLOBAL h = GlobalOf(bytes);
        BlockView v(hwnd);
        const uint32_t r = ReadDocument(hwnd, &v->doc, &v.es(), v.es().lpHeap, &v->selection, nullptr,
                                        static_cast<LPARAM>(h), insert, static_cast<uint16_t>(options | RO_MEMORY));
        GlobalFree(h);
        return r;
    }
    LRESULT SendBlock(HWND hwnd, UINT msg, const std::string& bytes, WPARAM wParam = 0) {
        const HGLOBAL h = GlobalOf(bytes);
        const LRESULT r = SendMessage(hwnd, msg, wParam, static_cast<LPARAM>(h));
        GlobalFree(h);
        return r;
    }
    PageSetup OwnSetup() {
        PageSetup ps{};
        ReadPageSetup(es()->wPageSetupIndex, &ps, EngineModule().lpPageSetupTable);
        return ps;
    }
    MemHandle HeapText(const std::string& bytes) {
        const MemHandle h = AllocBlock(heap(), static_cast<uint32_t>(bytes.size()));
        std::memcpy(LockBlock(heap(), h), bytes.data(), bytes.size());
        UnlockBlock(heap(), h);
        return h;
    }
    // Each Lock needs its Unlock on the same position; the record pointer is used only between the
    // two.
    LineRecord* Lock(uint32_t pos) { return LockLineRecord(doc(), heap(), PosBlock(pos), PosOffset(pos)); }
    void Unlock(uint32_t pos) { UnlockLineRecord(doc(), heap(), PosBlock(pos)); }
    // "(none)" keeps a field without a value apart from one whose value is empty.
    std::string FieldValue(uint16_t id) {
        const MemHandle h = FindFieldValue(doc(), es(), id);
        if (!h) return "(none)";
        std::string out(static_cast<const char*>(LockBlock(heap(), h)));
        UnlockBlock(heap(), h);
        return out;
    }
    // A document with what the writer writes: styles, colours, a field, rulers, a page-item line
    // with its label and a picture.
    void Sample() {
        Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("last line"));
        // The count must be raised to 3 for entry 2, used by the title's run, to lie within the
        // table.
        es()->wColorCount = 3;
        static_cast<COLORREF*>(doc()->lpColorTable)[2] = 0x00FF00;
        const uint16_t bold = Font(48, FS_BOLD);
        const uint32_t a = AppendLine("title", {{RK_TEXT, 5, FS_BOLD, bold, 2}});
        // The run lengths 2 + 1 + 1 add up to the four characters "ab", field, "c"; the run of
        // kind 10 stands on the field character.
        const uint32_t b = AppendLine(std::string("ab") + char(TC_FIELD) + "c", {{RK_TEXT, 2}, {10, 1}, {RK_TEXT2, 1}});
        const uint32_t c = AppendLine("same ruler", {{RK_TEXT, 10}});
        const uint32_t d = AppendLine(std::string(1, TC_PICTURE), {{RK_PICTURE, 1}});
        // Two entries, each with a position in dots, one in document units, a type and a zero
        // byte.
        const std::string ruler = B().u8(2).u8(0).u32(100).u32(200).u8(RULER_RIGHTTAB).u8(0).u32(300).u32(600).u8(RULER_LEFTINDENT).u8(0).s;
        LineRecord* l = Lock(a);
        l->bLineState = 3; // closes its item: the lines after it stay of kind 0
        l->fLineFlags |= LF_PARADATA;
        // The block starts with the text length 3 and a zero word, then the letters; LF_PARADATA
        // marks the line as having it.
        l->mhParaData = HeapText(B().u16(3).u16(0).str("LBL").s);
        Unlock(a);
        for (uint32_t pos : {b, c}) {
            l = Lock(pos);
            l->fLineFlags |= LF_RULER;
            // Both lines get equal bytes but a block each, so neither line's ruler depends on the
            // other's.
            l->mhRuler = HeapText(ruler);
            Unlock(pos);
        }
        FieldRecord field{0, 2, bold, 120, 2, 0, 1, 0};
        const std::string rec = B().raw(field).str("??").s;
        const MemHandle f = ObjectOf(b, 1);
        // The object that AppendLine made is freed before the run's handle is overwritten below,
        // as the run holds the reference used to find it.
        FreeBlock(heap(), f);
        BlockView v(engine_);
        {
            RunCursor runs(heap(), doc()->hglbRunTable);
            LineRecord line = Line(b);
            TextRun* r = runs.At(line.wFirstRunBlock, line.wFirstRunOffset);
            // The field is the line's second run, so the cursor goes to the first and follows its
            // link once.
            r = runs.At(r->wNextBlock, r->wNextOffset);
            r->mhObject = HeapText(rec);
        }
        SetFieldName(doc(), es(), heap(), "Total", -1, 10);
        auto* p = static_cast<PictureObject*>(LockBlock(heap(), ObjectOf(d, 0)));
        p->dib = TinyDib(7);
        // The picture is entered in the document's picture list as well as in the object.
        ListPictureHandle(doc(), p->dib, 0);
        p->naturalWidth = p->naturalHeight = 2;
        p->width = 20;
        UnlockBlock(heap(), ObjectOf(d, 0));
        // Measured last, once all the records are in place, because the tests compare whole dumps.
        Measure();
    }
};

// Loading into the same window must give an equal dump too, which shows that a load replaces the
// document and does not add to it. With RO_SKIPFIELDS only the result code is checked.
TEST_F(NativeReaderTest, WhatTheWriterWritesReadsBack) {
    Sample();
    const std::string before = Dump(engine_);
    const std::string bytes = Memory();
    const HWND other = NewEngine();
    ASSERT_EQ(SendBlock(other, VXM_LOADNATIVEMEM, bytes), 1);
    EXPECT_EQ(Dump(other), before) << "into another window";
    EXPECT_EQ(Inconsistency(other), "");
    ASSERT_EQ(SendBlock(engine_, VXM_LOADNATIVEMEM, bytes), 1);
    EXPECT_EQ(Dump(engine_), before) << "into the window itself";
    EXPECT_EQ(Read(bytes, 0, RO_SKIPFIELDS, other), 0u) << "fields skipped";
}

TEST_F(NativeReaderTest, ARulerCarriedToFollowingLinesIsEachParagraphsOwn) {
    Sample();
    const HWND other = NewEngine();
    ASSERT_EQ(SendBlock(other, VXM_LOADNATIVEMEM, Memory()), 1);
    std::vector<MemHandle> rulers;
    BlockView v(other);
    // Collects handles, not contents: the two rulers are equal in value, so only different handles
    // show that each line has its own block.
    ForEachLine(&v->doc, v->edit.lpHeap, [&](LineRecord* line) {
        const MemHandle ruler = line->mhRuler;
        if (line->fLineFlags & LF_RULER) rulers.push_back(ruler);
    });
    ASSERT_EQ(rulers.size(), 2u);
    EXPECT_NE(rulers[0], rulers[1]);
}

TEST_F(NativeReaderTest, InsertedInsideALineOrBeyondItsEnd) {
    const std::string file = Header(2) + LineRec("one") + RunRec(0, 3) + kEndLine + LineRec("two") + RunRec(0, 3) + kEndLine + kEnd;
    struct Case {
        uint16_t column;
        const char* expected;
    } cases[] = {{2, "abone\ntwocd\nlast"}, {6, "abcd  one\ntwo\nlast"}, {0, "one\ntwoabcd\nlast"}};
    // Column 2 splits "abcd" around the two inserted lines, giving "abone" and "twocd". Column 6
    // is two past the end, so two blanks fill the gap and the old line end follows "two". Column 0
    // puts the whole old line after "two".
    for (const Case& c : cases) {
        Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("abcd\r\nlast"));
        Key(VK_HOME, false, true);
        ASSERT_EQ(es()->dwCaretLine, 0u);
        // Set directly in the state, so that 6 can lie beyond the four characters of the line.
        es()->wCaretColumn = c.column;
        es()->wOptionFlags |= OF_NOTIFY;
        // Cleared after the text is set up, so that the one VXN_MODIFIED counted below comes from
        // the insert.
        parent().clear();
        EXPECT_EQ(SendBlock(engine_, VXM_INSERTNATIVEMEM, file), 1) << c.column;
        EXPECT_EQ(Text(), c.expected) << c.column;
        EXPECT_EQ(Inconsistency(engine_), "") << c.column;
        EXPECT_EQ(parent().notifications(VXN_MODIFIED).size(), 1u) << "even when already modified";
        EXPECT_TRUE(es()->wStateFlags & SF_MODIFIED);
    }
}

TEST_F(NativeReaderTest, FieldValuesReplaceOnlyThePlaceholder) {
    struct Case {
        const char* table;
        const char* file;
        const char* expected;
    } cases[] = {{"??", "42", "42"}, {"7", "42", "7"}, {"7", "??", "7"}, {nullptr, "42", "42"}};
    uint16_t id = 20;
    for (const Case& c : cases) {
        // A new id for each case keeps a value stored by one case from being found by the next.
        ++id;
        Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        if (c.table) {
            SetFieldName(doc(), es(), heap(), "F", -1, id);
            SetFieldData(engine_, doc(), es(), heap(), sel(), nullptr, id, c.table, -1);
        }
        // The value here ends in a NUL, unlike the legacy field record, and the header announces
        // no lines as only fields are read.
        const std::string file = Header(0) + Rec(NREC_FIELD, B().u16(id).u32(0).u32(0).str(c.file).u8(0).s) +
                                 Rec(NREC_FIELDNAME, B().u16(id).str("Name").u8(0).s) + kEnd;
        EXPECT_EQ(Read(file, 0, RO_FIELDSONLY), 0u);
        EXPECT_EQ(FieldValue(id), c.expected) << (c.table ? c.table : "none") << " " << c.file;
    }
}

TEST_F(NativeReaderTest, HeaderGatesAndScaling) {
    const std::string body = LineRec("x") + RunRec(0, 1) + kEndLine + kEnd;
    // A higher major number (5) is refused as newer, while 0x000400FF, above the usual 0x000400DF
    // only in its low byte, is read. An old header counts as read but brings no text. A first
    // record that is no header means not native; a header of two bytes fails like an empty file.
    struct Case {
        std::string bytes;
        uint32_t result;
        const char* text;
    } cases[] = {
        {Header(1, 0x00050000) + body, kNativeNewerVersion, ""},
        {Header(1, 0x000400FF) + body, kNativeRead, "x"},
        {Rec(NREC_OLDHEADER, "xx") + body, kNativeRead, ""},
        {kEnd + body, kNativeNotNative, ""},
        {Rec(NREC_HEADER, "ab"), kNativeOpenFailed, ""},
        {Header(1) + Rec(NREC_LINE) + kEndLine + kEnd, kNativeRead, ""},
        {"", kNativeOpenFailed, ""},
    };
    for (const Case& c : cases) {
        Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        EXPECT_EQ(Read(c.bytes), c.result) << c.text;
        EXPECT_EQ(Text(), c.text);
    }
    parent().clear();
    // Through the message the result codes turn into 0 and a notification: newer version and not
    // native each have their own.
    EXPECT_EQ(SendBlock(engine_, VXM_LOADNATIVEMEM, Header(1, 0x00050000) + body), 0);
    EXPECT_EQ(parent().notifications(VXN_NEWERVERSION).size(), 1u);
    EXPECT_EQ(SendBlock(engine_, VXM_LOADNATIVEMEM, kEnd), 0);
    EXPECT_EQ(parent().notifications(VXN_LOADERROR3).size(), 1u);
    // VXN_NEWDOCUMENT comes last even though this load failed.
    EXPECT_EQ(Codes().back(), VXN_NEWDOCUMENT) << "a load ends with it";
}

TEST_F(NativeReaderTest, HalfTheResolutionDoublesRulerDotsAndFieldWidths) {
    const PageSetup ps = OwnSetup();
    const std::string ruler = B().u8(1).u8(0).u32(100).u32(200).u8(RULER_RIGHTTAB).u8(0).s;
    // Only the first 11 bytes of the record go into the file, followed by the text, so padding at
    // the end of the struct does not count.
    FieldRecord field{0, 0, 0, 120, 1, 0, 1, 0};
    // Half the layout resolution makes the factor 2: ruler dots go from 100 to 200 and the field
    // width from 120 to 240. The ruler's document position, 200, does not depend on the resolution
    // and stays.
    const std::string file = Header(1) + Rec(NREC_RESOLUTION, B().u16(ps.wLayoutDpiX / 2).u16(ps.wLayoutDpiY / 2).s) +
                             LineRec(std::string("a") + char(TC_FIELD), LF_VISIBLE | LF_HARDEND | LF_RULER) + RunRec(0, 1) +
                             Rec(NREC_OBJECT, B().u16(10).str(B().raw(field).s.substr(0, 11)).str("F").s) +
                             Rec(NREC_RULER, ruler) + kEndLine + kEnd;
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    ASSERT_EQ(Read(file), 0u);
    const std::string dump = Dump(engine_);
    EXPECT_NE(dump.find("r1:200:200"), std::string::npos) << dump;
    EXPECT_NE(dump.find("field F w240"), std::string::npos) << dump;
}

TEST_F(NativeReaderTest, PageValuesOfAnotherUnitAreConvertedBack) {
    const uint16_t unit = es()->wUnit;
    // The file counts 1000 units to the inch, so a left margin of 1000 becomes one whole unit of
    // the engine and a top margin of 500 half of one. The engine keeps its own wUnit.
    const std::string file = Header(1) + Rec(NREC_UNIT, B().u16(1000).s) +
                             Rec(NREC_PAGE, B().u16(1000).u16(500).u16(6000).u16(9000).u16(250).s) + LineRec("x") +
                             RunRec(0, 1) + kEndLine + kEnd;
    ASSERT_EQ(Read(file), 0u);
    EXPECT_EQ(es()->wUnit, unit);
    EXPECT_EQ(es()->wLeftMarginDoc, unit) << "one inch";
    EXPECT_EQ(es()->wTopMarginDoc, unit / 2);
}

TEST_F(NativeReaderTest, APictureRecordLeavesNoHandleItDoesNotBring) {
    PictureObject p{};
    p.width = 10;
    // A number that could be a handle where the file was written but means nothing here. It must
    // come back as 0, while dib must be a handle made from the bytes in the record.
    p.metafile = 0x1234;
    const HGLOBAL tiny = TinyDib();
    const std::string dib = GlobalBytes(tiny);
    GlobalFree(tiny);
    const std::string file = Header(1) + LineRec(std::string(1, TC_PICTURE)) +
                             Rec(NREC_DIB, B().raw(p).u32(40).str(dib).s) + kEndLine + kEnd;
    ASSERT_EQ(Read(file), 0u);
    const uint32_t first = Walk().front();
    PictureObject rec{};
    // Copied out so that both handles can be checked without reading through the locked block
    // again.
    std::memcpy(&rec, LockBlock(heap(), ObjectOf(first, 0)), sizeof rec);
    const HMETAFILE metafile = rec.metafile;
    const HGLOBAL bits = rec.dib;
    EXPECT_EQ(metafile, 0);
    EXPECT_NE(bits, 0);
    UnlockBlock(heap(), ObjectOf(first, 0));
}

TEST_F(NativeReaderTest, DamagedInputFailsKeepingAConsistentStore) {
    PictureObject p{};
    // A 2 by 2 image at 24 bits needs 16 bytes of pixels: two rows of 6 bytes, each padded to 8.
    // The chunk case puts this header in front of a record filled up to 0xFFFF bytes, the largest
    // length a record can state.
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = 24;
    // A complete line ahead of the damage in each case, so that a failed read has something to
    // keep.
    const std::string good = LineRec("ok") + RunRec(0, 2) + kEndLine;
    struct Case {
        const char* what;
        std::string records;
        uint32_t result;
    } cases[] = {
        {"a text run shorter than its layout", LineRec("a") + Rec(NREC_TEXTRUN, "ab"), kNativeFailed},
        {"a text run of kind 6", LineRec("a") + RunRec(6, 1), kNativeFailed},
        {"runs longer than the text", LineRec("a") + RunRec(0, 2), kNativeFailed},
        {"runs shorter than the text", LineRec("abc") + RunRec(0, 2) + kEndLine, kNativeFailed},
        {"an object of kind 6", LineRec("a") + Rec(NREC_OBJECT, B().u16(6).str(std::string(11, '\0')).s), kNativeFailed},
        {"an object text past the record",
         LineRec("a") + Rec(NREC_OBJECT, B().u16(10).u32(0).u16(0).u16(9).u8(0).u16(0).str("ab").s), kNativeFailed},
        {"a colour count past the record", Rec(NREC_COLORS, B().u16(9).u32(0).s), kNativeFailed},
        {"a ruler count past the record", LineRec("a", LF_VISIBLE | LF_RULER) + RunRec(0, 1) + Rec(NREC_RULER, B().u8(5).u8(0).s),
         kNativeFailed},
        {"a chunk chain past its block",
         LineRec("a") + Rec(NREC_DIBPART, B().raw(p).u32(40).raw(h).str(std::string(0xFFFF - 36 - 4 - 40, 'x')).s),
         kNativeFailed},
        {"a field value without its NUL", Rec(NREC_FIELD, B().u16(10).u32(0).u32(0).str("42").s), kNativeFailed},
        {"unit 0", Rec(NREC_UNIT, B().u16(0).s), kNativeFailed},
        {"resolution 0", Rec(NREC_RESOLUTION, B().u16(0).u16(300).s), kNativeFailed},
        {"screen resolution 0", Rec(NREC_SCREENRES, B().u16(96).u16(0).s), kNativeFailed},
        {"a record cut short", LineRec("abc").substr(0, 6), kNativeFailed},
        {"a line without its end", LineRec("abc") + RunRec(0, 1) + kEnd, kNativeFailed},
        {"a line inside a line", LineRec("abc") + RunRec(0, 1) + LineRec("de") + RunRec(0, 2) + kEndLine + kEnd,
         kNativeFailed},
        {"a colour and a font beyond their tables", LineRec("a") + RunRec(0, 1, 200, 300) + kEndLine + kEnd, kNativeRead},
        {"a line shorter than its flags", Rec(NREC_LINE, "") + kEndLine + kEnd, kNativeRead},
    };
    for (const Case& c : cases) {
        Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("tail"));
        const uint32_t r = Read(Header(3) + good + c.records);
        EXPECT_EQ(r, c.result) << c.what;
        // Checked after success as well as failure, since a tolerated value must not leave the
        // store broken either.
        EXPECT_EQ(Inconsistency(engine_), "") << c.what;
        if (r == kNativeFailed) {
            EXPECT_NE(Text().find("ok"), std::string::npos) << c.what << ": the lines read stay";
        }
    }
}

// These records need an open line. With none begun, the read has to fail before it changes
// anything, so an insert leaves "tail" as it was.
TEST_F(NativeReaderTest, RunRecordsBeforeAnyLineLeaveTheDocumentAlone) {
    const std::string dropped = Rec(NREC_OLDFIELDRUN, B().u16(5).str(std::string(12, '\0')).s);
    for (const std::string& record : {dropped, RunRec(0, 1), Rec(NREC_ENDLINE)}) {
        Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("tail"));
        EXPECT_EQ(Read(Header(1) + record + kEnd, 1), kNativeFailed);
        EXPECT_EQ(Text(), "tail");
        EXPECT_EQ(Inconsistency(engine_), "");
    }
}

TEST_F(NativeReaderTest, FileCommandsNotifyTheirResults) {
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("text"));
    // Plain words without an RTF group, so the load is refused with its own notification.
    writeFile("C:\\NOTRTF.RTF", "plain words");
    parent().clear();
    EXPECT_EQ(Send(VXM_LOADRTFFILE, 0, reinterpret_cast<LPARAM>("C:\\NOTRTF.RTF")), 0);
    EXPECT_EQ(parent().notifications(VXN_LOADERROR11).size(), 1u);

    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("text"));
    parent().clear();
    EXPECT_EQ(Send(VXM_LOADTEXTFILE, 0, reinterpret_cast<LPARAM>("C:\\MISSING.TXT")), 0);
    EXPECT_EQ(parent().notifications(VXN_LOADFAILED).size(), 1u);
    EXPECT_EQ(Text(), "") << "an empty document";

    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("saved"));
    // Taken before the first save: that file carries n and the next one n + 1, so each save moves
    // the counter on.
    const uint32_t n = es()->dwSaveCount;
    ASSERT_EQ(Send(VXM_SAVENATIVEFILE, kStandardSaveMode, reinterpret_cast<LPARAM>("C:\\ONE.VLX")), 1);
    ASSERT_EQ(Send(VXM_SAVENATIVEFILE, kStandardSaveMode, reinterpret_cast<LPARAM>("C:\\TWO.VLX")), 1);
    // The counter is at offset 12, after the record's tag and length (4 bytes), the line count (4)
    // and the version (4).
    EXPECT_EQ(readFile("C:\\ONE.VLX").substr(12, 4), B().u32(n).s);
    EXPECT_EQ(readFile("C:\\TWO.VLX").substr(12, 4), B().u32(n + 1).s);

    parent().clear();
    // An answer of 1 to the query stops the save, which returns 0 and leaves the old bytes; an
    // answer of 0, used further down, lets it go on.
    parent().answer(VXN_QUERYOVERWRITE, 1);
    const std::string old = readFile("C:\\ONE.VLX");
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("changed"));
    EXPECT_EQ(Send(VXM_SAVENATIVEFILE, kStandardSaveMode, reinterpret_cast<LPARAM>("C:\\ONE.VLX")), 0);
    EXPECT_EQ(parent().notifications(VXN_QUERYOVERWRITE).size(), 1u);
    EXPECT_EQ(readFile("C:\\ONE.VLX"), old) << "the file is untouched";

    // The first open succeeds and the second meets a sharing violation, which is reported as
    // VXN_FILEINUSE.
    ext::ArmFault(ext::FaultPoint::FileOpen, {.nth = 2, .dosError = kDosSharingViolation});
    parent().answer(VXN_QUERYOVERWRITE, 0);
    EXPECT_EQ(Send(VXM_SAVENATIVEFILE, kStandardSaveMode, reinterpret_cast<LPARAM>("C:\\ONE.VLX")), 0);
    // Disarmed before the load that follows, which has to open a file itself.
    ext::DisarmAllFaults();
    EXPECT_EQ(parent().notifications(VXN_FILEINUSE).size(), 1u);

    // The window still shows "changed", so getting "saved" proves that the text came from the
    // file.
    ASSERT_EQ(Send(VXM_LOADNATIVEFILE, 0, reinterpret_cast<LPARAM>("C:\\TWO.VLX")), 1);
    EXPECT_EQ(Text(), "saved");
}

// The options of a file save cannot make it write into memory through the name it was given.
TEST_F(NativeReaderTest, AFileSaveWithTheMemoryOptionWritesTheFileAndHandsOutNoBlock) {
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("saved"));
    // A writable buffer, compared over its full 32 bytes: a writer that took WO_MEMORY at its word
    // would store a block handle over the start of the name.
    char name[32] = "C:\\OPTIONS.VLX";
    const std::string before(name, sizeof name);
    ASSERT_EQ(Send(VXM_SAVEDOCUMENT, WO_MEMORY, reinterpret_cast<LPARAM>(name)), 1);
    EXPECT_EQ(std::string(name, sizeof name), before) << "the name is left as it was";
    ASSERT_EQ(Send(VXM_LOADNATIVEFILE, 0, reinterpret_cast<LPARAM>("C:\\OPTIONS.VLX")), 1);
    EXPECT_EQ(Text(), "saved");
}

TEST_F(NativeReaderTest, LoadingFieldsFromMemoryChangesOnlyTheFieldTable) {
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("keep"));
    SetFieldName(doc(), es(), heap(), "F", -1, 12);
    const std::string before = Dump(engine_);
    // The file also has a line, "other"; the unchanged dump shows that it was not taken over while
    // the value of field 12 was.
    const std::string file = Header(1) + LineRec("other") + RunRec(0, 5) + kEndLine +
                             Rec(NREC_FIELD, B().u16(12).u32(0).u32(0).str("new").u8(0).s) + kEnd;
    EXPECT_EQ(SendBlock(engine_, VXM_LOADNATIVEMEMBLOCK, file, RO_MEMORY), 1);
    EXPECT_EQ(Dump(engine_), before);
    EXPECT_EQ(FieldValue(12), "new");
}


// Adds nothing to the fixture; it gives the line-kind tests a suite name of their own.
class LineKindRulesTest : public NativeReaderTest {};

TEST_F(LineKindRulesTest, PendingKindsOfCurrentAndOlderFiles) {
    // A line without a kind record takes the kind left pending by the line before. In the current
    // version kind 1 leaves 2, in 0x00011A00 it leaves 5; kinds 4 and 5 leave 2, and 3, 7 and 8
    // leave 0. So {1, -1, 3, -1} reads as "1 2 3 0" or "1 5 3 0".
    struct Case {
        uint32_t version;
        std::vector<int> kinds; // -1: no line-kind record, the pending kind applies
        const char* states;
    } cases[] = {
        {0x000400DF, {1, -1, 3, -1}, "1 2 3 0"},
        {0x000400DF, {4, -1, 7, -1}, "4 2 7 0"},
        {0x000400DF, {8, -1, 5, -1}, "8 0 5 2"},
        {0x00011A00, {1, -1, 3, -1}, "1 5 3 0"},
        {0x00011A00, {1, -1, 4, -1}, "1 5 4 2"},
        {0x00011A00, {5, -1, 7, -1}, "5 2 7 0"},
    };
    for (const Case& c : cases) {
        std::string body;
        for (int k : c.kinds) {
            if (k >= 0) body += Rec(NREC_LINEKIND, B().u8(0).u8(static_cast<unsigned>(k)).s);
            body += LineRec("x") + RunRec(0, 1) + kEndLine;
        }
        // A closing line that the header count includes but the expected states leave out; only
        // the start of the list is compared.
        body += LineRec("z") + RunRec(0, 1) + kEndLine;
        Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        ASSERT_EQ(Read(Header(static_cast<uint32_t>(c.kinds.size() + 1), c.version) + body + kEnd), 0u);
        std::string states;
        for (uint32_t pos : Walk()) states += std::to_string(Line(pos).bLineState) + " ";
        EXPECT_EQ(states.substr(0, std::string(c.states).size()), c.states) << std::hex << c.version;
    }
}


// The repair depends on an object run of kind 36 or 37 in the kind-5 line. With 37 that line
// becomes kind 2; with 36 the kind-4 line after it also moves in front of it. Plain text in the
// same two lines keeps both order and kinds.
TEST_F(LineKindRulesTest, ItemLinesOfOneVersionAreRepaired) {
    FieldRecord field{0, 0, 0, 10, 1, 0, 1, 0};
    auto object = [&](unsigned kind) {
        return Rec(NREC_OBJECT, B().u16(kind).str(B().raw(field).s.substr(0, 11)).str("F").s);
    };
    auto line = [&](unsigned lineKind, const std::string& text, const std::string& runs) {
        return Rec(NREC_LINEKIND, B().u8(0).u8(lineKind).s) + LineRec(text) + runs + kEndLine;
    };
    const std::string tail = LineRec("z") + RunRec(0, 1) + kEndLine + kEnd;
    const std::string field36 = std::string(1, TC_FIELD);
    struct Case {
        const char* what;
        std::string body;
        const char* text;
        const char* states;
    } cases[] = {
        {"a kind-5 line with a run of kind 37", line(5, field36, object(37)), "1\nz", "2 "},
        {"a kind-4 line after a kind-5 line with a run of kind 36",
         line(5, field36, object(36)) + line(4, "ab", RunRec(0, 2)), "ab\n1\nz", "4 2 "},
        {"without the run nothing changes", line(5, "c", RunRec(0, 1)) + line(4, "ab", RunRec(0, 2)), "c\nab\nz",
         "5 4 "},
    };
    for (const Case& c : cases) {
        Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        // The count of 3 fits the longer cases; the first one has two lines and must read all the
        // same.
        ASSERT_EQ(Read(Header(3, 0x00020261) + c.body + tail), 0u) << c.what;
        std::string text = Text();
        // Shows the field character as "1", so that the expected texts can be written as plain
        // strings.
        for (char& ch : text)
            if (ch == TC_FIELD) ch = '1';
        EXPECT_EQ(text, c.text) << c.what;
        std::string states;
        for (uint32_t pos : Walk()) states += std::to_string(Line(pos).bLineState) + " ";
        EXPECT_EQ(states.substr(0, std::string(c.states).size()), c.states) << c.what;
        EXPECT_EQ(Inconsistency(engine_), "") << c.what;
    }
}


TEST_F(NativeReaderTest, HeaderAndFooterReachTheChildrenOnALoadButNotOnAnInsert) {
    const HWND body = Create(VXS_HEADERFOOTER, 3300);
    const HWND other = Create(VXS_HEADERFOOTER, 3301);
    ASSERT_TRUE(body && other);
    // Asks the window for its children each time, because the handles change when a load rebuilds
    // the view.
    auto children = [](HWND hwnd) {
        BlockView v(hwnd);
        return std::pair<HWND, HWND>{v.es().hwndHeader, v.es().hwndFooter};
    };
    const auto [header, footer] = children(body);
    const auto [header2, footer2] = children(other);
    ASSERT_TRUE(header && footer && header2 && footer2);
    (void)footer2;
    SendMessage(header, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("head"));
    SendMessage(footer, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("foot"));
    SendMessage(body, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("body"));
    const std::string bytes = Memory(body);
    // Gives the second window's header a text of its own, so that an insert which touched it would
    // show.
    SendMessage(header2, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("old"));
    ASSERT_EQ(SendBlock(other, VXM_INSERTNATIVEMEM, bytes), 1);
    EXPECT_EQ(Dump(header2).substr(0, 4), "[old") << "an insert leaves them";
    ASSERT_EQ(SendBlock(other, VXM_LOADNATIVEMEM, bytes), 1);
    // The load builds the view again, and with it the children.
    const auto [loadedHeader, loadedFooter] = children(other);
    // Checked before the dumps, as header2 and footer2 from before the load may no longer name
    // windows.
    ASSERT_TRUE(IsWindow(loadedHeader) && IsWindow(loadedFooter));
    EXPECT_EQ(Dump(other), Dump(body));
    EXPECT_EQ(Dump(loadedHeader), Dump(header));
    EXPECT_EQ(Dump(loadedFooter), Dump(footer));
}


TEST_F(NativeReaderTest, AMemoryLoadIntoAHeaderEngineKeepsItsView) {
    const HWND body = Create(VXS_HEADERFOOTER, 3300);
    ASSERT_NE(body, 0);
    const HWND header = BlockView(body).es().hwndHeader;
    ASSERT_NE(header, 0);
    const std::string file = Header(1) + LineRec("new") + RunRec(0, 3) + kEndLine + kEnd;
    // The same message does two things: a header engine gets the file inserted into its text
    // ("newkept"), an ordinary engine has its text replaced ("new").
    for (HWND hwnd : {header, engine_}) {
        SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("kept"));
        // Moves the caret to the start, which is why the inserted text stands before "kept".
        SendMessage(hwnd, WM_KEYDOWN, VK_HOME, 0);
        ASSERT_EQ(SendBlock(hwnd, VXM_LOADNATIVEMEM, file), 1);
        char text[32] = {};
        SendMessage(hwnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(text, hwnd == header ? "newkept" : "new") << (hwnd == header ? "header" : "body");
    }
}


TEST_F(NativeReaderTest, AFontThatDoesNotFitTheTableIsFontZero) {
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    LOGFONT lf{};
    lf.lfHeight = -37;
    lf.lfWeight = 400;
    std::strcpy(lf.lfFaceName, "Courier New");
    const std::string file = Header(1) + Rec(NREC_FONTCOUNT, B().u16(1).s) +
                             Rec(NREC_FONT, B().u16(36).raw(lf).u8(0).s) + LineRec("x") + RunRec(0, 1, 0, 0) +
                             kEndLine + kEnd;
    // The size the font table needs for one more entry. The fault matches just this size, so other
    // allocations go through, and andAfter makes repeated tries fail too.
    const uint32_t grown = (FontTableOf(doc())->wCount + 1u) * sizeof(FontTableEntry);
    ext::ArmFault(ext::FaultPoint::GlobalAlloc,
                  {.nth = 1, .andAfter = true, .predicate = [grown](const ext::FaultContext& c) {
                       return c.size == grown;
                   }});
    parent().clear();
    // A full font table does not fail the read: the parent is told once and the run falls back to
    // font 0.
    ASSERT_EQ(Read(file), 0u);
    ext::DisarmAllFaults();
    EXPECT_EQ(parent().notifications(VXN_FONTTABLEFULL).size(), 1u);
    LineRecord line = Line(Walk().front());
    RunCursor runs(heap(), doc()->hglbRunTable);
    const uint16_t font = runs.At(line.wFirstRunBlock, line.wFirstRunOffset)->wFont;
    EXPECT_EQ(font, 0);
}

} // namespace
} // namespace kw::rtc::test
