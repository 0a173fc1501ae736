// The page-range reader on arbitrary texts, with a record and pool of its own: never more
// entries than the array holds, every range made of numbers that stand in the text.
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "fuzz_picture_device.h"
#include "richtext/control/control_record.h"
#include "richtext/control/print_document.h"
#include "runtime/kwvm60w/kwvm.h"

namespace {

using kw::fuzz::Check;

// The values of the digit runs of the text, as the reader converts them.
std::set<int32_t> Numbers(const std::string& text) {
    std::set<int32_t> out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] < '0' || text[i] > '9') {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
        out.insert(vm_str_to_long(text.substr(i, j - i).c_str()));
        i = j;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    kw::rtc::RtcControlRecord rec{};
    rec.pool = vm_pool_create(0);
    Check(rec.pool != nullptr);
    kw::rtc::RtcPageRangeList list{};
    const int16_t answer = kw::rtc::RtcParsePageRange(&rec, text.c_str(), &list);
    Check(answer == 0 || answer == 1);
    Check(list.count >= 0 && static_cast<size_t>(list.count) <= text.size());
    Check(list.count == 0 || list.ranges != nullptr);
    const std::set<int32_t> numbers = Numbers(text);
    for (int i = 0; i < list.count; ++i) {
        Check(numbers.count(list.ranges[i].first) == 1);
        Check(numbers.count(list.ranges[i].last) == 1);
    }
    if (text.empty()) Check(answer == 1 && list.count == 0);
    if (list.ranges) vm_mem_free(rec.pool, list.ranges);
    vm_pool_destroy(rec.pool);
    return 0;
}
