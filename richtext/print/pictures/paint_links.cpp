// Line painting in the store draws pictures and the background bitmap through these links.
#include "richtext/engine/services_print.h"
#include "richtext/store/view_links.h"

namespace kw::rtc {
namespace {

const bool kLinked = [] {
    ViewLinks links{};
    links.drawPicture = &DrawPicture;
    links.pictureClipRect = &PictureClipRect;
    links.drawBackgroundBitmap = &DrawBackgroundBitmap;
    links.drawPictureFrame = &DrawPictureFrame;
    links.caretObjectRect = &GetCaretObjectRect;
    SetViewLinks(links);
    return true;
}();

} // namespace
} // namespace kw::rtc
