/*
 * Reads and edits INI text held in memory. Each call parses the whole text into lines that
 * remember their offsets, finds the first section with the wanted name, and either returns values
 * or splices a new string from untouched slices of the old one. Comments, blank lines and spacing
 * outside the edited place therefore survive. The parsed lines are views into the caller's text,
 * so that text must outlive them.
 */
#include "win16/kernel/ini.h"

#include "win16/kernel/strings.h"

namespace win16::ext::ini {
namespace {

enum class Kind { Blank, Comment, Section, Entry, Other };

// `end` and `next` differ by the length of the line break. Edits cut at `end` to keep the break
// and at `next` to remove it with the line.
struct Line {
    size_t begin = 0, end = 0; // the line without its break
    size_t next = 0;           // start of the following line
    Kind kind = Kind::Other;
    std::string_view name; // section or key
    std::string_view value;
};

std::string_view Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

std::vector<Line> Parse(std::string_view text) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        Line l;
        l.begin = pos;
        size_t e = pos;
        while (e < text.size() && text[e] != '\r' && text[e] != '\n') ++e;
        l.end = e;
        // Taking an optional CR and then an optional LF accepts CRLF, LF and a lone CR as one
        // break each.
        if (e < text.size() && text[e] == '\r') ++e;
        if (e < text.size() && text[e] == '\n') ++e;
        l.next = e;
        pos = e;
        std::string_view s = Trim(text.substr(l.begin, l.end - l.begin));
        if (s.empty()) {
            l.kind = Kind::Blank;
        } else if (s[0] == ';') {
            l.kind = Kind::Comment;
        } else if (s[0] == '[') {
            // Tested before '=', so "[a=b]" is a section and not an entry. A missing ']' makes the
            // rest of the line the name.
            l.kind = Kind::Section;
            size_t close = s.find(']');
            l.name = Trim(s.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        } else if (size_t eq = s.find('='); eq != std::string_view::npos) {
            // Only the first '=' splits the line: "a=b=c" has key "a" and value "b=c".
            l.kind = Kind::Entry;
            l.name = Trim(s.substr(0, eq));
            l.value = Trim(s.substr(eq + 1));
        }
        lines.push_back(l);
    }
    return lines;
}

// The lines of the first section of that name: [first, last) after its header; false when absent.
bool SectionRange(const std::vector<Line>& lines, std::string_view section, size_t& header, size_t& first,
                  size_t& last) {
    // Later sections with the same name are not looked at, so every function below works on the
    // first one.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != Kind::Section || !FoldEqual(lines[i].name, Trim(section))) continue;
        header = i;
        first = i + 1;
        last = first;
        while (last < lines.size() && lines[last].kind != Kind::Section) ++last;
        return true;
    }
    return false;
}

// Removes one matching pair of quotes. The size test keeps a lone quote character as it is.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// New lines follow the text's own style: CRLF if it occurs anywhere or if there is no LF at all,
// otherwise LF.
std::string Break(std::string_view text) {
    return text.find("\r\n") != std::string_view::npos || text.find('\n') == std::string_view::npos ? "\r\n"
                                                                                                    : "\n";
}

} // namespace

std::optional<std::string> FindValue(std::string_view text, std::string_view section, std::string_view key) {
    auto lines = Parse(text);
    size_t header, first, last;
    if (!SectionRange(lines, section, header, first, last)) return std::nullopt;
    for (size_t i = first; i < last; ++i)
        if (lines[i].kind == Kind::Entry && FoldEqual(lines[i].name, Trim(key)))
            return std::string(Unquote(lines[i].value));
    return std::nullopt;
}

std::vector<std::string> KeysOf(std::string_view text, std::string_view section) {
    auto lines = Parse(text);
    std::vector<std::string> keys;
    size_t header, first, last;
    if (!SectionRange(lines, section, header, first, last)) return keys;
    for (size_t i = first; i < last; ++i) {
        // Lines such as "=x" have no key to list. Repeated keys appear once, in the spelling met
        // first, just as FindValue uses the first match.
        if (lines[i].kind != Kind::Entry || lines[i].name.empty()) continue;
        bool seen = false;
        for (const auto& k : keys) seen = seen || FoldEqual(k, lines[i].name);
        if (!seen) keys.emplace_back(lines[i].name);
    }
    return keys;
}

// A null `value` deletes the key, while an empty string stores "key=". Deleting something that is
// absent returns the text unchanged.
std::string SetValue(std::string_view text, std::string_view section, std::string_view key,
                     const char* value) {
    auto lines = Parse(text);
    std::string nl = Break(text);
    std::string entry = std::string(Trim(key)) + "=" + (value ? value : "");
    size_t header, first, last;
    if (!SectionRange(lines, section, header, first, last)) {
        if (!value) return std::string(text);
        std::string out(text);
        // First finishes an unterminated last line, then adds a blank line before the new section.
        // Empty text gets neither.
        if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += nl;
        if (!out.empty()) out += nl;
        return out + "[" + std::string(Trim(section)) + "]" + nl + entry + nl;
    }
    for (size_t i = first; i < last; ++i) {
        if (lines[i].kind != Kind::Entry || !FoldEqual(lines[i].name, Trim(key))) continue;
        if (!value)
            return std::string(text.substr(0, lines[i].begin)) + std::string(text.substr(lines[i].next));
        // Resuming at `end` keeps the old line's own break. The whole line is rewritten, so spaces
        // around the old '=' go.
        return std::string(text.substr(0, lines[i].begin)) + entry + std::string(text.substr(lines[i].end));
    }
    if (!value) return std::string(text);
    // After the section's last non-blank line, so blank lines stay before the next section.
    size_t after = header;
    for (size_t i = first; i < last; ++i)
        if (lines[i].kind != Kind::Blank) after = i;
    const Line& l = lines[after];
    std::string out(text.substr(0, l.end));
    out += nl + entry;
    if (l.next == l.end) return out + nl; // the file ended without a break
    return out + std::string(text.substr(l.end));
}

std::string RemoveSection(std::string_view text, std::string_view section) {
    auto lines = Parse(text);
    size_t header, first, last;
    if (!SectionRange(lines, section, header, first, last)) return std::string(text);
    // The cut runs up to the next section header, so comments and blank lines in between go too;
    // for the last section it runs to the end of the text.
    size_t cutEnd = last < lines.size() ? lines[last].begin : text.size();
    return std::string(text.substr(0, lines[header].begin)) + std::string(text.substr(cutEnd));
}

} // namespace win16::ext::ini
