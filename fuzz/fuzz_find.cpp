// The find command's matcher on arbitrary search texts and lines: compiling never writes past
// the search state, and every match lies inside the searched stretch.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "richtext/engine/search_pattern.h"

using namespace kw::rtc;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t flags = data[0];
    const auto* rest = data + 1;
    const size_t restSize = size - 1;
    const auto* nul = static_cast<const uint8_t*>(std::memchr(rest, 0, restSize));
    const size_t textSize = nul ? static_cast<size_t>(nul - rest) : restSize;
    const std::string text(reinterpret_cast<const char*>(rest), textSize);
    const std::string line =
        nul ? std::string(reinterpret_cast<const char*>(nul + 1), restSize - textSize - 1) : "";
    FormatState fs{};
    const bool backward = flags & 1;
    if (!CompileSearchPattern(&fs, text.c_str(), flags & 2, backward)) return 0;
    if (fs.wPatternCount == 0 || fs.wPatternCount > std::size(fs.awPattern)) std::abort();
    const auto* base = reinterpret_cast<const uint8_t*>(line.data());
    const size_t from = line.empty() ? 0 : (flags >> 4) % (line.size() + 1);
    const SearchStretch s{base, base + from, base + line.size()};
    const uint8_t* at = backward ? SearchBackward(&fs, s, text.c_str(), flags & 4)
                                 : SearchForward(&fs, s, text.c_str(), flags & 4);
    if (at && (at < s.line || at > s.end || at + fs.wFoundLength > s.end)) std::abort();
    return 0;
}
