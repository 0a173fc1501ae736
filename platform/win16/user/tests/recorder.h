/*
 * Supplies the fixture that the window tests share. SetUp registers the class "Rec", after which
 * Top and Child can create windows of it and note a name for each handle. Their messages reach
 * Proc, which logs them and then lets the hook or DefWindowProc answer. Trace joins the log with
 * the names into one string to compare. The log, hook and names are static because a window
 * procedure gets no fixture object, so all windows of a test share them and SetUp has to empty
 * them.
 */
#pragma once
// A window class that writes every message it gets into one log, with a hook per test to
// answer or act on messages.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "testkit/desktop.h"
#include "win16/win16.h"

namespace kw::test {

// The arguments of one message as the procedure received them. A pointer in lParam is stored as it
// is, so what it points to may be gone when the log is read; a hook must copy such data during the
// message.
struct Event {
    win16::HWND hwnd;
    win16::UINT msg;
    win16::WPARAM wParam;
    win16::LPARAM lParam;
};

class RecordingTest : public Desktop {
protected:
    using Hook = std::function<bool(win16::HWND, win16::UINT, win16::WPARAM, win16::LPARAM, win16::LRESULT&)>;
    static inline std::vector<Event> log;
    // Returning true answers the message with the LRESULT reference, which is 0 unless the hook
    // writes it. Returning false leaves the message to DefWindowProc.
    static inline Hook hook;
    // Entries outlive their windows, so Trace can still name a window after its destruction.
    static inline std::map<win16::HWND, std::string> names;

    static win16::LRESULT Proc(win16::HWND hwnd, win16::UINT msg, win16::WPARAM wParam,
                               win16::LPARAM lParam) {
        // Logging comes before the hook, so messages that the hook causes stand after the one that
        // caused them.
        log.push_back(Event{hwnd, msg, wParam, lParam});
        win16::LRESULT r = 0;
        if (hook && hook(hwnd, msg, wParam, lParam, r)) return r;
        return win16::DefWindowProc(hwnd, msg, wParam, lParam);
    }

    void SetUp() override {
        Desktop::SetUp();
        // Cleared only after the base class is set up, so that nothing from that phase or from an
        // earlier test shows up in a trace.
        log.clear();
        hook = nullptr;
        names.clear();
        win16::WNDCLASS wc;
        wc.style = win16::CS_DBLCLKS;
        wc.lpfnWndProc = &Proc;
        // Four extra bytes hold two words or one long; the tests on window words count on exactly
        // this size.
        wc.cbWndExtra = 4;
        wc.hInstance = kInstance;
        wc.lpszClassName = "Rec";
        ASSERT_NE(win16::RegisterClass(&wc), 0);
    }
    void TearDown() override {
        // Hooks capture locals of the test body by reference, and these are gone by now. The hook
        // must be dropped before the base class tears down, or a late message would call into dead
        // variables.
        hook = nullptr;
        Desktop::TearDown();
    }

    static constexpr win16::HINSTANCE kInstance = 0x0011;

    win16::HWND Top(const char* name, win16::DWORD style = win16::WS_OVERLAPPED | win16::WS_VISIBLE,
                    int cx = 300, int cy = 200) {
        win16::HWND h = win16::CreateWindow("Rec", name, style, 10, 10, cx, cy, 0, 0, kInstance, nullptr);
        // The name is known only once CreateWindow has returned. Trace looks names up when it is
        // called, so creation messages still get theirs, but a hook that runs during creation
        // cannot find it.
        names[h] = name;
        return h;
    }
    win16::HWND Child(const char* name, win16::HWND parent, int id = 1, int x = 0, int y = 0, int cx = 50,
                      int cy = 50, win16::DWORD style = win16::WS_CHILD | win16::WS_VISIBLE) {
        // For a child window the menu argument carries the control id.
        win16::HWND h = win16::CreateWindow("Rec", name, style, x, y, cx, cy, parent,
                                            static_cast<win16::HMENU>(id), kInstance, nullptr);
        names[h] = name;
        return h;
    }

    static std::string MsgName(win16::UINT m) {
        using namespace win16;
        static const std::map<UINT, const char*> kNames = {
            {WM_CREATE, "CREATE"},
            {WM_DESTROY, "DESTROY"},
            {WM_MOVE, "MOVE"},
            {WM_SIZE, "SIZE"},
            {WM_ACTIVATE, "ACTIVATE"},
            {WM_SETFOCUS, "SETFOCUS"},
            {WM_KILLFOCUS, "KILLFOCUS"},
            {WM_PAINT, "PAINT"},
            {WM_ERASEBKGND, "ERASEBKGND"},
            {WM_SHOWWINDOW, "SHOWWINDOW"},
            {WM_SETCURSOR, "SETCURSOR"},
            {WM_MOUSEACTIVATE, "MOUSEACTIVATE"},
            {WM_NCCREATE, "NCCREATE"},
            {WM_NCDESTROY, "NCDESTROY"},
            {WM_NCCALCSIZE, "NCCALCSIZE"},
            {WM_NCHITTEST, "NCHITTEST"},
            {WM_NCACTIVATE, "NCACTIVATE"},
            {WM_KEYDOWN, "KEYDOWN"},
            {WM_KEYUP, "KEYUP"},
            {WM_CHAR, "CHAR"},
            {WM_SYSKEYDOWN, "SYSKEYDOWN"},
            {WM_SYSKEYUP, "SYSKEYUP"},
            {WM_SYSCHAR, "SYSCHAR"},
            {WM_COMMAND, "COMMAND"},
            {WM_TIMER, "TIMER"},
            {WM_HSCROLL, "HSCROLL"},
            {WM_VSCROLL, "VSCROLL"},
            {WM_MOUSEMOVE, "MOUSEMOVE"},
            {WM_LBUTTONDOWN, "LBUTTONDOWN"},
            {WM_LBUTTONUP, "LBUTTONUP"},
            {WM_LBUTTONDBLCLK, "LBUTTONDBLCLK"},
            {WM_PARENTNOTIFY, "PARENTNOTIFY"},
            {WM_GETMINMAXINFO, "GETMINMAXINFO"},
            {WM_RENDERFORMAT, "RENDERFORMAT"},
            {WM_RENDERALLFORMATS, "RENDERALLFORMATS"},
            {WM_DESTROYCLIPBOARD, "DESTROYCLIPBOARD"},
            {WM_DRAWCLIPBOARD, "DRAWCLIPBOARD"},
            {WM_INITMENU, "INITMENU"},
            {WM_INITMENUPOPUP, "INITMENUPOPUP"},
            {WM_MENUSELECT, "MENUSELECT"},
            {WM_ENABLE, "ENABLE"},
            {WM_NCLBUTTONDOWN, "NCLBUTTONDOWN"},
            {WM_NCMOUSEMOVE, "NCMOUSEMOVE"},
            {WM_GETTEXT, "GETTEXT"},
            {WM_SETTEXT, "SETTEXT"},
        };
        auto it = kNames.find(m);
        return it != kNames.end() ? it->second : "0x" + std::to_string(m);
    }

    // "name:MSG name:MSG ..." for the logged messages in `only` (all when empty).
    static std::string Trace(const std::vector<win16::UINT>& only = {}) {
        std::string out;
        for (const Event& e : log) {
            // Entries keep the order in which they were logged; the order inside the filter has no
            // effect.
            if (!only.empty() && std::find(only.begin(), only.end(), e.msg) == only.end()) continue;
            if (!out.empty()) out += ' ';
            auto n = names.find(e.hwnd);
            // A window that was never named appears as its handle number.
            out += (n != names.end() ? n->second : std::to_string(e.hwnd)) + ":" + MsgName(e.msg);
        }
        return out;
    }
};

} // namespace kw::test
