/*
 * Runs a step first in the reference window with the fast way off, then in engine_ with it on, and
 * compares the two outcomes. SetUpTwins must come before Both, Load and UndoAll, which call
 * through the switch it stores. That switch takes no window, so it holds for both windows at once
 * and is set anew before each half of a step.
 */
#pragma once
// Two windows that take the same steps, the reference with a fast way switched off: after every
// step their layouts, the undo list's reports and the parent's notices must agree.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "edit_fixture.h"
#include "layout_snapshot.h"
#include "store_check.h"

namespace kw::rtc::test {

class TwinWindowTest : public EditTest {
protected:
    using FastWay = void (*)(bool);

    // The reference window beside engine_; `placed` compares the slots records lie in too.
    void SetUpTwins(FastWay fastWay, bool placed) {
        fastWay_ = fastWay;
        placed_ = placed;
        reference_ = NewEngine();
        ASSERT_NE(reference_, 0);
        reports_.emplace();
        ASSERT_TRUE(reports_->Hooked());
    }
    // The report hook goes before the windows do, and the fast way is switched on again so that
    // the next test does not inherit the slow one.
    void TearDown() override {
        reports_.reset();
        if (fastWay_) fastWay_(true);
        if (reference_) win16::DestroyWindow(reference_);
        EditTest::TearDown();
    }
    win16::HWND Reference() const { return reference_; }

    // A window's text width, wrap and undo.
    static void SetView(win16::HWND w, uint16_t width, bool wrap, bool undo) {
        win16::SendMessage(w, VXM_SETTEXTWIDTHPIXELS, width, 0);
        BlockView v(w);
        EditState& e = v.es();
        e.wViewFlags = static_cast<uint16_t>(wrap ? e.wViewFlags | VF_WRAP : e.wViewFlags & ~VF_WRAP);
        if (undo) {
            e.wOptionFlags |= OF_UNDO;
            win16::SendMessage(w, VXM_SETUNDODEPTH, 100, 0);
        }
    }

    void Both(const std::string& step, const std::function<void(win16::HWND)>& f) {
        fastWay_(false);
        win16::SetFocus(reference_);
        reports_->Take();
        parent().clear();
        // The step runs once per window, so it must act on the handle it is given and carry
        // nothing over from its first run.
        f(reference_);
        const std::string expectedReports = reports_->Take();
        const std::vector<win16::WORD> expectedNotices = Codes();
        fastWay_(true);
        win16::SetFocus(engine_);
        parent().clear();
        f(engine_);
        EXPECT_EQ(reports_->Take(), expectedReports) << step;
        EXPECT_EQ(Codes(), expectedNotices) << step;
        const std::string expected = Snapshot(reference_, placed_), actual = Snapshot(engine_, placed_);
        // A failed ASSERT leaves Both but not the test that called it, and steps_ then does not
        // count the step.
        ASSERT_EQ(FirstDifference(actual, expected), "") << step;
        BlockView v(engine_);
        ASSERT_EQ(StoreFault(v.get()), "") << step;
        ++steps_;
    }
    void Load(const std::string& step, const std::string& text) {
        Both(step, [&](win16::HWND w) {
            win16::SendMessage(w, win16::WM_SETTEXT, 0, reinterpret_cast<win16::LPARAM>(text.c_str()));
        });
    }
    void UndoAll(const std::string& step, int times) {
        for (int i = 0; i < times; ++i)
            Both(step + ", undo " + std::to_string(i), [](win16::HWND w) { win16::SendMessage(w, VXM_UNDO, 0, 0); });
    }

    int steps_ = 0;

private:
    FastWay fastWay_ = nullptr;
    bool placed_ = false;
    win16::HWND reference_ = 0;
    std::optional<UndoReports> reports_;
};

} // namespace kw::rtc::test
