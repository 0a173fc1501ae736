#pragma once
// A control whose sheets a test answers, with the private messages the pages send to it recorded.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "richtext/control/control_messages.h"
#include "richtext/control/tests/control_fixture.h"
#include "testkit/runtime/sheet.h"

namespace kw::rtc::test {

// The messages a control receives, recorded by subclassing its window.
struct ControlSpy {
    static inline win16::WNDPROC original = nullptr;
    static inline std::vector<kw::test::Recorded> sent;
    static win16::LRESULT Proc(win16::HWND hwnd, win16::UINT msg, win16::WPARAM wParam,
                               win16::LPARAM lParam) {
        if (msg >= 3000 && msg <= 3122) sent.push_back({hwnd, msg, wParam, lParam});
        return win16::CallWindowProc(original, hwnd, msg, wParam, lParam);
    }
    static void Attach(win16::HWND control) {
        sent.clear();
        original = reinterpret_cast<win16::WNDPROC>(
            win16::SetWindowLong(control, win16::GWL_WNDPROC, reinterpret_cast<win16::LRESULT>(&Proc)));
    }
    static std::vector<kw::test::Recorded> Of(win16::UINT msg) {
        std::vector<kw::test::Recorded> out;
        for (const auto& r : sent)
            if (r.msg == msg) out.push_back(r);
        return out;
    }
};

class SheetTest : public ControlTest {
protected:
    // Opens a sheet by `open` and answers it with `answer`; the builder's result.
    win16::LRESULT Run(const std::function<win16::LRESULT()>& open,
                       const std::function<void(kw::test::Sheet&)>& answer) {
        opened_ = 0;
        kw::test::onPropertySheet([&](kw::test::Sheet& s) {
            ++opened_;
            caption_ = s.caption();
            answer(s);
            if (s.isOpen()) s.cancel();
        });
        return open();
    }
    win16::LRESULT Send(win16::UINT msg) { return win16::SendMessage(control_, msg, 0, 0); }
    int opened_ = 0;
    std::string caption_;
};

} // namespace kw::rtc::test
