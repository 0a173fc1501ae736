/*
 * Turns a script of keys and texts into steps and replays them into the engine window. Parsing
 * only fills the list, so nothing reaches the window until the caller passes the steps on. The
 * replay sends each step straight to the window, with the modifier state set around a key, and
 * then empties the message queue before the next one.
 */
#include <cctype>
#include <sstream>

#include "host.h"
#include "win16/user/focus.h"
#include "win16/user/keys.h"

namespace kw::host {

using namespace win16;

namespace {

struct KeyName {
    const char* name;
    int vk;
};

// Names match exactly and in capitals: "left" is not found here and is too long to pass as a
// single character.
constexpr KeyName kKeys[] = {
    {"LEFT", VK_LEFT},     {"RIGHT", VK_RIGHT},   {"UP", VK_UP},          {"DOWN", VK_DOWN},
    {"HOME", VK_HOME},     {"END", VK_END},       {"PGUP", VK_PRIOR},     {"PGDN", VK_NEXT},
    {"ENTER", VK_RETURN},  {"TAB", VK_TAB},       {"BACKSPACE", VK_BACK}, {"DELETE", VK_DELETE},
    {"INSERT", VK_INSERT}, {"ESCAPE", VK_ESCAPE},
};

// Sent messages do not pass through the input queue, so the key state is set by hand, the queue's
// copy following the asynchronous one.
void Hold(int vk, bool down) {
    ext::SetAsyncKey(vk, down);
    ext::SetQueueKeyState(ext::AsyncKeyState());
}

// A key named by the one character it types without Shift on the US layout (a letter in either
// case, a digit, "=", ";" ...); the modifiers come only from the name's prefixes.
int KeyOfCharacter(const std::string& name) {
    // 0 means no key; a space or an empty name ends here too.
    if (name.size() != 1 || !std::isgraph(static_cast<unsigned char>(name[0]))) return 0;
    const auto ch = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(name[0])));
    const ext::KeyStroke k = ext::KeyFromChar(ch);
    // "E" was lowered to "e" and passes, while "+" needs Shift and is refused.
    return k.shift || k.ctrl ? 0 : k.vk;
}

} // namespace

void PumpMessages() {
    MSG m{};
    // The zero filters take messages of every window, including the WM_CHAR that TranslateMessage
    // posts during the loop.
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

bool ParseKeys(const std::string& script, std::vector<KeyStep>* steps, std::string* error) {
    std::istringstream in(script);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const size_t space = line.find(' ');
        const std::string verb = line.substr(0, space);
        // Only the first space splits the line, so further spaces belong to the text.
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (verb == "text") {
            steps->push_back({KeyStep::Text, 0, false, false, rest});
            continue;
        }
        if (verb != "key") {
            *error = "line " + std::to_string(number) + ": unknown step '" + verb + "' (use key or text)";
            return false;
        }
        KeyStep step{KeyStep::Key};
        std::string name = rest;
        // Prefixes may come in either order: "ctrl+shift+END" sets both flags and leaves "END".
        for (;;) {
            if (name.rfind("shift+", 0) == 0) {
                step.shift = true;
                name = name.substr(6);
            } else if (name.rfind("ctrl+", 0) == 0) {
                step.ctrl = true;
                name = name.substr(5);
            } else {
                break;
            }
        }
        for (const KeyName& k : kKeys)
            if (name == k.name) step.vk = k.vk;
        if (!step.vk) step.vk = KeyOfCharacter(name);
        if (!step.vk) {
            *error = "line " + std::to_string(number) + ": unknown key name '" + name + "'";
            return false;
        }
        // Steps are appended as they are read, so after a failure the list still holds those of
        // the earlier lines.
        steps->push_back(step);
    }
    return true;
}

void ReplayKeys(HWND engine, const std::vector<KeyStep>& steps) {
    SetFocus(engine);
    for (const KeyStep& s : steps) {
        if (s.kind == KeyStep::Text) {
            // Text goes in as characters alone, without key messages; the unsigned type keeps
            // cp1252 bytes above 0x7F positive.
            for (unsigned char c : s.text) SendMessage(engine, WM_CHAR, c, 1);
        } else {
            // The modifiers must be down before WM_KEYDOWN is sent, for a window that reads the
            // key state while handling it.
            Hold(VK_SHIFT, s.shift);
            Hold(VK_CONTROL, s.ctrl);
            SendMessage(engine, WM_KEYDOWN, static_cast<WPARAM>(s.vk), 1);
            SendMessage(engine, WM_KEYUP, static_cast<WPARAM>(s.vk), 1);
            // Released after each key, so no modifier carries over into the next step.
            Hold(VK_SHIFT, false);
            Hold(VK_CONTROL, false);
        }
        PumpMessages();
    }
}

} // namespace kw::host
