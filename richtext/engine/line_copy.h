#pragma once
// A copy of one line and its text, read under a short lock, for code that walks lines while it
// changes the document.
#include <cstdint>
#include <vector>

#include "richtext/store/line_fit.h"
#include "richtext/store/line_store.h"

namespace kw::rtc {

struct LineCopy {
    bool ok = false;
    LineRecord rec{};
    std::vector<uint8_t> text;
};

LineCopy ReadLineCopy(const FitContext& w, uint32_t pos);

} // namespace kw::rtc
