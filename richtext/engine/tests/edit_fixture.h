#pragma once
// An engine window edited through its messages, with the document read back as text.
#include <string>

#include "richtext/engine/engine_messages.h"
#include "richtext/store/store_cursor.h"
#include "testkit/hooks.h"
#include "testkit/input.h"
#include "view_fixture.h"

namespace kw::rtc::test {

class EditTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        if (HasFatalFailure()) return;
        win16::SetFocus(engine_);
    }
    void TearDown() override {
        input_.hold(win16::VK_SHIFT, false);
        input_.hold(win16::VK_CONTROL, false);
        ViewTest::TearDown();
    }

    // Lines end with '\n' at a paragraph end and '|' inside a paragraph; the last line's end
    // mark is left out.
    std::string Text() {
        std::string out;
        const auto lines = Walk();
        for (uint32_t pos : lines) {
            const LineRecord line = Line(pos);
            std::string bytes(line.UsedLen, '\0');
            if (line.mhText && line.UsedLen) {
                const auto* t = static_cast<const char*>(LockBlock(heap(), line.mhText));
                bytes.assign(t, line.UsedLen);
                UnlockBlock(heap(), line.mhText);
            }
            if (pos == 0) {
                if (!bytes.empty()) bytes.pop_back();
                out += bytes;
            } else {
                out += bytes + ((line.fLineFlags & LF_SOFTEND) ? "|" : "\n");
            }
        }
        return out;
    }
    void Type(const std::string& text) {
        for (unsigned char c : text) Send(win16::WM_CHAR, c);
    }
    void Key(int vk, bool shift = false, bool ctrl = false) {
        input_.hold(win16::VK_SHIFT, shift);
        input_.hold(win16::VK_CONTROL, ctrl);
        Send(win16::WM_KEYDOWN, static_cast<win16::WPARAM>(vk));
        Send(win16::WM_KEYUP, static_cast<win16::WPARAM>(vk));
        input_.hold(win16::VK_SHIFT, false);
        input_.hold(win16::VK_CONTROL, false);
    }
    // Every line's flags, runs and bytes, the end mark included.
    std::string StoreDump() {
        std::string out;
        for (uint32_t pos : Walk()) {
            const LineRecord line = Line(pos);
            out += std::to_string(line.fLineFlags) + "[" + Runs(pos) + "]";
            if (line.mhText && line.UsedLen) {
                const auto* t = static_cast<const char*>(LockBlock(heap(), line.mhText));
                out.append(t, line.UsedLen);
                UnlockBlock(heap(), line.mhText);
            }
            out += '\n';
        }
        return out;
    }
    std::string Caret() {
        return std::to_string(es()->dwCaretLine) + ":" + std::to_string(es()->wCaretColumn);
    }

    kw::test::Input input_{false};
};

} // namespace kw::rtc::test
