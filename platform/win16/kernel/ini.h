#pragma once
// Reading and editing the text of a profile file. Sections and keys match without regard to
// case, the first of duplicates wins, ';' starts a comment line, keys and values are trimmed
// and one pair of enclosing quotes is removed from a value. Edits keep every other byte.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win16::ext::ini {

std::optional<std::string> FindValue(std::string_view text, std::string_view section, std::string_view key);
std::vector<std::string> KeysOf(std::string_view text, std::string_view section);
// A null value removes the key.
std::string SetValue(std::string_view text, std::string_view section, std::string_view key,
                     const char* value);
std::string RemoveSection(std::string_view text, std::string_view section);

} // namespace win16::ext::ini
