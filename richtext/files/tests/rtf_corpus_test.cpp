// Files written by other programs (corpus/, with their licence) import with a consistent store
// and with their words, but for the constructs the engine has no model for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "../../engine/tests/edit_fixture.h"
#include "richtext/engine/fields.h"
#include "richtext/files/rtf/rtf_import.h"
#include "richtext/store/font_table.h"
#include "richtext/store/ruler_block.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// The folder is found through the path the compiler was given for this source, so the source tree
// must still be in place when the test runs.
const std::filesystem::path kCorpus = std::filesystem::path(__FILE__).parent_path() / "corpus";

// Read in binary, so that line ends and bytes above 127 arrive unchanged. A file that cannot be
// opened gives an empty string: a lost reference text shows up as a list of extra words, not as an
// error here.
std::string HostFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Words of UTF-8 text, split at every blank (the fixed, ideographic and zero-width ones, and
// the byte-order mark, too).
std::vector<std::string> Words(std::string text) {
    // The no-break space, the ideographic space and the byte-order mark each become one plain
    // blank. The search can start from the front each time because the replacement does not
    // contain what is searched for.
    for (const char* blank : {"\xC2\xA0", "\xE3\x80\x80", "\xEF\xBB\xBF"})
        for (size_t at = text.find(blank); at != std::string::npos; at = text.find(blank))
            text.replace(at, std::strlen(blank), " ");
    // E2 80 begins the characters U+2000 to U+203F, and a third byte up to 8B keeps the change to
    // U+2000 through U+200B. So the thin space E2 80 89 becomes a blank while the en dash E2 80 93
    // stays. Stepping on by one passes over those that stay, which would otherwise be found for
    // ever.
    for (size_t at = text.find("\xE2\x80"); at != std::string::npos; at = text.find("\xE2\x80", at + 1))
        if (at + 2 < text.size() && static_cast<uint8_t>(text[at + 2]) <= 0x8B) text.replace(at, 3, " ");
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The document's text as UTF-8, an input field standing for its value.
std::string DocumentText(HWND hwnd) {
    BlockView v(hwnd);
    DocContext* doc = &v->doc;
    EditState* es = &v.es();
    MemoryManager* heap = es->lpHeap;
    std::string out;
    // Lines are taken in document order and each is rebuilt from its runs, since the bytes of the
    // line alone do not tell which of them stand for a tab, a field or a picture.
    ForEachLine(doc, heap, [&](LineRecord* line) {
        std::string bytes;
        if (line->mhText && line->UsedLen) {
            bytes.assign(static_cast<const char*>(LockBlock(heap, line->mhText)), line->UsedLen);
            UnlockBlock(heap, line->mhText);
        }
        RunCursor runs(heap, doc->hglbRunTable);
        // Counts the bytes of the line that the runs so far have covered. Each run must move it
        // on, also one that writes nothing, or the text of the runs after it would be cut from the
        // wrong place.
        uint32_t column = 0;
        std::string text;
        for (uint16_t b = line->wFirstRunBlock, o = line->wFirstRunOffset; o;) {
            const TextRun* r = runs.At(b, o);
            if (!r) break;
            // An object takes one byte of the line's text, whatever its length field holds.
            const uint32_t n = IsObjectKind(r->wKind) ? 1 : r->wStyleLen;
            // From RK_FIELD up the kind is itself the field's id. The value gets a blank on both
            // sides so that it does not grow together with the words next to it, and the reference
            // is given back whether or not a value came.
            if (r->wKind >= RK_FIELD) {
                if (const char* value = LoadFieldRef(doc, es, heap, r->wKind, 0))
                    text += std::string(" ") + value + " ";
                FreeFieldRef(doc, es, heap);
            } else if (r->wKind == RK_TAB) {
                text += ' ';
            } else if (!IsObjectKind(r->wKind)) {
                // The start is held to the length of the line because substr throws when it lies
                // beyond the end, as it would for a line without text that still has runs.
                text += bytes.substr(std::min<size_t>(column, bytes.size()), n);
            }
            column += n;
            if (!r->wNextOffset) break;
            b = r->wNextBlock;
            o = r->wNextOffset;
        }
        // Line ends inside a field's value become blanks here as well, so that the only line feeds
        // in the result are those of hard line ends.
        for (char& c : text)
            if (static_cast<uint8_t>(c) < 32) c = ' ';
        // A line that wraps goes on in the next.
        out += text + ((line->fLineFlags & LF_HARDEND) ? "\n" : "");
    });
    // The final line, walked last, ends in the end mark.
    while (!out.empty() && out.back() == '\n') out.pop_back();
    // This has to happen while each character is still one byte; after the change to UTF-8 the
    // last byte need not be a whole character.
    if (!out.empty()) out.pop_back();
    return ext::Cp1252ToUtf8(out);
}

// The words cut again at every character outside ASCII and at '?', which stands for one.
std::vector<std::string> AsciiPieces(const std::vector<std::string>& words) {
    // A word such as "na?ve" gives "na" and "ve", and a word wholly outside ASCII gives nothing.
    std::vector<std::string> out;
    for (const std::string& w : words) {
        std::string piece;
        for (unsigned char c : w) {
            if (c < 0x80 && c != '?') {
                piece += static_cast<char>(c);
            } else if (!piece.empty()) {
                out.push_back(piece);
                piece.clear();
            }
        }
        if (!piece.empty()) out.push_back(piece);
    }
    return out;
}

// What a file may lack of the reference text, and hold besides, because the engine has no
// model for it.
struct Allowance {
    // Compared with the whole file name, extension included.
    const char* file;
    // Text in another code page, whose bytes we read as ours: the reference's ASCII words are
    // in the text somewhere, glued perhaps to a character of the other code page.
    bool codePage;
    // Words are matched exactly but not counted, so one entry covers every occurrence of that word
    // in the file.
    std::vector<std::string> missing, extra;
};

const std::vector<std::string> kBullet = {"\xE2\x80\xA2"}; // list numbering text: Symbol's bullet
// The same bullet as it comes in: the byte B7 taken as Windows-1252 is the middle dot, U+00B7.
const std::vector<std::string> kOurBullet = {"\xC2\xB7"};

// A file that has no row here must match its reference word for word.
const Allowance kAllowances[] = {
    {"Issue23.rtf", true, {}, {}},
    {"RtfParserTest_4.rtf", true, {}, {}},
    {"RtfParserTest_6.rtf", true, {}, {}},
    {"RtfParserTest_8.rtf", true, kBullet, kOurBullet},
    {"rtf2xml_char_upper_ranges_hex.rtf", true, {}, {}},
    {"Issue53.rtf", false, kBullet, kOurBullet},
    {"List.rtf", false, kBullet, kOurBullet},
    {"ListWord.rtf", false, kBullet, kOurBullet},
    {"ListGoogle.rtf", false, kBullet, {}},
    // Symbol-font letters, outside the code page.
    {"Test01.rtf",
     false,
     {"\"\xEF\x81\xA1\xEF\x81\xA2\xEF\x81\xA3\"", "[\xCE\x93]", "\"[G][\xCE\x93]\""},
     {"\"abc\"", "[G]", "\"[G]\""}},
};

// Words of `want` not in `ours` and words of `ours` not in `want`, by their longest common
// sequence.
void Differences(const std::vector<std::string>& ours, const std::vector<std::string>& want,
                 std::vector<std::string>* missing, std::vector<std::string>* extra) {
    // l[i][j] is the length of the longest common sequence of ours from i on and want from j on.
    // It is filled from the ends, and the extra row and column of zeros stand for an empty rest.
    const size_t n = ours.size(), m = want.size();
    std::vector<std::vector<int>> l(n + 1, std::vector<int>(m + 1, 0));
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            l[i][j] = ours[i] == want[j] ? l[i + 1][j + 1] + 1 : std::max(l[i + 1][j], l[i][j + 1]);
    // Walks both lists from the front along that table. With ours a x b and want a b c, the a is
    // matched, x is extra because skipping it keeps the match of b, and c is left over as missing.
    for (size_t i = 0, j = 0; i < n || j < m;) {
        if (i < n && j < m && ours[i] == want[j]) {
            ++i;
            ++j;
        } else if (j < m && (i == n || l[i][j + 1] >= l[i + 1][j])) {
            // On a tie the reference word is taken first, so a replaced word is noted as missing
            // and then as extra. Once one list has ended, what remains of the other goes to its
            // own side.
            missing->push_back(want[j++]);
        } else {
            extra->push_back(ours[i++]);
        }
    }
}

class RtfCorpus : public EditTest {};

TEST_F(RtfCorpus, EveryFileImportsWithItsWords) {
    int files = 0, whole = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kCorpus)) {
        // This also passes over the expected folder, whose texts are looked up by name further
        // down.
        if (entry.path().extension() != ".rtf") continue;
        ++files;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        writeFile("C:\\IN.RTF", HostFile(entry.path()));
        // Header and footer groups need windows of their own to go to; the words compared below
        // are those of the body alone.
        const HWND w = Create(VXS_HEADERFOOTER);
        ASSERT_NE(w, 0);
        int16_t r;
        {
            BlockView v(w);
            r = LoadRtfFile(w, &v->doc, &v.es(), v.es().lpHeap, &v->selection, nullptr, "C:\\IN.RTF", false);
        }
        EXPECT_EQ(Inconsistency(w), "");
        // A file with this mark in its name may be read or be refused as no RTF, which is -5.
        // Other answers fail. Its words are not compared, but the store has had to be consistent
        // just above.
        if (name.find("_fail_") != std::string::npos) {
            EXPECT_TRUE(r == 0 || r == -5) << r;
            DestroyWindow(w);
            continue;
        }
        EXPECT_EQ(r, 0);
        std::vector<std::string> ours = Words(DocumentText(w));
        std::vector<std::string> want =
            Words(HostFile(kCorpus / "expected" / (entry.path().stem().string() + ".txt")));
        DestroyWindow(w);
        const Allowance* allowed = nullptr;
        for (const Allowance& a : kAllowances)
            if (name == a.file) allowed = &a;
        std::vector<std::string> missing, extra;
        Differences(ours, want, &missing, &extra);
        // Counted before allowances are applied, so the figure printed at the end means exact
        // matches only.
        if (missing.empty() && extra.empty()) ++whole;
        // With foreign bytes glued to words the order of words no longer helps, so the comparison
        // is replaced by a search for each ASCII piece, and extra words are not judged at all.
        if (allowed && allowed->codePage) {
            std::string text;
            // The blank between words keeps a piece from being found across two of them, as no
            // piece holds a blank.
            for (const std::string& word : ours) text += word + " ";
            missing.clear();
            extra.clear();
            // Punctuation next to a character of the other code page may be that code page's own.
            for (std::string piece : AsciiPieces(want)) {
                // A piece "(abc)." has its first other character at 1 and its last at 3, which
                // leaves "abc". A piece made of such marks alone is skipped.
                const size_t from = piece.find_first_not_of(":;,.()"), to = piece.find_last_not_of(":;,.()");
                if (from == std::string::npos) continue;
                piece = piece.substr(from, to - from + 1);
                if (text.find(piece) == std::string::npos) missing.push_back(piece);
            }
        }
        // Without a row for the file nothing is permitted, so each difference becomes a failure
        // that names the word.
        auto permitted = [allowed](const std::string& word, bool ourWord) {
            if (!allowed) return false;
            const auto& list = ourWord ? allowed->extra : allowed->missing;
            return std::find(list.begin(), list.end(), word) != list.end();
        };
        for (const std::string& word : missing) EXPECT_TRUE(permitted(word, false)) << "missing: " << word;
        for (const std::string& word : extra) EXPECT_TRUE(permitted(word, true)) << "extra: " << word;
    }
    // Guards against a folder that is empty or only partly there, where the loop would pass
    // without testing much. The number changes with each RTF file added or removed, those with
    // _fail_ in the name included.
    EXPECT_EQ(files, 37);
    std::cout << whole << " of " << files << " files read with exactly their words\n";
}

// Twips of a document-unit value.
long Twips(int32_t doc, int32_t unit) {
    // The unit is the number of document units to an inch, and an inch has 1440 twips: 500 at 1000
    // to the inch gives 720. A unit of 0 counts as 1000.
    const double t = static_cast<double>(doc) * 1440 / (unit ? unit : 1000);
    // The cast cuts toward zero, so half is added away from zero first: 479.52 becomes 480 and
    // -479.52 becomes -480.
    return static_cast<long>(t < 0 ? t - 0.5 : t + 0.5);
}

// Per paragraph its alignment and indents in twips, per run its text, bold, italic, underline,
// face, size in points and a colour other than black.
std::string FormatListing(HWND hwnd) {
    BlockView v(hwnd);
    DocContext* doc = &v->doc;
    EditState* es = &v.es();
    MemoryManager* heap = es->lpHeap;
    FontTable* fonts = FontTableOf(doc);
    const auto* colours = static_cast<const COLORREF*>(doc->lpColorTable);
    // The order is that of the values of the alignment bits, which index this array.
    static const char* const kAlign[] = {"left", "right", "centre", "justify"};
    std::string out;
    bool paragraphStart = true;
    uint32_t lineNumber = 0;
    ForEachLine(doc, heap, [&](LineRecord* line) {
        // The final line, walked last, ends in the end mark.
        const bool finalLine = ++lineNumber == es->dwLineCount;
        std::string bytes;
        if (line->mhText && line->UsedLen) {
            bytes.assign(static_cast<const char*>(LockBlock(heap, line->mhText)), line->UsedLen);
            UnlockBlock(heap, line->mhText);
        }
        if (paragraphStart) {
            // These hold for a paragraph without a ruler: no left indent and a right edge at the
            // full text width, which is listed as ri=0.
            int32_t left = 0, right = es->wTextWidthDoc, first = 0;
            bool hasFirst = false;
            if ((line->fLineFlags & LF_RULER) && line->mhRuler) {
                const auto* r = static_cast<const uint8_t*>(LockBlock(heap, line->mhRuler));
                for (unsigned i = 0; i < r[0]; ++i) {
                    const RulerEntry* e = RulerEntryAt(r, i);
                    if (e->bKind == RULER_LEFTINDENT) left = e->lPosDoc;
                    if (e->bKind == RULER_RIGHTINDENT) right = e->lPosDoc;
                    if (e->bKind == RULER_FIRSTINDENT) {
                        first = e->lPosDoc;
                        hasFirst = true;
                    }
                }
                UnlockBlock(heap, line->mhRuler);
            }
            // The store keeps positions from the left edge of the text, the listing gives RTF's
            // distances. With left 500, first 250, right and width 6000 at 1000 to the inch this
            // writes li=720 ri=0 fi=-360.
            out += std::string(kAlign[line->fLineFlags & LF_ALIGNMASK]) +
                   " li=" + std::to_string(Twips(left, es->wUnit)) +
                   " ri=" + std::to_string(Twips(es->wTextWidthDoc - right, es->wUnit)) +
                   " fi=" + std::to_string(hasFirst ? Twips(first - left, es->wUnit) : 0) + "\n";
        }
        // A hard end that is also marked LF_SOFTEND breaks the line but not the paragraph, so the
        // next line gets no heading of its own.
        paragraphStart = (line->fLineFlags & LF_HARDEND) && !(line->fLineFlags & LF_SOFTEND);
        RunCursor runs(heap, doc->hglbRunTable);
        uint32_t column = 0;
        for (uint16_t b = line->wFirstRunBlock, o = line->wFirstRunOffset; o;) {
            const TextRun* r = runs.At(b, o);
            if (!r) break;
            const uint32_t n = IsObjectKind(r->wKind) ? 1 : r->wStyleLen;
            std::string text = bytes.substr(std::min<size_t>(column, bytes.size()), n);
            column += n;
            const bool more = r->wNextOffset != 0;
            // The end mark is the last byte of the last run of the final line. A run that held
            // nothing else becomes empty and is not listed.
            if (!more && finalLine && !text.empty()) text.pop_back();
            if (r->wKind == RK_TEXT && !text.empty()) {
                out += "  \"" + ext::Cp1252ToUtf8(text) + "\"";
                if (r->bAttr & 0x01) out += " b";
                if (r->bAttr & 0x04) out += " i";
                if (r->bAttr & 0x02) out += " u";
                if (LockedFontEntry e{fonts, r->wFont}) {
                    char face[LF_FACESIZE] = {};
                    GetAtomName(e.key()->wFaceAtom, face, sizeof face);
                    // Sizes are in quarter points: 48 is written 12, and 42 leaves a remainder of
                    // 2 and is written 10.5.
                    const int q = e.key()->nSize;
                    out += std::string(" ") + face + " " + std::to_string(q / 4) + (q % 4 ? ".5" : "");
                }
                if (colours && colours[r->bColor]) {
                    char rgb[16];
                    // A COLORREF has red in its lowest byte, so the digits read blue, green, red:
                    // pure red is listed as #0000ff.
                    std::snprintf(rgb, sizeof rgb, " #%06x", static_cast<unsigned>(colours[r->bColor]));
                    out += rgb;
                }
                out += "\n";
            }
            if (!more) break;
            b = r->wNextBlock;
            o = r->wNextOffset;
        }
    });
    return out;
}

// Each RTF file has its listing beside it under the same name with .txt. The listing is read in
// binary and compared as one string, so it must have bare line feeds and end with one.
TEST_F(RtfCorpus, SmallFilesOfOurOwnComeWithTheirFormats) {
    const auto folder = std::filesystem::path(__FILE__).parent_path() / "formats";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".rtf") continue;
        ++files;
        SCOPED_TRACE(entry.path().filename().string());
        writeFile("C:\\IN.RTF", HostFile(entry.path()));
        const HWND w = Create();
        {
            BlockView v(w);
            ASSERT_EQ(
                LoadRtfFile(w, &v->doc, &v.es(), v.es().lpHeap, &v->selection, nullptr, "C:\\IN.RTF", false),
                0);
        }
        EXPECT_EQ(Inconsistency(w), "");
        std::string listing = HostFile(std::filesystem::path(entry.path()).replace_extension(".txt"));
        EXPECT_EQ(FormatListing(w), listing);
        DestroyWindow(w);
    }
    EXPECT_EQ(files, 4);
}

} // namespace
} // namespace kw::rtc::test
