// Edits that meet a selection or a caret beyond the text: what goes is what was selected, and
// the text read back agrees with its length.
#include <cstring>
#include <string>

#include "../../print/tests/picture_bytes.h"
#include "edit_fixture.h"
#include "richtext/engine/services_print.h"
#include "richtext/engine/typing.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// Both helpers go through window messages, so the tests see the text as a program using the engine
// would, next to the direct store reads of Text() and Runs().
class SelectionEditTest : public EditTest {
protected:
    void Load(const std::string& text, bool wrap = false) {
        es()->wViewFlags = static_cast<uint16_t>((es()->wViewFlags | VF_INSERT) & ~VF_WRAP);
        if (wrap) es()->wViewFlags |= VF_WRAP;
        Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // The bytes WM_GETTEXT writes into a buffer with room to spare, its NUL included.
    std::string WindowText() {
        // The slack is filled with 0x7f to show how far the message wrote: a stray byte after the
        // NUL lengthens the result and breaks the comparison.
        std::string out(static_cast<size_t>(Send(WM_GETTEXTLENGTH)) + 16, '\x7f');
        const LRESULT n = Send(WM_GETTEXT, out.size(), reinterpret_cast<LPARAM>(out.data()));
        EXPECT_EQ(n, Send(WM_GETTEXTLENGTH));
        return out.substr(0, out.find_last_not_of('\x7f') + 1);
    }
};

TEST_F(SelectionEditTest, InsertBreakEndsTheLineAfterItsTextAndDropsTheSelection) {
    Load("abc\r\ndef");
    // The caret stands after the "a", yet the break goes in after the "c". A split at the caret
    // would read "a\nbc\ndef".
    PutCaret(Walk()[0], 1, 0);
    *sel() = Selection{0, 0, 1, 0, nullptr};
    es()->wStateFlags |= SF_SELECTION;
    ASSERT_EQ(Send(VXM_INSERTBREAK), 1);
    EXPECT_EQ(Text(), "abc\n\ndef");
    EXPECT_EQ(Caret(), "1:0");
    EXPECT_FALSE(es()->wStateFlags & SF_SELECTION);
    Send(WM_CLEAR);
    EXPECT_EQ(Text(), "abc\n\ndef") << "nothing is selected any more";
}

TEST_F(SelectionEditTest, ADeletedOneLineSelectionTakesItsOwnLinesColumns) {
    Load("abc\r\ndef");
    PutCaret(Walk()[1], 1, 1);
    *sel() = Selection{0, 0, 2, 0, nullptr};
    es()->wStateFlags |= SF_SELECTION;
    bool refused = false;
    ASSERT_EQ(DeleteSelection({engine_, doc(), es(), heap(), sel(), nullptr}, 1, 1, &refused), 1);
    EXPECT_FALSE(refused);
    EXPECT_EQ(Text(), "c\ndef");
}

TEST_F(SelectionEditTest, APictureBeyondTheLastLinesTextPadsBeforeTheEndByte) {
    for (const bool wrap : {false, true}) {
        SCOPED_TRACE(wrap);
        Load("ab", wrap);
        // Column 4 is two past "ab": two spaces fill columns 2 and 3, and the picture byte lands
        // at 4. The runs are then four bytes of text, one of picture and one of end mark.
        PutCaret(Walk().back(), 4, 0);
        ASSERT_EQ(InsertBitmapObject(engine_, doc(), es(), heap(), sel(), nullptr, Dib24(2, 2), 0, 1, 0, 0),
                  1);
        EXPECT_EQ(Text(), "ab  \x04");
        EXPECT_EQ(Runs(Walk().back()), "0:4 6:1 0:1");
        // The explicit length 5 keeps the NUL in the expected string. The picture byte does not
        // come back as text.
        EXPECT_EQ(WindowText(), std::string("ab  \0", 5)) << "the text ends before the end byte";
    }
}

} // namespace
} // namespace kw::rtc::test
