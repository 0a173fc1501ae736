#pragma once
// Controls as children of a recording parent, with the library loaded as the runtime loads it.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "richtext/control/control_record.h"
#include "richtext/control/create_params.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/tests/engine_fixture.h"
#include "runtime/kwgfe60w/gfe.h"
#include "win16/win16.h"

namespace kw::rtc::test {

constexpr uint16_t kControlId = 77;

// A creation block as the runtime fills it for a plain control: word wrap, both scroll bars.
inline RtcCreateParams PlainParams() {
    RtcCreateParams p{};
    p.wordWrap = 1;
    p.hScrollBar = 1;
    p.vScrollBar = 1;
    p.unit = 1000;
    p.undoDepth = 10;
    return p;
}

// A report window: the report messages go to the tabular engine, the rest as to any window.
inline win16::LRESULT ReportProc(win16::HWND hwnd, win16::UINT msg, win16::WPARAM wParam,
                                 win16::LPARAM lParam) {
    if (msg >= 1303 && msg <= 1357) return gfe_window_proc(hwnd, msg, wParam, lParam);
    return win16::DefWindowProc(hwnd, msg, wParam, lParam);
}

class ControlDesk : public EngineDesk {
protected:
    // A hidden window that answers as a tabular report; gfe::AddReport gives it its data.
    win16::HWND MakeReportWindow() {
        win16::WNDCLASS wc{};
        wc.lpfnWndProc = ReportProc;
        wc.hInstance = library_;
        wc.lpszClassName = "KwTestReport";
        win16::RegisterClass(&wc);
        return win16::CreateWindow("KwTestReport", "", win16::WS_CHILD, 0, 0, 10, 10, *parent_, 5, library_,
                                   nullptr);
    }
    win16::HWND CreateControl(RtcCreateParams* params, int width = 400, int height = 300) {
        return win16::CreateWindow(kControlClass, "", win16::WS_CHILD | win16::WS_VISIBLE, 0, 0, width,
                                   height, *parent_, kControlId, library_, params);
    }
    static std::string TextOf(win16::HWND engine) {
        char buffer[512] = {};
        win16::SendMessage(engine, win16::WM_GETTEXT, sizeof buffer, reinterpret_cast<win16::LPARAM>(buffer));
        return buffer;
    }
    static win16::RECT PlaceOf(win16::HWND child) {
        win16::RECT r{};
        win16::GetWindowRect(child, &r);
        win16::POINT p{r.left, r.top};
        win16::ScreenToClient(win16::GetParent(child), &p);
        const auto width = static_cast<int16_t>(r.right - r.left),
                   height = static_cast<int16_t>(r.bottom - r.top);
        return {p.x, p.y, static_cast<int16_t>(p.x + width), static_cast<int16_t>(p.y + height)};
    }
};

// The engine messages a control sends, recorded by subclassing its engine window. A message with
// an entry in `answers` is answered from there and not passed on; `onSend` sees each message
// while its pointers are still good.
struct EngineSpy {
    static inline win16::WNDPROC original = nullptr;
    static inline std::vector<kw::test::Recorded> sent;
    static inline std::vector<std::string> names; // by step, for the file messages
    static inline std::map<win16::UINT, win16::LRESULT> answers;
    static inline std::function<void(const kw::test::Recorded&)> onSend;
    static win16::LRESULT Proc(win16::HWND hwnd, win16::UINT msg, win16::WPARAM wParam, win16::LPARAM lParam) {
        sent.push_back({hwnd, msg, wParam, lParam});
        if (onSend) onSend(sent.back());
        // A file name lives only as long as the call: kept as a copy.
        const bool named = msg == VXM_INSERTRTFFILE || msg == VXM_INSERTTEXTFILE || msg == VXM_LOADRTFFILE ||
                           msg == VXM_LOADTEXTFILE;
        names.push_back(named && lParam ? reinterpret_cast<const char*>(lParam) : "");
        if (auto it = answers.find(msg); it != answers.end()) return it->second;
        return win16::CallWindowProc(original, hwnd, msg, wParam, lParam);
    }
    static void Attach(win16::HWND engine) {
        sent.clear();
        names.clear();
        answers.clear();
        onSend = nullptr;
        original = reinterpret_cast<win16::WNDPROC>(win16::SetWindowLong(engine, win16::GWL_WNDPROC, reinterpret_cast<win16::LRESULT>(&Proc)));
    }
    static std::vector<kw::test::Recorded> Of(win16::UINT msg) {
        std::vector<kw::test::Recorded> out;
        for (const auto& r : sent)
            if (r.msg == msg) out.push_back(r);
        return out;
    }
};

// A control made from PlainParams with a few lines of text in its body.
class ControlTest : public ControlDesk {
protected:
    void SetUp() override {
        ControlDesk::SetUp();
        if (HasFatalFailure()) return;
        params_ = PlainParams();
        control_ = CreateControl(&params_);
        ASSERT_NE(control_, 0);
        rec_ = RtcGetControlRecord(control_);
        ASSERT_NE(rec_, nullptr);
        engine_ = rec_->engineWindow;
    }
    void Type(const char* text) {
        win16::SendMessage(engine_, VXM_REPLACESELECTION, 0, reinterpret_cast<win16::LPARAM>(text));
    }

    RtcCreateParams params_{};
    win16::HWND control_ = 0;
    win16::HWND engine_ = 0;
    RtcControlRecord* rec_ = nullptr;
};

} // namespace kw::rtc::test
