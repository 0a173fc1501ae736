/*
 * Keeps one table of view callbacks, merged from partial sets by SetViewLinks and read through
 * View.
 */
#include "richtext/store/view_links.h"

namespace kw::rtc {

namespace {
// Created zeroed on first use, so links can be set during start-up in whatever order.
ViewLinks& Table() {
    static ViewLinks links{};
    return links;
}

template <class F> void Take(F& slot, F value) {
    if (value) slot = value;
}
} // namespace

// A later non-null link replaces the earlier one; null can't clear it.
void SetViewLinks(const ViewLinks& links) {
    ViewLinks& t = Table();
    Take(t.drawPicture, links.drawPicture);
    Take(t.pictureClipRect, links.pictureClipRect);
    Take(t.drawBackgroundBitmap, links.drawBackgroundBitmap);
    Take(t.drawPictureFrame, links.drawPictureFrame);
    Take(t.caretObjectRect, links.caretObjectRect);
    Take(t.refreshView, links.refreshView);
    Take(t.placeCaret, links.placeCaret);
    Take(t.rememberViewTop, links.rememberViewTop);
    Take(t.updateVScrollBar, links.updateVScrollBar);
    Take(t.updateHScrollBar, links.updateHScrollBar);
}

const ViewLinks& View() {
    return Table();
}

} // namespace kw::rtc
