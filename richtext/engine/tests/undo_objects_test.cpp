// Edits beside pictures and fields, and the styles of bytes that come back: a deleted byte is put back
// in its own run with its own style, typing over never consumes an object, and every undo leaves
// the runs exactly as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "edit_fixture.h"
#include "richtext/engine/deletion.h"
#include "richtext/engine/field_messages.h"
#include "richtext/engine/services_print.h"
#include "richtext/engine/undo_list.h"
#include "win16/gdi/dib.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// With word wrap on, the default, and off.
class UndoObjectsTest : public EditTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        EditTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so this check keeps
        // the lines below from using a window that may not exist.
        if (HasFatalFailure()) return;
        es()->wOptionFlags |= OF_UNDO;
        es()->wStateFlags |= SF_READY;
        // Insert mode is switched on and wrap switched off first, so that the parameter alone
        // decides whether wrap is on.
        es()->wViewFlags = static_cast<uint16_t>((es()->wViewFlags | VF_INSERT) & ~VF_WRAP);
        if (GetParam()) es()->wViewFlags |= VF_WRAP;
        Send(VXM_SETUNDODEPTH, 100);
    }
    // "ab", an object, "c"; the caret at 0:0 and no undo step.
    void Build(bool field) {
        // The caret at column 2 stands between b and c, so the object lands there and the line
        // holds four bytes: a, b, the object's code, c.
        Type("abc");
        PutCaret(Walk().front(), 2, 0);
        if (field) {
            InsertFieldArgs args{10, 0x24, nullptr};
            ASSERT_EQ(Send(VXM_INSERTFIELD, 0, reinterpret_cast<LPARAM>(&args)), 1);
        } else {
            ASSERT_EQ(InsertBitmapObject(engine_, doc(), es(), heap(), sel(), nullptr, TinyDib(), 0, 1, 0, 0), 1);
        }
        // Without this, UndoAll would go on past the test's own edits and take back the object and
        // the typing as well.
        Send(VXM_CLEARUNDO);
        PutCaret(Walk().front(), 0, 0);
        // In the text an object is one byte, 1 for a field and 4 for a picture, so it counts as
        // one column.
        ASSERT_EQ(Text(), std::string("ab") + (field ? '\x01' : '\x04') + "c");
    }
    // Overwrite mode has no flag of its own: it is VF_INSERT being clear.
    void Overwrite(bool on) {
        if (on)
            es()->wViewFlags &= static_cast<uint16_t>(~VF_INSERT);
        else
            es()->wViewFlags |= VF_INSERT;
    }
    // Every line's text and its runs with their whole style: kind:length, and for text the font,
    // attribute and colour.
    std::string Dump() {
        std::string out;
        for (uint32_t pos : Walk()) {
            const LineRecord line = Line(pos);
            if (line.mhText && line.UsedLen) {
                const auto* t = static_cast<const uint8_t*>(LockBlock(heap(), line.mhText));
                // Bytes outside printable ASCII are written as a backslash and their decimal
                // value, so a picture shows as \4 and a field as \1.
                for (uint16_t i = 0; i < line.UsedLen; ++i)
                    out += (t[i] >= 0x20 && t[i] < 0x7F) ? std::string(1, static_cast<char>(t[i]))
                                                         : "\\" + std::to_string(t[i]);
                UnlockBlock(heap(), line.mhText);
            }
            out += " [";
            // The runs form a chain of block and offset pairs; an offset of 0 ends it, whatever
            // the block.
            uint16_t b = line.wFirstRunBlock, o = line.wFirstRunOffset;
            for (bool first = true; o; first = false) {
                const TextRun* run = LockRunRecord(doc(), heap(), b, o);
                if (!first) out += ' ';
                out += std::to_string(run->wKind) + ":" + std::to_string(run->wStyleLen);
                if (!IsObjectKind(run->wKind))
                    out += "/" + std::to_string(run->wFont) + "." + std::to_string(run->bAttr) + "." +
                           std::to_string(run->bColor);
                // The link to the next run is copied out while the record is still locked, since
                // run must not be read after the unlock.
                const uint16_t nb = run->wNextBlock, no = run->wNextOffset;
                UnlockRunRecord(doc(), heap(), b);
                b = nb;
                o = no;
            }
            out += "]\n";
        }
        return out;
    }
    // The caret put at a column of the first line the way a user puts it there.
    void At(uint16_t column) {
        Key(VK_HOME);
        for (uint16_t i = 0; i < column; ++i) Key(VK_RIGHT);
        ASSERT_EQ(Caret(), "0:" + std::to_string(column));
    }
    // The ASSERT also ends the loop: an undo that answers anything but 1 while VXM_CANUNDO still
    // says yes would otherwise repeat for ever.
    void UndoAll() {
        while (Send(VXM_CANUNDO)) ASSERT_EQ(Send(VXM_UNDO), 1);
    }
};

// In each case the byte removed is the b or the c next to the object at column 2: backspace at 2
// and delete at 1 take the b, backspace at 4 and delete at 3 take the c.
TEST_P(UndoObjectsTest, AByteDeletedBesideAnObjectComesBackAsText) {
    using Edit = int16_t (*)(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*, int16_t);
    struct Case {
        const char* name;
        bool field;
        uint16_t column;
        Edit edit;
    } cases[] = {
        {"backspace before a picture", false, 2, &DeleteBackward},
        {"delete before a picture", false, 1, &DeleteForward},
        {"backspace after a picture", false, 4, &DeleteBackward},
        {"backspace before a field", true, 2, &DeleteBackward},
        {"delete before a field", true, 1, &DeleteForward},
        {"delete after a field", true, 3, &DeleteForward},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.field);
        const std::string before = Dump();
        At(c.column);
        // The deletion functions are called directly, not through a key, with a count of 1; the
        // four bytes must become three.
        ASSERT_EQ(c.edit(engine_, doc(), es(), heap(), sel(), nullptr, 1), 1);
        EXPECT_EQ(Text().size(), 3u);
        UndoAll();
        EXPECT_EQ(Dump(), before);
        // The byte that came back goes again like any other.
        At(c.column);
        ASSERT_EQ(c.edit(engine_, doc(), es(), heap(), sel(), nullptr, 1), 1);
        EXPECT_EQ(Text().size(), 3u);
        // Each case gets a new window and document, as Build types into whatever is there. The
        // last SetUp is matched by the TearDown that the framework runs after the test.
        TearDown();
        SetUp();
    }
}

// X at column 1 replaces the b. Y then stands in front of the object and is inserted instead, so
// four bytes become five.
TEST_P(UndoObjectsTest, OverwriteTypingInsertsInFrontOfAnObject) {
    for (bool field : {false, true}) {
        SCOPED_TRACE(field ? "field" : "picture");
        Build(field);
        const std::string before = Dump();
        const char code = field ? '\x01' : '\x04';
        At(1);
        Overwrite(true);
        Type("XY");
        EXPECT_EQ(Text(), std::string("aXY") + code + "c") << "the b is typed over, the object stays";
        UndoAll();
        EXPECT_EQ(Dump(), before);
        TearDown();
        SetUp();
    }
}

// Overwrite backspace elsewhere leaves a blank, but a picture has to go as a whole. The expected
// dump has one text run of 4 bytes: a, b, c and the closing byte 164, which Text() leaves out.
TEST_P(UndoObjectsTest, OverwriteBackspaceAfterAPictureRemovesItUndoably) {
    Build(false);
    const std::string before = Dump();
    At(3);
    Overwrite(true);
    Key(VK_BACK);
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(Dump(), "abc\\164 [0:4/0.0.0]\n") << "no picture run over a blank";
    UndoAll();
    EXPECT_EQ(Dump(), before);
}

TEST_P(UndoObjectsTest, DeletedBytesComeBackInTheirOwnStyle) {
    struct Case {
        const char* name;
        int vk;
        uint16_t column;
    } cases[] = {
        {"backspace", VK_BACK, 2},
        {"delete", VK_DELETE, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Type("abc");
        Send(VXM_CLEARUNDO);
        const std::string before = Dump();
        At(c.column);
        es()->bCaretAttr = 1; // a caret format set with no selection
        Key(c.vk);
        // The caret format is set again so that it is in force during the undo. A byte restored
        // with the caret's style instead of its own would show attribute 1 in the dump.
        es()->bCaretAttr = 1;
        UndoAll();
        EXPECT_EQ(Dump(), before);
        TearDown();
        SetUp();
    }
}

// The selected a is deleted, then X goes over the b and Y over the c, which turns abcd into XYd.
// The b and the c were typed under different caret attributes, so undo has to restore two styles
// as well as the deleted byte.
TEST_P(UndoObjectsTest, BytesTypedOverAfterASelectionComeBackInTheirOwnStyle) {
    Type("ab");
    es()->bCaretAttr = 2;
    Type("cd");
    Send(VXM_CLEARUNDO);
    const std::string before = Dump();
    At(0);
    Key(VK_RIGHT, true);
    es()->bCaretAttr = 1;
    es()->wPaneFlags |= PF_TYPEREPLACES;
    Overwrite(true);
    Type("XY");
    EXPECT_EQ(Text(), "XYd");
    UndoAll();
    EXPECT_EQ(Dump(), before);
}

// Each case removes the c. At the end of the last line overwrite mode shortens the text to ab,
// where inside a line it would put a blank.
TEST_P(UndoObjectsTest, OverwriteDeletionAtTheEndOfTheLastLineDeletes) {
    struct Case {
        const char* name;
        uint16_t column;
        int vk;
        bool shift;
    } cases[] = {
        {"shift+backspace after the last character", 3, VK_BACK, true},
        {"backspace after the last character", 3, VK_BACK, false},
        {"delete on the last character", 2, VK_DELETE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Type("abc");
        Send(VXM_CLEARUNDO);
        const std::string before = Dump();
        Overwrite(true);
        At(c.column);
        Key(c.vk, c.shift);
        EXPECT_EQ(Text(), "ab");
        EXPECT_EQ(Caret(), "0:2");
        UndoAll();
        EXPECT_EQ(Dump(), before);
        TearDown();
        SetUp();
    }
}

// Delete at column 1 blanks the b and backspace at column 3 blanks the c, so the length stays 4
// and the caret ends at column 2. The two bytes have different styles, which the final dump
// compares.
TEST_P(UndoObjectsTest, OverwriteDeletionInsideALineBlanksAndUndoPutsTheByteBack) {
    Type("ab");
    es()->bCaretAttr = 2;
    Type("cd");
    es()->bCaretAttr = 0;
    Send(VXM_CLEARUNDO);
    const std::string before = Dump();
    Overwrite(true);
    At(1);
    Key(VK_DELETE);
    At(3);
    Key(VK_BACK);
    EXPECT_EQ(Text(), "a  d");
    EXPECT_EQ(Caret(), "0:2");
    // The two edits must stay separate steps, and they answer with different kinds, 3 and 1.
    EXPECT_EQ(Send(VXM_GETUNDOKIND, 0), 3);
    EXPECT_EQ(Send(VXM_GETUNDOKIND, 1), 1);
    UndoAll();
    EXPECT_EQ(Dump(), before);
}

// Every test above runs twice, with GetParam() false and true, and the suffix Off or On tells
// which wrap setting failed.
INSTANTIATE_TEST_SUITE_P(Wrap, UndoObjectsTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "On" : "Off"; });

} // namespace
} // namespace kw::rtc::test
