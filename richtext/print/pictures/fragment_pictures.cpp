// The picture routines a fragment insertion borrows from this room.
#include "richtext/engine/fragment_reader.h"
#include "richtext/engine/room_startup.h"
#include "richtext/print/pictures/dib_routines.h"

namespace kw::rtc {

namespace {

int16_t JoinFragmentPictures(win16::HINSTANCE) {
    FragmentPictures().bitmapToDib = &BitmapToDib;
    return 1;
}

const bool kJoined = AddRoomStartup(JoinFragmentPictures, nullptr);

} // namespace

} // namespace kw::rtc
