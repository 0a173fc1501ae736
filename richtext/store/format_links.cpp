#include "richtext/store/format_links.h"

namespace kw::rtc {

namespace {
FormatLinks& Table() {
    static FormatLinks links{};
    return links;
}

template <class F> void Take(F& slot, F value) {
    if (value) slot = value;
}
} // namespace

void SetFormatLinks(const FormatLinks& links) {
    FormatLinks& t = Table();
    Take(t.calcLineHeight, links.calcLineHeight);
    Take(t.reformatRange, links.reformatRange);
    Take(t.lineColumnToX, links.lineColumnToX);
    Take(t.refreshView, links.refreshView);
    Take(t.formatCaretObject, links.formatCaretObject);
    Take(t.formatCaretField, links.formatCaretField);
}

const FormatLinks& Links() {
    return Table();
}

} // namespace kw::rtc
