// The page values of a document a control loads, as its RTF gives them back.
#include <cstdlib>
#include <string>
#include <vector>

#include "richtext/control/control_messages.h"
#include "richtext/control/tests/control_fixture.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

using ControlPageValues = ControlDesk;

constexpr char kLetterRtf[] = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}"
                              "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1080\\margb1080\\deftab720 "
                              "\\pard\\plain Dear reader,\\par}";

std::string ControlRtf(HWND control) {
    const LRESULT size = SendMessage(control, RTCM_GETRTFSIZE, 0, 0);
    if (size <= 0) return {};
    std::vector<char> block(static_cast<size_t>(size) + 1);
    SendMessage(control, RTCM_GETRTF, 0, reinterpret_cast<LPARAM>(block.data()));
    return block.data();
}

long Word(const std::string& rtf, const std::string& word) {
    const size_t at = rtf.find("\\" + word);
    return at == std::string::npos ? -1 : std::strtol(rtf.c_str() + at + word.size() + 1, nullptr, 10);
}

// The control's text follows its window, so the right margin is what the page leaves beside it:
// nothing once the window is wider than the page's text area, never a wrapped-around number.
TEST_F(ControlPageValues, ALoadedLetterKeepsItsLeftMarginAndItsRightOneStaysOnThePage) {
    writeFile("C:\\LETTER.RTF", kLetterRtf);
    const struct {
        int width;
        bool beyondThePage;
    } cases[] = {{300, false}, {820, true}, {1600, true}};
    for (int16_t unit : {1000, 2540})
        for (const auto& c : cases) {
            SCOPED_TRACE("unit " + std::to_string(unit) + ", width " + std::to_string(c.width));
            RtcCreateParams p = PlainParams();
            p.unit = unit;
            p.fileName = "C:\\LETTER.RTF";
            const HWND control = CreateControl(&p, c.width, 440);
            ASSERT_NE(control, 0);
            const std::string rtf = ControlRtf(control);
            EXPECT_EQ(Word(rtf, "paperw"), 12240) << rtf;
            EXPECT_EQ(Word(rtf, "margl"), 1440) << rtf;
            const long right = Word(rtf, "margr");
            if (c.beyondThePage)
                EXPECT_EQ(right, 0) << rtf;
            else {
                EXPECT_GT(right, 1440) << rtf;
                EXPECT_LT(right, 12240 - 1440) << rtf;
            }
            EXPECT_NEAR(Word(rtf, "margt"), 1080, 2) << rtf;
            DestroyWindow(control);
        }
}

} // namespace
} // namespace kw::rtc::test
