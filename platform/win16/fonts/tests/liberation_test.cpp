/*
 * Pins the metrics that realisation derives from the Liberation font files to known numbers. One
 * test hashes the files, so that a changed file shows up as such and not just as odd metrics; the
 * others call RealizeFont directly with a LOGFONT built here, without a DC. The fixture switches
 * the synthetic test fonts off first, since with them on faces such as Arial follow formulas
 * instead of the files.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testkit/desktop.h"
#include "win16/fonts/catalog.h"
#include "win16/fonts/fonts.h"
#include "win16/fonts/realize.h"

namespace {

using namespace win16;

// A missing or empty file hashes to 0, which matches none of the pinned values, so the comparison
// fails. The cast to uint8_t matters where char is signed: a byte above 127 would otherwise be
// sign-extended and disturb the upper bits of the hash.
uint64_t Fnv1a64(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return 0;
    uint64_t h = 0xcbf29ce484222325ull;
    for (char c : bytes) h = (h ^ static_cast<uint8_t>(c)) * 0x100000001b3ull;
    return h;
}

// The record starts zeroed and strncpy leaves its last byte alone, so the face name stays
// terminated even when cut. A negative height asks for an em height, a positive one for a cell
// height and 0 for the default size.
LOGFONT Font(const char* face, int height, int weight = FW_NORMAL, BYTE italic = 0) {
    LOGFONT lf{};
    lf.lfHeight = static_cast<int16_t>(height);
    lf.lfWeight = static_cast<int16_t>(weight);
    lf.lfItalic = italic;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

class LiberationFonts : public kw::test::Desktop {
protected:
    void SetUp() override {
        Desktop::SetUp();
        ext::UseTestFonts(false);
    }
};

// The metric table below holds only for these exact files.
TEST_F(LiberationFonts, PinnedFilesAreTheOnesTheTableWasMadeFrom) {
    struct File {
        const char* name;
        uint64_t fnv;
    } files[] = {
        {"LiberationSerif-Regular.ttf", 0xcf69cccb776913d4ull},
        {"LiberationSans-Regular.ttf", 0xe306daaacface6d4ull},
        {"LiberationMono-Regular.ttf", 0x492b53cd3048915cull},
        {"LiberationSerif-Bold.ttf", 0xcac2a0addefd3071ull},
        {"LiberationSerif-Italic.ttf", 0xd119e62a140433ccull},
    };
    // EXPECT rather than ASSERT lets the loop go on, so one run names all the changed files.
    for (const File& f : files)
        EXPECT_EQ(Fnv1a64(std::string(fonts::FontFolder()) + "/" + f.name), f.fnv)
            << f.name << " changed: the pinned metrics below must be checked again";
}

// At 13 ppem: units per em 2048, winAscent/winDescent 1825/443, 1854/434, 1705/615.
TEST_F(LiberationFonts, MetricsAreTheRoundedDesignUnits) {
    // Arial at 13 ppem has ascent 1854 * 13 / 2048 = 11.8, so 12, and descent 434 * 13 / 2048 =
    // 2.8, so 3. Height 0 means 12 points: 12 * 300 / 72 = 50 ppem on the printer. The positive
    // height 16 is a cell height: 16 * 2048 / (1825 + 443) = 14.4 gives 14 ppem, whose rounded
    // cell is 12 + 3 = 15.
    struct Case {
        const char* face;
        int height;
        int weight;
        BYTE italic;
        fonts::FontDevice device;
        int ppem, ascent, descent, external, ave, advA;
    } cases[] = {
        {"Times New Roman", -13, FW_NORMAL, 0, fonts::kDisplayDevice, 13, 12, 3, 1, 7, 6},
        {"Arial", -13, FW_NORMAL, 0, fonts::kDisplayDevice, 13, 12, 3, 0, 8, 7},
        {"Courier New", -13, FW_NORMAL, 0, fonts::kDisplayDevice, 13, 11, 4, 0, 8, 8},
        {"Times New Roman", 0, FW_NORMAL, 0, fonts::PrinterDevice(300, 300), 50, 45, 11, 2, 27, 22},
        {"Arial", 0, FW_NORMAL, 0, fonts::PrinterDevice(300, 300), 50, 45, 11, 2, 29, 28},
        {"Courier New", 0, FW_NORMAL, 0, fonts::PrinterDevice(300, 300), 50, 42, 15, 0, 30, 30},
        {"Times New Roman", 16, FW_NORMAL, 0, fonts::kDisplayDevice, 14, 12, 3, 1, 8, 6},
        // Styles come from their own files: 'a' is 1024 units wide in bold and italic, 909 upright.
        {"Times New Roman", 0, FW_BOLD, 0, fonts::PrinterDevice(300, 300), 50, 45, 11, 2, 29, 25},
        {"Times New Roman", 0, FW_NORMAL, 1, fonts::PrinterDevice(300, 300), 50, 45, 11, 2, 27, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height));
        auto rf = fonts::RealizeFont(Font(c.face, c.height, c.weight, c.italic), c.device);
        EXPECT_EQ(rf->ppem, c.ppem);
        // The unary plus hands the macro a promoted value instead of the record's own narrow
        // field.
        EXPECT_EQ(+rf->tm.tmAscent, c.ascent);
        EXPECT_EQ(+rf->tm.tmDescent, c.descent);
        // Internal leading is what the cell has beyond the em, so it must follow from the rounded
        // ascent and descent and not be rounded by itself.
        EXPECT_EQ(+rf->tm.tmInternalLeading, c.ascent + c.descent - c.ppem);
        EXPECT_EQ(+rf->tm.tmExternalLeading, c.external);
        EXPECT_EQ(+rf->tm.tmAveCharWidth, c.ave);
        EXPECT_EQ(rf->advance['a'], c.advA);
    }
}

// Dialog base units come from the system font: an 8 x 16 cell.
TEST_F(LiberationFonts, SystemFontGivesBaseUnitsEightBySixteen) {
    auto rf = fonts::RealizeFont(Font("System", 0), fonts::kDisplayDevice);
    EXPECT_EQ(+rf->tm.tmHeight, 16);
    EXPECT_EQ(+rf->tm.tmAveCharWidth, 8);
    EXPECT_EQ(rf->face, "System");
}

} // namespace
