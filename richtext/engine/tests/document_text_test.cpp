#include <string>
#include <vector>

#include "edit_fixture.h"
#include "richtext/engine/document_text.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

class DocumentTextTest : public EditTest {
protected:
    LRESULT SetText(const std::string& text) {
        return Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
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
    EXPECT_EQ(static_cast<uint32_t>(Send(WM_GETTEXTLENGTH)), text.size() + 1);
    std::vector<char> all(text.size() + 10);
    EXPECT_EQ(GetDocumentText(doc(), es(), heap(), all.data(), static_cast<uint32_t>(all.size())),
              text.size() + 1);
    EXPECT_EQ(std::string(all.data()), text);
    LRESULT r = 0;
    EXPECT_EQ(GetText(0xFFFF, &r), text.substr(0, 0xFFFE));
    EXPECT_EQ(r, 0xFFFF);
}

TEST_F(DocumentTextTest, SetTextIsRefusedInDisplayOnlyModeAndWithoutEdits) {
    SetText("kept");
    for (uint16_t flag : {OF_DISPLAYONLY, OF_NOEDITS}) {
        es()->wOptionFlags |= flag;
        SetText("lost");
        es()->wOptionFlags &= static_cast<uint16_t>(~flag);
        EXPECT_EQ(GetText(20), "kept");
    }
}

} // namespace
} // namespace kw::rtc::test
