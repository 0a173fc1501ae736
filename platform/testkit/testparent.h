#pragma once
// A visible top-level window that records every message it gets and answers from a table.
// Engine and control tests create their windows as its children. The window is made on first
// use, so a TestParent may be a member of a fixture (which is built before the layer resets).
#include <functional>
#include <map>
#include <vector>

#include "win16/win16.h"

namespace kw::test {

struct Recorded {
    win16::HWND hwnd = 0;
    win16::UINT msg = 0;
    win16::WPARAM wParam = 0;
    win16::LPARAM lParam = 0;
    // WM_COMMAND unpacked: id, control window, notification code.
    win16::WORD id() const { return wParam; }
    win16::HWND control() const { return win16::LOWORD(lParam); }
    win16::WORD code() const { return win16::HIWORD(lParam); }
};

class TestParent {
public:
    using Handler = std::function<win16::LRESULT(const Recorded&)>;

    explicit TestParent(int width = 640, int height = 480,
                        win16::DWORD style = win16::WS_OVERLAPPEDWINDOW | win16::WS_VISIBLE);
    ~TestParent();
    TestParent(const TestParent&) = delete;
    TestParent& operator=(const TestParent&) = delete;

    win16::HWND hwnd();
    operator win16::HWND() { return hwnd(); }

    const std::vector<Recorded>& messages() const { return log_; }
    std::vector<Recorded> messages(win16::UINT msg) const;
    int count(win16::UINT msg) const;
    // WM_COMMAND notifications with this code (any code when 0xFFFF).
    std::vector<Recorded> notifications(win16::WORD code = 0xFFFF) const;
    void clear() { log_.clear(); }

    // Answers to WM_COMMAND notifications by code, then to messages by number; the rest goes
    // to DefWindowProc.
    void answer(win16::WORD notifyCode, win16::LRESULT result);
    void onNotify(win16::WORD notifyCode, Handler fn);
    void answerMessage(win16::UINT msg, win16::LRESULT result);
    void onMessage(win16::UINT msg, Handler fn);

    static constexpr const char* kClassName = "KwTestParent";

private:
    static win16::LRESULT Proc(win16::HWND, win16::UINT, win16::WPARAM, win16::LPARAM);
    win16::LRESULT Handle(const Recorded& r);

    int width_, height_;
    win16::DWORD style_;
    bool created_ = false;
    win16::HWND hwnd_ = 0;
    std::vector<Recorded> log_;
    std::map<win16::WORD, Handler> notify_;
    std::map<win16::UINT, Handler> message_;
};

} // namespace kw::test
