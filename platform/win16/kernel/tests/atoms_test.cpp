/*
 * Pins down the atom calls: reference counts, integer names, length limits and the separation of
 * the tables. The checks go through return values and names read back, so the order of the add and
 * delete calls inside a test matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "testkit/desktop.h"
#include "win16/kernel/kernel.h"

namespace win16 {
namespace {

using Atoms = kw::test::Desktop;

// The buffer exceeds the 255-byte limit on names, and building from the returned count turns a
// failed lookup into an empty string.
std::string NameOf(ATOM a, bool global = false) {
    char buf[300];
    UINT n = global ? GlobalGetAtomName(a, buf, sizeof buf) : GetAtomName(a, buf, sizeof buf);
    return std::string(buf, n);
}

TEST_F(Atoms, NamesMatchWithoutCaseAndKeepTheFirstSpellingUntilTheLastDelete) {
    ATOM a = AddAtom("Times New Roman");
    ASSERT_GE(a, kFirstStringAtom);
    EXPECT_EQ(AddAtom("TIMES NEW ROMAN"), a);
    EXPECT_EQ(AddAtom("\xC4rger"), AddAtom("\xE4RGER")) << "cp1252 letters fold too";
    EXPECT_EQ(FindAtom("times new roman"), a);
    EXPECT_EQ(NameOf(a), "Times New Roman");
    // Two AddAtom calls made two references; looking the atom up and reading its name added none.
    // The first delete therefore leaves the name findable and the second removes it.
    EXPECT_EQ(ext::AtomReferences(a, false), 2);
    EXPECT_EQ(DeleteAtom(a), 0);
    EXPECT_EQ(FindAtom("Times New Roman"), a);
    EXPECT_EQ(DeleteAtom(a), 0);
    EXPECT_EQ(FindAtom("Times New Roman"), 0);
    EXPECT_EQ(DeleteAtom(a), a) << "a deleted atom is refused";
    EXPECT_EQ(NameOf(a), "");
}

// Integer names count from 1 to 0xBFFF (49151), so 49152 gives 0 whether written as text or passed
// as a number.
TEST_F(Atoms, IntegerAtomsNeedNoTable) {
    struct Case {
        const char* name;
        ATOM expected;
    } cases[] = {{"#1", 1},           {"#49151", 0xBFFF},      {"#49152", 0},           {"#0", 0},
                 {"#99999999999", 0}, {MAKEINTATOM(300), 300}, {MAKEINTATOM(0xC000), 0}};
    for (const Case& c : cases) {
        // An integer name is no address, so it has to be turned into digits before the trace can
        // print it.
        SCOPED_TRACE(IS_INTRESOURCE(c.name) ? std::to_string(INTRESOURCE_ID(c.name)) : c.name);
        EXPECT_EQ(AddAtom(c.name), c.expected);
        EXPECT_EQ(FindAtom(c.name), c.expected);
    }
    EXPECT_EQ(NameOf(300), "#300");
    EXPECT_EQ(DeleteAtom(300), 0);
    ATOM odd = AddAtom("#12a");
    EXPECT_GE(odd, kFirstStringAtom) << "not all digits: a string atom";
    DeleteAtom(odd);
}

TEST_F(Atoms, EmptyLongAndTruncatedNames) {
    EXPECT_EQ(AddAtom(""), 0);
    EXPECT_EQ(AddAtom(nullptr), 0);
    EXPECT_EQ(AddAtom(std::string(256, 'x').c_str()), 0);
    ATOM a = AddAtom(std::string(255, 'x').c_str());
    EXPECT_NE(a, 0);
    char small[4];
    EXPECT_EQ(GetAtomName(a, small, sizeof small), 3u);
    EXPECT_STREQ(small, "xxx");
    EXPECT_EQ(GetAtomName(a, small, 0), 0u);
    DeleteAtom(a);
}

TEST_F(Atoms, LocalTablesArePerSegmentAndApartFromTheGlobalOne) {
    ATOM g = GlobalAddAtom("Rich Text Format");
    EXPECT_EQ(FindAtom("Rich Text Format"), 0);
    ATOM inA, inB;
    {
        ext::DataSegmentScope ds(0x200);
        inA = AddAtom("Arial");
    }
    {
        ext::DataSegmentScope ds(0x300);
        EXPECT_EQ(FindAtom("Arial"), 0);
        inB = AddAtom("Courier");
        // The global table answers inside a segment scope too, while the "Arial" added under
        // segment 0x200 stays invisible here.
        EXPECT_EQ(GlobalFindAtom("RICH TEXT FORMAT"), g);
    }
    EXPECT_NE(inA, 0);
    EXPECT_NE(inB, 0);
    EXPECT_EQ(NameOf(g, true), "Rich Text Format");
    EXPECT_EQ(GlobalDeleteAtom(g), 0);
    EXPECT_EQ(GlobalFindAtom("Rich Text Format"), 0);
}

} // namespace
} // namespace win16
