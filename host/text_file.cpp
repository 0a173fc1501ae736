// Reading the host's inputs, which people write in UTF-8 or, from older tools, in Windows-1252.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "host.h"
#include "win16/kernel/strings.h"

namespace kw::host {

// Reads a whole file as bytes and can turn those bytes into Windows-1252 text; on failure both
// functions leave *out untouched and put a message in *error.
bool ReadBytes(const std::string& path, std::string* out, std::string* error) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        *error = path + " is a folder, not a file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    if (in) all << in.rdbuf();
    // Inserting an empty buffer sets failbit on `all`, not on `in`, so an empty file still
    // succeeds and gives an empty string.
    if (!in.is_open() || in.bad()) {
        *error = "cannot read " + path;
        return false;
    }
    *out = std::move(all).str();
    return true;
}

bool ReadText(const std::string& path, std::string* out, std::string* error) {
    std::string bytes;
    if (!ReadBytes(path, &bytes, error)) return false;
    std::string_view text = bytes;
    // The three-byte UTF-8 mark is dropped before conversion, so it never reaches the text.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    *out = win16::ext::Utf8ToCp1252(text, win16::ext::Utf8Invalid::AsCp1252);
    return true;
}

} // namespace kw::host
