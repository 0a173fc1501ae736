/*
 * Gives icon bar tests a live bar inside a parent that records notifications, along with helpers
 * to read and operate it. IconBarDesk creates the bar once the engine desk is up; its helpers
 * reach the boxes and tool bars by control id, send real input through input_, and filter the
 * parent's records down to this bar. Spy can be put in front of a window procedure to see which
 * messages arrive there. Its lists are static and shared by all tests, so SetUp and TearDown both
 * reset it. Helpers that look into library memory first switch to the library's data segment.
 */
#pragma once
// An icon bar as a child of a recording parent, with the library loaded as the runtime loads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/control/iconbar/icon_bar.h"
#include "richtext/control/iconbar/icon_bar_internal.h"
#include "richtext/control/tools/tool_button.h"
#include "richtext/engine/tests/engine_fixture.h"
#include "richtext/store/font_table.h"
#include "richtext/store/module_data.h"
#include "testkit/input.h"
#include "win16/win16.h"

namespace kw::rtc::test {

constexpr uint16_t kIconBarId = 3240;

// The messages a window gets, recorded by subclassing it.
struct Spy {
    // Holds the message as it arrived. Pointers passed in lParam are stored as numbers, so what
    // they point to may be gone when the log is read.
    struct Entry {
        win16::HWND hwnd;
        win16::UINT msg;
        win16::WPARAM wParam;
        win16::LPARAM lParam;
    };
    static inline std::vector<std::pair<win16::HWND, win16::WNDPROC>> originals;
    static inline std::vector<Entry> log;
    static win16::LRESULT Proc(win16::HWND hwnd, win16::UINT msg, win16::WPARAM wParam, win16::LPARAM lParam) {
        // Logged before it is forwarded, so a message comes ahead of those its own handling
        // causes. The loop returns at the first match, and the handler may therefore destroy the
        // window or reset the spy without the iteration going on.
        log.push_back({hwnd, msg, wParam, lParam});
        for (const auto& [w, proc] : originals)
            if (w == hwnd) return win16::CallWindowProc(proc, hwnd, msg, wParam, lParam);
        return win16::DefWindowProc(hwnd, msg, wParam, lParam);
    }
    // Attach a window once between resets. A second call would record Proc itself as the original,
    // and Reset would then put Proc back.
    static void Attach(win16::HWND hwnd) {
        originals.emplace_back(hwnd, reinterpret_cast<win16::WNDPROC>(win16::SetWindowLong(
                                         hwnd, win16::GWL_WNDPROC, reinterpret_cast<win16::LRESULT>(&Proc))));
    }
    // The windows get their own procedures back.
    static void Reset() {
        // Tests destroy bars while they are being watched, so windows that are gone are skipped.
        for (const auto& [w, proc] : originals)
            if (win16::IsWindow(w)) win16::SetWindowLong(w, win16::GWL_WNDPROC, reinterpret_cast<win16::LRESULT>(proc));
        originals.clear();
        log.clear();
    }
    static std::vector<Entry> Of(win16::HWND hwnd, win16::UINT msg) {
        std::vector<Entry> out;
        for (const Entry& e : log)
            if (e.hwnd == hwnd && e.msg == msg) out.push_back(e);
        return out;
    }
};

class IconBarDesk : public EngineDesk {
protected:
    void SetUp() override {
        EngineDesk::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone; without this check a
        // bar would be created on a desk that is not ready.
        if (HasFatalFailure()) return;
        Spy::Reset();
        bar_ = Make();
        ASSERT_NE(bar_, 0);
    }
    void TearDown() override {
        // Must precede the base TearDown, so that windows still alive have their own procedures
        // back before the desk is taken down.
        Spy::Reset();
        EngineDesk::TearDown();
    }

    // Returns 0 if the bar refuses creation, which some tests provoke. Calling it again gives a
    // second bar with the same id, and the caller decides which one bar_ names.
    win16::HWND Make() {
        return win16::CreateWindow("KW60IconBar", "", win16::WS_CHILD | win16::WS_VISIBLE | win16::WS_CLIPSIBLINGS, 0,
                                   0, 640, 32, *parent_, kIconBarId, library_, nullptr);
    }
    win16::HWND Child(uint16_t id) const { return win16::GetDlgItem(bar_, id); }
    // The edit field is the first child window of its combo box. It, not the box, holds the focus.
    win16::HWND Edit(uint16_t boxId) const { return win16::GetWindow(Child(boxId), win16::GW_CHILD); }
    std::string Text(uint16_t id) const {
        char text[300] = {};
        win16::GetWindowText(Child(id), text, sizeof text);
        return text;
    }
    std::vector<std::string> Items(uint16_t boxId) const {
        std::vector<std::string> items;
        const auto count = win16::SendMessage(Child(boxId), win16::CB_GETCOUNT, 0, 0);
        for (int i = 0; i < count; ++i) {
            char text[300] = {};
            win16::SendMessage(Child(boxId), win16::CB_GETLBTEXT, i, reinterpret_cast<win16::LPARAM>(text));
            items.emplace_back(text);
        }
        return items;
    }
    int Selected(uint16_t boxId) const {
        // The cast makes "no selection" come out as -1 even if the answer arrives as 0xFFFF.
        return static_cast<int16_t>(win16::SendMessage(Child(boxId), win16::CB_GETCURSEL, 0, 0));
    }
    FontRecord Font() const {
        // Zeroed beforehand, so if the bar fills in nothing the result reads as size 0 with an
        // empty face.
        FontRecord font{};
        win16::SendMessage(bar_, ICBM_GETFONT, 0, reinterpret_cast<win16::LPARAM>(&font));
        return font;
    }
    // The icon bar's notification codes to its parent, in order.
    std::vector<win16::WORD> Sent() const {
        std::vector<win16::WORD> codes;
        for (const auto& r : parent_->notifications())
            if (r.id() == kIconBarId && r.control() == bar_) codes.push_back(r.code());
        return codes;
    }
    int SentCount(win16::WORD code) const {
        int n = 0;
        for (win16::WORD c : Sent()) n += c == code ? 1 : 0;
        return n;
    }

    // The bar's state, read in the library's data segment.
    template <class F> void WithState(F&& fn) const {
        // Local handles belong to a data segment, so the scope has to be open before the state is
        // locked; it also closes after the unlock, since destruction runs in reverse. If the lock
        // fails, the assertion leaves this function without calling fn. The pointer given to fn
        // must not be kept.
        win16::ext::DataSegmentScope segment(EngineModule().hInstance);
        iconbar::Locked s(bar_);
        ASSERT_TRUE(s);
        fn(s.get());
    }
    static win16::POINT PartCentre(win16::HWND toolBar, int part) {
        win16::ext::DataSegmentScope segment(EngineModule().hInstance);
        // A tool bar keeps the local handle of its state in window word 0.
        const auto h = static_cast<win16::HLOCAL>(win16::GetWindowWord(toolBar, 0));
        auto* s = static_cast<ToolButtonState*>(win16::LocalLock(h));
        win16::POINT p{};
        // Copied out while the block is locked, as the rectangle lives inside it. Missing state or
        // a part number past the count yields 0,0.
        if (s && part < s->count) {
            const win16::RECT& r = ToolButtonParts(s)[part].rect;
            p = win16::POINT{static_cast<int16_t>((r.left + r.right) / 2), static_cast<int16_t>((r.top + r.bottom) / 2)};
        }
        if (s) win16::LocalUnlock(h);
        return p;
    }
    static win16::HBITMAP PartBitmap(win16::HWND toolBar, int part) {
        win16::ext::DataSegmentScope segment(EngineModule().hInstance);
        const auto h = static_cast<win16::HLOCAL>(win16::GetWindowWord(toolBar, 0));
        auto* s = static_cast<ToolButtonState*>(win16::LocalLock(h));
        // Yields 0 when there is no state or no such part, so callers check for that before using
        // the handle.
        const win16::HBITMAP bitmap = s && part < s->count ? ToolButtonParts(s)[part].enabledBitmap : 0;
        if (s) win16::LocalUnlock(h);
        return bitmap;
    }
    // One digit per part, from the left: "0100" means that the second of four is down. Asked by
    // message, so it needs no access to the state.
    static std::string Downs(win16::HWND toolBar, int parts) {
        std::string out;
        for (int i = 0; i < parts; ++i)
            out += win16::SendMessage(toolBar, BTM_ISDOWN, static_cast<win16::WPARAM>(i), 0) ? '1' : '0';
        return out;
    }
    void ClickPart(uint16_t toolBarId, int part) {
        // The centre is in the tool bar's own coordinates, so the click is aimed at that window
        // and not at the icon bar.
        const win16::POINT p = PartCentre(Child(toolBarId), part);
        input_.click(Child(toolBarId), p.x, p.y);
    }
    // Focus to a box's edit field, its text replaced by typing.
    void TypeInto(uint16_t boxId, const char* text) {
        // Emptying the text first makes the keys a complete entry instead of an addition. Typing
        // goes key by key, so the bar also reacts to the intermediate texts.
        win16::SetFocus(Child(boxId));
        win16::SetWindowText(Child(boxId), "");
        input_.type(text);
    }

    win16::HWND bar_ = 0;
    kw::test::Input input_;
};

} // namespace kw::rtc::test
