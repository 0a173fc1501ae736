// Files written by other programs (corpus/, with their licence) import with a consistent store
// and with their words, but for the constructs the engine has no model for.
#include <gtest/gtest.h>

#include <algorithm>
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

namespace kw::rtc::test {
namespace {

using namespace win16;

const std::filesystem::path kCorpus = std::filesystem::path(__FILE__).parent_path() / "corpus";

std::string HostFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Words of UTF-8 text, split at every blank (the fixed, ideographic and zero-width ones, and
// the byte-order mark, too).
std::vector<std::string> Words(std::string text) {
    for (const char* blank : {"\xC2\xA0", "\xE3\x80\x80", "\xEF\xBB\xBF"})
        for (size_t at = text.find(blank); at != std::string::npos; at = text.find(blank))
            text.replace(at, std::strlen(blank), " ");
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
    ForEachLine(doc, heap, [&](LineRecord* line) {
        std::string bytes;
        if (line->mhText && line->UsedLen) {
            bytes.assign(static_cast<const char*>(LockBlock(heap, line->mhText)), line->UsedLen);
            UnlockBlock(heap, line->mhText);
        }
        RunCursor runs(heap, doc->hglbRunTable);
        uint32_t column = 0;
        std::string text;
        for (uint16_t b = line->wFirstRunBlock, o = line->wFirstRunOffset; o;) {
            const TextRun* r = runs.At(b, o);
            if (!r) break;
            const uint32_t n = IsObjectKind(r->wKind) ? 1 : r->wStyleLen;
            if (r->wKind >= RK_FIELD) {
                if (const char* value = LoadFieldRef(doc, es, heap, r->wKind, 0)) text += std::string(" ") + value + " ";
                FreeFieldRef(doc, es, heap);
            } else if (r->wKind == RK_TAB) {
                text += ' ';
            } else if (!IsObjectKind(r->wKind)) {
                text += bytes.substr(std::min<size_t>(column, bytes.size()), n);
            }
            column += n;
            if (!r->wNextOffset) break;
            b = r->wNextBlock;
            o = r->wNextOffset;
        }
        for (char& c : text)
            if (static_cast<uint8_t>(c) < 32) c = ' ';
        // A line that wraps goes on in the next.
        out += text + ((line->fLineFlags & LF_HARDEND) ? "\n" : "");
    });
    // The final line, walked last, ends in the end mark.
    while (!out.empty() && out.back() == '\n') out.pop_back();
    if (!out.empty()) out.pop_back();
    return ext::Cp1252ToUtf8(out);
}

// The words cut again at every character outside ASCII and at '?', which stands for one.
std::vector<std::string> AsciiPieces(const std::vector<std::string>& words) {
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
    const char* file;
    // Text in another code page, whose bytes we read as ours: the reference's ASCII words are
    // in the text somewhere, glued perhaps to a character of the other code page.
    bool codePage;
    std::vector<std::string> missing, extra;
};

const std::vector<std::string> kBullet = {"\xE2\x80\xA2"}; // list numbering text: Symbol's bullet
const std::vector<std::string> kOurBullet = {"\xC2\xB7"};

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
    {"Test01.rtf", false, {"\"\xEF\x81\xA1\xEF\x81\xA2\xEF\x81\xA3\"", "[\xCE\x93]", "\"[G][\xCE\x93]\""},
     {"\"abc\"", "[G]", "\"[G]\""}},
};

// Words of `want` not in `ours` and words of `ours` not in `want`, by their longest common
// sequence.
void Differences(const std::vector<std::string>& ours, const std::vector<std::string>& want,
                 std::vector<std::string>* missing, std::vector<std::string>* extra) {
    const size_t n = ours.size(), m = want.size();
    std::vector<std::vector<int>> l(n + 1, std::vector<int>(m + 1, 0));
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            l[i][j] = ours[i] == want[j] ? l[i + 1][j + 1] + 1 : std::max(l[i + 1][j], l[i][j + 1]);
    for (size_t i = 0, j = 0; i < n || j < m;) {
        if (i < n && j < m && ours[i] == want[j]) {
            ++i;
            ++j;
        } else if (j < m && (i == n || l[i][j + 1] >= l[i + 1][j])) {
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
        if (entry.path().extension() != ".rtf") continue;
        ++files;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        writeFile("C:\\IN.RTF", HostFile(entry.path()));
        const HWND w = Create(VXS_HEADERFOOTER);
        ASSERT_NE(w, 0);
        int16_t r;
        {
            BlockView v(w);
            r = LoadRtfFile(w, &v->doc, &v.es(), v.es().lpHeap, &v->selection, nullptr, "C:\\IN.RTF", false);
        }
        EXPECT_EQ(Inconsistency(w), "");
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
        if (missing.empty() && extra.empty()) ++whole;
        if (allowed && allowed->codePage) {
            std::string text;
            for (const std::string& word : ours) text += word + " ";
            missing.clear();
            extra.clear();
            // Punctuation next to a character of the other code page may be that code page's own.
            for (std::string piece : AsciiPieces(want)) {
                const size_t from = piece.find_first_not_of(":;,.()"), to = piece.find_last_not_of(":;,.()");
                if (from == std::string::npos) continue;
                piece = piece.substr(from, to - from + 1);
                if (text.find(piece) == std::string::npos) missing.push_back(piece);
            }
        }
        auto permitted = [allowed](const std::string& word, bool ourWord) {
            if (!allowed) return false;
            const auto& list = ourWord ? allowed->extra : allowed->missing;
            return std::find(list.begin(), list.end(), word) != list.end();
        };
        for (const std::string& word : missing) EXPECT_TRUE(permitted(word, false)) << "missing: " << word;
        for (const std::string& word : extra) EXPECT_TRUE(permitted(word, true)) << "extra: " << word;
    }
    EXPECT_EQ(files, 37);
    std::cout << whole << " of " << files << " files read with exactly their words\n";
}

} // namespace
} // namespace kw::rtc::test
