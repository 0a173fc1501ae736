/*
 * Sends tab stop, default tab and pagination messages to an engine and checks their return values
 * together with what they leave behind. Tab stops are read back through VXM_GETRULER, while the
 * default tab and page heights are read straight from the edit state.
 */
#include <cstring>

#include "engine_fixture.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/store/notify.h"
#include "richtext/store/rulers.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

class RulerMessagesTest : public EngineTest {
protected:
    // The entries of the caret paragraph's ruler block, as the parent reads them.
    std::vector<RulerEntry> Ruler() {
        HGLOBAL h = 0;
        EXPECT_EQ(Send(VXM_GETRULER, 0, reinterpret_cast<LPARAM>(&h)), 1);
        std::vector<RulerEntry> out;
        if (!h) return out;
        const auto* b = static_cast<const uint8_t*>(GlobalLock(h));
        // Byte 0 holds the number of entries and the entries start at byte 2. They are copied out
        // because the handle is freed here.
        out.resize(b[0]);
        std::memcpy(out.data(), b + 2, out.size() * sizeof(RulerEntry));
        GlobalUnlock(h);
        GlobalFree(h);
        return out;
    }
};

TEST_F(RulerMessagesTest, TabStopsAreAddedOnceAndDeletedByTheirLayoutPosition) {
    const LRESULT at = Send(VXM_ADDTABSTOP, RULER_LEFTTAB, 2000);
    ASSERT_NE(at, kNothingAdded);
    std::vector<RulerEntry> ruler = Ruler();
    ASSERT_EQ(ruler.size(), 4u) << "the stop and the three default indents";
    EXPECT_EQ(ruler[2].lPos, at);
    EXPECT_EQ(ruler[2].lPosDoc, 2000);
    parent().clear();
    // A stop of another kind at the same position is not added, yet the parent still gets one
    // VXN_RULERCHANGED.
    EXPECT_EQ(Send(VXM_ADDTABSTOP, RULER_RIGHTTAB, 2000), kNothingAdded);
    EXPECT_EQ(parent().notifications(VXN_RULERCHANGED).size(), 1u);
    EXPECT_EQ(Send(VXM_DELETETABSTOP, 0, at), 1);
    EXPECT_EQ(Send(VXM_DELETETABSTOP, 0, at), 0);
    EXPECT_EQ(Ruler().size(), 3u);
}

TEST_F(RulerMessagesTest, RulerMessagesAreRefusedWhileEditsAreBlocked) {
    Block().es().wOptionFlags |= OF_NOEDITS;
    EXPECT_EQ(Send(VXM_ADDTABSTOP, RULER_LEFTTAB, 2000), 0);
    EXPECT_EQ(Send(VXM_SETDEFAULTTAB, 700), 0);
    EXPECT_NE(Block().es().wDefTabDoc, 700);
    Block().es().wOptionFlags &= static_cast<uint16_t>(~OF_NOEDITS);
    // With edits allowed again, a distance of 0 is refused too, and the default stays 1500.
    EXPECT_EQ(Send(VXM_SETDEFAULTTAB, 0), 0);
    EXPECT_EQ(Block().es().wDefTabDoc, 1500);
}

TEST_F(RulerMessagesTest, PaginationHeightLeavesTheBodyAtLeastOne) {
    const uint16_t text = Block().es().wTextHeight;
    EXPECT_EQ(Block().es().dwPageBodyHeight, text) << "set when the view is built";
    EXPECT_EQ(Send(VXM_SETPAGINATIONHEIGHT, 0, MAKELONG(10, 20)), 0);
    EXPECT_EQ(Block().es().dwPageBodyHeight, text - 30u);
    // The two halves add up to twice the text height, which would make the body negative, so it is
    // held at 1.
    Send(VXM_SETPAGINATIONHEIGHT, 0, MAKELONG(text, text));
    EXPECT_EQ(Block().es().dwPageBodyHeight, 1u);
    EXPECT_EQ(Block().es().dwPaginateStep, 1u);
}

} // namespace
} // namespace kw::rtc::test
