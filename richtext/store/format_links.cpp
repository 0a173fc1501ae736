/*
 * Keeps one table of format steps, null until set and created on first use; readers get a
 * reference, so later changes show through it.
 */
#include "richtext/store/format_links.h"

#include "richtext/store/utilities.h"

namespace kw::rtc {

namespace {
FormatLinks& Table() {
    static FormatLinks links{};
    return links;
}

} // namespace

void SetFormatLinks(const FormatLinks& links) {
    FormatLinks& t = Table();
    TakeHook(t.refreshView, links.refreshView);
    TakeHook(t.formatCaretObject, links.formatCaretObject);
    TakeHook(t.formatCaretField, links.formatCaretField);
}

const FormatLinks& Links() {
    return Table();
}

} // namespace kw::rtc
