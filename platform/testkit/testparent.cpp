/*
 * Gives a test a real window whose procedure logs each message before answering it from handlers
 * the test has set. Messages reach Proc, which finds the owning object through a process-wide map
 * from handle to object, and Handle then picks the answer. Handlers for creation messages must be
 * set before the first call of hwnd(), since that call makes the window.
 */
#include "testkit/testparent.h"

#include <gtest/gtest.h>

namespace kw::test {
using namespace win16;

namespace {
// The parent being created, until its handle has a property pointing back.
TestParent* creating = nullptr;
std::map<HWND, TestParent*>& Parents() {
    static std::map<HWND, TestParent*> parents;
    return parents;
}
} // namespace

TestParent::TestParent(int width, int height, DWORD style) : width_(width), height_(height), style_(style) {}

HWND TestParent::hwnd() {
    if (created_) return hwnd_;
    // Set before CreateWindow, so a handler that calls hwnd() during creation gets the handle Proc
    // has stored instead of making a second window. A failed creation is not tried again.
    created_ = true;
    WNDCLASS wc;
    if (!GetClassInfo(0, kClassName, &wc)) {
        wc = WNDCLASS{};
        wc.style = CS_GLOBALCLASS;
        wc.lpfnWndProc = &TestParent::Proc;
        wc.hCursor = LoadCursor(0, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kClassName;
        RegisterClass(&wc);
    }
    creating = this;
    hwnd_ = CreateWindow(kClassName, "Test Parent", style_, 0, 0, width_, height_, 0, 0, 0, nullptr);
    creating = nullptr;
    EXPECT_NE(hwnd_, 0) << "the test parent could not be created";
    return hwnd_;
}

TestParent::~TestParent() {
    // Destroying sends messages that still land in this object, so the map entry must outlast the
    // call.
    if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
    Parents().erase(hwnd_);
}

LRESULT TestParent::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto it = Parents().find(hwnd);
    TestParent* self = it != Parents().end() ? it->second : nullptr;
    // CreateWindow sends messages before it returns, so the first one from an unknown handle
    // claims the object being created.
    if (!self && creating) {
        self = creating;
        self->hwnd_ = hwnd;
        Parents()[hwnd] = self;
    }
    if (!self) return DefWindowProc(hwnd, msg, wParam, lParam);
    // A copy apart from the log, so a handler's reference stays valid when nested messages make
    // log_ grow.
    Recorded r{hwnd, msg, wParam, lParam};
    self->log_.push_back(r);
    LRESULT result = self->Handle(r);
    if (msg == WM_NCDESTROY) Parents().erase(hwnd);
    return result;
}

LRESULT TestParent::Handle(const Recorded& r) {
    if (r.msg == WM_COMMAND) {
        // A notification without a handler of its own falls through to a WM_COMMAND handler in
        // message_, if one is set.
        auto n = notify_.find(r.code());
        if (n != notify_.end()) return n->second(r);
    }
    auto m = message_.find(r.msg);
    if (m != message_.end()) return m->second(r);
    return DefWindowProc(r.hwnd, r.msg, r.wParam, r.lParam);
}

std::vector<Recorded> TestParent::messages(UINT msg) const {
    std::vector<Recorded> out;
    for (const Recorded& r : log_)
        if (r.msg == msg) out.push_back(r);
    return out;
}

int TestParent::count(UINT msg) const {
    return static_cast<int>(messages(msg).size());
}

std::vector<Recorded> TestParent::notifications(WORD code) const {
    std::vector<Recorded> out;
    for (const Recorded& r : log_)
        if (r.msg == WM_COMMAND && (code == 0xFFFF || r.code() == code)) out.push_back(r);
    return out;
}

void TestParent::answer(WORD code, LRESULT result) {
    notify_[code] = [result](const Recorded&) { return result; };
}
void TestParent::onNotify(WORD code, Handler fn) {
    notify_[code] = std::move(fn);
}
void TestParent::answerMessage(UINT msg, LRESULT result) {
    message_[msg] = [result](const Recorded&) { return result; };
}
void TestParent::onMessage(UINT msg, Handler fn) {
    message_[msg] = std::move(fn);
}

} // namespace kw::test
