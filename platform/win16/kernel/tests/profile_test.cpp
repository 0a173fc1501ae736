/*
 * Checks the reading and writing of INI files through the profile calls. Tests put a file on the
 * fixture's drive with writeFile, call with a bare name that is looked up in C:\WINDOWS, and
 * compare the returned text or the whole file afterwards. The calls without a file name read
 * settings the fixture already provides.
 */
#include <gtest/gtest.h>

#include <string>

#include "testkit/desktop.h"
#include "win16/kernel/kernel.h"

namespace win16 {
namespace {

using Profiles = kw::test::Desktop;

// Each line is a case of its own: blanks around key and value, paired and unpaired quotes, a
// commented-out key, a repeated key, and a second section whose name differs only in case. The
// last header has no closing bracket and no line end.
const char* const kIni = "; settings\r\n"
                         "[Data Sources]\r\n"
                         "  Name  =  Sales DB  \r\n"
                         "Quoted=\"  padded  \"\r\n"
                         "Single='x'\r\n"
                         "Half=\"open\r\n"
                         "Empty=\r\n"
                         ";Hidden=1\r\n"
                         "name=second\r\n"
                         "Count=-12abc\r\n"
                         "Big=70000\r\n"
                         "Word=abc\r\n"
                         "Semi=a;b\r\n"
                         "\r\n"
                         "[data sources]\r\n"
                         "Later=never\r\n"
                         "[Other";

// The first match wins for sections as for keys: "name=second" never replaces "Sales DB", and
// Later is not found because it stands in the second section of that name. Quotes come off only as
// a pair, which keeps the blanks inside them; a single opening quote stays part of the value.
TEST_F(Profiles, ValuesAreTrimmedUnquotedAndFoundWithoutCase) {
    writeFile("C:\\WINDOWS\\KWODB60.INI", kIni);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"data sources", "NAME", "Sales DB"},
        {"Data Sources", "Quoted", "  padded  "},
        {"Data Sources", "Single", "x"},
        {"Data Sources", "Half", "\"open"},
        {"Data Sources", "Empty", ""},
        {"Data Sources", "Hidden", "dflt"},
        {"Data Sources", "Semi", "a;b"},
        {"Data Sources", "Later", "dflt"},
        {"Missing", "Name", "dflt"},
        {" Data Sources ", " Name ", "Sales DB"},
        {"Other", "Name", "dflt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        char buf[64];
        int n = GetPrivateProfileString(c.section, c.key, "dflt", buf, sizeof buf, "kwodb60.ini");
        EXPECT_STREQ(buf, c.expected);
        // The answer is the length of the copied text without its NUL.
        EXPECT_EQ(n, static_cast<int>(std::string(c.expected).size()));
    }
    char buf[64];
    // A null default acts as an empty string.
    EXPECT_EQ(GetPrivateProfileString("X", "Y", nullptr, buf, sizeof buf, "kwodb60.ini"), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(GetPrivateProfileString("X", "Y", "d", buf, sizeof buf, "C:\\TEMP\\NONE.INI"), 1);
}

TEST_F(Profiles, TruncationAnswersAsWindowsDoes) {
    writeFile("C:\\WINDOWS\\KWODB60.INI", kIni);
    char buf[8] = "#######";
    // The size passed is 5 although the buffer has 8, so four characters and a NUL are written.
    EXPECT_EQ(GetPrivateProfileString("Data Sources", "Name", "", buf, 5, "KWODB60.INI"), 4);
    EXPECT_STREQ(buf, "Sale");
    EXPECT_EQ(GetPrivateProfileString("Data Sources", "Name", "", buf, 0, "KWODB60.INI"), 0);

    char keys[128];
    // A null key asks for the list of key names, each ended by a NUL, with one more NUL after the
    // last. The answer leaves out that final NUL: here it is 50, and the comparison takes 51 bytes
    // to include it.
    int n = GetPrivateProfileString("Data Sources", nullptr, "", keys, sizeof keys, "KWODB60.INI");
    std::string all(keys, static_cast<size_t>(n) + 1);
    EXPECT_EQ(all, std::string("Name\0Quoted\0Single\0Half\0Empty\0Count\0Big\0Word\0Semi\0\0", 51))
        << "one entry per key, the duplicate and the comment left out";
    char small[9];
    // A list that does not fit is cut so that two NULs still end it: of 9 bytes, 7 hold "Name",
    // its NUL and "Qu", and the answer is size minus 2.
    EXPECT_EQ(GetPrivateProfileString("Data Sources", nullptr, "", small, sizeof small, "KWODB60.INI"), 7);
    EXPECT_EQ(std::string(small, 9), std::string("Name\0Qu\0\0", 9));
}

TEST_F(Profiles, IntegersReadLeadingDigitsWithSignAndMissingKeysTheDefault) {
    writeFile("C:\\WINDOWS\\KWODB60.INI", kIni);
    // The call returns an unsigned value, so the cast to 16 bits recovers the sign. Reading stops
    // at the first character that is no digit, which turns "-12abc" into -12.
    EXPECT_EQ(static_cast<int16_t>(GetPrivateProfileInt("Data Sources", "Count", 7, "KWODB60.INI")), -12);
    // Only the low 16 bits survive: 70000 - 65536 = 4464.
    EXPECT_EQ(GetPrivateProfileInt("Data Sources", "Big", 7, "KWODB60.INI"), 70000 & 0xFFFF);
    // A key that exists but has no leading digits gives 0. The default 7 is for keys that are
    // missing.
    EXPECT_EQ(GetPrivateProfileInt("Data Sources", "Word", 7, "KWODB60.INI"), 0u);
    EXPECT_EQ(GetPrivateProfileInt("Data Sources", "Empty", 7, "KWODB60.INI"), 0u);
    EXPECT_EQ(GetPrivateProfileInt("Data Sources", "Missing", 7, "KWODB60.INI"), 7u);
    EXPECT_EQ(GetProfileInt("intl", "iMeasure", 0), 1u);
    char dec[4];
    GetProfileString("Intl", "sDecimal", ".", dec, sizeof dec);
    EXPECT_STREQ(dec, ",");
    char device[65];
    GetProfileString("windows", "device", "", device, sizeof device);
    EXPECT_STREQ(device, "Test Printer,KWPRN,LPT1:");
}

TEST_F(Profiles, WritesEditInPlaceAndKeepTheRest) {
    // The last line has no line end, so adding a key to [B] must first complete it.
    writeFile("C:\\WINDOWS\\KWODB60.INI", "; top\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2");
    const char* f = "KWODB60.INI";
    int calls = 0;
    // Counts the writes that name a section. The four edits and two deletions make 6, checked
    // before the later writes raise the count further.
    ext::SetProfileWriteHook([&](const char*, const char* section) { calls += section != nullptr; });
    // The section and key match without regard to case, and the line is rewritten in place with
    // the caller's spelling, so x=1 becomes X=one. A new key goes after the last key of its
    // section, before the blank line, and a new section is added at the end.
    EXPECT_TRUE(WritePrivateProfileString("a", "X", "one", f));
    EXPECT_TRUE(WritePrivateProfileString("A", "z", "3", f));
    EXPECT_TRUE(WritePrivateProfileString("B", "w", "4", f));
    EXPECT_TRUE(WritePrivateProfileString("C", "v", "5", f));
    EXPECT_EQ(readFile("C:\\WINDOWS\\KWODB60.INI"),
              "; top\r\n[A]\r\nX=one\r\nz=3\r\n\r\n[B]\r\ny=2\r\nw=4\r\n\r\n[C]\r\nv=5\r\n");
    // A null value deletes one key; a null key deletes the section with everything in it.
    EXPECT_TRUE(WritePrivateProfileString("A", "x", nullptr, f));
    EXPECT_TRUE(WritePrivateProfileString("B", nullptr, nullptr, f));
    EXPECT_EQ(readFile("C:\\WINDOWS\\KWODB60.INI"), "; top\r\n[A]\r\nz=3\r\n\r\n[C]\r\nv=5\r\n");
    EXPECT_EQ(calls, 6);
    // A file that does not exist is created, with no blank line before its first section. A path
    // on a drive that is not there makes the call fail.
    EXPECT_TRUE(WritePrivateProfileString("New", "k", "v", "C:\\TEMP\\FRESH.INI"));
    EXPECT_EQ(readFile("C:\\TEMP\\FRESH.INI"), "[New]\r\nk=v\r\n");
    EXPECT_FALSE(WritePrivateProfileString("New", "k", "v", "Q:\\NOWHERE.INI"));
    EXPECT_TRUE(WriteProfileString("intl", "iMeasure", "0"));
    EXPECT_EQ(GetProfileInt("intl", "iMeasure", 1), 0u);
}

} // namespace
} // namespace win16
