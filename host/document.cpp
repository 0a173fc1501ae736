// The host's document markup, one paragraph a line:
//   @font <face> <points>      face and size for the text that follows
//   @color <rrggbb>            colour for the text that follows
//   @align left|center|right|justify   alignment of the paragraphs that follow
//   @tabs <pos> ...            tab stops (document units) of the paragraphs that follow
//   # ...                      a comment
// Any other line is a paragraph; inside it {b} {i} {u} switch bold, italic and underline on,
// {/} switches them off, and \t stands for a tab. The text is cp1252.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string_view>

#include "host.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/store/char_format.h"
#include "richtext/store/font_table.h"

namespace kw::host {

using namespace win16;
using namespace kw::rtc;

namespace {

struct Format {
    uint8_t attr = 0;
    COLORREF colour = 0;
    uint16_t align = 0;
    std::vector<long> tabs;
};

bool SetFace(HWND engine, const std::string& face, int points, std::string* error) {
    if (face.empty() || face.size() >= LF_FACESIZE || points <= 0 || points > 200) {
        *error = "@font needs a face and a size in points";
        return false;
    }
    FontRecord record{};
    record.nSize = static_cast<int16_t>(points * 4);
    record.lf.lfHeight = static_cast<int16_t>(points * 4);
    record.lf.lfWeight = FW_NORMAL;
    std::strncpy(record.lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    SendMessage(engine, VXM_SETFONT, FM_FACE | FM_SIZE | kSizeQuarterPoints,
                reinterpret_cast<LPARAM>(&record));
    return true;
}

void ApplyCharFormat(HWND engine, const Format& f) {
    SendMessage(engine, VXM_SETCHARFORMAT, f.attr ? f.attr : 0, static_cast<LPARAM>(f.colour));
}

// The length travels in a 16-bit parameter: longer texts go in pieces.
bool InsertPlain(HWND engine, std::string_view text) {
    constexpr size_t kMost = 0xFFFF;
    while (!text.empty()) {
        const size_t n = std::min(text.size(), kMost);
        if (!SendMessage(engine, VXM_REPLACESELECTION, static_cast<WPARAM>(n),
                         reinterpret_cast<LPARAM>(text.data())))
            return false;
        text.remove_prefix(n);
    }
    return true;
}

bool InsertParagraph(HWND engine, const std::string& line, Format* f) {
    std::string run;
    bool ok = true;
    auto flush = [&] {
        ApplyCharFormat(engine, *f);
        ok = ok && InsertPlain(engine, run);
        run.clear();
    };
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 't') {
            flush();
            SendMessage(engine, VXM_INSERTTAB, 0, 0);
            ++i;
            continue;
        }
        if (line[i] == '{') {
            const size_t close = line.find('}', i);
            const std::string tag = close == std::string::npos ? "" : line.substr(i + 1, close - i - 1);
            uint8_t bit = tag == "b" ? FS_BOLD : tag == "i" ? FS_ITALIC : tag == "u" ? FS_UNDERLINE : 0;
            if (bit || tag == "/") {
                flush();
                f->attr = bit ? static_cast<uint8_t>(f->attr | bit) : 0;
                i = close;
                continue;
            }
        }
        run.push_back(line[i]);
    }
    flush();
    SendMessage(engine, VXM_SETALIGNMENT, f->align, 0);
    for (long pos : f->tabs) SendMessage(engine, VXM_ADDTABSTOP, 0, pos);
    return ok;
}

} // namespace

bool LoadDocument(HWND engine, const std::string& markup, std::string* error) {
    std::istringstream in(markup);
    std::string line;
    Format f;
    bool first = true;
    // Paragraphs of plain text in one format go in as one text, each after the first behind its
    // line end, as the engine takes many paragraphs at once; the first comes after a break and the
    // format as any paragraph does. A message's length is a 16-bit word.
    std::string together;
    auto putTogether = [&] {
        if (together.empty()) return true;
        const bool ok = InsertPlain(engine, together);
        SendMessage(engine, VXM_SETALIGNMENT, f.align, 0);
        together.clear();
        return ok;
    };
    auto fails = [&] {
        *error = "the engine ran out of memory";
        return false;
    };
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '#') continue;
        // The engine indents a paragraph after a line end to the caret's place, which only a
        // left-aligned paragraph without tab stops starts at.
        const bool plain = !line.empty() && line[0] != '@' && f.align == 0 && f.tabs.empty() &&
                           line.find('{') == std::string::npos && line.find("\\t") == std::string::npos &&
                           line.size() + 2 < 0xFFFF;
        if (plain && !together.empty() && together.size() + line.size() + 2 < 0xFFFF) {
            together += "\r\n";
            together += line;
            continue;
        }
        if (!putTogether()) return fails();
        if (plain) {
            if (!first) SendMessage(engine, VXM_INSERTBREAK, 0, 0);
            first = false;
            ApplyCharFormat(engine, f);
            SendMessage(engine, VXM_SETALIGNMENT, f.align, 0);
            together = line;
            continue;
        }
        if (!line.empty() && line[0] == '@') {
            std::istringstream words(line.substr(1));
            std::string verb;
            words >> verb;
            const std::string where = "line " + std::to_string(number) + ": ";
            if (verb == "font") {
                std::string face, word;
                int points = 0;
                std::vector<std::string> parts;
                while (words >> word) parts.push_back(word);
                if (!parts.empty()) {
                    points = std::atoi(parts.back().c_str());
                    for (size_t k = 0; k + 1 < parts.size(); ++k) face += (k ? " " : "") + parts[k];
                }
                if (!SetFace(engine, face, points, error)) {
                    *error = where + *error;
                    return false;
                }
            } else if (verb == "color") {
                std::string hex;
                words >> hex;
                char* end = nullptr;
                const unsigned long rgb = std::strtoul(hex.c_str(), &end, 16);
                if (hex.size() != 6 || *end) {
                    *error = where + "@color needs six hex digits";
                    return false;
                }
                f.colour = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
            } else if (verb == "align") {
                std::string how;
                words >> how;
                const char* names[] = {"left", "right", "center", "justify"};
                int found = -1;
                for (int k = 0; k < 4; ++k)
                    if (how == names[k]) found = k;
                if (found < 0) {
                    *error = where + "@align takes left, center, right or justify";
                    return false;
                }
                f.align = static_cast<uint16_t>(found);
            } else if (verb == "tabs") {
                f.tabs.clear();
                long pos = 0;
                while (words >> pos) f.tabs.push_back(pos);
            } else {
                *error = where + "unknown directive @" + verb;
                return false;
            }
            continue;
        }
        if (!first) SendMessage(engine, VXM_INSERTBREAK, 0, 0);
        first = false;
        if (!InsertParagraph(engine, line, &f)) return fails();
    }
    return putTogether() || fails();
}

} // namespace kw::host
