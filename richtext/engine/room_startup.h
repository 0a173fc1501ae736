#pragma once
// Rooms above the engine join the library's start and exit through this list (the links they
// fill in for the rooms below); the library's window classes are registered by its start itself.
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
