#pragma once
// The fake's state, shared by its files only.
#include <map>
#include <memory>
#include <string>

#include "runtime/kwgfe60w/gfe.h"

namespace kw::gfe {

struct State {
    std::vector<std::unique_ptr<Report>> reports;
    std::vector<Call> calls;
    std::vector<Event> events;
    std::map<win16::HWND, Event> pending; // arguments set for the next trigger
    std::map<uint16_t, std::function<int32_t(const Event&)>> eventAnswers;
    std::map<std::string, std::string> describeAnswers;
    int16_t prefilter = 0;
    std::map<win16::HWND, win16::HDC> printerDCs;
    std::string answer; // the last far text handed out
    uint32_t nextItem = 1;
};
State& S();

void Log(const char* name, win16::HWND window, std::vector<std::string> args);
Report* ByObject(void* object);
// A text that stays valid until the next call that answers one.
const char* Answer(std::string text);

} // namespace kw::gfe
