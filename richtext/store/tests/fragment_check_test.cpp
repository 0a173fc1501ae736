// The structure check of fragments on small hand-made blocks of both layouts and their damage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/store/fragment_check.h"
#include "richtext/store/line_store.h"

namespace kw::rtc::test {
namespace {

// Builds a fragment byte by byte, low byte first; the appenders return the object so that fields
// chain in layout order. The narrowing in u8 lets the wider ones pass shifted values:
// u32(0x00010C00) appends 00 0C 01 00.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u8(uint32_t v) {
        b.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Bytes& u16(uint32_t v) { return u8(v).u8(v >> 8); }
    Bytes& u32(uint32_t v) { return u16(v).u16(v >> 16); }
    Bytes& zeros(size_t n) {
        b.insert(b.end(), n, 0);
        return *this;
    }
    size_t size() const { return b.size(); }
};

// Offsets into the current-layout sample that the damage cases aim at.
struct Sample {
    Bytes frag;
    std::string text;
    // Noted while the sample is built, so the damage cases keep hitting their fields when
    // something ahead of them changes size.
    size_t lineCountAt, firstLineAt, firstRunAt, nodeLinkAt;
};

// Appends a 12-byte run: two link words, kind at 4, length at 6, colour at 9 and font at 10. The
// second link word is nonzero while another run follows and 0 on the last.
void Run(Bytes& f, uint16_t kind, uint16_t length, bool last, uint8_t colour = 0, uint16_t font = 0) {
    f.u16(0).u16(last ? 0 : 12).u16(kind).u16(length).u8(0).u8(colour).u16(font);
}

// Two fonts, two colours; "ab" + a drawing of two nodes through a hard end with a ruler, then
// "cd" + a field "xyz" on a line with the page-end flag.
Sample CurrentSample() {
    Sample s;
    Bytes& f = s.frag;
    f.u32(kFragmentMarker);
    s.lineCountAt = f.size();
    f.u32(2).u32(kCurrentFragmentVersion).u32(2).u32(0);
    // The closing 2 is the number of fonts, which must match the 58-byte font entries appended
    // next; the colour list carries its own count in front.
    f.u32(300).u32(300).u32(1440).u32(1440).u32(9000).u32(12000).u32(720).u32(2);
    for (int i = 0; i < 2; ++i) f.u32(40).zeros(50).u32(0);
    f.u32(2).u32(0x000000).u32(0x0000FF);
    s.firstLineAt = f.size();
    // The leading 3 must equal the sum of the run lengths, here 2 for the text and 1 for the
    // drawing. This header takes 10 bytes, and LF_RULER says that a ruler follows it directly.
    f.u16(3).u16(8).u16(2).u16(LF_HARDEND | LF_RULER).u8(0).u8(2);
    f.u8(1).u8(0).zeros(10);
    s.firstRunAt = f.size();
    Run(f, RK_TEXT, 2, false, 1, 1);
    Run(f, RK_LINE, 1, true);
    f.zeros(12);
    s.nodeLinkAt = f.size();
    // A nonzero link announces another 14-byte node, made of its own link and 10 bytes of data. 7
    // leads to the first node, 9 to the second, and the 0 there ends the chain.
    f.u32(7);
    f.u32(9).zeros(10).u32(0).zeros(10);
    f.u16(3).u16(8).u16(2).u16(LF_SOFTEND | LF_PAGEEND).u8(0).u8(2);
    Run(f, RK_TEXT, 2, false);
    Run(f, 8, 1, true);
    // The field counts as 1 in its line but covers 3 bytes of text, as its own record says.
    f.zeros(4).u16(30).u16(3).zeros(4);
    // The text is 2 for "ab", 1 for the drawing, 2 for the hard end, 2 for "cd", 3 for the field
    // and 1 for the page end, 11 bytes in all; the soft end takes none.
    s.text = std::string("ab\x05\r\ncdxyz\x0c", 11);
    return s;
}

// The older layout: one line "hi" with a picture of a 2 x 2 monochrome bitmap, then an empty line.
Bytes OlderSample() {
    Bytes f;
    // This layout has no marker or version; the line count follows the first word.
    f.u16(0).u32(2).u16(0).u16(0);
    f.u8(1).zeros(50).zeros(3 * 51);
    f.u16(3).u16(0).u16(LF_HARDEND | LF_RULER).u8(1).u8(0).u16(200).u8(6).u8(0);
    f.u16(0).u16(1).u8(RK_TEXT).u8(0x85).u8(0).u16(2);
    f.u16(0).u16(0).u8(RK_PICTURE).u8(0).u8(0).u16(1);
    // After 16 bytes comes a 14-byte bitmap header, then the pixels: 2 rows of 2 bytes, the 4
    // bytes at the end.
    f.zeros(16).u16(0).u16(2).u16(2).u16(2).u8(1).u8(1).zeros(4).u16(0xFFFF).u16(0xFFFF);
    f.u16(0).u16(0).u16(0);
    // Even an empty line carries one run, of length 0.
    f.u16(0).u16(0).u8(RK_TEXT).u8(0).u8(0).u16(0);
    return f;
}

// The size passed includes the string's terminating zero, which the check does not count as used
// text.
int16_t Check(const Bytes& f, const std::string& text, FragmentShape* shape = nullptr) {
    return CheckFragment(f.b.data(), static_cast<uint32_t>(f.size()),
                         reinterpret_cast<const uint8_t*>(text.c_str()),
                         static_cast<uint32_t>(text.size() + 1), shape);
}

TEST(FragmentCheck, WholeFragmentsOfBothLayoutsPass) {
    const Sample s = CurrentSample();
    FragmentShape shape{};
    ASSERT_EQ(Check(s.frag, s.text, &shape), 1);
    EXPECT_EQ(shape.dwLines, 2u);
    EXPECT_EQ(shape.wFonts, 2);
    EXPECT_EQ(shape.wColors, 2);
    EXPECT_EQ(shape.dwTextUsed, s.text.size());
    ASSERT_EQ(Check(OlderSample(), std::string("hi\x04\r\n", 5), &shape), 1);
    EXPECT_EQ(shape.dwLines, 2u);
    EXPECT_EQ(shape.dwVersion, 0u);
}

TEST(FragmentCheck, EveryTruncationIsRefused) {
    const Sample s = CurrentSample();
    const Bytes older = OlderSample();
    for (const Bytes* f : {&s.frag, &older}) {
        // The line count is announced up front, so no shorter prefix can pass for a whole
        // fragment.
        for (size_t n = 0; n < f->size(); ++n) {
            const std::string text = f == &older ? std::string("hi\x04\r\n", 5) : s.text;
            EXPECT_EQ(CheckFragment(f->b.data(), static_cast<uint32_t>(n),
                                    reinterpret_cast<const uint8_t*>(text.c_str()),
                                    static_cast<uint32_t>(text.size() + 1), nullptr),
                      0)
                << "cut at " << n;
        }
    }
    for (size_t n = 0; n + 1 < s.text.size(); ++n)
        EXPECT_EQ(CheckFragment(s.frag.b.data(), static_cast<uint32_t>(s.frag.size()),
                                reinterpret_cast<const uint8_t*>(s.text.data()), static_cast<uint32_t>(n),
                                nullptr),
                  0)
            << "text cut at " << n;
    EXPECT_EQ(Check(s.frag, ""), 0);
}

TEST(FragmentCheck, DamagedCountsLengthsIndexesAndChainsAreRefused) {
    struct Case {
        const char* what;
        // Captureless lambdas convert to plain function pointers, so each case picks its field
        // from the freshly built sample. An index of 2 is the first one past two fonts or colours,
        // and nodeLinkAt + 18 is the link that ends the node chain.
        size_t (*at)(const Sample&);
        uint32_t value;
        int width;
    } cases[] = {
        {"one line more than written", [](const Sample& s) { return s.lineCountAt; }, 3, 4},
        {"a huge line count", [](const Sample& s) { return s.lineCountAt; }, 0xFFFFFFFF, 4},
        {"a header length the runs do not fill", [](const Sample& s) { return s.firstLineAt; }, 4, 2},
        {"a header length past the line limit", [](const Sample& s) { return s.firstLineAt; }, 0xFFF0, 2},
        {"a run longer than the text", [](const Sample& s) { return s.firstRunAt + 6; }, 200, 2},
        {"a colour index past the list", [](const Sample& s) { return s.firstRunAt + 9; }, 2, 1},
        {"a font index past the list", [](const Sample& s) { return s.firstRunAt + 10; }, 2, 2},
        {"a node chain that runs off the end", [](const Sample& s) { return s.nodeLinkAt + 18; }, 1, 4},
        {"a ruler count past the block", [](const Sample& s) { return s.firstLineAt + 10; }, 200, 1},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so a refusal comes from that one change.
        Sample s = CurrentSample();
        const size_t at = c.at(s);
        // Overwrites the field in place, low byte first as Bytes wrote it, leaving the block's
        // size unchanged.
        for (int i = 0; i < c.width; ++i) s.frag.b[at + i] = static_cast<uint8_t>(c.value >> (8 * i));
        EXPECT_EQ(Check(s.frag, s.text), 0) << c.what;
    }
    Sample s = CurrentSample();
    s.frag.b[0] = 0x12;
    EXPECT_EQ(Check(s.frag, s.text), 0) << "an unknown marker";
    // A null block is refused even though the size claims 100 bytes.
    EXPECT_EQ(CheckFragment(nullptr, 100, nullptr, 0, nullptr), 0);
}

TEST(FragmentCheck, OlderVersionsAreWalkedWithTheirRecordSizes) {
    // A version 1.0x fragment: one-word state slot, 8-byte line header, 11-byte runs, 4-byte
    // ruler entries, a 9-byte field record.
    Bytes f;
    f.u32(kFragmentMarker).u32(1).u32(0x00010C00).u32(0);
    f.u32(300).u32(300).u32(1440).u32(1440).u32(9000).u32(12000).u32(720).u32(0);
    f.u32(0);
    f.u16(2).u16(8).u16(2).u16(LF_RULER);
    f.u8(1).u8(0).u16(200).u8(6).u8(0);
    // The font list is empty, yet font index 0 is accepted.
    f.u16(0).u16(1).u8(RK_TEXT).u16(1).u8(0).u8(0).u16(0);
    f.u16(0).u16(0).u8(9).u16(1).u8(0).u8(0).u16(0);
    // The 2 is the field's text length: with 1 byte for the first run, the fragment needs 3 bytes
    // of text.
    f.zeros(6).u16(2).u8(0);
    EXPECT_EQ(Check(f, "aqq"), 1);
    // "aq" and its terminator are also 3 bytes, but the terminating zero cannot stand in for field
    // text.
    EXPECT_EQ(Check(f, "aq"), 0);
}

} // namespace
} // namespace kw::rtc::test
