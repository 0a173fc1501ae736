// The fragment check on arbitrary blocks of both layouts: the first two bytes give the text
// block's share of the input, the rest is fragment then text, each in a block of its exact size.
// Whatever passes is walked again with the same answer and takes no more text than it has.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "richtext/store/fragment_check.h"

using namespace kw::rtc;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t rest = size - 2;
    const size_t textSize = rest ? (data[0] | data[1] << 8) % (rest + 1) : 0;
    const std::vector<uint8_t> fragment(data + 2, data + 2 + (rest - textSize));
    const std::vector<uint8_t> text(data + 2 + (rest - textSize), data + size);
    FragmentShape shape{};
    const int16_t ok = CheckFragment(fragment.data(), static_cast<uint32_t>(fragment.size()), text.data(),
                                     static_cast<uint32_t>(text.size()), &shape);
    if (!ok) return 0;
    if (shape.dwTextUsed > text.size()) std::abort();
    FragmentShape again{};
    if (CheckFragment(fragment.data(), static_cast<uint32_t>(fragment.size()), text.data(),
                      static_cast<uint32_t>(text.size()), &again) != 1 ||
        std::memcmp(&shape, &again, sizeof shape) != 0)
        std::abort();
    return 0;
}
