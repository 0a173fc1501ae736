// The find command's matcher on arbitrary search texts and lines: compiling never writes past
// the search state, every match lies inside the searched stretch, and stretches searched as one
// piece find what each finds alone.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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
    if (backward) return 0;
    // The line cut at each line feed into stretches with that byte between them: searched as one
    // piece they give the first match that searching them one by one gives.
    std::vector<SearchStretch> stretches;
    for (const uint8_t* first = s.first; first <= s.end;) {
        const auto* feed = static_cast<const uint8_t*>(std::memchr(first, '\n', static_cast<size_t>(s.end - first)));
        const uint8_t* end = feed ? feed : s.end;
        stretches.push_back(SearchStretch{stretches.empty() ? s.line : first, first, end});
        if (!feed) break;
        first = feed + 1;
    }
    const uint8_t* want = nullptr;
    size_t wantAt = 0;
    for (; !want && wantAt < stretches.size(); ++wantAt) want = SearchForward(&fs, stretches[wantAt], text.c_str(), flags & 4);
    const uint16_t wantLength = fs.wFoundLength;
    const ForwardSearch forward(&fs, text.c_str(), flags & 4);
    size_t which = 0;
    const uint8_t* got = forward.FindAmong(stretches.data(), stretches.size(), &which);
    if (got != want || (got && (which + 1 != wantAt || fs.wFoundLength != wantLength))) std::abort();
    return 0;
}
