/*
 * Checks reading and writing a whole document as text through WM_SETTEXT, WM_GETTEXT and
 * WM_GETTEXTLENGTH, and once through GetDocumentText itself. The lengths answered count the
 * closing NUL, so an empty document gives 1 and "one" gives 4. SetText fills the document, GetText
 * reads it back through a guarded buffer, and a test compares both text and count.
 */
#include <cstring>
#include <string>
#include <vector>

#include "edit_fixture.h"
#include "richtext/engine/document_text.h"
#include "richtext/store/field_record.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

class DocumentTextTest : public EditTest {
protected:
    LRESULT SetText(const std::string& text) {
        return Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // The buffer has one '#' behind the size that is announced, so a write past the end shows up.
    // With size 0 nothing guarantees a NUL in the buffer, so it is not read as a string.
    std::string GetText(WPARAM size, LRESULT* result = nullptr) {
        std::vector<char> buffer(size + 1u, '#');
        const LRESULT r = Send(WM_GETTEXT, size, reinterpret_cast<LPARAM>(buffer.data()));
        if (result) *result = r;
        EXPECT_EQ(buffer[size], '#') << "written past the buffer";
        return size ? std::string(buffer.data()) : std::string();
    }
};

TEST_F(DocumentTextTest, SetAndGetRoundTripLineEndsAndFormFeeds) {
    LRESULT r = 0;
    EXPECT_EQ(GetText(10, &r), "");
    EXPECT_EQ(r, 1);
    EXPECT_EQ(Send(WM_GETTEXTLENGTH), 1);
    for (const std::string text : {"one", "one\r\ntwo\r\n\r\nthree", "page\fnext\r\nend"}) {
        EXPECT_EQ(SetText(text), 0);
        EXPECT_EQ(GetText(200, &r), text);
        EXPECT_EQ(r, static_cast<LRESULT>(text.size() + 1));
        EXPECT_EQ(Send(WM_GETTEXTLENGTH), static_cast<LRESULT>(text.size() + 1)) << text;
    }
    // A short buffer gets what fits and the NUL, never more.
    EXPECT_EQ(GetText(5, &r), "page");
    EXPECT_EQ(r, 5);
    EXPECT_EQ(GetText(1, &r), "");
    EXPECT_EQ(r, 1);
}

TEST_F(DocumentTextTest, ALongTextIsNotCut) {
    std::string text;
    while (text.size() < 100000) text += "word " + std::to_string(text.size()) + "\r\n";
    SetText(text);
    // More than 100000 bytes do not fit in 16 bits, so a length cut to one word would fail here.
    EXPECT_EQ(static_cast<uint32_t>(Send(WM_GETTEXTLENGTH)), text.size() + 1);
    std::vector<char> all(text.size() + 10);
    EXPECT_EQ(GetDocumentText(doc(), es(), heap(), all.data(), static_cast<uint32_t>(all.size())),
              text.size() + 1);
    EXPECT_EQ(std::string(all.data()), text);
    LRESULT r = 0;
    // 0xFFFF is the largest size a 16-bit WPARAM can carry: 0xFFFE characters and the NUL.
    EXPECT_EQ(GetText(0xFFFF, &r), text.substr(0, 0xFFFE));
    EXPECT_EQ(r, 0xFFFF);
}

TEST_F(DocumentTextTest, FieldsGiveTheirTextAndOtherObjectsNothing) {
    // Five one-byte runs cover the five bytes; the second is a field and the fourth a picture.
    const uint32_t pos = AppendLine(
        "x\x01y\x04z", {{RK_TEXT, 1}, {RK_FIELD + 2, 1}, {RK_TEXT, 1}, {RK_PICTURE, 1}, {RK_TEXT, 1}});
    {
        LineCursor lines(heap(), doc()->hglbLineTable);
        const LineRecord* line = lines.At(PosBlock(pos), PosOffset(pos));
        RunCursor runs(heap(), doc()->hglbRunTable);
        const TextRun* first = runs.At(line->wFirstRunBlock, line->wFirstRunOffset);
        TextRun* field = runs.At(first->wNextBlock, first->wNextOffset);
        FreeBlock(heap(), field->mhObject);
        // The new record has four bytes more than the header because a field's text lies directly
        // behind its FieldRecord.
        field->mhObject = AllocBlock(heap(), sizeof(FieldRecord) + 4);
        auto* rec = static_cast<uint8_t*>(LockBlock(heap(), field->mhObject));
        FieldRecord r{};
        r.wTextLen = 4;
        std::memcpy(rec, &r, sizeof r);
        std::memcpy(rec + sizeof r, "NAME", 4);
        UnlockBlock(heap(), field->mhObject);
    }
    const std::string text = "xNAMEyz\r\n";
    LRESULT r = 0;
    EXPECT_EQ(GetText(100, &r), text);
    EXPECT_EQ(r, static_cast<LRESULT>(text.size() + 1));
    EXPECT_EQ(Send(WM_GETTEXTLENGTH), static_cast<LRESULT>(text.size() + 1));
    // A field text is cut to the room left; a paragraph end needs room for both bytes and the NUL.
    for (const auto& [size, cut] :
         {std::pair<WPARAM, const char*>{4, "xNA"}, {9, "xNAMEyz"}, {10, "xNAMEyz\r\n"}})
        EXPECT_EQ(GetText(size), cut) << size;
}

TEST_F(DocumentTextTest, SetTextIsRefusedInDisplayOnlyModeAndWithoutEdits) {
    SetText("kept");
    for (uint16_t flag : {OF_DISPLAYONLY, OF_NOEDITS}) {
        es()->wOptionFlags |= flag;
        SetText("lost");
        // The flag is cleared before the text is read, so the second round starts from a window
        // that differs by one flag alone.
        es()->wOptionFlags &= static_cast<uint16_t>(~flag);
        EXPECT_EQ(GetText(20), "kept");
    }
}

} // namespace
} // namespace kw::rtc::test
