#pragma once
// The host's two inputs: a document in a small markup, put into an engine window through its
// messages, and a script of keys and texts replayed into it.
#include <string>
#include <vector>

#include "win16/win16.h"

namespace kw::host {

// Fills the engine window; false with a one-line reason in *error.
bool LoadDocument(win16::HWND engine, const std::string& markup, std::string* error);

struct KeyStep {
    enum Kind { Key, Text } kind;
    int vk = 0;
    bool shift = false;
    bool ctrl = false;
    std::string text;
};

// Parses the whole script first, so a bad line stops the run before anything is replayed.
bool ParseKeys(const std::string& script, std::vector<KeyStep>* steps, std::string* error);
void ReplayKeys(win16::HWND engine, const std::vector<KeyStep>& steps);

} // namespace kw::host
