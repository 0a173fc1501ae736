#pragma once
// Rooms above the engine register their window classes with the library's start and exit
// through this list, which they join when the library is loaded.
#include <cstdint>

#include "win16/win16.h"

namespace kw::rtc {

using RoomStart = int16_t (*)(win16::HINSTANCE instance);
using RoomStop = int16_t (*)();

// Called from a static initialiser of the room; the starts run in the order the rooms joined.
bool AddRoomStartup(RoomStart start, RoomStop stop);
void RunRoomStartups(win16::HINSTANCE instance);
void RunRoomShutdowns();

} // namespace kw::rtc
