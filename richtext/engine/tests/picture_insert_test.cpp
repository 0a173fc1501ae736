// A picture inserted with word wrap on, anywhere a caret can stand in a wrapped paragraph (past a
// line's end too), in insert and overwrite mode: its run lies on its code byte and the store holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../../print/tests/picture_bytes.h"
#include "edit_fixture.h"
#include "richtext/engine/services_print.h"
#include "store_check.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

class PictureInsertTest : public EditTest {};

TEST_F(PictureInsertTest, APictureInAWrappedParagraphLiesOnItsCodeByte) {
    const std::string paragraph = "The quick brown fox jumps over the lazy dog and runs far away";
    for (const bool insert : {true, false}) {
        for (int line = 0; line < 6; ++line) {
            for (int column = 0; column < 24; ++column) {
                Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
                es()->wViewFlags = static_cast<uint16_t>(es()->wViewFlags | VF_WRAP | VF_INSERT);
                Send(VXM_SETTEXTWIDTHPIXELS, 155);
                Type(paragraph);
                Key(VK_RETURN);
                Type("dib ");
                if (!insert) es()->wViewFlags &= static_cast<uint16_t>(~VF_INSERT);
                if (Send(VXM_SETCARETPOS, static_cast<WPARAM>(line), column) != 1) continue;
                SCOPED_TRACE(std::string(insert ? "insert " : "overwrite ") + Caret());
                ASSERT_EQ(InsertBitmapObject(engine_, doc(), es(), heap(), sel(), nullptr, Dib24(4, 2), 0, 1, 0, 0),
                          1);
                EXPECT_EQ(StoreFault(view_->get()), "") << StoreDump();
                const std::string text = Text();
                EXPECT_EQ(std::count(text.begin(), text.end(), '\x04'), 1) << StoreDump();
            }
        }
    }
}

} // namespace
} // namespace kw::rtc::test
