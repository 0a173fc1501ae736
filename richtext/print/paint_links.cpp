// Line painting in the store draws pictures and the background bitmap through these links.
#include "richtext/engine/services_print.h"
#include "richtext/store/view_links.h"

namespace kw::rtc {
namespace {

const bool kLinked =
    (SetViewLinks(ViewLinks{&DrawPicture, &PictureClipRect, &DrawBackgroundBitmap, &DrawPictureFrame, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr}),
     true);

} // namespace
} // namespace kw::rtc
