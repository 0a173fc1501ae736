// Feeds the profile-file reader and editor and the DOS path mapper with arbitrary bytes.
// Input: INI text, NUL, section, NUL, key, NUL, value, NUL, DOS name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "win16/kernel/files.h"
#include "win16/kernel/ini.h"
#include "win16/kernel/strings.h"

namespace {

using namespace win16::ext;

constexpr const char* kRoot = "/nonexistent-kw-fuzz-root/C";

void Check(bool ok) {
    if (!ok) std::abort();
}

// Values that must come back unchanged after being written and read. Blanks at either end, a quote
// in front and line breaks are left out, as the reader need not return those byte for byte; a"b
// still counts as plain, and so does the empty value.
bool PlainValue(std::string_view v) {
    if (v.empty()) return true;
    if (v.front() == ' ' || v.front() == '\t' || v.back() == ' ' || v.back() == '\t') return false;
    if (v.front() == '"' || v.front() == '\'') return false;
    return v.find_first_of("\r\n") == std::string_view::npos;
}

// Stricter than PlainValue: an empty name fails, and so does one with ] or = anywhere. A semicolon
// or [ matters only in front, so a;b passes and ;a does not.
bool PlainName(std::string_view n) {
    if (n.empty() || n.front() == ' ' || n.front() == '\t' || n.back() == ' ' || n.back() == '\t')
        return false;
    if (n.front() == ';' || n.front() == '[') return false;
    return n.find_first_of("\r\n]=") == std::string_view::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view all(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    size_t pos = 0;
    // Four NULs at most act as separators; later ones stay inside the DOS name.
    while (parts.size() < 4) {
        size_t nul = all.find('\0', pos);
        if (nul == std::string_view::npos) break;
        parts.push_back(all.substr(pos, nul - pos));
        pos = nul + 1;
    }
    // After a NUL as the last byte, pos equals the size and this part is empty. Input without a
    // NUL becomes INI text alone, and the other four parts are filled up as empty.
    parts.push_back(all.substr(pos > all.size() ? all.size() : pos));
    while (parts.size() < 5) parts.emplace_back();
    std::string_view text = parts[0], section = parts[1], key = parts[2], value = parts[3], path = parts[4];

    ini::FindValue(text, section, key);
    ini::KeysOf(text, section);
    // The view has no NUL at its end, and SetValue takes a C string.
    std::string value0(value);
    std::string edited = ini::SetValue(text, section, key, value0.c_str());
    if (PlainName(section) && PlainName(key) && PlainValue(value)) {
        auto back = ini::FindValue(edited, section, key);
        Check(back && *back == value);
        std::string removed = ini::SetValue(edited, section, key, nullptr);
        // The key may still be found after the removal only if the text already had it, as when it
        // stands there twice.
        Check(!ini::FindValue(removed, section, key) || ini::FindValue(text, section, key));
    }
    ini::RemoveSection(text, section);

    MapDrive('C', kRoot);
    DosPath p = MapDosPath(path);
    // A refused name, an empty one and one that starts with a slash are not held to the rules
    // below.
    if (p.error == 0 && !path.empty() && path.front() != '/') {
        Check(p.host.rfind(kRoot, 0) == 0);
        Check(p.host.find("/../") == std::string::npos && p.host.find("/./") == std::string::npos);
        Check(p.full.size() < 128);
        Check(p.full.rfind("C:\\", 0) == 0);
    }
    return 0;
}
