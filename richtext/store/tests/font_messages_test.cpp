/*
 * Drives the engine window's font messages through Send and checks the answers against the view's
 * font table. A font is addressed by its table index, or by -1 for the one at the caret, and has a
 * printer half and a screen half with separate heights and GDI fonts. The tests change the font or
 * the view flags by message or directly in the block, then query again to see what followed.
 */
#include <cstring>

#include "richtext/engine/engine_messages.h"
#include "richtext/engine/tests/engine_fixture.h"
#include "richtext/store/char_format.h"
#include "richtext/store/font_table.h"
#include "richtext/store/notify.h"
#include "win16/handles.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

using FontMessages = EngineTest;

// The LOGFONT starts zeroed, so a handle GetObject cannot read yields an empty face and height 0
// rather than stack contents.
LOGFONT FaceOf(HFONT font) {
    LOGFONT lf{};
    GetObject(font, sizeof lf, &lf);
    return lf;
}

TEST_F(FontMessages, TheViewStartsWithTheDefaultFontOnBothHalves) {
    FontRecord r{};
    ASSERT_EQ(Send(VXM_GETPRINTERFONT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&r)), 1);
    // 40 quarter points are 10 points: 40 * 300 / 288 gives 41 printer units and 40 * 96 / 288
    // gives 13 screen pixels, both rounded down.
    EXPECT_EQ(+r.nSize, 40);
    EXPECT_EQ(+r.lf.lfHeight, -41);
    EXPECT_STREQ(r.lf.lfFaceName, "Times New Roman");
    FontRecord s{};
    ASSERT_EQ(Send(VXM_GETSCREENFONT, 0, reinterpret_cast<LPARAM>(&s)), 1);
    EXPECT_EQ(+s.lf.lfHeight, -13);
    EXPECT_STREQ(s.lf.lfFaceName, "Times New Roman");
    // The first line is measured in it: Liberation Serif at 13 pixels has ascent 12, descent 3.
    EXPECT_EQ(Block().es().wCaretLineHeight, 15);
    // The count is the first index past the table, and 2 is past the two halves (0 screen, 1
    // printer); the queries answer 0 for both.
    const uint16_t count = FontTableOf(&Block()->doc)->wCount;
    EXPECT_EQ(Send(VXM_GETPRINTERFONT, count, reinterpret_cast<LPARAM>(&r)), 0);
    EXPECT_EQ(Send(VXM_GETSCREENFONT, count, reinterpret_cast<LPARAM>(&r)), 0);
    EXPECT_EQ(Send(VXM_GETSTYLEFONT, count, 0), 0);
    EXPECT_EQ(Send(VXM_GETSTYLEFONT, 0, 2), 0);
}

TEST_F(FontMessages, TheHandedOutFontIsKeptOnePerHalfAndReplacedWhenTheFontChanges) {
    const auto before = ext::handleStats();
    const auto first = static_cast<HFONT>(Send(WM_GETFONT));
    ASSERT_NE(first, 0);
    EXPECT_EQ(static_cast<HFONT>(Send(WM_GETFONT)), first);
    EXPECT_EQ(static_cast<HFONT>(Send(VXM_GETSTYLEFONT, static_cast<WPARAM>(-1), 0)), first);
    const auto printer = static_cast<HFONT>(Send(VXM_GETSTYLEFONT, 0, 1));
    ASSERT_NE(printer, 0);
    EXPECT_NE(printer, first);
    EXPECT_EQ(+FaceOf(printer).lfHeight, -41);
    for (int i = 0; i < 5; ++i) Send(WM_GETFONT);
    // One GDI font for the screen and one for the printer; the repeated WM_GETFONT calls add none.
    EXPECT_EQ(ext::handleStats().of(ext::HandleKind::Font), before.of(ext::HandleKind::Font) + 2);

    const HFONT arial = CreateFont(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    EXPECT_EQ(Send(WM_SETFONT, arial, 0), 0);
    DeleteObject(arial);
    const auto now = static_cast<HFONT>(Send(WM_GETFONT));
    EXPECT_STREQ(FaceOf(now).lfFaceName, "Arial");
    EXPECT_EQ(+FaceOf(now).lfWeight, FW_BOLD);
    // The caller's Arial is deleted and the engine's new screen font has taken the old one's
    // place; keeping the old one as well would make this 3.
    EXPECT_EQ(ext::handleStats().of(ext::HandleKind::Font), before.of(ext::HandleKind::Font) + 2);
}

TEST_F(FontMessages, SetFontReplacesTheDefaultFontAndReleasesItsFace) {
    ASSERT_NE(FindAtom("Tms Rmn"), 0);
    const HFONT courier = CreateFont(-16, 0, 0, 0, FW_NORMAL, 1, 0, 0, 0, 0, 0, 0, 0, "Courier New");
    Send(VXM_SETDEFAULTFONT, courier, MAKELPARAM(1, 0));
    DeleteObject(courier);
    // The atom disappears once its last reference is dropped, so the replaced font no longer holds
    // its face.
    EXPECT_EQ(FindAtom("Tms Rmn"), 0);
    FontRecord r{};
    ASSERT_EQ(Send(VXM_GETPRINTERFONT, 0, reinterpret_cast<LPARAM>(&r)), 1);
    // 16 * 288 / 96 = 48, with 288 quarter points to the inch.
    EXPECT_EQ(+r.nSize, 48); // 16 screen pixels at 96 dpi
    EXPECT_STREQ(r.lf.lfFaceName, "Courier New");
    EXPECT_EQ(+r.lf.lfItalic, 1);
    EXPECT_EQ(Block().es().wCaretFont, 0);
}

TEST_F(FontMessages, AScreenFontKeepsItsScreenHeightThroughAPrinterChange) {
    Block().es().wViewFlags |= VF_SCREENFONTS;
    FontRecord r{};
    r.lf.lfHeight = -20;
    r.lf.lfWeight = FW_NORMAL;
    std::strcpy(r.lf.lfFaceName, "Arial");
    ASSERT_EQ(Send(VXM_SETFONT, FM_FACE | FM_SIZE | kSizeScreenPixels, reinterpret_cast<LPARAM>(&r)), 1);
    EXPECT_EQ(Send(VXM_ISSCREENFONT, static_cast<WPARAM>(-1)), 1);
    FontRecord s{};
    ASSERT_EQ(Send(VXM_GETSCREENFONT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&s)), 1);
    EXPECT_EQ(+s.lf.lfHeight, -20);
    // A height given in screen pixels must come out of the recalculation unaltered, not converted
    // through printer units and back.
    EXPECT_EQ(RecalcFontTable(FontTableOf(&Block()->doc)), 1);
    ASSERT_EQ(Send(VXM_GETSCREENFONT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&s)), 1);
    EXPECT_EQ(+s.lf.lfHeight, -20);
    Block().es().wViewFlags &= static_cast<uint16_t>(~VF_SCREENFONTS);
    // The answer depends on the view flag as well as the font: the same caret font now reports 0.
    EXPECT_EQ(Send(VXM_ISSCREENFONT, static_cast<WPARAM>(-1)), 0);
}

} // namespace
} // namespace kw::rtc::test
