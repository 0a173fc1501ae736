/*
 * Start and stop functions are kept as pairs in one list; starts run forwards and stops backwards,
 * and null entries are skipped.
 */
#include "richtext/engine/room_startup.h"

#include <utility>
#include <vector>

namespace kw::rtc {

namespace {

// Being built on first use, the list is ready for any static initialiser.
std::vector<std::pair<RoomStart, RoomStop>>& Rooms() {
    static std::vector<std::pair<RoomStart, RoomStop>> rooms;
    return rooms;
}

} // namespace

bool AddRoomStartup(RoomStart start, RoomStop stop) {
    Rooms().emplace_back(start, stop);
    return true;
}

void RunRoomStartups(win16::HINSTANCE instance) {
    for (const auto& room : Rooms())
        if (room.first) room.first(instance);
}

void RunRoomShutdowns() {
    for (auto it = Rooms().rbegin(); it != Rooms().rend(); ++it)
        if (it->second) it->second();
}

} // namespace kw::rtc
