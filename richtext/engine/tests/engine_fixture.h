#pragma once
// Engine windows as children of a recording parent, with the library loaded as a program
// loads it. EngineDesk starts with no engine window; EngineTest with one, `engine_`.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "richtext/engine/classes.h"
#include "richtext/store/engine_block.h"
#include "richtext/store/module_data.h"
#include "testkit/desktop.h"
#include "testkit/testparent.h"
#include "win16/win16.h"

namespace kw::rtc::test {

constexpr uint16_t kEngineId = 3232;

// The EngineBlock of a window, locked while the view lives.
class BlockView {
public:
    explicit BlockView(win16::HWND hwnd) : handle_(win16::GetWindowWord(hwnd, 0)) {
        if (handle_) block_ = static_cast<EngineBlock*>(win16::GlobalLock(handle_));
    }
    BlockView(BlockView&& other) noexcept
        : handle_(std::exchange(other.handle_, 0)), block_(std::exchange(other.block_, nullptr)) {}
    ~BlockView() {
        if (block_) win16::GlobalUnlock(handle_);
    }
    BlockView(const BlockView&) = delete;
    BlockView& operator=(const BlockView&) = delete;
    BlockView& operator=(BlockView&&) = delete;

    EngineBlock* operator->() const { return block_; }
    EngineBlock* get() const { return block_; }
    explicit operator bool() const { return block_ != nullptr; }
    EditState& es() const { return block_->edit; }

private:
    win16::HGLOBAL handle_ = 0;
    EngineBlock* block_ = nullptr;
};

class EngineDesk : public kw::test::Desktop {
protected:
    void SetUp() override {
        Desktop::SetUp();
        library_ = win16::LoadLibrary("KWRTC60W.DLL");
        ASSERT_GE(library_, 32) << "the library must load through the module loader";
        parent_ = std::make_unique<kw::test::TestParent>();
    }
    void TearDown() override {
        parent_.reset();
        if (library_ >= 32) win16::FreeLibrary(library_);
        Desktop::TearDown();
    }

    // An engine window as a child of the parent; the engine style is the window style's low word.
    win16::HWND Create(uint32_t engineStyle = 0, uint16_t id = kEngineId, win16::HINSTANCE instance = 0,
                       void* param = nullptr) {
        return win16::CreateWindow(kEngineClass, "", win16::WS_CHILD | win16::WS_VISIBLE | engineStyle, 0, 0,
                                   300, 200, *parent_, id, instance ? instance : library_, param);
    }
    kw::test::TestParent& parent() { return *parent_; }
    std::vector<win16::WORD> Codes() const {
        std::vector<win16::WORD> codes;
        for (const auto& r : parent_->notifications()) codes.push_back(r.code());
        return codes;
    }

    win16::HINSTANCE library_ = 0;
    std::unique_ptr<kw::test::TestParent> parent_;
};

class EngineTest : public EngineDesk {
protected:
    void SetUp() override {
        EngineDesk::SetUp();
        if (HasFatalFailure()) return;
        engine_ = Create();
        ASSERT_NE(engine_, 0);
    }

    win16::LRESULT Send(win16::UINT msg, win16::WPARAM wParam = 0, win16::LPARAM lParam = 0) {
        return win16::SendMessage(engine_, msg, wParam, lParam);
    }
    BlockView Block() const { return BlockView(engine_); }
    // One more engine window beside the first, with its own id.
    win16::HWND NewEngine(uint32_t engineStyle = 0) { return Create(engineStyle, ++lastId_); }

    win16::HWND engine_ = 0;
    uint16_t lastId_ = kEngineId;
};

} // namespace kw::rtc::test
