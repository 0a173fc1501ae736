// Undo of a paragraph join gives each paragraph back its own alignment, spacing and ruler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_fixture.h"
#include "richtext/engine/undo_list.h"
#include "richtext/store/ruler_block.h"
#include "richtext/store/rulers.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

class UndoJoinTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        if (HasFatalFailure()) return;
        es()->wOptionFlags |= OF_UNDO;
        es()->wStateFlags |= SF_READY;
        es()->wViewFlags = static_cast<uint16_t>((es()->wViewFlags | VF_INSERT) & ~VF_WRAP);
    }
    // "one" centred with a tab stop at 2000, "two" right-aligned in double spacing with one at
    // 3000 (each stop only when asked for); the caret at 0:0 and no undo step.
    void Build(bool upperStop, bool lowerStop) {
        Type("one");
        Key(VK_RETURN);
        Type("two");
        Send(VXM_SETALIGNMENT, 1);
        Send(VXM_SETSPACING, 2);
        if (lowerStop) {
            ASSERT_NE(Send(VXM_ADDTABSTOP, RULER_LEFTTAB, 3000), kNothingAdded);
        }
        Key(VK_UP);
        Send(VXM_SETALIGNMENT, 2);
        if (upperStop) {
            ASSERT_NE(Send(VXM_ADDTABSTOP, RULER_LEFTTAB, 2000), kNothingAdded);
        }
        Key(VK_HOME);
        Send(VXM_CLEARUNDO);
    }
    // Each line's text, its paragraph bits and the document positions of its ruler's entries.
    std::string Paragraphs() {
        std::string out;
        for (uint32_t pos : Walk()) {
            const LineRecord line = Line(pos);
            if (line.mhText && line.UsedLen) {
                const auto* t = static_cast<const char*>(LockBlock(heap(), line.mhText));
                out.append(t, pos == 0 ? line.UsedLen - 1u : line.UsedLen);
                UnlockBlock(heap(), line.mhText);
            }
            out += " align " + std::to_string(line.fLineFlags & LF_ALIGNMASK) + " spacing " +
                   std::to_string((line.fLineFlags & LF_SPACINGMASK) >> 8) + " ruler";
            if (line.fLineFlags & LF_RULER) {
                if (const uint8_t* ruler = LockLineRuler(heap(), &line)) {
                    for (unsigned i = 0, n = RulerEntriesInBlock(ruler); i < n; ++i)
                        out += " " + std::to_string(RulerEntryAt(ruler, i)->lPosDoc) + "/" +
                               std::to_string(RulerEntryAt(ruler, i)->bKind);
                    UnlockBlock(heap(), line.mhRuler);
                }
            } else {
                out += " none";
            }
            out += "\n";
        }
        return out;
    }
};

TEST_F(UndoJoinTest, UndoOfAJoinGivesEachParagraphItsOwnFlagsAndRuler) {
    struct Press {
        int vk;
        bool shift;
    };
    const Press right{VK_RIGHT, false}, shiftRight{VK_RIGHT, true}, shiftLeft{VK_LEFT, true};
    struct Case {
        const char* name;
        bool wrap;
        std::vector<Press> keys;
        bool upperStop = true, lowerStop = true;
    } cases[] = {
        {"end and delete", false, {{VK_END, false}, {VK_DELETE, false}}},
        {"backspace at the lower start", false, {{VK_DOWN, false}, {VK_BACK, false}}},
        {"end and delete, no upper ruler", false, {{VK_END, false}, {VK_DELETE, false}}, false, true},
        {"backspace, no lower ruler", false, {{VK_DOWN, false}, {VK_BACK, false}}, true, false},
        {"backspace, no upper ruler", false, {{VK_DOWN, false}, {VK_BACK, false}}, false, true},
        {"a selection over the paragraph end",
         false,
         {right, shiftRight, shiftRight, shiftRight, shiftRight, {VK_DELETE, false}}},
        {"the same selection made upwards",
         false,
         {{VK_DOWN, false}, right, shiftLeft, shiftLeft, shiftLeft, shiftLeft, {VK_DELETE, false}}},
        {"end and delete, wrapping", true, {{VK_END, false}, {VK_DELETE, false}}},
        {"backspace, wrapping", true, {{VK_DOWN, false}, {VK_BACK, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.wrap) es()->wViewFlags |= VF_WRAP;
        Build(c.upperStop, c.lowerStop);
        const std::string before = Paragraphs();
        ASSERT_EQ(Walk().size(), 2u);
        for (const Press& p : c.keys) Key(p.vk, p.shift);
        ASSERT_EQ(Walk().size(), 1u);
        while (Send(VXM_CANUNDO)) ASSERT_EQ(Send(VXM_UNDO), 1);
        EXPECT_EQ(Paragraphs(), before);
        TearDown();
        SetUp();
    }
}

} // namespace
} // namespace kw::rtc::test
